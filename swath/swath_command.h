#pragma once

// tervanta-swath's command line: -pf=FILE [-stack=OUT.tif] [-keep-bands] [-threads=N].

#include <ostream>
#include <span>
#include <string_view>

namespace tervanta {

// The exit status: 0 when every output was written whole, 1 otherwise (2 for a command line it
// cannot read). Progress goes to out, problems to err.
int RunSwathCommand(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err);

}  // namespace tervanta
