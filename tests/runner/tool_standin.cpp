// Stands in for swath2grid and for Python running gdal_merge.py when the runner is tested or
// timed. Each call leaves a record in calls/ beside the program, a file of its own so calls running
// at once never share one: the program's name, its arguments, its working folder, the environment
// the outside tools read, and its start and end in microseconds of the system clock.
//
// Given -pf=FILE it writes the band files that swath2grid would write for that parameter file;
// given -o STACK BAND... -separate it checks that the band files exist and writes the stack. Files
// beside the program steer it: fail-on.txt (a call one of whose arguments holds one of its lines
// fails with exit status 1 after its first output, as a call that broke off midway),
// sleep-ms.txt (sleeps that long after its first output, so it can be ended midway) and
// burn-ms.txt (spends that much processor time first, as a reprojection does).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

long long Microseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

long Milliseconds(const fs::path& file) {
    const std::vector<std::string> lines = Lines(file);
    return lines.empty() ? 0 : std::atol(lines.front().c_str());
}

bool FailsOnPurpose(const fs::path& folder, const std::vector<std::string>& arguments) {
    for (const std::string& mark : Lines(folder / "fail-on.txt")) {
        for (const std::string& argument : arguments) {
            if (!mark.empty() && argument.find(mark) != std::string::npos) return true;
        }
    }
    return false;
}

void BurnProcessorTime(long milliseconds) {
    const std::clock_t end = std::clock() + milliseconds * CLOCKS_PER_SEC / 1000;
    volatile unsigned long long work = 0;
    while (std::clock() < end) {
        for (int i = 0; i < 10000; ++i) work = work + i;
    }
}

std::string ValueOf(const std::vector<std::string>& lines, const std::string& key) {
    for (const std::string& line : lines) {
        if (line.starts_with(key + " = ")) return line.substr(key.size() + 3);
    }
    return {};
}

// swath2grid's names: output base, "_", the SDS name with whitespace as "_", "_b" and the
// zero-based index of each band the mask selects.
std::vector<std::string> BandFiles(const std::string& parameterFile) {
    const std::vector<std::string> lines = Lines(parameterFile);
    const std::string sds = ValueOf(lines, "INPUT_SDS_NAME");
    std::string label = sds.substr(0, sds.find(','));
    for (char& c : label) c = c == ' ' ? '_' : c;
    std::vector<std::string> files;
    int band = 0;
    for (std::size_t at = sds.find(','); at != std::string::npos; at = sds.find(',', at + 1), ++band) {
        if (sds.compare(at + 1, 1, "1") == 0) {
            files.push_back(ValueOf(lines, "OUTPUT_FILENAME") + "_" + label + "_b" + std::to_string(band) + ".tif");
        }
    }
    return files;
}

struct Outputs {
    std::vector<std::string> files;
    std::string missingInput;
};

Outputs OutputsOf(const std::vector<std::string>& arguments) {
    Outputs outputs;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i].starts_with("-pf=")) outputs.files = BandFiles(arguments[i].substr(4));
        if (arguments[i] == "-o" && i + 1 < arguments.size()) {
            outputs.files.push_back(arguments[i + 1]);
            for (std::size_t band = i + 2; band < arguments.size() && arguments[band] != "-separate"; ++band) {
                if (!fs::is_regular_file(arguments[band])) outputs.missingInput = arguments[band];
            }
        }
    }
    return outputs;
}

}  // namespace

int main(int argc, char** argv) {
    const long long start = Microseconds();
    const fs::path self = fs::absolute(argv[0]);
    const fs::path folder = self.parent_path();
    const std::vector<std::string> arguments(argv + 1, argv + argc);

    fs::create_directories(folder / "calls");
    const fs::path record = folder / "calls" / (std::to_string(start) + "-" + std::to_string(getpid()) + ".txt");
    {
        std::ofstream out(record, std::ios::binary);
        out << "program=" << self.stem().string() << '\n';
        for (const std::string& argument : arguments) out << "arg=" << argument << '\n';
        out << "cwd=" << fs::current_path().string() << '\n';
        for (const char* name : {"MRTDATADIR", "PATH", "PYTHONPATH"}) {
            const char* value = std::getenv(name);
            out << name << (value ? "=" : " unset") << (value ? value : "") << '\n';
        }
        out << "start=" << start << '\n';
    }

    BurnProcessorTime(Milliseconds(folder / "burn-ms.txt"));
    const Outputs outputs = OutputsOf(arguments);
    int status = 0;
    if (!outputs.missingInput.empty()) {
        std::cerr << "tool stand-in: the input " << outputs.missingInput << " does not exist\n";
        status = 1;
    }
    const auto write = [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end && i < outputs.files.size(); ++i) {
            std::ofstream(outputs.files[i], std::ios::binary) << "written by the tool stand-in\n";
        }
    };
    if (status == 0) {
        write(0, 1);
        if (FailsOnPurpose(folder, arguments)) {
            std::cerr << "tool stand-in: failing on purpose\n";
            status = 1;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds(folder / "sleep-ms.txt")));
            write(1, outputs.files.size());
        }
    }
    std::cout << "tool stand-in: wrote " << outputs.files.size() << " files\n";
    std::ofstream(record, std::ios::binary | std::ios::app) << "end=" << Microseconds() << '\n';
    return status;
}
