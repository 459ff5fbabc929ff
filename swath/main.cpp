#include <iostream>
#include <string_view>
#include <vector>

#include "swath/swath_command.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return tervanta::RunSwathCommand(arguments, std::cout, std::cerr);
}
