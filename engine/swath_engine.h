#pragma once

// One granule's reprojection, from its parameter file to its GeoTIFFs: the band files swath2grid
// would write, or a stack of the selected bands, or both.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tervanta {

struct SwathRun {
    std::filesystem::path parameterFile;
    std::optional<std::filesystem::path> stack;  // one GeoTIFF of every selected band, in order
    bool keepBands = false;                      // band files too, with a stack
    unsigned threads = 1;
};

// Empty when every output was written whole, else the reason, naming the file; `say` gets a line
// for each stage and each file written, the last saying what the run wrote.
std::string RunSwathEngine(const SwathRun& run, const std::function<void(const std::string&)>& say);

}  // namespace tervanta
