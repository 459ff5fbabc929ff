#pragma once

// The estimate a progress display shows: the pace of the granules processed so far, counted
// down between their ends so it does not climb while the next one runs; and how the displays
// write a duration.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

namespace tervanta {

// processed excludes granules skipped as already done, which take no time.
inline std::optional<std::chrono::milliseconds> EstimateTimeLeft(std::chrono::milliseconds elapsedAtLastEnd,
                                                                 std::chrono::milliseconds sinceLastEnd,
                                                                 std::size_t processed, std::size_t remaining) {
    if (processed == 0) return std::nullopt;
    using Count = std::chrono::milliseconds::rep;
    const std::chrono::milliseconds projected =
        elapsedAtLastEnd * static_cast<Count>(remaining) / static_cast<Count>(processed);
    return std::max(projected - sinceLastEnd, std::chrono::milliseconds(0));
}

// "0:04:12"; the hours go on past a day, as a long batch may.
inline std::string DurationText(std::chrono::milliseconds duration) {
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

}  // namespace tervanta
