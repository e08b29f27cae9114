#pragma once
#include <QIcon>

namespace hollmar {

// The program's window icon from its packaged pictures (192 and 512 px). A picture is
// decoded only when the platform first asks for a size it serves: the offscreen platform
// never asks, and the small sizes of a title bar or taskbar come from the 192 px picture
// alone.
QIcon programIcon();

}  // namespace hollmar
