#pragma once

// What tervanta-batch --run shows while it runs: on a terminal one progress bar line, drawn
// again in place; elsewhere, as in a log, a plain line for every step started.

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <string>

#include "runner/batch_runner.h"
#include "runner/time_left.h"

namespace tervanta {

// "[######------------------]  37 of 120 done, 2 failed, 0:04:12 elapsed, 0:07:01 left"
std::string ProgressBarLine(const RunProgress& progress);

class ProgressDisplay {
public:
    ProgressDisplay(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

    void StepStarted(const QString& text);
    void Update(const RunProgress& progress);
    // Leaves the last bar on screen and moves below it.
    void End();

private:
    std::ostream& out_;
    bool terminal_;
    std::size_t drawnWidth_ = 0;
};

}  // namespace tervanta
