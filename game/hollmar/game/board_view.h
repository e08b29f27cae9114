#pragma once
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hollmar/game/board_theme.h"
#include "hollmar/core/position.h"

namespace hollmar {

// JavaScript-style rounding (halves up), which the layout figures are defined with.
inline int roundHalfUp(double v) {
    return static_cast<int>(std::floor(v + 0.5));
}

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// A piece being dragged: its origin square and the pointer in window coordinates.
struct Drag {
    int from = -1;
    double x = 0;
    double y = 0;
};

// The move animation: the piece sliding from one square to another, `age` in seconds.
struct Slide {
    int piece = 0;
    int from = -1;
    int to = -1;
    double age = 0;
};

// Material each side has lost, as piece types (QUEEN, ROOK, BISHOP, KNIGHT, PAWN), most
// valuable first, one entry per missing piece.
struct Captured {
    std::vector<int> byWhite;  // black's missing pieces
    std::vector<int> byBlack;  // white's missing pieces
};

enum class MarkerKind { Dot, Ring };

// The hint arrow in window coordinates.
struct ArrowGeometry {
    Point shaftFrom;
    Point shaftTo;
    double shaftWidth = 0;
    Point tip;
    Point left;
    Point right;
};

// What the board shows and where. The controller and board input write these fields; the
// painter reads them and runs the animations (slide, wrong-move flash, hint fade).
// Free of Qt, so every rule of the view's geometry and state is testable without a window.
struct BoardView {
    // Window and board geometry, set by layout().
    double W = 400;
    double H = 800;
    double dpr = 1;
    double top = 100;          // space kept free above the board
    double bottomSpace = 150;  // space kept free below the board
    int size = 352;            // board side, a multiple of 8
    int sq = 44;               // square side
    int bx = 0;                // top-left corner of the 8 x 8 squares
    int by = 0;

    const Position* pos = nullptr;  // the position drawn, owned by the controller
    bool flipped = false;           // true: black at the bottom
    BoardTheme theme = THEMES.front();
    bool coords = true;     // file letters and rank numbers on the frame
    bool showLegal = true;  // legal-move markers

    int selected = -1;         // square of the selected piece
    std::vector<int> targets;  // destinations of the selected piece
    Move lastMove = 0;
    std::optional<std::pair<int, int>> hint;  // from and to square of the hint arrow
    double hintT = 0;                         // seconds of hint arrow left
    std::optional<Drag> drag;
    std::optional<Slide> slide;
    double wrongT = 0;  // seconds left of the red wrong-move flash
    int wrongSq = -1;

    // Stores the window size and scale and fits the board between the reserved bands.
    void layout(double width, double height, double scale);
    // Top-left corner and centre of a square on screen.
    Point xy(int square) const;
    Point center(int square) const;
    // The square under a window point, or -1 outside the 8 x 8 squares (frame included).
    int squareAt(double x, double y) const;
    // Starts the red flash on a square.
    void wrong(int square);

    // Frame thickness around the squares.
    double frameWidth() const;
    // Everything the static board picture depends on; it is repainted when this changes.
    std::string layerKey() const;
    // Piece code on a square of the drawn position; 0 without a position or off the board.
    int pieceAt(int square) const;
    // Dot or ring for a legal-move target of the selected piece.
    MarkerKind markerAt(int target) const;
    // Hint arrow between the hint's squares.
    ArrowGeometry hintArrow() const;

    static Captured captured(const Position& position);
};

// Opacity of the hint arrow with `hintT` seconds left: 0.85 until the last half second,
// then fading to 0.
double hintOpacity(double hintT);

// Where the sliding piece's sprite (side 1.06 sq) has its corner at `age` seconds: eased
// along the way, lifted on an arc, centred on the slightly larger size.
Point slideCorner(const BoardView& view, const Slide& slide);

// Seconds a slide lasts.
inline constexpr double SLIDE_SECONDS = 0.22;

// The layer's pseudo-random generator (Park-Miller, multiplier 16807), seeded with 9 for
// every repaint so the grain is the same each time.
class GrainRandom {
  public:
    double next() {
        state_ = state_ * 16807 % 2147483647;
        return static_cast<double>(state_) / 2147483647.0;
    }

  private:
    std::int64_t state_ = 9;
};

}  // namespace hollmar
