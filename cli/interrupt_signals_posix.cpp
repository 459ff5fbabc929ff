#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>

#include "cli/interrupt_signals.h"

namespace tervanta {
namespace {

// A signal handler may only write to a descriptor: the event loop reads the other end.
int signalWriteEnd = -1;

void NoteSignal(int) {
    const char signalled = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalWriteEnd, &signalled, 1);
}

constexpr std::array<int, 2> kSignals{SIGINT, SIGTERM};

}  // namespace

struct InterruptSignals::Handling {
    std::array<int, 2> pipe{-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
};

InterruptSignals::InterruptSignals(std::function<void()> interrupt) : handling_(std::make_unique<Handling>()) {
    if (::pipe(handling_->pipe.data()) != 0) return;
    for (const int end : handling_->pipe) ::fcntl(end, F_SETFD, FD_CLOEXEC);
    ::fcntl(handling_->pipe[1], F_SETFL, O_NONBLOCK);
    signalWriteEnd = handling_->pipe[1];
    handling_->notifier = std::make_unique<QSocketNotifier>(handling_->pipe[0], QSocketNotifier::Read);
    QObject::connect(handling_->notifier.get(), &QSocketNotifier::activated, [this, interrupt] {
        char signalled = 0;
        if (::read(handling_->pipe[0], &signalled, 1) == 1) interrupt();
    });
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals) sigaction(number, &action, nullptr);
}

InterruptSignals::~InterruptSignals() {
    for (const int number : kSignals) signal(number, SIG_DFL);
    signalWriteEnd = -1;
    handling_->notifier.reset();
    for (const int end : handling_->pipe) {
        if (end >= 0) ::close(end);
    }
}

void InterruptSignals::RunEnded() {}

}  // namespace tervanta
