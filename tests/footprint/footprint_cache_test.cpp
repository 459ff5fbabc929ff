#include "footprint/footprint_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "tests/support/footprint_printer.h"
#include "tests/support/hdf_files.h"
#include "tests/support/temp_folder.h"

namespace tervanta {
namespace {

namespace fs = std::filesystem;
using testing::HdfFile;

constexpr const char* kGranule = "MOD021KM.A2010183.0520.061.2010183141919.hdf";
constexpr const char* kGeolocation = "MOD03.A2010183.0520.061.2010183123456.hdf";

fs::path Fixture(const std::string& name) { return HdfFile("granules/" + name); }

// A granule file in a folder of the test's own, replaced by another granule's when asked.
class FootprintCacheTest : public ::testing::Test {
protected:
    FootprintCacheTest() { fs::copy_file(Fixture(kGranule), file); }

    void Replace(const std::string& fixture, fs::file_time_type modified) {
        fs::copy_file(Fixture(fixture), file, fs::copy_options::overwrite_existing);
        fs::last_write_time(file, modified);
    }

    testing::TempFolder folder;
    const fs::path file = folder.path() / kGranule;
    FootprintCache cache;
};

TEST_F(FootprintCacheTest, ReadsAFileOnceWhileItStaysTheSame) {
    const FileFootprint first = cache.Read(file);
    ASSERT_TRUE(first.gRing);
    EXPECT_EQ(cache.Read(file), first);
    EXPECT_EQ(cache.filesRead(), 1u);
}

TEST_F(FootprintCacheTest, ReadsAgainAFileWhoseSizeOrTimeChanged) {
    const fs::file_time_type modified = fs::last_write_time(file);
    const FileFootprint europe = cache.Read(file);
    // Another size at the same time.
    Replace("MOD021KM.A2010183.2240.061.2010183141919.hdf", modified);
    const FileFootprint pacific = cache.Read(file);
    EXPECT_NE(pacific, europe);
    EXPECT_EQ(pacific, ReadFileFootprint(file));
    // Two files of the same size, told apart by their time.
    Replace("MOD021KM.A2010184.0430.061.2010183141919.hdf", modified);
    cache.Read(file);
    ASSERT_EQ(fs::file_size(Fixture("MOD021KM.A2010185.0000.061.2010183141919.hdf")), fs::file_size(file));
    Replace("MOD021KM.A2010185.0000.061.2010183141919.hdf", modified + std::chrono::seconds(5));
    cache.Read(file);
    EXPECT_EQ(cache.filesRead(), 4u);
}

TEST_F(FootprintCacheTest, AMissingFileGivesTheReasonAndIsReadAgainOnceThere) {
    const fs::path missing = folder.path() / kGeolocation;
    EXPECT_EQ(cache.Read(missing).reason, ReadFileFootprint(missing).reason);
    EXPECT_FALSE(cache.Read(missing).reason.empty());
    fs::copy_file(Fixture(kGeolocation), missing);
    EXPECT_TRUE(cache.Read(missing).gRing);
}

// The run names its files in UTF-8; on Windows they are opened by their wide names.
TEST(FootprintCacheLookup, AnswersARunForAFolderWithSpacesAndLettersBeyondAscii) {
    FootprintCache cache;
    const std::string folder = "granules ñandú 東京/";
    const auto utf8 = [](const fs::path& path) {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    };
    const FootprintLookup lookup = cache.Lookup();
    const std::optional<Footprint> footprint =
        lookup(utf8(HdfFile(folder + kGranule)), utf8(HdfFile(folder + kGeolocation)));
    EXPECT_EQ(footprint, ReadGranuleFootprint(Fixture(kGranule), Fixture(kGeolocation)));
    ASSERT_TRUE(footprint);
    EXPECT_EQ(cache.filesRead(), 1u);
}

}  // namespace
}  // namespace tervanta
