#pragma once
#include <functional>
#include <string>

#include "build_settings.h"

namespace hollmar {

class MainWindow;

inline constexpr const char* START_FAILURE_MESSAGE = "hollmar could not start";

// Where the program's network services are and what it trusts. The program's main() takes
// the build settings; a test program points them at a loopback server.
struct ShellConfig {
    std::string serviceBase = settings::SERVICE_BASE;
    std::string siteOrigin = settings::SITE_ORIGIN;
    std::string updatePublicKey = settings::UPDATE_PUBKEY;
    std::string extraCaFile;  // PEM certificates trusted besides the system's; empty: none
    std::string extraCaPem;   // the same as text
    // Runs once the interface has started.
    std::function<void(MainWindow&)> started;
};

// Runs the program: the application, its window, the services and the interface; returns
// the process's exit code. When building or running the window fails it writes
// START_FAILURE_MESSAGE and the error's description to the standard error stream and
// ends with a non-zero code.
int runShell(int argc, char** argv, ShellConfig config = {});

// Writes the start failure message for `description`.
void reportStartFailure(const std::string& description);

}  // namespace hollmar
