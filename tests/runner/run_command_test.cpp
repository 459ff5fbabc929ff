#include "cli/run_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/batch_command.h"
#include "tests/runner/run_fixture.h"

namespace tervanta {
namespace {

struct CommandResult {
    int status;
    std::string out;
    std::string err;
};

class RunCommandTest : public testing::RunFixture {
protected:
    CommandResult RunWith(std::vector<std::string> options) const {
        std::vector<std::string> arguments{"--product",      "MOD02QKM",           "--mrt", mrtBin.string(), "--gdal",
                                           gdalBin.string(), sourceFolder.string()};
        arguments.insert(arguments.begin(), options.begin(), options.end());
        std::ostringstream out;
        std::ostringstream err;
        const int status = RunBatchCommand(arguments, out, err);
        return {status, out.str(), err.str()};
    }

    std::string LogOf(int granule) const {
        // FolderText ends with a separator, so the file name can be appended directly.
        return testing::FolderText(sourceFolder / "tervanta-run" / GranuleName(granule)) + "output.log";
    }
};

TEST_F(RunCommandTest, RunsTheCreatedBatchWithProgressLinesAndEndsWithTheSummary) {
    AddGranules(2);
    const CommandResult result = RunWith({"--run", "--jobs", "2"});

    EXPECT_EQ(result.status, kExitDone) << result.err;
    EXPECT_TRUE(result.out.starts_with("Done!\n")) << result.out;
    EXPECT_NE(result.out.find("Reprojecting 1 of 2: " + GranuleName(0) + "\n"), std::string::npos) << result.out;
    // Granule 1 is taken at 05:05, hence 0505. With two jobs the lines in between may interleave,
    // so only the first and last lines are tied to a place.
    EXPECT_NE(result.out.find("Stacking 2 of 2: A2010183_0505_res.tif\n"), std::string::npos) << result.out;
    EXPECT_TRUE(result.out.ends_with("\nFinished: reprojected 2 of 2 granules, stacked 2 of 2. Nothing failed.\n"))
        << result.out;
    EXPECT_TRUE(Exists(StackFile(0)) && Exists(StackFile(1)));
}

TEST_F(RunCommandTest, ExitsWithThreeAndListsTheFailedGranulesWithTheirLogs) {
    AddGranules(2);
    Steer("fail-on.txt", GranuleName(1));
    const CommandResult result = RunWith({"--run"});

    EXPECT_EQ(result.status, kExitGranulesFailed);
    EXPECT_TRUE(result.out.ends_with("Failed: " + GranuleName(1) + " (reprojection).\n")) << result.out;
    EXPECT_EQ(result.err, "Failed granules and the logs of their calls:\n  " + GranuleName(1) +
                              " (reprojection): " + LogOf(1) + "\n    tool stand-in: wrote 2 files\n");
}

TEST_F(RunCommandTest, SaysWhichGranulesAnEarlierRunHadDone) {
    AddGranules(2);
    // An assertion that stops the test, because the rerun has nothing to skip unless the first run
    // finished.
    ASSERT_EQ(RunWith({"--run"}).status, kExitDone);
    const CommandResult rerun = RunWith({"--run"});

    EXPECT_EQ(rerun.status, kExitDone) << rerun.err;
    EXPECT_NE(rerun.out.find("Already done 2 of 2: " + GranuleName(1) + "\n"), std::string::npos) << rerun.out;
    EXPECT_NE(rerun.out.find("Already done by an earlier run, skipped: 2 of 2 granules\n"), std::string::npos);
}

TEST_F(RunCommandTest, RefusesAJobCountThatIsNoWholeNumberOrComesWithoutRun) {
    AddGranules(1);
    // The rows cover zero, a word given after an equals sign, a number with trailing text, and a
    // valid count without --run.
    for (const auto& [options, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--run", "--jobs", "0"}, "--jobs takes a number of granules of at least 1, not 0"},
             {{"--run", "--jobs=four"}, "--jobs takes a number of granules of at least 1, not four"},
             {{"--run", "--jobs", "2x"}, "--jobs takes a number of granules of at least 1, not 2x"},
             {{"--jobs", "2"}, "--jobs is taken only with --run"},
         }) {
        const CommandResult result = RunWith(options);
        EXPECT_EQ(result.status, kExitError) << message;
        EXPECT_TRUE(result.err.starts_with("tervanta-batch: " + message + "\n")) << result.err;
    }
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(Exists(ParameterFile(0))) << "a refused command writes nothing";
}

}  // namespace
}  // namespace tervanta
