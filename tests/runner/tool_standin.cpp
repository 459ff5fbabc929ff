// Stands in for swath2grid, tervanta-swath and Python running gdal_merge.py when the runner is tested or
// timed. Each call leaves a record in calls/ beside the program, a file of its own so calls running
// at once never share one: the program's name, its arguments, its working folder, the environment
// the outside tools read, and its start and end in microseconds of the system clock.
//
// Given -pf=FILE it writes the band files that swath2grid would write for that parameter file;
// given -o STACK BAND... -separate it checks that the band files exist and writes the stack; given
// -stack=STACK it writes the stack in place of the band files, and both with -keep-bands. Files
// beside the program steer it: fail-on.txt (a call one of whose arguments holds one of its lines
// fails with exit status 1 after its first output, as a call that broke off midway), hang-on.txt
// (such a call hangs after its first output until it is ended), sleep-ms.txt (sleeps that long
// after its first output, so it can be ended midway), burn-ms.txt (spends that much processor time
// first, as a reprojection does), output-kb.txt (writes each output that large, failing as a tool
// does when the disk is full) and spawn-child.txt (starts a process of its own that lingers, as a
// tool that runs helpers would, and records its number) and environment.txt (NAME=VALUE lines the
// environment must hold, a value ending in * only at its start: QGIS's Python finds GDAL's modules
// only in the environment its installation makes, and fails as it does anywhere else).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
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

// The number on the first line of a steering file, 0 without one.
long NumberIn(const fs::path& file) {
    const std::vector<std::string> lines = Lines(file);
    return lines.empty() ? 0 : std::atol(lines.front().c_str());
}

// Empty when the environment holds every line of needs, else the first line it lacks.
std::string MissingSetting(const fs::path& needs) {
    for (const std::string& line : Lines(needs)) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const char* value = std::getenv(line.substr(0, equals).c_str());
        std::string_view wanted = std::string_view(line).substr(equals + 1);
        const bool start = wanted.ends_with('*');
        if (start) wanted.remove_suffix(1);
        if (value == nullptr || (start ? !std::string_view(value).starts_with(wanted) : wanted != value)) return line;
    }
    return {};
}

bool MarkedIn(const fs::path& marks, const std::vector<std::string>& arguments) {
    for (const std::string& mark : Lines(marks)) {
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

// argv[0] is the name as typed, which cmd leaves without its folder when it found the program on
// the PATH.
fs::path SelfPath(const char* argv0) {
#ifdef _WIN32
    wchar_t module[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    if (length > 0 && length < MAX_PATH) return fs::path(std::wstring(module, length));
#endif
    return fs::absolute(argv0);
}

// The lingering process: the stand-in itself with this argument, ended only from outside.
constexpr const char* kLinger = "--linger";

long long StartLingeringChild(const fs::path& self) {
#ifdef _WIN32
    std::string command = '"' + self.string() + "\" " + kLinger;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return 0;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return process.dwProcessId;
#else
    const pid_t child = fork();
    if (child == 0) {
        execl(self.c_str(), self.c_str(), kLinger, static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
#endif
}

// Writes size bytes, or the one line when size is 0; false, saying why, when the disk refuses.
bool WriteOutput(const std::string& path, long kilobytes) {
    std::ofstream out(path, std::ios::binary);
    if (kilobytes <= 0) {
        out << "written by the tool stand-in\n";
    } else {
        const std::string block(1024, 'x');
        for (long i = 0; i < kilobytes && out; ++i) out << block;
    }
    out.close();
    if (out) return true;
    std::cerr << "tool stand-in: cannot write " << path << ": " << std::strerror(errno) << '\n';
    return false;
}

struct Outputs {
    std::vector<std::string> files;
    std::string missingInput;
};

Outputs OutputsOf(const std::vector<std::string>& arguments) {
    Outputs outputs;
    std::string stack;
    bool keepBands = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i].starts_with("-pf=")) outputs.files = BandFiles(arguments[i].substr(4));
        if (arguments[i].starts_with("-stack=")) stack = arguments[i].substr(7);
        keepBands = keepBands || arguments[i] == "-keep-bands";
        if (arguments[i] == "-o" && i + 1 < arguments.size()) {
            outputs.files.push_back(arguments[i + 1]);
            for (std::size_t band = i + 2; band < arguments.size() && arguments[band] != "-separate"; ++band) {
                if (!fs::is_regular_file(arguments[band])) outputs.missingInput = arguments[band];
            }
        }
    }
    if (!stack.empty()) {
        if (!keepBands) outputs.files.clear();
        outputs.files.push_back(stack);
    }
    return outputs;
}

}  // namespace

int main(int argc, char** argv) {
    const long long start = Microseconds();
    const fs::path self = SelfPath(argv[0]);
    const fs::path folder = self.parent_path();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments == std::vector<std::string>{kLinger}) {
        std::this_thread::sleep_for(std::chrono::minutes(10));
        return 0;
    }

    fs::create_directories(folder / "calls");
    const fs::path record = folder / "calls" / (std::to_string(start) + "-" + std::to_string(getpid()) + ".txt");
    {
        std::ofstream out(record, std::ios::binary);
        out << "program=" << self.stem().string() << '\n';
        for (const std::string& argument : arguments) out << "arg=" << argument << '\n';
        out << "cwd=" << fs::current_path().string() << '\n';
        for (const char* name : {"MRTDATADIR", "PATH", "PYTHONPATH", "OSGEO4W_ROOT", "PYTHONHOME", "GDAL_DATA"}) {
            const char* value = std::getenv(name);
            out << name << (value ? "=" : " unset") << (value ? value : "") << '\n';
        }
        out << "start=" << start << '\n';
        out << "pid=" << getpid() << '\n';
        if (fs::exists(folder / "spawn-child.txt")) out << "child=" << StartLingeringChild(self) << '\n';
    }

    BurnProcessorTime(NumberIn(folder / "burn-ms.txt"));
    const Outputs outputs = OutputsOf(arguments);
    int status = 0;
    if (const std::string missing = MissingSetting(folder / "environment.txt"); !missing.empty()) {
        std::cerr << self.filename().string() << ": No module named gdal_merge (the environment lacks " << missing
                  << ")\n";
        status = 1;
    } else if (!outputs.missingInput.empty()) {
        std::cerr << "tool stand-in: the input " << outputs.missingInput << " does not exist\n";
        status = 1;
    }
    const long kilobytes = NumberIn(folder / "output-kb.txt");
    const auto write = [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end && i < outputs.files.size(); ++i) {
            if (!WriteOutput(outputs.files[i], kilobytes)) return false;
        }
        return true;
    };
    if (status == 0) {
        if (!write(0, 1)) {
            status = 1;
        } else if (MarkedIn(folder / "fail-on.txt", arguments)) {
            std::cerr << "tool stand-in: failing on purpose\n";
            status = 1;
        } else {
            if (MarkedIn(folder / "hang-on.txt", arguments)) std::this_thread::sleep_for(std::chrono::minutes(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(NumberIn(folder / "sleep-ms.txt")));
            if (!write(1, outputs.files.size())) status = 1;
        }
    }
    std::cout << "tool stand-in: wrote " << outputs.files.size() << " files\n";
    std::ofstream(record, std::ios::binary | std::ios::app) << "end=" << Microseconds() << '\n';
    return status;
}
