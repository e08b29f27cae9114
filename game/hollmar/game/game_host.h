#pragma once
// The window side of the game, as the controller needs it: the drawing surface, display
// frames, piece images, the splash and pointer capture. The Qt widget implements it; tests
// implement it with a recorder.
#include <functional>

#include "hollmar/game/piece_colors.h"

namespace hollmar {

class GameHost {
  public:
    virtual ~GameHost() = default;

    // The window's inner size in logical pixels and the display's pixel ratio (1 when the
    // platform reports none).
    virtual double windowWidth() const = 0;
    virtual double windowHeight() const = 0;
    virtual double pixelRatio() const = 0;
    // Sizes the drawing surface in device pixels.
    virtual void resizeSurface(int width, int height) = 0;

    // Builds the twelve piece images in `colours`, hands them to the board view and then
    // calls `ready` on the interface thread. Loads may overlap; each completes.
    virtual void loadPieceImages(const PieceColorSet& colours, std::function<void()> ready) = 0;

    // Asks for one call of the controller's `frame` at the next display frame.
    virtual void requestFrame() = 0;
    // Paints one frame of the board view: transform scaled by the pixel ratio, then the
    // view's render with `dt` seconds.
    virtual void paint(double dt) = 0;

    // Splash: begin the fade-out (it stops taking pointer input), then remove it.
    virtual void fadeSplash() = 0;
    virtual void removeSplash() = 0;

    // Pointer capture: later events of the pointer reach the board even outside it.
    virtual void capturePointer() = 0;
};

}  // namespace hollmar
