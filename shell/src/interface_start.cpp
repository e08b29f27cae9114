#include "hollmar/shell/shell_services.h"

namespace hollmar {

// The game's interface is not built yet: the window stays empty and dark.
void startInterface(ShellServices&) {}

}  // namespace hollmar
