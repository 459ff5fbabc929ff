/*
 * Hands the arguments after the program name to RunBatchCommand and returns its result as the exit
 * status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli/batch_command.h"
#include "cli/installed_engine.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return tervanta::RunBatchCommand(arguments, std::cout, std::cerr,
                                     tervanta::EngineBesideProgram(argc > 0 ? argv[0] : ""));
}
