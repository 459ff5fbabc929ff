#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>

#include "cli/interrupt_signals.h"

namespace tervanta {
namespace {

// Windows calls the handler on a thread of its own.
std::function<void()>* pendingInterrupt = nullptr;
HANDLE runEnded = nullptr;

// Windows ends the process as soon as the handler returns from a console's closing, and at the
// latest a few seconds later: the handler waits for the run to end the tools and clean up.
constexpr DWORD kCloseWait = 10000;

BOOL WINAPI NoteControlEvent(DWORD event) {
    if (pendingInterrupt == nullptr) return FALSE;
    QMetaObject::invokeMethod(QCoreApplication::instance(), *pendingInterrupt, Qt::QueuedConnection);
    const bool closing = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    if (closing) WaitForSingleObject(runEnded, kCloseWait);
    return TRUE;
}

}  // namespace

struct InterruptSignals::Handling {
    std::function<void()> interrupt;
};

InterruptSignals::InterruptSignals(std::function<void()> interrupt)
    : handling_(std::make_unique<Handling>(Handling{std::move(interrupt)})) {
    runEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    pendingInterrupt = &handling_->interrupt;
    SetConsoleCtrlHandler(NoteControlEvent, TRUE);
}

InterruptSignals::~InterruptSignals() {
    SetConsoleCtrlHandler(NoteControlEvent, FALSE);
    pendingInterrupt = nullptr;
    RunEnded();
    CloseHandle(runEnded);
    runEnded = nullptr;
}

void InterruptSignals::RunEnded() {
    if (runEnded != nullptr) SetEvent(runEnded);
}

}  // namespace tervanta
