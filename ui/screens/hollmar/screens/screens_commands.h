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

// A layer lying over the screens with controls of its own (the rewards layer's panel).
// While `view` names something open, `press` acts on its controls instead of the screens'
// (the panel covers them), and `screen` reports it under "layer".
struct OverlayControls {
    std::function<std::string()> view;  // empty while nothing is open
    std::function<std::vector<style::ActionControl*>()> controls;
    std::function<QStringList()> texts;
    std::function<QStringList()> toasts;
};

void addScreensCommands(const AddScreensCommand& add, QtScreens& screens,
                        OverlayControls overlay = {});

// The answers themselves, for callers that hold the screens directly.
nlohmann::json describeScreens(const QtScreens& screens, const OverlayControls& overlay = {});
nlohmann::json pressControl(QtScreens& screens, const std::string& action,
                            const std::string& argument, bool withArgument,
                            const OverlayControls& overlay = {});

}  // namespace hollmar
