// Stands in for swath2grid.exe and python.exe when cmd runs a generated batch script: appends to
// calls.log beside itself the program's name, every argument it received and the environment
// the outside tools read, one record per call, and writes the file named after -o, as
// gdal_merge.py does. A call fails on purpose, with exit status 1 and writing nothing, when one of
// its arguments holds a line of fail-on.txt beside the program.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool FailsOnPurpose(const std::string& folder, int argc, char** argv) {
    std::ifstream marks(folder + "fail-on.txt");
    for (std::string mark; std::getline(marks, mark);) {
        if (!mark.empty() && mark.back() == '\r') mark.pop_back();
        for (int i = 1; !mark.empty() && i < argc; ++i) {
            if (std::string(argv[i]).find(mark) != std::string::npos) return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    char module[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string self(module, length);
    const std::size_t slash = self.find_last_of('\\');
    const std::string folder = self.substr(0, slash + 1);

    std::FILE* log = std::fopen((folder + "calls.log").c_str(), "ab");
    if (log == nullptr) return 3;
    std::fprintf(log, "program=%s\n", self.substr(slash + 1).c_str());
    for (int i = 1; i < argc; ++i) std::fprintf(log, "arg=%s\n", argv[i]);
    for (const char* name : {"MRTDATADIR", "PATH", "PYTHONPATH"}) {
        const char* value = std::getenv(name);
        std::fprintf(log, "%s%s%s\n", name, value ? "=" : " unset", value ? value : "");
    }
    std::fprintf(log, "end\n");
    if (std::fclose(log) != 0) return 3;
    if (FailsOnPurpose(folder, argc, argv)) return 1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "-o") std::ofstream(argv[i + 1]) << "written by the recorder\n";
    }
    return 0;
}
