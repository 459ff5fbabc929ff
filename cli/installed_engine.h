#pragma once

#include <string>
#include <string_view>

namespace tervanta {

// tervanta-swath as installed beside the running program, which was started as invokedAs (its
// argv[0]): by the program's own path where the system tells it, else as the shell found it, by
// the path it was given or on the PATH. UTF-8.
std::string EngineBesideProgram(std::string_view invokedAs);

}  // namespace tervanta
