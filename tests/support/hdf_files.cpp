#include "tests/support/hdf_files.h"

#include <fstream>
#include <iterator>

namespace tervanta::testing {

std::filesystem::path HdfFile(std::string_view relative) {
    return std::filesystem::path(TERVANTA_HDF_FILES) /
           std::filesystem::path(std::u8string(relative.begin(), relative.end()));
}

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void CopyHdfFolder(std::string_view relative, const std::filesystem::path& to) {
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(HdfFile(relative))) {
        std::filesystem::copy_file(entry.path(), to / entry.path().filename());
    }
}

}  // namespace tervanta::testing
