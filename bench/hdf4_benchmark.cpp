// Reading a MOD021KM-sized "EV_1KM_Emissive" (16 bands of 2030 x 1354 uint16) band by band and a
// "Latitude" (2030 x 1354 float32) whole, as the engine reads a granule, from files that Debian's
// HDF4 library writes contiguous, deflate-compressed and chunked by band with deflate, with the
// file in the system's cache; beside them the floor for deflate: zlib inflating the same stored
// bytes, read from the file, into one band's buffer.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/generated_folder.h"
#include "hdf4/hdf4_file.h"

namespace {

namespace fs = std::filesystem;
using namespace tervanta;

fs::path FullSizeFile(const std::string& form) {
    const fs::path folder = bench::GeneratedFolder("hdf4-bench-full-size", TERVANTA_HDF4_GENERATOR, "full-size");
    return folder.empty() ? fs::path() : folder / (form + ".hdf");
}

struct Opened {
    std::optional<Hdf4File> file;
    std::optional<DataSetInfo> set;
};

Opened OpenDataSet(benchmark::State& state, const std::string& form, const std::string& name) {
    ReadResult<Hdf4File> file = Hdf4File::Open(FullSizeFile(form));
    if (!file) {
        state.SkipWithError(
            ("the generator wrote no full-size files (is python3-hdf4 installed?): " + file.reason()).c_str());
        return {};
    }
    Opened opened{*std::move(file), std::nullopt};
    ReadResult<DataSetInfo> set = opened.file->FindDataSet(name);
    if (!set) {
        state.SkipWithError(set.reason().c_str());
        return {};
    }
    opened.set = *std::move(set);
    return opened;
}

// One iteration reads the 16 bands in order, one at a time into one band's buffer.
void ReadBands(benchmark::State& state, const std::string& form) {
    Opened opened = OpenDataSet(state, form, "EV_1KM_Emissive");
    if (!opened.set) return;
    const DataSetInfo& set = *opened.set;
    std::vector<std::uint8_t> band(set.ElementCount() / set.dimensions[0] * SizeOf(set.type));
    for (auto _ : state) {
        for (std::uint32_t b = 0; b < set.dimensions[0]; ++b) {
            if (const std::string reason = opened.file->ReadSlab(set, b, 1, band); !reason.empty()) {
                state.SkipWithError(reason.c_str());
                return;
            }
        }
        benchmark::DoNotOptimize(band.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * band.size() * set.dimensions[0]));
}

void BM_Read16BandsContiguous(benchmark::State& state) { ReadBands(state, "contiguous"); }
void BM_Read16BandsDeflate(benchmark::State& state) { ReadBands(state, "deflate"); }
void BM_Read16BandsChunkedDeflate(benchmark::State& state) { ReadBands(state, "chunked-deflate"); }
BENCHMARK(BM_Read16BandsContiguous)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read16BandsDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read16BandsChunkedDeflate)->Unit(benchmark::kMillisecond);

// The floor: the deflate file's stored bytes for the 16 bands read with one read, and zlib
// inflating them band by band into one band's buffer.
void BM_Read16BandsDeflateFloor(benchmark::State& state) {
    Opened opened = OpenDataSet(state, "deflate", "EV_1KM_Emissive");
    if (!opened.set) return;
    const DataSetInfo& set = *opened.set;
    if (set.storage.element.extents.size() != 1) {
        state.SkipWithError("the compressed data is not in one piece");
        return;
    }
    const Extent stored = set.storage.element.extents.front();
    std::vector<std::uint8_t> input(static_cast<std::size_t>(stored.length));
    std::vector<std::uint8_t> band(set.ElementCount() / set.dimensions[0] * SizeOf(set.type));
    std::ifstream file(FullSizeFile("deflate"), std::ios::binary);
    for (auto _ : state) {
        file.seekg(static_cast<std::streamoff>(stored.offset));
        file.read(reinterpret_cast<char*>(input.data()), static_cast<std::streamsize>(input.size()));
        z_stream stream{};
        inflateInit(&stream);
        stream.next_in = input.data();
        stream.avail_in = static_cast<uInt>(input.size());
        for (std::uint32_t b = 0; b < set.dimensions[0]; ++b) {
            stream.next_out = band.data();
            stream.avail_out = static_cast<uInt>(band.size());
            inflate(&stream, Z_SYNC_FLUSH);
        }
        inflateEnd(&stream);
        benchmark::DoNotOptimize(band.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * band.size() * set.dimensions[0]));
}
BENCHMARK(BM_Read16BandsDeflateFloor)->Unit(benchmark::kMillisecond);

void ReadLatitude(benchmark::State& state, const std::string& form) {
    Opened opened = OpenDataSet(state, form, "Latitude");
    if (!opened.set) return;
    const DataSetInfo& set = *opened.set;
    std::vector<std::uint8_t> values(set.ElementCount() * SizeOf(set.type));
    for (auto _ : state) {
        if (const std::string reason = opened.file->ReadSlab(set, 0, set.dimensions[0], values); !reason.empty()) {
            state.SkipWithError(reason.c_str());
            return;
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}

void BM_ReadLatitudeContiguous(benchmark::State& state) { ReadLatitude(state, "contiguous"); }
void BM_ReadLatitudeDeflate(benchmark::State& state) { ReadLatitude(state, "deflate"); }
void BM_ReadLatitudeChunkedDeflate(benchmark::State& state) { ReadLatitude(state, "chunked-deflate"); }
BENCHMARK(BM_ReadLatitudeContiguous)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLatitudeDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLatitudeChunkedDeflate)->Unit(benchmark::kMillisecond);

// Opening the file and finding the data set: the descriptors and the data set's vgroup only.
void BM_OpenAndFindDataSet(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(OpenDataSet(state, "chunked-deflate", "EV_1KM_Emissive"));
}
BENCHMARK(BM_OpenAndFindDataSet)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
