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

}  // namespace tervanta::testing
