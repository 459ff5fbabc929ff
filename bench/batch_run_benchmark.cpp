// A whole run over archive-sized folders, beside the I/O floor: listing the same folder and
// writing the same bytes to the same number of files with plain standard-library calls.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "batch/create_batch.h"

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

// The process's peak resident memory so far.
double PeakMemoryMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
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
    // In the run's order: parameter files by granule name, then the script.
    std::ranges::sort(files, [](const GeneratedFile& a, const GeneratedFile& b) {
        const bool aIsScript = a.path.extension() == ".bat";
        const bool bIsScript = b.path.extension() == ".bat";
        return aIsScript != bIsScript ? bIsScript : a.path < b.path;
    });
    return files;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Listing the folder and writing the run's bytes to the same files, in the run's order.
void WriteLikeTheFloor(const PairFolder& folder, const std::vector<GeneratedFile>& files) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    benchmark::DoNotOptimize(names);
    for (const GeneratedFile& file : files) {
        std::ofstream(file.path, std::ios::binary)
            .write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
    }
}

// Each iteration times a whole run and then the floor, from the same state, so that both meet
// the same disk and the same neighbours; the reported time is the run's.
void BM_RunBesideFloor(benchmark::State& state) {
    const PairFolder& folder = FolderOf(static_cast<int>(state.range(0)));
    const std::vector<GeneratedFile> files = FilesOfARun(folder);
    SilentReporter reporter;
    double runSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        ClearOutputs(state, folder);
        auto start = std::chrono::steady_clock::now();
        if (RunOnce(folder, reporter) != RunOutcome::Done) state.SkipWithError(reporter.last.text.c_str());
        const double run = Seconds(start);
        state.SetIterationTime(run);
        runSeconds += run;

        ClearOutputs(state, folder);
        start = std::chrono::steady_clock::now();
        WriteLikeTheFloor(folder, files);
        floorSeconds += Seconds(start);
    }
    const double granules = static_cast<double>(state.range(0)) * static_cast<double>(state.iterations());
    state.counters["run_us_per_granule"] = runSeconds / granules * 1e6;
    state.counters["floor_us_per_granule"] = floorSeconds / granules * 1e6;
    state.counters["run_over_floor"] = runSeconds / floorSeconds;
}

// Registered first, before the floor has held any run's output in memory, so that the process's
// peak is the run's own.
void BM_PeakMemoryOfARun(benchmark::State& state) {
    const PairFolder& folder = FolderOf(static_cast<int>(state.range(0)));
    SilentReporter reporter;
    for (auto _ : state) {
        if (RunOnce(folder, reporter) != RunOutcome::Done) state.SkipWithError(reporter.last.text.c_str());
    }
    state.counters["peak_MB"] = PeakMemoryMegabytes();
}

BENCHMARK(BM_PeakMemoryOfARun)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunBesideFloor)->Arg(1000)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunBesideFloor)->Arg(10000)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunBesideFloor)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
