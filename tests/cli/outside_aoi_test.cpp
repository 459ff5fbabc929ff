#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <utility>

#include "cli/batch_command.h"
#include "tests/support/hdf_files.h"
#include "tests/support/temp_folder.h"

namespace tervanta {
namespace {

namespace fs = std::filesystem;

// Granule pairs written with Debian's HDF4 library: over Europe, over the Pacific across the
// antimeridian, over China by their MOD03's G-ring, over South America by a bounding rectangle,
// and one whose footprint neither file tells.
class OutsideAoiCommand : public ::testing::Test {
protected:
    OutsideAoiCommand() { testing::CopyHdfFolder("granules", folder.path()); }

    std::string Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--product", "MOD021KM", "--script", "sh", "--engine", "mrtswath"});
        arguments.push_back(folder.path().string());
        std::ostringstream out;
        std::ostringstream err;
        status = RunBatchCommand(arguments, out, err);
        EXPECT_EQ(err.str(), "");
        return out.str();
    }

    std::string Written(const std::string& folderText) const {
        return "Done!\nParameter files written: " + folderText + "\nScript: " + folder.text() + "process-modis.sh";
    }

    testing::TempFolder folder;
    int status = -1;
};

TEST_F(OutsideAoiCommand, LeavesOutTheGranulesThatMissTheAoiAndNamesThem) {
    const std::string out = Run({"--west", "10", "--north", "60", "--east", "60", "--south", "40"});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, Written("2") +
                       "\nSkipped, outside the area of interest (3): MOD021KM.A2010183.2240.061.2010183141919.hdf, "
                       "MOD021KM.A2010184.0430.061.2010183141919.hdf, MOD021KM.A2010184.1410.061.2010183141919.hdf\n"
                       "Footprint unknown, kept (1): MOD021KM.A2010185.0000.061.2010183141919.hdf\n");
    EXPECT_TRUE(folder.Has("MOD021KM.A2010183.0520.061.2010183141919.prm"));
    EXPECT_FALSE(folder.Has("MOD021KM.A2010183.2240.061.2010183141919.prm"));
    EXPECT_EQ(folder.Read("process-modis.sh").find("A2010184.1410"), std::string::npos);
}

// The parameter files still carry the corners as typed.
TEST_F(OutsideAoiCommand, ReadsTheCornersTheWrongWayRoundAsTheBoxBetweenThem) {
    const std::string inOrder = Run({"--west", "10", "--north", "60", "--east", "60", "--south", "40"});
    const std::string swapped = Run({"--west", "60", "--north", "40", "--east", "10", "--south", "60"});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(swapped, inOrder);
    EXPECT_NE(folder.Read("MOD021KM.A2010183.0520.061.2010183141919.prm").find("UPPER_LEFT_CORNER (LONG LAT) =  60 40"),
              std::string::npos);
}

TEST_F(OutsideAoiCommand, TakesTheGeolocationFilesGRingAndAFootprintAcrossTheAntimeridian) {
    // Either side of the antimeridian.
    for (const auto& [west, east] : {std::pair{"178", "180"}, std::pair{"-180", "-178"}}) {
        const std::string out = Run({"--west", west, "--north", "30", "--east", east, "--south", "10"});
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(out.starts_with(Written("2"))) << out;
        EXPECT_EQ(out.find("A2010183.2240"), std::string::npos) << out;
    }
    const std::string overChina = Run({"--west", "100", "--north", "40", "--east", "105", "--south", "30"});
    EXPECT_TRUE(overChina.starts_with(Written("2"))) << overChina;
    EXPECT_TRUE(folder.Has("MOD021KM.A2010184.0430.061.2010183141919.prm"));
}

TEST_F(OutsideAoiCommand, KeepsEveryGranuleWithTheOption) {
    const std::string out =
        Run({"--keep-outside-aoi", "--west", "10", "--north", "60", "--east", "60", "--south", "40"});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, Written("5") + "\n");
}

TEST_F(OutsideAoiCommand, ExitsWithOneWhenNoGranuleReachesTheAoi) {
    fs::remove(folder.path() / "MOD021KM.A2010185.0000.061.2010183141919.hdf");
    const std::string out = Run({"--west", "-30", "--north", "-50", "--east", "-20", "--south", "-60"});
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(
        out.starts_with("No granule reaches the area of interest. Exiting\n"
                        "The folder holds 4 MOD021KM granules and 5 MOD03 files.\n"
                        "Skipped, outside the area of interest (4): "))
        << out;
}

}  // namespace
}  // namespace tervanta
