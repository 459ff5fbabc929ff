#include "cli/batch_command.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return tervanta::RunBatchCommand(arguments, std::cout, std::cerr);
}
