#pragma once

// Ctrl+C, SIGTERM and SIGHUP, and on Windows the console's Ctrl+C and its closing, turned into one call
// on Qt's event loop, so that tervanta-batch --run ends the calls under way, removes what they
// half wrote and reports, rather than dying in the middle.

#include <functional>
#include <memory>

namespace tervanta {

class InterruptSignals {
public:
    // interrupt runs on the thread of the event loop, for the first signal. On POSIX systems a
    // second one, while the run is ending, ends the process at once with kExitInterrupted and a
    // signal ignored at the start (as under nohup) stays ignored; on Windows every Ctrl+C calls
    // interrupt again. One at a time.
    explicit InterruptSignals(std::function<void()> interrupt);
    // Restores the handling found at the start.
    ~InterruptSignals();
    InterruptSignals(const InterruptSignals&) = delete;
    InterruptSignals& operator=(const InterruptSignals&) = delete;

    // The run has ended and reported: a console that is being closed may take the process now.
    void RunEnded();

private:
    struct Handling;
    std::unique_ptr<Handling> handling_;
};

}  // namespace tervanta
