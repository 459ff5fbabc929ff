#include <windows.h>

#include "runner/tool_process.h"

namespace tervanta {

// The program starts suspended and joins the job before its first instruction, so nothing it
// starts escapes the job. Closing the job's last handle, as happens when the run ends in any way,
// ends every process in it.
struct ToolProcess::Group {
    HANDLE job = nullptr;
    PROCESS_INFORMATION* started = nullptr;  // QProcess's own record of the call it started
    // A program already in a job that forbids nesting, for one, stays out of this one: ending
    // the job would end nothing.
    bool joined = false;
};

ToolProcess::ToolProcess(QObject* parent) : QProcess(parent), group_(std::make_unique<Group>()) {
    group_->job = CreateJobObjectW(nullptr, nullptr);
    if (group_->job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(group_->job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    // A process group of its own keeps the console's Ctrl+C, which the run handles, from the tools.
    setCreateProcessArgumentsModifier([group = group_.get()](CreateProcessArguments* arguments) {
        arguments->flags |= CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP;
        group->started = arguments->processInformation;
    });
    connect(this, &QProcess::started, this, [this, group = group_.get()] {
        if (group->started == nullptr) return;
        group->joined = group->job != nullptr && JoinJob(group->job, group->started->hProcess);
        ResumeThread(group->started->hThread);
    });
}

bool ToolProcess::JoinJob(void* job, void* process) { return AssignProcessToJobObject(job, process) != 0; }

ToolProcess::~ToolProcess() {
    if (state() != NotRunning) {
        EndAll();
        waitForFinished();
    }
    if (group_->job != nullptr) CloseHandle(group_->job);
}

void ToolProcess::EndAll() {
    if (state() == NotRunning) return;
    if (!group_->joined || !TerminateJobObject(group_->job, 1)) kill();
}

}  // namespace tervanta
