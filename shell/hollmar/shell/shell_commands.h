#pragma once

namespace hollmar {

class DebugChannel;
class MainWindow;

// The shell's own debug commands:
//   ping               -> {"ok":true,"reply":"pong","version":"0.3.0"}
//   screenshot <path>  -> writes the window as a PNG; {"ok":true,"path":..,"width":..,"height":..}
//   close              -> {"ok":true,"closing":true}, then closes the window as the player
//                         would; the program ends as after the player's close
//   window [show|hide|minimize] -> {"ok":true,"visible":..,"minimized":..} after doing it
void addShellCommands(DebugChannel& channel, MainWindow& window);

}  // namespace hollmar
