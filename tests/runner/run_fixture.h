#pragma once

// A run of the runner over a folder of MOD02QKM granules, with stand-ins for swath2grid and
// Python in folders laid out as MRTSwath and GDAL lay theirs out, and what the stand-ins recorded.

#include <gtest/gtest.h>

#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_job.h"
#include "runner/batch_runner.h"
#include "tests/support/temp_folder.h"

namespace tervanta::testing {

// The folder as a folder text: ending with the platform's separator.
std::string FolderText(const std::filesystem::path& folder);

struct CallRecord {
    std::string program;  // the stand-in's name without extension: "swath2grid", "python3"
    std::vector<std::string> arguments;
    std::string workingFolder;
    std::map<std::string, std::optional<std::string>> environment;
    long long start = 0;  // microseconds of the system clock
    long long end = 0;    // 0 when the call was ended before it finished
    long long pid = 0;
    long long childPid = 0;  // the lingering process it started, when asked to

    bool Mentions(const std::string& text) const;
};

struct RunRecord {
    RunResult result;
    std::vector<std::string> steps;  // the StepStarted texts, in the order they came
    std::vector<RunProgress> progress;
};

class RunFixture : public ::testing::Test {
protected:
    RunFixture();

    // Granule i (from 0) is taken at 05:00 + 5 i minutes of 2010-07-02, with its MOD03 file. Add
    // two or more: the outputs of a lone granule of a day are named by the date alone.
    void AddGranules(int count);
    static std::string GranuleName(int granule);
    // What the run writes into the source folder for granule i.
    std::string ParameterFile(int granule) const;
    std::string BandFile(int granule, int band) const;
    std::string StackFile(int granule) const;
    std::string PartialStackFile(int granule) const;
    bool Exists(const std::string& path) const { return std::filesystem::exists(path); }

    // Moves the source folder and the tool folders, still empty, into folders of this name.
    void PlaceIn(const std::string& folderName);
    std::string SourceText() const { return FolderText(sourceFolder); }

    // Writes a control file of the stand-ins (fail-on.txt, sleep-ms.txt, burn-ms.txt) beside both.
    void Steer(const std::string& file, const std::string& content) const;
    // Forgets the calls the stand-ins recorded, so that what a rerun calls stands alone.
    void ForgetCalls() const;
    void RemovePython() const;

    // The job as the window fills it for these folders, created with CreateBatch.
    BatchJob CreateJob(const std::function<void(BatchJob&)>& change = {}) const;
    // Runs the job to its end; during is called on every step started and may interrupt the run.
    RunRecord Run(const BatchJob& job, int jobs, const std::function<void(BatchRunner&, const RunRecord&)>& during = {},
                  std::chrono::milliseconds stepTimeLimit = {},
                  std::chrono::milliseconds environmentTimeLimit = RunOptions().environmentTimeLimit) const;

    // Every call the stand-ins recorded, by start.
    std::vector<CallRecord> Calls() const;
    std::vector<CallRecord> CallsMentioning(const std::string& text) const;
    // The calls a stand-in in folder recorded, by start.
    static std::vector<CallRecord> CallsIn(const std::filesystem::path& folder);

    TempFolder source;
    TempFolder tools;
    std::filesystem::path sourceFolder;
    std::filesystem::path mrtBin;
    std::filesystem::path gdalBin;
    std::string pythonName;
};

// Whether the process of that number has ended or ends within a few seconds: a killed process
// takes a moment to go.
bool ProcessEnds(long long pid);

}  // namespace tervanta::testing
