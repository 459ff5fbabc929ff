#pragma once

// Ctrl+C and SIGTERM, and on Windows the console's Ctrl+C and its closing, turned into one call
// on Qt's event loop, so that tervanta-batch --run ends the calls under way, removes what they
// half wrote and reports, rather than dying in the middle.

#include <functional>
#include <memory>

namespace tervanta {

class InterruptSignals {
public:
    // interrupt runs on the thread of the event loop, once for each signal. One at a time.
    explicit InterruptSignals(std::function<void()> interrupt);
    // Restores the default handling.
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
