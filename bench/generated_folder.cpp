/*
 * Runs a Python generator through the shell to fill a temporary folder, and hands back the same
 * folder on later calls once a marker file shows it finished.
 */
#include "bench/generated_folder.h"

#include <cstdlib>
#include <fstream>

namespace tervanta::bench {

std::filesystem::path GeneratedFolder(const std::string& name, const std::string& generator, const std::string& command,
                                      const std::string& after) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tervanta-" + name);
    if (!std::filesystem::exists(folder / "complete")) {
        std::filesystem::remove_all(folder);
        const std::string call = "/usr/bin/python3 '" + generator + "' " + command + " '" + folder.string() + "'" +
                                 (after.empty() ? "" : " " + after);
        if (std::system(call.c_str()) != 0) return {};
        std::filesystem::create_directories(folder);
        // Written last, so a run that failed or broke off leaves no marker and the next call
        // starts afresh.
        std::ofstream(folder / "complete");
    }
    return folder;
}

}  // namespace tervanta::bench
