#include "cli/run_progress.h"

#include <algorithm>
#include <ostream>

namespace tervanta {
namespace {

constexpr std::size_t kBarWidth = 24;

}  // namespace

std::string ProgressBarLine(const RunProgress& progress) {
    const std::size_t filled = progress.total == 0 ? kBarWidth : kBarWidth * progress.done / progress.total;
    std::string line = '[' + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] ";
    line += std::to_string(progress.done) + " of " + std::to_string(progress.total) + " done, " +
            std::to_string(progress.failed) + " failed, " + DurationText(progress.elapsed) + " elapsed, ";
    line += progress.timeLeft ? DurationText(*progress.timeLeft) + " left" : std::string("time left not known yet");
    return line;
}

void ProgressDisplay::StepStarted(const QString& text) {
    if (!terminal_) out_ << text.toStdString() << '\n' << std::flush;
}

// Redrawn with a carriage return and padded over the longer line before it: the Windows console
// does not take the escape that clears a line everywhere.
void ProgressDisplay::Update(const RunProgress& progress) {
    if (!terminal_) return;
    const std::string line = ProgressBarLine(progress);
    out_ << '\r' << line << std::string(drawnWidth_ > line.size() ? drawnWidth_ - line.size() : 0, ' ') << std::flush;
    drawnWidth_ = std::max(drawnWidth_, line.size());
}

void ProgressDisplay::End() {
    if (terminal_ && drawnWidth_ > 0) out_ << '\n';
}

}  // namespace tervanta
