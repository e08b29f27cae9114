#pragma once

namespace hollmar {

class DebugChannel;
class MainWindow;

// The shell's own debug commands:
//   ping               -> {"ok":true,"reply":"pong","version":"0.3.0"}
//   screenshot <path>  -> writes the window as a PNG; {"ok":true,"path":..,"width":..,"height":..}
void addShellCommands(DebugChannel& channel, MainWindow& window);

}  // namespace hollmar
