/*
 * Registers debug channel commands that answer a ping, save a picture of the window, close it, or
 * change and report its state. Handlers take a JSON request, with any argument as text under
 * "arg", and return the JSON answer, where failures appear as "error". Several hold the window by
 * reference, so it must outlive their use.
 */
#include "hollmar/shell/shell_commands.h"

#include <QFileInfo>
#include <QImage>
#include <QTimer>

#include "build_settings.h"
#include "hollmar/shell/debug_channel.h"
#include "hollmar/shell/main_window.h"

namespace hollmar {

void addShellCommands(DebugChannel& channel, MainWindow& window) {
    channel.addCommand("ping", [](const nlohmann::json&) -> nlohmann::json {
        return {{"reply", "pong"}, {"version", settings::VERSION}};
    });
    channel.addCommand("screenshot", [&window](const nlohmann::json& request) -> nlohmann::json {
        const auto arg = request.find("arg");
        // The type is tested before get, which throws on a value that is not a string.
        if (arg == request.end() || !arg->is_string() || arg->get<std::string>().empty())
            return {{"error", "screenshot needs a file path"}};
        const QString path =
            QFileInfo(QString::fromStdString(arg->get<std::string>())).absoluteFilePath();
        const QImage image = window.screenshot();
        // The format is fixed, so a path ending in .jpg still receives PNG data.
        if (image.isNull() || !image.save(path, "PNG"))
            return {{"error", "cannot write " + path.toStdString()}};
        return {{"path", path.toStdString()}, {"width", image.width()}, {"height", image.height()}};
    });
    // Closing goes the player's way (the window's close event, then the end of the event
    // loop), after the answer has been written.
    channel.addCommand("close", [&window](const nlohmann::json&) -> nlohmann::json {
        // The zero timer fires only after control returns to the event loop.
        QTimer::singleShot(0, &window, [&window] { window.close(); });
        return {{"closing", true}};
    });
    // Hiding and minimising as the desktop would, so that what pauses then can be watched.
    channel.addCommand("window", [&window](const nlohmann::json& request) -> nlohmann::json {
        const auto arg = request.find("arg");
        // A missing or non-text argument becomes empty, which changes nothing and just reports the
        // state.
        const std::string how =
            arg != request.end() && arg->is_string() ? arg->get<std::string>() : "";
        if (how == "hide")
            window.hide();
        else if (how == "minimize")
            window.showMinimized();
        else if (how == "show")
            window.showNormal();
        else if (!how.empty())
            return {{"error", "usage: window [show|hide|minimize]"}};
        return {{"visible", window.isVisible()}, {"minimized", window.isMinimized()}};
    });
}

}  // namespace hollmar
