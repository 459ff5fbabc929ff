#pragma once

// The folders the test fixture generators write for the benchmarks.

#include <filesystem>
#include <string>

namespace tervanta::bench {

// The folder "tervanta-NAME" in the temporary folder, written by
// `/usr/bin/python3 GENERATOR COMMAND FOLDER AFTER` once and kept between runs of a benchmark:
// writing full-size files takes the HDF4 library several seconds. Empty when the generator failed.
std::filesystem::path GeneratedFolder(const std::string& name, const std::string& generator, const std::string& command,
                                      const std::string& after = "");

}  // namespace tervanta::bench
