#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <array>
#include <mutex>

#include "runner/tool_process.h"

namespace tervanta {
namespace {

// The run holds the write end of this pipe as long as it lives, and nothing else does: each
// tool's group has a watcher that reads the other end and ends the group once the read says the
// run is gone, however it went. Linux's parent-death signal would reach the tool alone, not
// what it started, and macOS has none.
struct Watchdog {
    std::array<int, 2> pipe{-1, -1};
    int descriptorLimit = 0;
};

const Watchdog& RunWatchdog() {
    static Watchdog watchdog;
    static std::once_flag made;
    std::call_once(made, [] {
#ifdef __linux__
        if (::pipe2(watchdog.pipe.data(), O_CLOEXEC) != 0) watchdog.pipe = {-1, -1};
#else
        if (::pipe(watchdog.pipe.data()) == 0) {
            for (const int end : watchdog.pipe) ::fcntl(end, F_SETFD, FD_CLOEXEC);
        } else {
            watchdog.pipe = {-1, -1};
        }
#endif
        rlimit limit{};
        watchdog.descriptorLimit =
            ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 65536
                ? static_cast<int>(limit.rlim_cur)
                : 65536;
    });
    return watchdog;
}

#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
#define TERVANTA_GLIBC_2_34 1
#endif

// The child between fork and exec may only make async-signal-safe calls, and fork runs handlers
// that are not: glibc's _Fork runs none.
pid_t ForkBare() {
#ifdef TERVANTA_GLIBC_2_34
    return ::_Fork();
#else
    return ::fork();
#endif
}

// All but standard input: the watchdog's write end among them, else the run would never seem gone,
// and the files and output the tool holds, else they would stay open for as long as the run.
void CloseAllButInput(const Watchdog& watchdog) {
#ifdef TERVANTA_GLIBC_2_34
    if (::close_range(STDIN_FILENO + 1, ~0U, 0) == 0) return;
#endif
    for (int descriptor = STDIN_FILENO + 1; descriptor < watchdog.descriptorLimit; ++descriptor) ::close(descriptor);
}

[[noreturn]] void WatchRun(const Watchdog& watchdog) {
    ::dup2(watchdog.pipe[0], STDIN_FILENO);
    CloseAllButInput(watchdog);
    char any = 0;
    while (::read(STDIN_FILENO, &any, 1) < 0 && errno == EINTR) {
    }
    // The run is gone: the group goes, this watcher with it.
    ::kill(0, SIGKILL);
    ::_exit(0);
}

// A watcher of the child's group, the child of a process that ends at once, so that the tool
// never finds a child of its own it did not start.
void StartWatcher(const Watchdog& watchdog) {
    if (watchdog.pipe[0] < 0) return;
    const pid_t middle = ForkBare();
    if (middle == 0) {
        if (ForkBare() == 0) WatchRun(watchdog);
        ::_exit(0);
    }
    if (middle > 0) {
        while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

}  // namespace

struct ToolProcess::Group {
    pid_t leader = 0;
};

ToolProcess::ToolProcess(QObject* parent) : QProcess(parent), group_(std::make_unique<Group>()) {
    const Watchdog& watchdog = RunWatchdog();
    // Runs in the child between fork and exec: only async-signal-safe calls.
    setChildProcessModifier([&watchdog] {
        ::setpgid(0, 0);
#ifdef __linux__
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
        StartWatcher(watchdog);
    });
    connect(this, &QProcess::started, this, [this] { group_->leader = static_cast<pid_t>(processId()); });
    // What the program left running goes with it, and so does its group's watcher, which keeps
    // the group's number from being given to another.
    connect(this, &QProcess::finished, this, [this] {
        if (group_->leader > 0) ::kill(-group_->leader, SIGKILL);
        group_->leader = 0;
    });
}

ToolProcess::~ToolProcess() {
    if (state() != NotRunning) {
        EndAll();
        waitForFinished();
    }
}

void ToolProcess::EndAll() {
    const qint64 leader = processId();
    if (leader <= 0) return;
    // The group bears the leader's number; the leader itself, should it not have got so far.
    if (::kill(static_cast<pid_t>(-leader), SIGKILL) != 0) ::kill(static_cast<pid_t>(leader), SIGKILL);
}

}  // namespace tervanta
