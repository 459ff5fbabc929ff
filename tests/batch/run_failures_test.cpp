// A run either succeeds completely or says exactly what is wrong, and never loses the previous script.

#include <gtest/gtest.h>

#include <filesystem>

#include "batch/create_batch.h"
#include "tests/support/prepared_job.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/temp_folder.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace tervanta {
namespace {

namespace fs = std::filesystem;
using testing::JobFor;
using testing::RecordingReporter;
using testing::TempFolder;

constexpr const char* kScript = "!process-modis.bat";
// Compared byte for byte after a failed run, so the exact content matters less than that it
// differs from a generated script.
constexpr const char* kPreviousScript = "REM the analyst's previous script\r\nset \"MRTDATADIR=C:\\MRT\\data\\\"\r\n";

// Each day gives a granule and its geolocation file with a key of their own, so Pairs(3) makes
// three complete granules for days 101 to 103. Starting at 101 keeps the day at three digits, so
// name order is also day order.
std::vector<std::string> Pairs(int count) {
    std::vector<std::string> names;
    for (int day = 101; day < 101 + count; ++day) {
        names.push_back("MOD021KM.A2010" + std::to_string(day) + ".0520.005.2010183141919.hdf");
        names.push_back("MOD03.A2010" + std::to_string(day) + ".0520.005.2010183123456.hdf");
    }
    return names;
}

// Each test starts in a folder with three complete granules and an earlier script. The job and the
// reporter are members, so a test can look at both after the run.
class RunFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.AddFiles(Pairs(3));
        folder.Write(kScript, kPreviousScript);
    }

    // Builds a fresh job each time. A test that needs other settings changes the job member itself
    // and calls CreateBatch directly, since Run would overwrite them.
    RunOutcome Run() {
        job = JobFor("MOD021KM", folder.text());
        return CreateBatch(job, reporter);
    }

    // The text of the last message, or an empty string when nothing was reported, so a search in
    // it fails cleanly instead of reading an empty vector.
    std::string Message() const { return reporter.messages.empty() ? "" : reporter.messages.back().text; }

    // The old content alone is not enough: the temporary file of the new script must be gone too.
    void ExpectPreviousScriptIntact() const {
        EXPECT_EQ(folder.Read(kScript), kPreviousScript);
        EXPECT_FALSE(folder.Has(std::string(kScript) + ".partial"));
    }

    TempFolder folder;
    BatchJob job;
    RecordingReporter reporter;
};

TEST_F(RunFailureTest, FolderInTheWayOfAParameterFileNamesItAndKeepsThePreviousScript) {
    // No file can be written over a folder of that name. Day 102 is the second granule, so exactly
    // one parameter file is finished before the run stops, which the count below confirms.
    fs::create_directory(folder.path() / "MOD021KM.A2010102.0520.005.2010183141919.prm");
    EXPECT_EQ(Run(), RunOutcome::Stopped);
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].kind, RunMessage::Kind::Error);
    // The search text ends at the colon, because the reason after it comes from the system and
    // differs between platforms.
    EXPECT_NE(Message().find("The parameter file \"" + folder.text() +
                             "MOD021KM.A2010102.0520.005.2010183141919.prm\" "
                             "cannot be written: "),
              std::string::npos)
        << Message();
    EXPECT_NE(Message().find("Parameter files written: 1 of 3"), std::string::npos) << Message();
    ExpectPreviousScriptIntact();
}

TEST_F(RunFailureTest, FolderInTheWayOfTheScriptNamesIt) {
    // The script from SetUp has to go first, because a folder cannot be created where a file of
    // that name exists.
    fs::remove(folder.path() / kScript);
    fs::create_directory(folder.path() / kScript);
    // The content keeps the folder from being removed or replaced as an empty one, and the check
    // at the end proves it was left alone.
    fs::create_directory(folder.path() / kScript / "inside");
    EXPECT_EQ(Run(), RunOutcome::Stopped);
    EXPECT_NE(Message().find("The script \"" + folder.text() + kScript + "\" cannot be written: "), std::string::npos)
        << Message();
    // All three parameter files are counted, which shows that the script is written after them.
    EXPECT_NE(Message().find("Parameter files written: 3 of 3"), std::string::npos) << Message();
    EXPECT_TRUE(fs::is_directory(folder.path() / kScript / "inside"));
    EXPECT_FALSE(folder.Has(std::string(kScript) + ".partial"));
}

TEST_F(RunFailureTest, SourceFolderThatIsAFileIsRefusedWithTheSystemsReason) {
    // An empty file takes the place of the folder, so the path exists but cannot be listed.
    folder.Write("granules", "");
    job = JobFor("MOD021KM", folder.text() + "granules/");
    EXPECT_EQ(CreateBatch(job, reporter), RunOutcome::Stopped);
    EXPECT_NE(Message().find("The HDF files folder \"" + job.sourceDir + "\" cannot be read: "), std::string::npos)
        << Message();
    ExpectPreviousScriptIntact();
}

TEST_F(RunFailureTest, EmptySourceFolderTextSaysWhatToChoose) {
    job = JobFor("MOD021KM", "");
    EXPECT_EQ(CreateBatch(job, reporter), RunOutcome::Stopped);
    // The full text can be compared here, since this refusal carries no reason from the system.
    EXPECT_EQ(Message(), "No HDF files folder is given. Choose the folder that holds the granules.");
}

#ifndef _WIN32
// On /dev/full opening succeeds and writing fails, so the error shows up only once data is written
// or flushed. The last check also wants the link itself gone, so a failed run has to remove its
// temporary name.
TEST_F(RunFailureTest, FullDiskWhileWritingTheScriptKeepsThePreviousOne) {
    // The script goes to its temporary name first: let that name lead to a device that is always full.
    fs::create_symlink("/dev/full", folder.path() / (std::string(kScript) + ".partial"));
    EXPECT_EQ(Run(), RunOutcome::Stopped);
    EXPECT_NE(Message().find("cannot be written: No space left on device"), std::string::npos) << Message();
    ExpectPreviousScriptIntact();
}

// Runs CreateBatch in a child process whose files may not grow past limit bytes, and answers the
// child's exit status: 0 for Done, 1 for a run that stopped with a message naming the limit.
int RunUnderFileSizeLimit(BatchJob& job, rlim_t limit) {
    // The limit is set in a child because a lowered hard limit cannot be raised again without
    // privileges and would hit the tests that follow.
    const pid_t child = fork();
    if (child == 0) {
        // By default this signal ends the process. Ignored, it lets the write fail with the error
        // whose text is "File too large", which the run can then report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{limit, limit};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        // The child works on copies of the parent's memory, so neither this reporter nor changes
        // to the job reach the parent. Only the files and the exit status do.
        RecordingReporter reporter;
        const RunOutcome outcome = CreateBatch(job, reporter);
        const bool namesLimit =
            !reporter.messages.empty() && reporter.messages.back().text.find("File too large") != std::string::npos;
        // _exit leaves at once, without returning into the test framework or flushing output
        // buffers inherited from the parent. Status 2 stands for a run that stopped for some other
        // reason.
        _exit(outcome == RunOutcome::Done ? 0 : namesLimit ? 1 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that was ended by a signal has no exit status and gives -1, which matches none of
    // the expected values.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(RunFailureTest, FileSizeLimitHitByTheScriptKeepsThePreviousOne) {
    // Forty granules share the limit of 1500 bytes, which leaves 37.5 bytes for each, less than
    // the 40 characters of a single granule name.
    folder.AddFiles(Pairs(40));
    job = JobFor("MOD021KM", folder.text());
    // Each parameter file fits; the script of 40 granules does not.
    EXPECT_EQ(RunUnderFileSizeLimit(job, 1500), 1);
    ExpectPreviousScriptIntact();
}

TEST_F(RunFailureTest, FileSizeLimitHitByAParameterFileKeepsThePreviousScript) {
    job = JobFor("MOD021KM", folder.text());
    // With 200 bytes a parameter file itself is too long, so the run stops before it gets to the
    // script.
    EXPECT_EQ(RunUnderFileSizeLimit(job, 200), 1);
    ExpectPreviousScriptIntact();
}
#endif

TEST_F(RunFailureTest, SuccessfulRunReplacesThePreviousScriptWithTheWholeNewOne) {
    ASSERT_EQ(Run(), RunOutcome::Done);
    const std::string script = folder.Read(kScript);
    EXPECT_TRUE(script.starts_with("REM Brand new BAT file generated by Tervanta"));
    // The closing lines prove that the file was written to its end; the middle holds paths of the
    // temporary folder and is not compared.
    EXPECT_TRUE(script.ends_with(" more.\r\nexit /b 1\r\n"));
    EXPECT_FALSE(folder.Has(std::string(kScript) + ".partial"));
}

// Texts that would make the outside tools read something else stop the run before anything is written.
struct RefusedInput {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. The folder
    // comes as an argument because it does not exist yet when the table is built.
    void (*set)(BatchJob&, const std::string& folder);
    const char* expected;  // the start of the message
    friend void PrintTo(const RefusedInput& c, std::ostream* os) { *os << c.name; }
};

// Takes the folder and helpers from the fixture and adds only the parameter, as TestWithParam
// would bring in a second Test base.
class RefusedInputTest : public RunFailureTest, public ::testing::WithParamInterface<RefusedInput> {};

TEST_P(RefusedInputTest, NamesTheFieldAndTheCharacterAndWritesNothing) {
    // The names are taken before the run and compared afterwards, so a new parameter file or a
    // leftover temporary file is noticed.
    const std::vector<std::string> before = folder.Names();
    job = JobFor("MOD021KM", folder.text());
    // Runs after JobFor, so it spoils one field of a job that is otherwise complete.
    GetParam().set(job, folder.text());
    EXPECT_EQ(CreateBatch(job, reporter), RunOutcome::Stopped);
    // at() throws when there is no message, which fails the test instead of reading past the end.
    EXPECT_EQ(reporter.messages.at(0).kind, RunMessage::Kind::Error);
    EXPECT_TRUE(Message().starts_with(GetParam().expected)) << Message();
    EXPECT_EQ(folder.Names(), before);
    ExpectPreviousScriptIntact();
}

// Each message starts with the name of the field as the user knows it. The cases for the source
// folder stop at the opening quote, because the path of the temporary folder changes from run to
// run; the others can include the value, and most also name the character.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedInputTest,
    ::testing::Values(
        RefusedInput{"AccentInSourceFolder",
                     [](BatchJob& j, const std::string& f) { j.sourceDir = f + "caf\xC3\xA9/"; },
                     "The HDF files folder \""},
        RefusedInput{"HashInSourceFolder", [](BatchJob& j, const std::string& f) { j.sourceDir = f + "run#2/"; },
                     "The HDF files folder \""},
        RefusedInput{"ExtensionInSourceFolder", [](BatchJob& j, const std::string& f) { j.sourceDir = f + "a.tif/"; },
                     "The HDF files folder \""},
        RefusedInput{"QuoteInSwath2gridFolder", [](BatchJob& j, const std::string&) { j.mrtDir = "/opt/\"mrt\"/"; },
                     "The swath2grid folder \"/opt/\"mrt\"/\" holds '\"': cmd cannot pass"},
        RefusedInput{"AccentInGdalFolder", [](BatchJob& j, const std::string&) { j.mergeDir = "/opt/g\xC3\xA9/"; },
                     "The gdal_merge.py folder \"/opt/g\xC3\xA9/\" holds \"\xC3\xA9\" (U+00E9)"},
        RefusedInput{"TabInBandMask", [](BatchJob& j, const std::string&) { j.bandMaskText = "1\t1"; },
                     "The band mask \"1\t1\" holds a tab (U+0009)"},
        RefusedInput{"EnvironmentInCorner", [](BatchJob& j, const std::string&) { j.north = "$(LAT)"; },
                     "The North corner \"$(LAT)\" holds \"$(\""},
        RefusedInput{"HashInCorner", [](BatchJob& j, const std::string&) { j.west = "30#"; },
                     "The West corner \"30#\" holds \"#\""}),
    [](const auto& info) { return std::string(info.param.name); });

// This is the same folder that AccentInGdalFolder refuses. Without stacking the script has no use
// for it, so its spelling must not stop the run.
TEST_F(RunFailureTest, GdalFolderIsNotCheckedWithoutStacking) {
    job = JobFor("MOD021KM", folder.text());
    job.mergeDir = "/opt/g\xC3\xA9/";
    job.stackBands = false;
    EXPECT_EQ(CreateBatch(job, reporter), RunOutcome::Done);
}

TEST_F(RunFailureTest, UnreadableNamesAreSkippedAndReportedWhileTheOthersRun) {
    // U+4E2D lies outside every ANSI code page Windows may use for a narrow name.
    folder.AddFiles({"MOD021KM.A2010201.0520.005.caf\xC3\xA9.hdf", "MOD03.A2010201.0520.005.2010183123456.hdf",
                     "MOD021KM.A2010202.0520.005.x#1.hdf", "MOD03.A2010202.0520.005.2010183123456.hdf",
                     "MOD021KM.A2010203.0520.005.\xE4\xB8\xAD.hdf", "MOD03.A2010203.0520.005.2010183123456.hdf",
                     "\xE4\xB8\xAD.txt"});
    ASSERT_EQ(Run(), RunOutcome::Done);
    // Only the three granules from SetUp remain. The three added ones each have a geolocation
    // file, so their names are the one reason to leave them out. The text file also has an
    // unreadable name but is no granule, so the count in the report is 3 and not 4.
    EXPECT_EQ(job.granules.size(), 3u);
    EXPECT_EQ(job.granules.front().name, "MOD021KM.A2010101.0520.005.2010183141919");
    const std::string& detail = reporter.messages.back().detail;
    EXPECT_NE(detail.find("Skipped, a name that swath2grid or cmd cannot read as it stands (3): "), std::string::npos)
        << detail;
    for (const char* name : {"MOD021KM.A2010201.0520.005.caf\xC3\xA9.hdf", "MOD021KM.A2010202.0520.005.x#1.hdf",
                             "MOD021KM.A2010203.0520.005.\xE4\xB8\xAD.hdf"}) {
        EXPECT_NE(detail.find(name), std::string::npos) << name << " in " << detail;
    }
}

#ifndef _WIN32
// Only a case-sensitive file system holds both.
TEST_F(RunFailureTest, DuplicateGranuleNamesKeepTheFirstInNameOrderAndReportTheOther) {
    // SetUp has already added the same name with ".hdf", so the folder now holds two files for one
    // granule name. Capitals sort first, so ".HDF" is kept and ".hdf" is reported.
    folder.AddFiles({"MOD021KM.A2010101.0520.005.2010183141919.HDF"});
    ASSERT_EQ(Run(), RunOutcome::Done);
    EXPECT_EQ(job.granules.size(), 3u);
    EXPECT_NE(reporter.messages.back().detail.find("Skipped, the same granule name as a file listed before it (1): "
                                                   "MOD021KM.A2010101.0520.005.2010183141919.hdf"),
              std::string::npos)
        << reporter.messages.back().detail;
    // Both files would lead to the same parameter file name, so only its content tells which of
    // them was used.
    EXPECT_NE(folder.Read("MOD021KM.A2010101.0520.005.2010183141919.prm").find(".HDF\r\n"), std::string::npos);
}
#endif

}  // namespace
}  // namespace tervanta
