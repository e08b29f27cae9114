#pragma once
// The result screen's strip of the maker's other games.
#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

#include "hollmar/meta_ui/layer_parts.h"
#include "hollmar/style/action_control.h"
#include "hollmar/style/kit.h"

namespace hollmar::metaui {

// One of the maker's other games, for the more-games strip.
struct OtherGame {
    QString id;
    QString title;
    QColor colour;  // invalid: "#2ea9d5"
};

// The games shown on the day dayKey ("YYYY-MM-DD"): this game taken out, then from index
// d mod L every third entry, up to four, without repeats.
std::vector<OtherGame> gamesOfTheDay(const std::vector<OtherGame>& all, const QString& ownId,
                                     const QString& dayKey);

// One button of the strip: a rounded square in the game's colour, the id and the title.
class GameButton : public style::ActionControl {
    Q_OBJECT
  public:
    GameButton(style::StyleKit& kit, const OtherGame& game, QWidget* parent = nullptr);
    const OtherGame& game() const { return game_; }
    QSize sizeHint() const override { return {160, 48}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    OtherGame game_;
};

// "More orvane games" over a two-column grid of the day's games; nullptr when none.
QWidget* moreGamesStrip(style::StyleKit& kit, const std::vector<OtherGame>& games,
                        const ActFn& act);

}  // namespace hollmar::metaui
