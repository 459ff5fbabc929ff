#pragma once

// tervanta-batch --run: the created batch run by the tool itself rather than by its script.

#include <charconv>
#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "batch/batch_job.h"

namespace tervanta {

// Some granule failed, or the disk filled; the failed ones were listed with their logs.
inline constexpr int kExitGranulesFailed = 3;
// Ctrl+C or SIGTERM ended the run, as a shell reports a program that SIGINT ended.
inline constexpr int kExitInterrupted = 130;

struct RunRequest {
    bool requested = false;
    int jobs = 0;  // granules at once; 0: one per core
    std::optional<std::chrono::seconds> stepTimeLimit;
};

inline std::optional<int> ParseJobCount(std::string_view text) {
    int jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (error != std::errc() || end != text.data() + text.size() || jobs < 1) return std::nullopt;
    return jobs;
}

// Readies a job for a run before its files are written, or says why this build cannot run it.
std::optional<std::string> PrepareRun(BatchJob& job);

// Runs what CreateBatch wrote, showing progress on out; returns the command's exit status.
int RunCreatedBatch(const BatchJob& job, const RunRequest& request, std::ostream& out, std::ostream& err);

}  // namespace tervanta
