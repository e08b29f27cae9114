// The reduce-motion preference on Windows: "Show animations in Windows" off (the client
// area animation setting) asks for reduced motion.
#include <windows.h>

#include "hollmar/platform/desktop_services.h"

namespace hollmar {

bool prefersReducedMotion() {
    BOOL animations = TRUE;
    if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0)) return !animations;
    return false;
}

}  // namespace hollmar
