// Fails as a test program may fail under Wine without a word of its own: run_under_wine.py must
// say how it ended. The argument says how: an exit status, "crash", "terminate" (ended from
// within by TerminateProcess, as a job ends its processes) or "say" (prints, then exits 1).

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

int main(int argc, char** argv) {
    const std::string_view how = argc > 1 ? argv[1] : "0";
    if (how == "say") {
        std::puts("a word before failing");
        return 1;
    }
    if (how == "crash") *static_cast<volatile int*>(nullptr) = 1;
    if (how == "terminate") TerminateProcess(GetCurrentProcess(), 7);
    return std::atoi(argv[1]);
}
