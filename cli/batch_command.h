#pragma once

// tervanta-batch: arguments in, one run, exit status back.

#include <iosfwd>
#include <span>
#include <string>

namespace tervanta {

inline constexpr int kExitDone = 0;
inline constexpr int kExitNoGranules = 1;
inline constexpr int kExitError = 2;

// arguments excludes the program name. Results go to out, errors and usage to err. enginePath is
// where tervanta-swath is installed.
int RunBatchCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                    const std::string& enginePath = {});

}  // namespace tervanta
