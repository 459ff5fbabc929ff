#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <csignal>

#include "cli/interrupt_signals.h"
#include "cli/run_command.h"

namespace tervanta {
namespace {

// A signal handler may only write to a descriptor: the event loop reads the other end.
volatile std::sig_atomic_t signalWriteEnd = -1;
volatile std::sig_atomic_t interrupted = 0;

constexpr char kInterruptedAgain[] =
    "Interrupted again: the tools are ended at once and what they half wrote stays. "
    "Run the same command again to finish what was left.\n";

// The second interrupt comes while the first is being handled, perhaps stuck on a hung disk:
// nothing waits any longer. The tools end with the process, as they do when it is killed.
void NoteSignal(int) {
    const int kept = errno;
    if (interrupted != 0) {
        [[maybe_unused]] const ssize_t said = ::write(STDERR_FILENO, kInterruptedAgain, sizeof kInterruptedAgain - 1);
        ::_exit(kExitInterrupted);
    }
    interrupted = 1;
    const char signalled = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalWriteEnd, &signalled, 1);
    errno = kept;
}

// SIGHUP: the terminal or the ssh session the run was started from has closed.
constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};

}  // namespace

struct InterruptSignals::Handling {
    std::array<int, 2> pipe{-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
    // As found at the start: a signal ignored then, as under nohup, stays ignored.
    std::array<struct sigaction, kSignals.size()> found{};
};

InterruptSignals::InterruptSignals(std::function<void()> interrupt) : handling_(std::make_unique<Handling>()) {
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], nullptr, &handling_->found[i]);
    if (::pipe(handling_->pipe.data()) != 0) return;
    for (const int end : handling_->pipe) ::fcntl(end, F_SETFD, FD_CLOEXEC);
    ::fcntl(handling_->pipe[1], F_SETFL, O_NONBLOCK);
    interrupted = 0;
    signalWriteEnd = handling_->pipe[1];
    handling_->notifier = std::make_unique<QSocketNotifier>(handling_->pipe[0], QSocketNotifier::Read);
    QObject::connect(handling_->notifier.get(), &QSocketNotifier::activated, [this, interrupt] {
        char signalled = 0;
        if (::read(handling_->pipe[0], &signalled, 1) == 1) interrupt();
    });
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    for (const int number : kSignals) sigaddset(&action.sa_mask, number);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (handling_->found[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
    }
}

InterruptSignals::~InterruptSignals() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &handling_->found[i], nullptr);
    signalWriteEnd = -1;
    handling_->notifier.reset();
    for (const int end : handling_->pipe) {
        if (end >= 0) ::close(end);
    }
}

void InterruptSignals::RunEnded() {}

}  // namespace tervanta
