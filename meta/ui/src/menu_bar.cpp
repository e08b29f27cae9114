/*
 * Builds, lays out and paints the menu's bar: an optional season button with a claim badge, above
 * a row with the daily gift, the shop and the gem count. MenuBar creates the children from its
 * model once, hands the same callback to the wiring of each button, and places everything in
 * arrange(), at the end of the constructor and again on resize. Each button's paintEvent describes
 * its changeable state in a key and leaves the drawing to paintButton, through a kept picture. The
 * bar itself paints the gold ring, because that reaches outside the daily gift button.
 */
#include "hollmar/meta_ui/menu_bar.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "hollmar/style/frame.h"
#include "hollmar/style/layers.h"
#include "hollmar/style/palette.h"
#include "layer_drawing.h"

namespace hollmar::metaui {

using style::rgba;

namespace {

// A small gift box (the daily gift) or shopping bag, in the box given.
void drawIcon(QPainter& p, BarButton::Icon icon, const QRectF& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (icon == BarButton::Icon::Gift) {
        drawMotif(p, "gift", r.center().x(), r.center().y() + r.height() * 0.05, r.width() / 2,
                  GOLD_MARK, RED);
    } else {
        const QRectF body(r.left() + r.width() * 0.15, r.top() + r.height() * 0.35, r.width() * 0.7,
                          r.height() * 0.6);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x7e, 0xe0, 0xa8));
        p.drawRoundedRect(body, 2, 2);
        QPen handle(QColor(0x7e, 0xe0, 0xa8), std::max(1.5, r.width() * 0.1));
        handle.setCapStyle(Qt::RoundCap);
        p.setPen(handle);
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree from three o'clock, so this is the upper
        // half of the ellipse. In an 18 px box the arc ends 5.9 px down and the bag starts at 6.3;
        // the round caps of the 1.8 px pen close that gap.
        p.drawArc(QRectF(r.left() + r.width() * 0.32, r.top() + r.height() * 0.08, r.width() * 0.36,
                         r.height() * 0.5),
                  0, 180 * 16);
    }
    p.restore();
}

}  // namespace

// ---- Menu bar ----

QString daysLeftText(int days) {
    // Only exactly 1 takes the singular: 1 gives "1 day left", 0 gives "0 days left".
    return QString::number(days) + (days == 1 ? " day left" : " days left");
}

SeasonButton::SeasonButton(style::StyleKit& kit, const MenuBarSeason& season, QColor base,
                           QColor deep, QWidget* parent)
    : ActionControl(kit, parent), season_(season), base_(base), deep_(deep) {
    setAccessibleName(season.name);
    setMinimumHeight(HEIGHT);
}

QString SeasonButton::line() const {
    return season_.tagline + " · " + daysLeftText(season_.daysLeft);
}

// The key carries what can change the look besides size and pixel ratio: both fonts and the
// pressed state. Any further changing state that paintButton reads has to join it, or an outdated
// picture could be shown.
void SeasonButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Kept between paints: the menu bar repaints under the particles many times a second.
    const QString key = kit().font(17, true).key() + QLatin1Char('|') + kit().font(12).key() +
                        QLatin1Char('|') + QString::number(isPressed());
    picture_.draw(p, size(), devicePixelRatioF(), key, 1, [this](QPainter& q) { paintButton(q); });
}

void SeasonButton::paintButton(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    // 135°: from the top-left corner towards the bottom-right.
    QLinearGradient g(r.topLeft(), r.topLeft() + QPointF(r.height(), r.height()) * 0.5 +
                                       QPointF(r.width(), 0) * 0.5);
    g.setColorAt(0, base_);
    g.setColorAt(1, deep_);
    g.setStart(r.topLeft());
    g.setFinalStop(r.bottomRight());
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, 18, 18);
    p.setPen(QPen(rgba(255, 255, 255, 0.18), 2));
    p.setBrush(Qt::NoBrush);
    // A 2 px pen straddles its path, so insetting by 1 keeps the whole border inside the button;
    // radius 17 instead of 18 keeps the corners concentric.
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 17, 17);
    // Comes after the background, so a press moves only the motif and the texts, while the plate
    // stays put.
    if (isPressed()) p.translate(0, 1);

    const double dpr = devicePixelRatioF();
    // The tile is drawn again only when the pixel ratio changes. The wanted ratio is capped at 2,
    // so on a screen with ratio 3 a tile kept at 2 still matches.
    if (motif_.isNull() || motif_.devicePixelRatio() != std::min(dpr, 2.0))
        motif_ = picture(QSize(44, 44), dpr, [this](QPainter& q, double w, double h) {
            drawTile(q, w, h, season_.palette, season_.motif, "season");
        });
    const QRectF pic(2 + 12, (r.height() - 44) / 2, 44, 44);
    QPainterPath clip;
    clip.addRoundedRect(pic, 12, 12);
    p.save();
    p.setClipPath(clip);
    p.drawImage(pic, motif_);
    p.restore();

    // The tile spans 14 to 58, so the text starts at 70. With 14 px free on the right, a 300 px
    // button leaves 216 px for each line.
    const double x = pic.right() + 12;
    const double w = r.width() - x - 14;
    // The name sits on the bottom of a box ending at mid-height and the second line hangs from 1
    // px below it, so the pair stays centred whatever the button's height.
    drawLine(p, kit().font(17, true), Qt::white, QRectF(x, r.height() / 2 - 22, w, 22),
             season_.name, Qt::AlignLeft | Qt::AlignBottom);
    // Stays in force until the painter is done; anything drawn after the second line would be
    // faded too.
    p.setOpacity(0.9);
    drawLine(p, kit().font(12), Qt::white, QRectF(x, r.height() / 2 + 1, w, 18), line(),
             Qt::AlignLeft | Qt::AlignTop);
}

BarButton::BarButton(style::StyleKit& kit, const QString& label, Icon icon, QWidget* parent)
    : ActionControl(kit, parent), label_(label), icon_(icon) {
    setAccessibleName(label);
    setMinimumHeight(HEIGHT);
}

void BarButton::setWaiting(bool on) {
    waiting_ = on;
    update();
}

// The last three digits of the key are pressed, hovered and waiting, so "011" is a hovered button
// with a gift waiting.
void BarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Kept between paints: the menu bar repaints under the particles many times a second.
    const QString key = kit().font(15).key() + QLatin1Char('|') + QString::number(isPressed()) +
                        QString::number(isHovered()) + QString::number(waiting_);
    picture_.draw(p, size(), devicePixelRatioF(), key, 1, [this](QPainter& q) { paintButton(q); });
}

void BarButton::paintButton(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    // Unlike in the season button, this precedes all drawing, so the whole button moves down on a
    // press.
    if (isPressed()) p.translate(0, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x14, 0x1a, 0x30, 0xbf));
    p.drawRoundedRect(r, 14, 14);
    // Waiting wins over hovering: the border stays gold under the pointer.
    p.setPen(QPen(waiting_ ? GOLD_MARK : rgba(255, 255, 255, isHovered() ? 0.25 : 0.15), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 13, 13);

    const QFont font = kit().font(15);
    const double textW = lineWidth(font, label_);
    const double icon = 18, gap = 8;
    // Centres icon, gap and label as one group, but never closer than 10 px to the left edge. At
    // 140 px wide, a 70 px label gives (140 - 18 - 8 - 70) / 2 = 22; a 110 px label would give 2
    // and so gets 10.
    const double left = std::max(10.0, (r.width() - icon - gap - textW) / 2);
    drawIcon(p, icon_, QRectF(left, (r.height() - icon) / 2, icon, icon));
    drawLine(p, font, Qt::white,
             QRectF(left + icon + gap, 0, r.width() - left - icon - gap - 6, r.height()), label_);
    if (waiting_) {
        p.setPen(Qt::NoPen);
        p.setBrush(RED);
        p.drawEllipse(QRectF(r.right() - 9 - 7, 6, 9, 9));
    }
}

MenuBar::MenuBar(style::StyleKit& kit, const MenuBarModel& model, ActFn act, QWidget* parent)
    : QWidget(parent), kit_(kit), model_(model) {
    // The claim badge reaches 6 px past the season button's top-right corner, and the gold
    // ring RING px around the daily gift button, on its left as well.
    style::setOverflow(this, QMargins(RING, 2, 6, 0));
    if (model_.season) {
        season_ = new SeasonButton(kit, *model_.season, model_.base, model_.deep, this);
        wireControl(season_, "season", {}, act);
        if (model_.season->claimable > 0) {
            auto* badge = new QWidget(this);
            // Lets clicks on the badge reach the season button beneath it.
            badge->setAttribute(Qt::WA_TransparentForMouseEvents);
            badge->setObjectName("badge");
            // The accessible name doubles as the badge's text: arrange() measures it and the
            // painter below draws it.
            badge->setAccessibleName(QString::number(model_.season->claimable));
            badge_ = badge;
        }
    }
    daily_ = new BarButton(kit, "Daily gift", BarButton::Icon::Gift, this);
    daily_->setWaiting(model_.dailyWaiting);
    wireControl(daily_, "daily", {}, act);
    shop_ = new BarButton(kit, "Shop", BarButton::Icon::Bag, this);
    wireControl(shop_, "shop", {}, act);
    gems_ = new GemCount(kit, model_.gems, this);
    gems_->setToolTip("Gems");
    if (badge_) {
        // The badge paints itself with the menu bar's fonts.
        struct BadgePainter : QObject {
            style::StyleKit& kit;
            QWidget* w;
            BadgePainter(style::StyleKit& k, QWidget* widget)
                : QObject(widget), kit(k), w(widget) {}
            // Returning true ends the handling of the paint event here; other events pass through
            // to the widget. The filter is a child of the badge and is deleted with it.
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() != QEvent::Paint) return false;
                QPainter p(w);
                p.setRenderHint(QPainter::Antialiasing);
                const QRectF r = QRectF(w->rect());
                p.setPen(Qt::NoPen);
                p.setBrush(RED);
                p.drawRoundedRect(r, 11, 11);
                drawLine(p, kit.font(13, true), Qt::white, r, w->accessibleName(), Qt::AlignCenter);
                return true;
            }
        };
        badge_->installEventFilter(new BadgePainter(kit, badge_));
    }
    // Must come last, since arrange() uses the daily, shop and gem widgets without checking them.
    arrange();
}

int MenuBar::contentHeight() const {
    // Adds up the same vertical steps that arrange() takes, so change the two together. Without a
    // season its row and the gap below it both drop out.
    return TOP + (season_ ? SeasonButton::HEIGHT + ROW_GAP : 0) + BarButton::HEIGHT + BOTTOM;
}

QSize MenuBar::sizeHint() const {
    return {320, contentHeight()};
}

void MenuBar::resizeEvent(QResizeEvent*) {
    arrange();
}

void MenuBar::arrange() {
    const QMargins o = style::overflowOf(this);
    const QRect box = rect().marginsRemoved(o);
    int y = box.top() + TOP;
    if (season_) {
        season_->setGeometry(box.left(), y, box.width(), SeasonButton::HEIGHT);
        if (badge_) {
            const double text = lineWidth(kit_.font(13, true), badge_->accessibleName());
            // At least as wide as it is high, so a short number gives a circle: 7 px of text needs
            // 21 and gets 22, while 15.2 px gives 30 and a pill.
            const int w = std::max(22, int(std::ceil(text + 14)));
            // QRect::right() is the last pixel inside, hence the + 1 to get the true edge.
            badge_->setGeometry(box.right() + 1 + 6 - w, y - 6, w, 22);
            badge_->raise();
        }
        y += SeasonButton::HEIGHT + ROW_GAP;
    }
    const int gemW = gems_->sizeHint().width();
    // The two buttons share equally what the gem count and two gaps leave. Below the 40 px floor
    // the buttons hold their width and the gem count gets less than its hint.
    const int buttonW = std::max(40, (box.width() - gemW - 2 * GAP) / 2);
    daily_->setGeometry(box.left(), y, buttonW, BarButton::HEIGHT);
    shop_->setGeometry(box.left() + buttonW + GAP, y, buttonW, BarButton::HEIGHT);
    // Runs to the box's right edge instead of using gemW, so it takes up the odd pixel lost in
    // halving.
    gems_->setGeometry(box.left() + 2 * (buttonW + GAP), y + (BarButton::HEIGHT - 30) / 2,
                       box.right() + 1 - (box.left() + 2 * (buttonW + GAP)), 30);
}

void MenuBar::paintEvent(QPaintEvent*) {
    if (!daily_->waiting()) return;
    // The soft gold ring around the waiting daily gift, under the button; kept between
    // paints (the bar repaints under the particles many times a second).
    QPainter p(this);
    const QRectF r = QRectF(daily_->geometry());
    // The button can move while the bar keeps its size, so its geometry is part of the key.
    const QString key =
        QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    ring_.draw(p, size(), devicePixelRatioF(), key, 1, [r](QPainter& q) {
        q.setRenderHint(QPainter::Antialiasing);
        // Each stroke is centred on the button's edge and reaches i px outwards, so the strokes
        // pile up near the button and thin out to a single one at RING px. One layer covers 16%,
        // two about 29%, which makes the soft fade.
        for (int i = RING; i >= 1; --i) {
            q.setPen(QPen(rgba(0xff, 0xd1, 0x66, 0.16), 2.0 * i));
            q.setBrush(Qt::NoBrush);
            q.drawRoundedRect(r, 14, 14);
        }
    });
}

}  // namespace hollmar::metaui
