#pragma once
#include <QImage>
#include <map>
#include <string>

namespace hollmar {

// Piece pictures for the panels and the HUD, in the standard colour set, rendered once per
// piece and size and kept. They are drawn at twice their logical size so they stay sharp on
// displays of up to two device pixels per logical pixel.
class PiecePictures {
  public:
    static constexpr double OVERSAMPLE = 2;

    // letter one of "pnbrqk"; px the logical size the picture is shown at.
    const QImage& get(char letter, bool black, double px);
    // By piece type (1 pawn ... 6 king).
    const QImage& byType(int type, bool black, double px);

  private:
    std::map<std::string, QImage> cache_;
};

}  // namespace hollmar
