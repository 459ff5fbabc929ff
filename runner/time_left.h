#pragma once

// The estimate a progress display shows: the pace of the granules processed so far, counted
// down between their ends so it does not climb while the next one runs.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>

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

}  // namespace tervanta
