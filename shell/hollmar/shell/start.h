#pragma once
#include <string>

namespace hollmar {

inline constexpr const char* START_FAILURE_MESSAGE = "hollmar could not start";

// Runs the program: the application, its window, the services and the interface; returns
// the process's exit code. When building or running the window fails it writes
// START_FAILURE_MESSAGE and the error's description to the standard error stream and
// ends with a non-zero code.
int runShell(int argc, char** argv);

// Writes the start failure message for `description`.
void reportStartFailure(const std::string& description);

}  // namespace hollmar
