#pragma once
// Debug control channel commands for the screens:
//   press <action> [argument]  presses the control of the screen shown now (the panel's
//                              screen, else the HUD) that carries the action (and argument);
//                              refused when there is none or it is disabled
//   screen                     which screen or HUD is up, its visible texts and controls
// Handlers have the channel's shape (request object in, answer fields out, {"error": ...}
// to refuse), so the program registers them with one call per command.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "hollmar/screens/qt_screens.h"

namespace hollmar {

using ScreensCommand = std::function<nlohmann::json(const nlohmann::json& request)>;
using AddScreensCommand = std::function<void(const std::string& name, ScreensCommand handler)>;

void addScreensCommands(const AddScreensCommand& add, QtScreens& screens);

// The answers themselves, for callers that hold the screens directly.
nlohmann::json describeScreens(const QtScreens& screens);
nlohmann::json pressControl(QtScreens& screens, const std::string& action,
                            const std::string& argument, bool withArgument);

}  // namespace hollmar
