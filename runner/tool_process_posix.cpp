#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "runner/tool_process.h"

namespace tervanta {

struct ToolProcess::Group {};

ToolProcess::ToolProcess(QObject* parent) : QProcess(parent) {
    // Runs in the child between fork and exec: only async-signal-safe calls.
    setChildProcessModifier([] {
        ::setpgid(0, 0);
#ifdef __linux__
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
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
