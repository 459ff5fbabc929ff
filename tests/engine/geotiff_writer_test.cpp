#include "engine/geotiff_writer.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sys/mount.h>
#include <unistd.h>
#endif

#include "tests/support/temp_folder.h"

namespace tervanta {
namespace {

using testing::TempFolder;

const RasterGrid kGrid{37, 23, 29.4, 50.7, 0.008};

// Samples whose every byte tells its band, row and column apart from its neighbours'.
std::vector<std::uint8_t> BandBytes(const RasterGrid& grid, SampleType type, std::uint32_t band) {
    std::vector<std::uint8_t> bytes(std::size_t{grid.width} * grid.height * SizeOf(type));
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + band * 101 + i / 251);
    return bytes;
}

std::span<const std::uint8_t> Rows(const std::vector<std::uint8_t>& band, const RasterGrid& grid, SampleType type,
                                   std::uint32_t first, std::uint32_t count) {
    const std::size_t rowBytes = std::size_t{grid.width} * SizeOf(type);
    return std::span(band).subspan(first * rowBytes, count * rowBytes);
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffFile = std::unique_ptr<TIFF, TiffCloser>;

TiffFile OpenTiff(const std::filesystem::path& path) { return TiffFile(TIFFOpen(path.string().c_str(), "r")); }

// The band as libtiff reads it, strip by strip, or an empty vector when the strips are not one a row.
std::vector<std::uint8_t> ReadBand(TIFF* tiff, const RasterGrid& grid, SampleType type, std::uint32_t band) {
    const std::size_t rowBytes = std::size_t{grid.width} * SizeOf(type);
    std::vector<std::uint8_t> bytes(rowBytes * grid.height);
    for (std::uint32_t row = 0; row < grid.height; ++row) {
        const tmsize_t read = TIFFReadEncodedStrip(tiff, band * grid.height + row, bytes.data() + row * rowBytes,
                                                   static_cast<tmsize_t>(rowBytes));
        if (read != static_cast<tmsize_t>(rowBytes)) return {};
    }
    return bytes;
}

std::string FirstBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes(4, '\0');
    file.read(bytes.data(), 4);
    return bytes;
}

TEST(GeoTiffWriter, RowsWrittenOutOfOrderFromSeveralThreadsLandInTheirRows) {
    TempFolder folder;
    const auto path = folder.path() / "stack.tif";
    constexpr std::uint32_t kBands = 3;
    const SampleType type = SampleType::UInt16;
    std::vector<std::vector<std::uint8_t>> bands;
    for (std::uint32_t band = 0; band < kBands; ++band) bands.push_back(BandBytes(kGrid, type, band));

    // Blocks of one to four rows of every band, in a shuffled order, shared among four threads.
    struct Block {
        std::uint32_t band, first, count;
    };
    std::vector<Block> blocks;
    for (std::uint32_t band = 0; band < kBands; ++band) {
        for (std::uint32_t first = 0; first < kGrid.height;) {
            const std::uint32_t count = std::min<std::uint32_t>(1 + (first + band) % 4, kGrid.height - first);
            blocks.push_back({band, first, count});
            first += count;
        }
    }
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(11));

    GeoTiffWriter writer;
    ASSERT_EQ(writer.Create(path, kGrid, {}, type, kBands, 65535), "");
    constexpr std::size_t kThreads = 4;
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t i = t; i < blocks.size(); i += kThreads) {
                const Block& block = blocks[i];
                failures[t] += writer.WriteRows(block.band, block.first, block.count,
                                                Rows(bands[block.band], kGrid, type, block.first, block.count));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::string& failure : failures) EXPECT_EQ(failure, "");
    ASSERT_EQ(writer.Close(), "");

    const TiffFile tiff = OpenTiff(path);
    ASSERT_TRUE(tiff);
    std::uint16_t planar = 0, compression = 0, samples = 0;
    std::uint32_t rowsPerStrip = 0;
    TIFFGetField(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tiff.get(), TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    EXPECT_EQ(planar, PLANARCONFIG_SEPARATE);
    EXPECT_EQ(compression, COMPRESSION_NONE);
    EXPECT_EQ(samples, kBands);
    EXPECT_EQ(rowsPerStrip, 1u);
    for (std::uint32_t band = 0; band < kBands; ++band) {
        EXPECT_TRUE(ReadBand(tiff.get(), kGrid, type, band) == bands[band]) << "band " << band;
    }
}

struct TypeCase {
    const char* name;
    SampleType type;
    std::uint16_t bitsPerSample;
    std::uint16_t sampleFormat;
};

void PrintTo(const TypeCase& sample, std::ostream* out) { *out << sample.name; }

class GeoTiffSampleType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(GeoTiffSampleType, IsStoredWithItsSizeAndFormat) {
    const TypeCase& sample = GetParam();
    TempFolder folder;
    const auto path = folder.path() / "band.tif";
    const std::vector<std::uint8_t> band = BandBytes(kGrid, sample.type, 0);
    GeoTiffWriter writer;
    ASSERT_EQ(writer.Create(path, kGrid, {}, sample.type, 1, std::nullopt), "");
    ASSERT_EQ(writer.WriteRows(0, 0, kGrid.height, band), "");
    ASSERT_EQ(writer.Close(), "");

    const TiffFile tiff = OpenTiff(path);
    ASSERT_TRUE(tiff);
    std::uint16_t bits = 0, format = 0;
    TIFFGetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff.get(), TIFFTAG_SAMPLEFORMAT, &format);
    EXPECT_EQ(bits, sample.bitsPerSample);
    EXPECT_EQ(format, sample.sampleFormat);
    EXPECT_EQ(SizeOf(sample.type) * 8, sample.bitsPerSample);
    EXPECT_TRUE(ReadBand(tiff.get(), kGrid, sample.type, 0) == band);
}

INSTANTIATE_TEST_SUITE_P(Types, GeoTiffSampleType,
                         ::testing::Values(TypeCase{"UInt8", SampleType::UInt8, 8, SAMPLEFORMAT_UINT},
                                           TypeCase{"Int8", SampleType::Int8, 8, SAMPLEFORMAT_INT},
                                           TypeCase{"UInt16", SampleType::UInt16, 16, SAMPLEFORMAT_UINT},
                                           TypeCase{"Int16", SampleType::Int16, 16, SAMPLEFORMAT_INT},
                                           TypeCase{"UInt32", SampleType::UInt32, 32, SAMPLEFORMAT_UINT},
                                           TypeCase{"Int32", SampleType::Int32, 32, SAMPLEFORMAT_INT},
                                           TypeCase{"Float32", SampleType::Float32, 32, SAMPLEFORMAT_IEEEFP},
                                           TypeCase{"Float64", SampleType::Float64, 64, SAMPLEFORMAT_IEEEFP}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GeoTiffWriter, FileBeyondFourGigabytesIsBigTiff) {
    TempFolder folder;
    const struct {
        const char* name;
        RasterGrid grid;
        std::uint32_t bands;
        const char* header;
    } cases[] = {
        {"small.tif", kGrid, 16, "II*\0"},
        // 16 bands of 2 bytes, 20,000 x 7,000 pixels: 4.48 GB.
        {"large.tif", {20000, 7000, 0, 0, 1000}, 16, "II+\0"},
    };
    for (const auto& file : cases) {
        GeoTiffWriter writer;
        ASSERT_EQ(writer.Create(folder.path() / file.name, file.grid, {}, SampleType::UInt16, file.bands, 0), "");
        writer.Close();
        EXPECT_EQ(FirstBytes(folder.path() / file.name), std::string(file.header, 4)) << file.name;
    }
}

struct CreateCase {
    const char* name;
    RasterGrid grid;
    SampleType type;
    std::uint32_t bands;
    std::optional<double> nodata;
    const char* reason;
};

void PrintTo(const CreateCase& bad, std::ostream* out) { *out << bad.name; }

class GeoTiffRefusedCreate : public ::testing::TestWithParam<CreateCase> {};

TEST_P(GeoTiffRefusedCreate, NamesTheFileAndWritesNothing) {
    const CreateCase& bad = GetParam();
    TempFolder folder;
    const auto path = folder.path() / "out.tif";
    GeoTiffWriter writer;
    const std::string reason = writer.Create(path, bad.grid, {}, bad.type, bad.bands, bad.nodata);
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, path.string(), reason);
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, bad.reason, reason);
    EXPECT_FALSE(std::filesystem::exists(path));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeoTiffRefusedCreate,
    ::testing::Values(
        CreateCase{"NoColumns", {0, 23, 0, 0, 1}, SampleType::UInt8, 1, {}, "0 x 23 pixels and 1 bands holds nothing"},
        CreateCase{"NoBands", kGrid, SampleType::UInt8, 0, {}, "holds nothing"},
        CreateCase{"NoPixelSize", {37, 23, 0, 0, 0}, SampleType::UInt8, 1, {}, "the pixel size 0"},
        CreateCase{"NodataAboveTheType", kGrid, SampleType::UInt8, 1, 256,
                   "the nodata value 256 cannot be stored in uint8 samples"},
        CreateCase{"NodataWithAFraction", kGrid, SampleType::Int16, 1, -0.5, "-0.5 cannot be stored in int16 samples"},
        CreateCase{"NodataNotAFloat", kGrid, SampleType::Float32, 1, 0.1, "0.1 cannot be stored in float32 samples"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GeoTiffWriter, CreateInAFolderThatCannotHoldFilesNamesTheFile) {
    TempFolder folder;
    folder.Write("plain file", "");
    for (const auto& path : {folder.path() / "missing folder" / "out.tif", folder.path() / "plain file" / "out.tif"}) {
        GeoTiffWriter writer;
        const std::string reason = writer.Create(path, kGrid, {}, SampleType::UInt8, 1, {});
        EXPECT_PRED_FORMAT2(::testing::IsSubstring, "Cannot create " + path.string() + ": ", reason) << path;
    }
}

TEST(GeoTiffWriter, RowsOutsideTheRasterAreRefused) {
    TempFolder folder;
    const auto path = folder.path() / "out.tif";
    const std::vector<std::uint8_t> band = BandBytes(kGrid, SampleType::UInt16, 0);
    GeoTiffWriter writer;
    ASSERT_EQ(writer.Create(path, kGrid, {}, SampleType::UInt16, 2, {}), "");
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "Cannot write band 2 to " + path.string() + ": it has 2 bands",
                        writer.WriteRows(2, 0, 1, Rows(band, kGrid, SampleType::UInt16, 0, 1)));
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "Cannot write rows 22 to 23 to " + path.string() + ": it has 23 rows",
                        writer.WriteRows(0, 22, 2, Rows(band, kGrid, SampleType::UInt16, 0, 2)));
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "74 bytes given, 148 expected",
                        writer.WriteRows(0, 0, 2, Rows(band, kGrid, SampleType::UInt16, 0, 1)));
}

TEST(GeoTiffWriter, CloseSaysWhichRowsWereNeverWritten) {
    TempFolder folder;
    const auto path = folder.path() / "out.tif";
    const std::vector<std::uint8_t> band = BandBytes(kGrid, SampleType::UInt8, 0);
    GeoTiffWriter writer;
    ASSERT_EQ(writer.Create(path, kGrid, {}, SampleType::UInt8, 2, {}), "");
    ASSERT_EQ(writer.WriteRows(0, 0, kGrid.height, band), "");
    ASSERT_EQ(writer.WriteRows(1, 0, 4, Rows(band, kGrid, SampleType::UInt8, 0, 4)), "");
    ASSERT_EQ(writer.WriteRows(1, 5, 18, Rows(band, kGrid, SampleType::UInt8, 5, 18)), "");
    EXPECT_EQ(writer.Close(), path.string() + " is not whole: 1 of 46 rows were not written (band 1, row 4 first)");
}

#ifdef __linux__
// A tmpfs of 64 KB that the test mounts over a folder of its own, unmounted at the end.
class SmallDisk {
public:
    explicit SmallDisk(const std::filesystem::path& folder) : folder_(folder) {
        std::filesystem::create_directory(folder_);
        mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};
#endif

TEST(GeoTiffWriter, FullDiskNamesTheFile) {
#ifndef __linux__
    GTEST_SKIP() << "the test mounts a small tmpfs, which only Linux has";
#else
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    TempFolder folder;
    SmallDisk disk(folder.path() / "disk");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const auto path = folder.path() / "disk" / "out.tif";
    const RasterGrid grid{1000, 100, 0, 0, 1};
    const std::vector<std::uint8_t> band = BandBytes(grid, SampleType::UInt8, 0);
    GeoTiffWriter writer;
    ASSERT_EQ(writer.Create(path, grid, {}, SampleType::UInt8, 1, {}), "");
    std::string reason = writer.WriteRows(0, 0, grid.height, band);
    if (reason.empty()) reason = writer.Close();
    EXPECT_EQ(reason, "Cannot write " + path.string() + ": No space left on device");
#endif
}

}  // namespace
}  // namespace tervanta
