// A whole run over archive-sized folders, beside the I/O floor: listing the same folder and
// writing the same bytes to the same number of files with plain standard-library calls.

#include "batch/create_batch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace tervanta;

class SilentReporter final : public RunReporter {
public:
    void Show(const RunMessage& message) override { last = message; }
    RunMessage last{};
};

// A folder of MOD021KM/MOD03 pairs, each file with its .xml side file, as archives deliver them.
class PairFolder {
public:
    explicit PairFolder(int pairs) : path_(fs::temp_directory_path() / ("tervanta-bench-" + std::to_string(pairs))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
        for (int i = 0; i < pairs; ++i) {
            // One granule every five minutes: 288 a day, so the outputs carry date and time.
            const int day = 1 + i / 288;
            const int minutes = (i % 288) * 5;
            char key[32];
            std::snprintf(key, sizeof key, "A%04d%03d.%02d%02d", 2000 + day / 365, 1 + day % 365, minutes / 60,
                          minutes % 60);
            for (const std::string& name : {"MOD021KM." + std::string(key) + ".005.2010183141919.hdf",
                                            "MOD03." + std::string(key) + ".005.2010183123456.hdf"}) {
                std::ofstream(path_ / name);
                std::ofstream(path_ / (name + ".xml"));
            }
        }
    }
    ~PairFolder() { fs::remove_all(path_); }

    std::string text() const { return path_.string() + '/'; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Both sides start each iteration from the same state: no outputs of an earlier iteration, and
// nothing of them still waiting to be written back to the disk.
void ClearOutputs(benchmark::State& state, const PairFolder& folder) {
    state.PauseTiming();
    std::vector<fs::path> outputs;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".prm") || name.ends_with(".bat")) outputs.push_back(entry.path());
    }
    for (const fs::path& output : outputs) fs::remove(output);
    ::sync();
    state.ResumeTiming();
}

PairFolder& FolderOf(int pairs) {
    static std::map<int, std::unique_ptr<PairFolder>> folders;
    auto& folder = folders[pairs];
    if (!folder) folder = std::make_unique<PairFolder>(pairs);
    return *folder;
}

RunOutcome RunOnce(const PairFolder& folder, SilentReporter& reporter) {
    BatchJob job;
    job.sourceDir = folder.text();
    job.productType = "MOD021KM";
    job.bandCount = 16;
    job.sdsName = "EV_1KM_Emissive";
    job.bandMaskText = "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1";
    job.mrtDir = "/opt/MRTSwath/bin/";
    job.mergeDir = "/usr/bin/";
    job.scriptFlavour = ScriptFlavour::Batch;
    return CreateBatch(job, reporter);
}

// The process's peak resident memory so far: an upper bound for the runs measured up to now.
double PeakMemoryMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_WholeRun(benchmark::State& state) {
    const PairFolder& folder = FolderOf(static_cast<int>(state.range(0)));
    SilentReporter reporter;
    for (auto _ : state) {
        ClearOutputs(state, folder);
        if (RunOnce(folder, reporter) != RunOutcome::Done) state.SkipWithError(reporter.last.text.c_str());
    }
    state.counters["peak_MB"] = PeakMemoryMegabytes();
    state.counters["per_granule"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
}

struct GeneratedFile {
    fs::path path;
    std::string bytes;
};

// What a run writes, read back once so that the floor writes exactly the same bytes.
std::vector<GeneratedFile> FilesOfARun(const PairFolder& folder) {
    SilentReporter reporter;
    RunOnce(folder, reporter);
    std::vector<GeneratedFile> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".prm") && !name.ends_with(".bat")) continue;
        std::ostringstream bytes;
        bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
        files.push_back({entry.path(), bytes.str()});
    }
    // In the run's order: parameter files by granule name ("!" sorts the script first).
    std::ranges::sort(files, {}, &GeneratedFile::path);
    return files;
}

void BM_IoFloor(benchmark::State& state) {
    const PairFolder& folder = FolderOf(static_cast<int>(state.range(0)));
    const std::vector<GeneratedFile> files = FilesOfARun(folder);
    for (auto _ : state) {
        ClearOutputs(state, folder);
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        }
        benchmark::DoNotOptimize(names);
        for (const GeneratedFile& file : files) {
            std::ofstream(file.path, std::ios::binary).write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
        }
    }
    state.counters["per_granule"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
}

// Run and floor alternate for each size, so that both see the same disk and cache state.
BENCHMARK(BM_WholeRun)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_IoFloor)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_WholeRun)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_IoFloor)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_WholeRun)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(BM_IoFloor)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

}  // namespace

BENCHMARK_MAIN();
