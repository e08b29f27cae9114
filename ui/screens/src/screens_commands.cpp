/*
 * Registers two JSON commands: "screen" reports what is shown, and "press" looks up a control by
 * action name and triggers it. Both reach the screens through a weak handle at the time of the
 * call and answer with an error once that has expired. An overlay with a non-empty view name
 * counts as open, and its controls are then searched instead of the screens' own. Controls are
 * described by one function in both answers, so their fields agree.
 */
#include "hollmar/screens/screens_commands.h"

#include <algorithm>

#include "hollmar/style/elements.h"

namespace hollmar {

namespace {

std::string str(const QString& s) {
    return s.toStdString();
}

// Builds the entry from the control's concrete type. Fields that do not apply are left out rather
// than set to null, and "done" appears only when true, whereas "selected" and "solved" are written
// as false too.
nlohmann::json describeControl(const style::ActionControl* c) {
    nlohmann::json j = {{"action", str(c->action())}, {"enabled", c->isEnabled()}};
    if (!c->argument().isEmpty()) j["argument"] = str(c->argument());
    if (auto* b = qobject_cast<const style::Button*>(c)) {
        // A button that shows an image has no label, so its accessible name stands in.
        j["text"] = str(b->label().isEmpty() ? b->accessibleName() : b->label());
        if (b->isDone()) j["done"] = true;
    } else if (auto* s = qobject_cast<const style::SwitchRow*>(c)) {
        j["text"] = str(s->label());
        j["on"] = s->isOn();
    } else if (!c->accessibleName().isEmpty()) {
        j["text"] = str(c->accessibleName());
    }
    // These types each derive directly from ActionControl, so at most one of the five casts
    // succeeds.
    if (auto* r = qobject_cast<const style::LevelRow*>(c)) j["selected"] = r->isSelected();
    if (auto* r = qobject_cast<const style::ColorChoice*>(c)) j["selected"] = r->isSelected();
    if (auto* r = qobject_cast<const style::Tab*>(c)) j["selected"] = r->isSelected();
    if (auto* r = qobject_cast<const style::BoardTile*>(c)) j["selected"] = r->isSelected();
    if (auto* r = qobject_cast<const style::PuzzleTile*>(c)) j["solved"] = r->isSolved();
    return j;
}

// The widget supplies only the thinking flag and the rectangle; name, colour and captures come
// from the caller.
nlohmann::json bar(const style::PlayerBar* b, const std::string& name, bool black,
                   const std::vector<int>& captures) {
    const QRect r = b->barRect();
    return {{"name", name},
            {"black", black},
            {"captures", captures},
            {"thinking", b->isThinking()},
            {"rect", {r.x(), r.y(), r.width(), r.height()}}};
}

// The overlay's callbacks may be unset, so each is tested before it is called. An empty result
// means that no layer is open.
std::string overlayView(const OverlayControls& overlay) {
    return overlay.view ? overlay.view() : std::string();
}

nlohmann::json describeOverlay(const OverlayControls& overlay) {
    nlohmann::json out;
    const std::string view = overlayView(overlay);
    // With no layer open the view is JSON null, not an empty string.
    out["view"] = view.empty() ? nlohmann::json() : nlohmann::json(view);
    nlohmann::json controls = nlohmann::json::array();
    if (!view.empty() && overlay.controls)
        for (const style::ActionControl* c : overlay.controls())
            controls.push_back(describeControl(c));
    out["controls"] = controls;
    nlohmann::json texts = nlohmann::json::array();
    if (!view.empty() && overlay.texts)
        for (const QString& t : overlay.texts()) texts.push_back(str(t));
    out["texts"] = texts;
    // Unlike controls and texts, toasts are listed even when no layer is open.
    nlohmann::json toasts = nlohmann::json::array();
    if (overlay.toasts)
        for (const QString& t : overlay.toasts()) toasts.push_back(str(t));
    out["toasts"] = toasts;
    return out;
}

}  // namespace

nlohmann::json describeScreens(const QtScreens& screens, const OverlayControls& overlay) {
    nlohmann::json out;
    const auto screen = screens.screen();
    out["screen"] = QtScreens::screenName(screen);
    out["hud"] = screens.hudVisible();
    nlohmann::json texts = nlohmann::json::array();
    for (const QString& t : screens.texts()) texts.push_back(str(t));
    out["texts"] = texts;
    nlohmann::json controls = nlohmann::json::array();
    for (const style::ActionControl* c : screens.controls()) controls.push_back(describeControl(c));
    out["controls"] = controls;
    if (screens.hudVisible()) {
        const HudLayer& hud = screens.hud();
        const HudInfo& shown = hud.shown();
        // The bottom bar's colour is the negation of the top's. "shown" asks isHidden() because
        // isVisible() would also be false whenever a parent is not on show.
        out["hudState"] = {
            {"mode", hud.mode()},
            {"title", str(hud.titleBlock()->title())},
            {"status", str(hud.titleBlock()->status())},
            {"top", bar(hud.topBar(), shown.topName, shown.topIsBlack, shown.topCaptures)},
            {"bottom",
             bar(hud.bottomBar(), shown.bottomName, !shown.topIsBlack, shown.bottomCaptures)},
            {"material", shown.material},
            {"undo",
             {{"shown", !hud.undoButton()->isHidden()},
              {"enabled", hud.undoButton()->isEnabled()}}}};
    }
    nlohmann::json toasts = nlohmann::json::array();
    if (screens.toasts())
        for (const QString& t : screens.toasts()->texts()) toasts.push_back(str(t));
    out["toasts"] = toasts;
    // Present whenever the view callback is set, so a closed layer still appears here with a null
    // view.
    if (overlay.view) out["layer"] = describeOverlay(overlay);
    return out;
}

// Triggers the first enabled match and returns its description under "pressed", or an object with
// "error" when nothing matched, only disabled controls matched, or the control refused.
nlohmann::json pressControl(QtScreens& screens, const std::string& action,
                            const std::string& argument, bool withArgument,
                            const OverlayControls& overlay) {
    style::ActionControl* found = nullptr;
    bool disabledOnly = false;
    const std::string layerView = overlayView(overlay);
    // An open layer without a controls callback falls back to the screens' controls. The list is a
    // local vector, so reordering it leaves its source alone.
    std::vector<style::ActionControl*> candidates =
        !layerView.empty() && overlay.controls ? overlay.controls() : screens.controls();
    // Where a screen holds controls of a layer too (the main menu's bar: its "Daily gift"
    // and the menu's "Daily puzzle" both carry `daily`), the screen's own come first.
    std::stable_partition(candidates.begin(), candidates.end(), [](style::ActionControl* c) {
        // A control without the property yields false and so counts as the screen's own.
        return !c->property("layer").toBool();
    });
    for (style::ActionControl* c : candidates) {
        if (str(c->action()) != action) continue;
        // Without an argument the action alone decides, whatever argument the control carries.
        if (withArgument && str(c->argument()) != argument) continue;
        // A disabled match does not end the search, since a later control with the same action may
        // be enabled. The flag matters only if none is found.
        if (!c->isEnabled()) {
            disabledOnly = true;
            continue;
        }
        found = c;
        break;
    }
    const std::string what = action + (withArgument ? " " + argument : "");
    const std::string shown =
        !layerView.empty() ? "layer " + layerView : QtScreens::screenName(screens.screen());
    // A disabled match is reported ahead of a missing one. With no layer, no screen and the HUD
    // visible, the place is named "hud", as in "no control undo on the screen shown (hud)".
    if (!found)
        return {{"error", disabledOnly ? "control is disabled: " + what
                                       : "no control " + what + " on the screen shown (" +
                                             (layerView.empty() &&
                                                      screens.screen() == QtScreens::Screen::None &&
                                                      screens.hudVisible()
                                                  ? std::string("hud")
                                                  : shown) +
                                             ")"}};
    // Described before the trigger, because the press runs handlers that may change or delete the
    // control. The answer therefore shows its state before the press.
    const nlohmann::json pressed = describeControl(found);
    // Disabled controls were skipped above, but trigger() also refuses a hidden one.
    if (!found->trigger()) return {{"error", "control did not take the press: " + what}};
    return {{"pressed", pressed}};
}

void addScreensCommands(const AddScreensCommand& add, QtScreens& screens, OverlayControls overlay) {
    // The commands may outlive the screens, so they hold a weak handle, and each takes its own
    // copy of the overlay callbacks. The handle owns a pointer to the screens, hence the double
    // dereference below.
    const std::weak_ptr<QtScreens*> handle = screens.handle();
    add("press", [handle, overlay](const nlohmann::json& request) -> nlohmann::json {
        const auto screens = handle.lock();
        if (!screens) return {{"error", "the screens are gone"}};
        std::string action, argument;
        bool withArgument = false;
        if (request.contains("action") && request["action"].is_string()) {
            action = request["action"].get<std::string>();
            // An empty argument given here still counts, and then matches only controls that carry
            // none.
            if (request.contains("argument") && request["argument"].is_string()) {
                argument = request["argument"].get<std::string>();
                withArgument = true;
            }
        } else if (request.contains("arg") && request["arg"].is_string()) {
            // The one-line form: leading spaces go, the first space ends the action, and the rest
            // is the argument without its trailing spaces. " level 3 " gives action "level" and
            // argument "3".
            std::string line = request["arg"].get<std::string>();
            const auto first = line.find_first_not_of(' ');
            line = first == std::string::npos ? std::string() : line.substr(first);
            const auto space = line.find(' ');
            // Without a space the position is npos, and substr takes the whole line.
            action = line.substr(0, space);
            if (space != std::string::npos) {
                argument = line.substr(space + 1);
                while (!argument.empty() && argument.back() == ' ') argument.pop_back();
                // Here, unlike in the form above, an empty argument means that none was given.
                withArgument = !argument.empty();
            }
        }
        // Also reached when neither field is a string or the line holds only spaces.
        if (action.empty()) return {{"error", "press needs an action"}};
        return pressControl(**screens, action, argument, withArgument, overlay);
    });
    add("screen", [handle, overlay](const nlohmann::json&) -> nlohmann::json {
        const auto screens = handle.lock();
        if (!screens) return {{"error", "the screens are gone"}};
        return describeScreens(**screens, overlay);
    });
}

}  // namespace hollmar
