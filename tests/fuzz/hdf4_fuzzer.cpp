// Feeds arbitrary bytes to the HDF4 reader, from memory and through a file as a granule is read,
// and reads every data set it finds whole and entry by entry, and the metadata attributes. The
// sanitizers stop at any read past the bytes; the checks below stop at a reader that takes more
// memory than its file can justify, or reads the same bytes two ways differently.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "hdf4/hdf4_file.h"

namespace {

using namespace tervanta;

// Deflate gives at most about 1032 bytes from one stored byte.
constexpr std::uint64_t kMostExpansion = 1032;

// Everything the file holds, each data set's values whole and then entry by entry.
std::string ReadEverything(Hdf4File& file, std::uint64_t fileSize) {
    std::string seen;
    for (const std::string& name : file.DataSetNames()) {
        const ReadResult<DataSetInfo> set = file.FindDataSet(name);
        if (!set) {
            seen += set.reason();
            continue;
        }
        const std::uint64_t bytes = set->ElementCount() * SizeOf(set->type);
        if (bytes > (fileSize + 1) * kMostExpansion) {
            std::fprintf(stderr, "the data set %s claims %llu bytes from a file of %llu\n", name.c_str(),
                         static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(fileSize));
            std::abort();
        }
        std::vector<std::uint8_t> values(static_cast<std::size_t>(bytes));
        seen += file.ReadSlab(*set, 0, set->dimensions[0], values);
        seen.append(values.begin(), values.end());
        const std::size_t row = set->dimensions[0] == 0 ? 0 : values.size() / set->dimensions[0];
        for (std::uint32_t entry = set->dimensions[0]; entry-- > 0;)
            seen += file.ReadSlab(*set, entry, 1, std::span(values).subspan(entry * row, row));
    }
    for (const char* name : {"CoreMetadata.0", "ArchiveMetadata.0"}) {
        const ReadResult<std::string> text = file.GlobalAttributeText(name);
        seen += text ? *text : text.reason();
    }
    return seen;
}

std::string ReadFromMemory(const std::uint8_t* data, std::size_t size) {
    ReadResult<Hdf4File> file = Hdf4File::Open(std::make_unique<MemoryBytes>(Bytes(data, size)));
    if (!file) return file.reason();
    Hdf4File hdf = *std::move(file);
    return ReadEverything(hdf, size);
}

// The file each input is written to, removed when the fuzzer ends.
struct InputFile {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tervanta-hdf4-fuzz-" + std::to_string(getpid()) + ".hdf");
    ~InputFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

std::string ReadFromFile(const std::uint8_t* data, std::size_t size) {
    static const InputFile input;
    std::ofstream(input.path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    ReadResult<Hdf4File> file = Hdf4File::Open(input.path);
    if (!file) return file.reason();
    Hdf4File hdf = *std::move(file);
    return ReadEverything(hdf, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (ReadFromMemory(data, size) != ReadFromFile(data, size)) {
        std::fprintf(stderr, "the file and its bytes in memory read differently\n");
        std::abort();
    }
    return 0;
}
