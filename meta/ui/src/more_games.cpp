/*
 * Chooses a few other games for a given day and shows them as a two-column grid of buttons under a
 * heading. gamesOfTheDay depends on its arguments alone, so the same day gives the same choice;
 * moreGamesStrip turns such a list into widgets and wires each button to the action callback with
 * the game's id. The heading's painter keeps a reference to the style kit, which must therefore
 * outlive the strip.
 */
#include "hollmar/meta_ui/more_games.h"

#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "hollmar/style/frame.h"
#include "hollmar/style/layers.h"
#include "hollmar/style/palette.h"
#include "layer_drawing.h"

namespace hollmar::metaui {

using style::rgba;

// The day's digits modulo the number of remaining games give the start; steps of 3 with
// wrap-around give up to four picks. Seven games and start 1 yield the indices 1, 4, 0, 3.
std::vector<OtherGame> gamesOfTheDay(const std::vector<OtherGame>& all, const QString& ownId,
                                     const QString& dayKey) {
    std::vector<OtherGame> rest;
    for (const OtherGame& g : all)
        if (g.id != ownId) rest.push_back(g);
    const auto L = static_cast<long long>(rest.size());
    std::vector<OtherGame> out;
    if (L == 0) return out;
    QString digits = dayKey;
    digits.remove('-');
    bool ok = false;
    const long long d = digits.toLongLong(&ok);
    // A key that does not parse to a positive number starts at the first game.
    const long long start = ok && d > 0 ? d % L : 0;
    for (long long r = 0; r < std::min<long long>(4, L); ++r) {
        const OtherGame& g = rest[std::size_t((start + 3 * r) % L)];
        // The steps can return to an entry: six games from start 0 give 0, 3, 0, 3, and this check
        // leaves two. It also drops repeated ids.
        if (std::none_of(out.begin(), out.end(), [&](const OtherGame& o) { return o.id == g.id; }))
            out.push_back(g);
    }
    return out;
}

GameButton::GameButton(style::StyleKit& kit, const OtherGame& game, QWidget* parent)
    : ActionControl(kit, parent), game_(game) {
    setAccessibleName(game.id);
    setMinimumHeight(48);
}

void GameButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    if (isPressed()) p.translate(0, 1);
    p.setPen(QPen(rgba(255, 255, 255, 0.1), 1.5));
    p.setBrush(rgba(255, 255, 255, isHovered() ? 0.09 : 0.05));
    // Inset by half the 1.5 px pen, so the outline is not cut off at the widget's edge.
    p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(game_.colour.isValid() ? game_.colour : QColor(0x2e, 0xa9, 0xd5));
    const QRectF square(9, (r.height() - 30) / 2, 30, 30);
    p.drawRoundedRect(square, 8, 8);
    const double x = square.right() + 10, w = r.width() - x - 8;
    drawLine(p, kit().font(15, true), Qt::white, QRectF(x, r.height() / 2 - 19, w, 19), game_.id,
             Qt::AlignLeft | Qt::AlignBottom);
    drawLine(p, kit().font(12), MUTED, QRectF(x, r.height() / 2, w, 17), game_.title,
             Qt::AlignLeft | Qt::AlignTop);
}

QWidget* moreGamesStrip(style::StyleKit& kit, const std::vector<OtherGame>& games,
                        const ActFn& act) {
    if (games.empty()) return nullptr;
    auto* strip = new QWidget;
    strip->setObjectName("more-games");
    auto* v = new QVBoxLayout(strip);
    v->setContentsMargins(0, 4, 0, 0);
    v->setSpacing(8);
    auto* heading = new QWidget;
    heading->setAccessibleName("More orvane games");
    heading->setObjectName("heading");
    heading->setFixedHeight(18);
    // Paints the heading without a widget subclass. As a child of the heading it is deleted with
    // it, and returning true keeps the paint event from the widget itself.
    struct HeadingPainter : QObject {
        style::StyleKit& kit;
        QWidget* w;
        HeadingPainter(style::StyleKit& k, QWidget* widget) : QObject(widget), kit(k), w(widget) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::Paint) return false;
            QPainter p(w);
            QFont f = kit.font(13);
            f.setLetterSpacing(QFont::AbsoluteSpacing, 1.3);
            f.setCapitalization(QFont::AllUppercase);
            drawLine(p, f, MUTED, QRectF(w->rect()), w->accessibleName(), Qt::AlignCenter);
            return true;
        }
    };
    heading->installEventFilter(new HeadingPainter(kit, heading));
    v->addWidget(heading);
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    for (std::size_t i = 0; i < games.size(); ++i) {
        auto* b = new GameButton(kit, games[i]);
        wireControl(b, "game", games[i].id, act);
        grid->addWidget(b, int(i / 2), int(i % 2));
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    v->addLayout(grid);
    return strip;
}

}  // namespace hollmar::metaui
