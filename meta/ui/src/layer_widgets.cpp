/*
 * Builds the widgets laid over the game's screens: the menu bar, a scrolling panel, toasts, a
 * blocking notice, and the result screen's share button and game links. Most controls get their
 * action through wireControl(), which sends presses to one callback supplied by the owner. Small
 * labels are plain widgets whose paint event is taken over by an event filter, with the accessible
 * name as the text drawn. The menu bar's parts keep their rendered pictures under a key built from
 * the state they show. Widgets are placed by hand in arrange() or by layouts, depending on the
 * part.
 */
#include "hollmar/meta_ui/layer_widgets.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "hollmar/style/frame.h"
#include "hollmar/style/layers.h"
#include "hollmar/style/palette.h"

namespace hollmar::metaui {

using style::rgba;

namespace {

// Fills the claim badge and the waiting dot, and is the gift icon's second colour.
const QColor RED{0xff, 0x4d, 0x5e};
// Marks a waiting gift and the moving part of the notice's spinner.
const QColor GOLD_MARK{0xff, 0xd1, 0x66};
const QColor MUTED{0xaa, 0xb6, 0xd0};
const QColor SHARE_GREEN{0x25, 0xd3, 0x66};

// Gives a control its action and forwards its presses. The callback is captured by value, so the
// caller's act may go away; an empty one makes a press do nothing.
void wireControl(style::ActionControl* c, const QString& action, const QString& argument,
                 const ActFn& act) {
    c->setAction(action, argument);
    c->setProperty("layer", true);  // the debug channel's press prefers the screen's own
    c->onTrigger = [act](const QString& a, const QString& arg) {
        if (act) act(a, arg);
    };
}

// Text on one line, elided to the width, in the kit's face.
void drawLine(QPainter& p, const QFont& font, const QColor& colour, const QRectF& box,
              const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    // Font and pen stay set on the painter afterwards. The same font must be used for measuring
    // and drawing, or the elision would not match the box.
    p.setFont(font);
    p.setPen(colour);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
    p.drawText(box, int(align), shown);
}

double lineWidth(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

// A small gift box (the daily gift) or shopping bag, in the box given.
void drawIcon(QPainter& p, BarButton::Icon icon, const QRectF& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (icon == BarButton::Icon::Gift) {
        drawMotif(p, "gift", r.center().x(), r.center().y() + r.height() * 0.05, r.width() / 2,
                  GOLD_MARK, RED);
    } else {
        // The bag's body begins 35% down the box. The handle's arc ends at 8% + 25% = 33%, and its
        // round caps close the small gap between them.
        const QRectF body(r.left() + r.width() * 0.15, r.top() + r.height() * 0.35, r.width() * 0.7,
                          r.height() * 0.6);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x7e, 0xe0, 0xa8));
        p.drawRoundedRect(body, 2, 2);
        QPen handle(QColor(0x7e, 0xe0, 0xa8), std::max(1.5, r.width() * 0.1));
        handle.setCapStyle(Qt::RoundCap);
        p.setPen(handle);
        p.setBrush(Qt::NoBrush);
        // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock, so
        // this is the upper half of the ellipse.
        p.drawArc(QRectF(r.left() + r.width() * 0.32, r.top() + r.height() * 0.08, r.width() * 0.36,
                         r.height() * 0.5),
                  0, 180 * 16);
    }
    p.restore();
}

}  // namespace

// Groups digits in threes by inserting from the right, which leaves the positions still to come
// unshifted: 45000 gets one comma at 2 and becomes 45,000. A number of three digits or fewer skips
// the loop, and the sign is added afterwards.
QString thousands(long long n) {
    const bool negative = n < 0;
    QString digits = QString::number(negative ? -n : n);
    for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, ',');
    return negative ? "-" + digits : digits;
}

// Draws a kite-like gem filling the box, with its side corners 38% down. The painter is saved and
// restored, so callers keep their own pen and brush.
void drawGem(QPainter& p, const QRectF& box) {
    const double side = box.top() + box.height() * 0.38;
    QPainterPath gem;
    gem.moveTo(box.center().x(), box.top());
    gem.lineTo(box.right(), side);
    gem.lineTo(box.center().x(), box.bottom());
    gem.lineTo(box.left(), side);
    gem.closeSubpath();
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, QColor(0xb8, 0xf3, 0xff));
    g.setColorAt(0.55, QColor(0x3f, 0xb8, 0xff));
    g.setColorAt(1, QColor(0x2a, 0x6f, 0xd6));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(gem);
    p.restore();
}

// Renders draw() into a transparent image. The callback gets nominal sizes, because the image's
// pixel ratio scales the painter.
QImage picture(QSize nominal, double dpr,
               const std::function<void(QPainter&, double, double)>& draw) {
    // A density of 3 is rendered at 2 and one below 1 at 1. SeasonButton::paintButton() compares
    // against the upper limit, so the two must agree.
    dpr = std::clamp(dpr, 1.0, 2.0);
    // At least one pixel each way, since a zero-sized image cannot be painted on.
    QImage img(std::max(1, int(std::ceil(nominal.width() * dpr))),
               std::max(1, int(std::ceil(nominal.height() * dpr))),
               QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, nominal.width(), nominal.height());
    return img;
}

// ---- GemCount ----

GemCount::GemCount(style::StyleKit& kit, long long gems, QWidget* parent)
    : QWidget(parent), kit_(kit), gems_(gems) {
    setAccessibleName(thousands(gems) + " gems");
}

// Adds up what paintEvent() draws: 10 px margin, 14 px gem, 6 px gap, the number and 12 px at the
// end. MenuBar::arrange() uses this width to share out its row.
QSize GemCount::sizeHint() const {
    const double w = 10 + 14 + 6 + lineWidth(kit_.font(15, true), text()) + 12;
    return {int(std::ceil(w)), 30};
}

void GemCount::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(rgba(0, 0, 0, 0.3));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    drawGem(p, QRectF(10, (r.height() - 14) / 2, 14, 14));
    drawLine(p, kit_.font(15, true), Qt::white, QRectF(30, 0, r.width() - 30, r.height()), text());
}

// ---- Menu bar ----

QString daysLeftText(int days) {
    // Only exactly 1 takes the singular; 0 reads "0 days left".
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
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 17, 17);
    // Shifted only after the background is drawn, so a press moves the picture and text down 1 px
    // while the button's face stays put.
    if (isPressed()) p.translate(0, 1);

    const double dpr = devicePixelRatioF();
    // The tile is rendered again only when the density changes. picture() stops at 2, so on a
    // display of density 3 the stored ratio is 2; comparing with 3 itself would render it on every
    // call.
    if (motif_.isNull() || motif_.devicePixelRatio() != std::min(dpr, 2.0))
        motif_ = picture(QSize(44, 44), dpr, [this](QPainter& q, double w, double h) {
            drawTile(q, w, h, season_.palette, season_.motif, "season");
        });
    const QRectF pic(2 + 12, (r.height() - 44) / 2, 44, 44);
    QPainterPath clip;
    clip.addRoundedRect(pic, 12, 12);
    // The save and restore confine the rounded clip to the picture; otherwise the text to its
    // right would be clipped away.
    p.save();
    p.setClipPath(clip);
    p.drawImage(pic, motif_);
    p.restore();

    // The picture ends at 14 + 44 = 58, so text starts at 70 and stops 14 px short of the right
    // edge. The name sits just above the middle line and the tagline just below it.
    const double x = pic.right() + 12;
    const double w = r.width() - x - 14;
    drawLine(p, kit().font(17, true), Qt::white, QRectF(x, r.height() / 2 - 22, w, 22),
             season_.name, Qt::AlignLeft | Qt::AlignBottom);
    p.setOpacity(0.9);
    drawLine(p, kit().font(12), Qt::white, QRectF(x, r.height() / 2 + 1, w, 18), line(),
             Qt::AlignLeft | Qt::AlignTop);
}

BarButton::BarButton(style::StyleKit& kit, const QString& label, Icon icon, QWidget* parent)
    : ActionControl(kit, parent), label_(label), icon_(icon) {
    setAccessibleName(label);
    setMinimumHeight(HEIGHT);
}

// waiting_ is part of the picture's key, so the repaint asked for here draws a new picture.
void BarButton::setWaiting(bool on) {
    waiting_ = on;
    update();
}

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
    if (isPressed()) p.translate(0, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x14, 0x1a, 0x30, 0xbf));
    p.drawRoundedRect(r, 14, 14);
    // A waiting gift keeps its gold outline whether or not the pointer is over it.
    p.setPen(QPen(waiting_ ? GOLD_MARK : rgba(255, 255, 255, isHovered() ? 0.25 : 0.15), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 13, 13);

    const QFont font = kit().font(15);
    const double textW = lineWidth(font, label_);
    const double icon = 18, gap = 8;
    // Centres icon and label as one group. At width 120 with a 50 px label the group starts at
    // (120 - 26 - 50) / 2 = 22. At width 80 with a 60 px label that would be -3, so it starts at
    // 10 and the label is elided.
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
    // The claim badge and the gold ring reach past the bar's box.
    style::setOverflow(this, QMargins(0, 2, 6, 0));
    // Without a season, season_ and badge_ stay unset, and contentHeight() and arrange() leave the
    // whole row out.
    if (model_.season) {
        season_ = new SeasonButton(kit, *model_.season, model_.base, model_.deep, this);
        wireControl(season_, "season", {}, act);
        if (model_.season->claimable > 0) {
            auto* badge = new QWidget(this);
            // Presses on the badge go through to the season button beneath it.
            badge->setAttribute(Qt::WA_TransparentForMouseEvents);
            badge->setObjectName("badge");
            // The accessible name doubles as the badge's text: the painter below draws it and
            // arrange() measures it.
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
            // Lives as a child of the badge and is deleted with it. Returning true for a paint
            // event ends its handling there; all other events pass on to the widget.
            style::StyleKit& kit;
            QWidget* w;
            BadgePainter(style::StyleKit& k, QWidget* widget)
                : QObject(widget), kit(k), w(widget) {}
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
    arrange();
}

// Must add up the same rows and gaps that arrange() lays out, or the bar's lower row would be cut
// off or leave a gap.
int MenuBar::contentHeight() const {
    return TOP + (season_ ? SeasonButton::HEIGHT + ROW_GAP : 0) + BarButton::HEIGHT + BOTTOM;
}

QSize MenuBar::sizeHint() const {
    return {320, contentHeight()};
}

void MenuBar::resizeEvent(QResizeEvent*) {
    arrange();
}

// Lays out an optional season row and, below it, two equal buttons and the gem count. Everything
// is measured inside the box that remains after the overflow margins are taken off.
void MenuBar::arrange() {
    const QMargins o = style::overflowOf(this);
    const QRect box = rect().marginsRemoved(o);
    int y = box.top() + TOP;
    if (season_) {
        season_->setGeometry(box.left(), y, box.width(), SeasonButton::HEIGHT);
        if (badge_) {
            const double text = lineWidth(kit_.font(13, true), badge_->accessibleName());
            // Never narrower than its 22 px height, so a short number sits in a round badge; 24 px
            // of text widens it to 38.
            const int w = std::max(22, int(std::ceil(text + 14)));
            // QRect::right() is the last pixel inside, hence the + 1. In a box from 0 to 320 a 22
            // px badge starts at 304 and ends at 326, which uses up the 6 px right overflow
            // margin.
            badge_->setGeometry(box.right() + 1 + 6 - w, y - 6, w, 22);
            // Sibling widgets stack in the order of their creation, and the lower row's buttons
            // are made after the badge.
            badge_->raise();
        }
        y += SeasonButton::HEIGHT + ROW_GAP;
    }
    const int gemW = gems_->sizeHint().width();
    // The gem count takes its preferred width first and the buttons halve what is left, down to 40
    // px each.
    const int buttonW = std::max(40, (box.width() - gemW - 2 * GAP) / 2);
    daily_->setGeometry(box.left(), y, buttonW, BarButton::HEIGHT);
    shop_->setGeometry(box.left() + buttonW + GAP, y, buttonW, BarButton::HEIGHT);
    // Takes the rest of the row up to the box's edge, including the odd pixel lost when the button
    // width was halved.
    gems_->setGeometry(box.left() + 2 * (buttonW + GAP), y + (BarButton::HEIGHT - 30) / 2,
                       box.right() + 1 - (box.left() + 2 * (buttonW + GAP)), 30);
}

void MenuBar::paintEvent(QPaintEvent*) {
    if (!daily_->waiting()) return;
    // The soft gold ring around the waiting daily gift, under the button; kept between
    // paints (the bar repaints under the particles many times a second).
    QPainter p(this);
    const QRectF r = QRectF(daily_->geometry());
    // The ring depends on nothing but the daily button's geometry, so that is the whole key.
    const QString key =
        QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    ring_.draw(p, size(), devicePixelRatioF(), key, 1, [r](QPainter& q) {
        q.setRenderHint(QPainter::Antialiasing);
        // Strokes 6, 4 and 2 px wide lie on top of one another along the button's edge. The faint
        // alpha adds up where they overlap, so the ring is strongest at the edge and fades out 3
        // px away.
        for (int i = 3; i >= 1; --i) {
            q.setPen(QPen(rgba(0xff, 0xd1, 0x66, 0.16), 2.0 * i));
            q.setBrush(Qt::NoBrush);
            q.drawRoundedRect(r, 14, 14);
        }
    });
}

// ---- Panel ----

CloseButton::CloseButton(style::StyleKit& kit, QWidget* parent) : ActionControl(kit, parent) {
    // The button shows just a drawn cross, so this name is what a screen reader can announce.
    setAccessibleName("Close");
    setFixedSize(38, 38);
}

void CloseButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(rgba(255, 255, 255, isHovered() ? 0.16 : 0.1));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    drawLine(p, kit().font(22, true), Qt::white, QRectF(rect()), QStringLiteral("×"),
             Qt::AlignCenter);
}

// Builds a row of title, gem count and close button. The row has no parent, so the caller must
// place it in a widget or layout that takes it over; the children belong to the row through its
// layout.
QWidget* viewHeader(style::StyleKit& kit, const QString& title, long long gems, const ActFn& act) {
    auto* row = new QWidget;
    row->setObjectName("header");
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* label = new QWidget;
    label->setAccessibleName(title);
    label->setObjectName("title");
    label->setMinimumHeight(38);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    struct TitlePainter : QObject {
        // Draws the title from the label's accessible name, elided to the label's current width.
        // The filter is the label's child, so neither can outlive its use by the other.
        style::StyleKit& kit;
        QWidget* w;
        TitlePainter(style::StyleKit& k, QWidget* widget) : QObject(widget), kit(k), w(widget) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::Paint) return false;
            QPainter p(w);
            p.setRenderHint(QPainter::TextAntialiasing);
            drawLine(p, kit.font(22, true), Qt::white, QRectF(w->rect()), w->accessibleName());
            return true;
        }
    };
    label->installEventFilter(new TitlePainter(kit, label));
    // The title alone stretches, which pushes the gem count and the close button to the right
    // edge.
    h->addWidget(label, 1);
    h->addWidget(new GemCount(kit, gems));
    auto* close = new CloseButton(kit);
    wireControl(close, "close", {}, act);
    h->addWidget(close);
    return row;
}

LayerPanel::LayerPanel(QWidget* parent) : QWidget(parent) {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area resizes the content to fit its viewport, so arrange() has to place only the
    // scroll area.
    scroll_->setWidgetResizable(true);
    scroll_->setAttribute(Qt::WA_TranslucentBackground);
    scroll_->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 46); border-radius: 2px;"
        " min-height: 32px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    hide();
    if (parent) setGeometry(parent->rect());
    style::fillParent(this);
}

// Replaces the shown view and takes over content. The order matters: the new content is installed
// and watched first, then shown, then laid out, and measured last.
void LayerPanel::showView(const QString& name, QWidget* content, int maxWidth) {
    // takeWidget() hands the old view back, so it must be deleted here. deleteLater() waits for
    // the event loop, so a button inside the old view may be the one that asked for the change.
    if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
    view_ = name;
    maxWidth_ = maxWidth;
    content_ = content;
    scroll_->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turns it on
    content->installEventFilter(this);      // its height may change as it lays out
    scroll_->verticalScrollBar()->setValue(0);
    // Stays in its place among the window's layers: over the screens and the particles,
    // under the toasts, the splash and the notice.
    show();
    // Delivers the waiting layout requests now, so that arrange() measures content whose layouts
    // are up to date rather than showing a first frame at the wrong height.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    arrange();
}

// Fits the panel again whenever the current content asks for a new layout. Requests from a view
// that was replaced but not yet deleted are ignored, and the event itself still goes on to the
// content.
bool LayerPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest) arrange();
    return QWidget::eventFilter(watched, event);
}

void LayerPanel::clear() {
    hide();
    if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
    content_ = nullptr;
}

QRect LayerPanel::viewRect() const {
    return viewRect_;
}

// Centres the view, as wide as maxWidth_ and the margins allow and as high as its content wants.
// With room for 600 px, content wanting 450 gets 450; content wanting 900 gets 600 and scrolls.
// Without content the full height is used.
void LayerPanel::arrange() {
    const int w = std::min(maxWidth_, std::max(1, width() - 2 * MARGIN));
    const int maxH = std::max(1, height() - 2 * MARGIN);
    int h = maxH;
    bool scrolls = false;
    if (content_) {
        int want = content_->hasHeightForWidth() ? content_->heightForWidth(w) : -1;
        // Content whose height does not depend on its width, or that gives no answer, is measured
        // by the largest of its hints, so that its minimum height is respected too.
        if (want < 0)
            want = std::max({content_->sizeHint().height(), content_->minimumSizeHint().height(),
                             content_->minimumHeight()});
        h = std::min(maxH, std::max(1, want));
        scrolls = want > maxH;
    }
    viewRect_ = QRect((width() - w) / 2, (height() - h) / 2, w, h);
    // A scrolling view keeps its width and place; its scroll bar stands in the margin to
    // its right instead of taking its width from the view.
    const int bar = scrolls ? scroll_->verticalScrollBar()->sizeHint().width() : 0;
    scroll_->setGeometry(viewRect_.adjusted(0, 0, bar, 0));
}

void LayerPanel::resizeEvent(QResizeEvent*) {
    arrange();
}

void LayerPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x05, 0x08, 0x12, 0x99));
}

// onBackdrop runs only for presses outside the scroll area, which includes the scroll bar standing
// beside the view. Every press is accepted, so none reaches the screens underneath.
void LayerPanel::mousePressEvent(QMouseEvent* e) {
    // Presses on the view go to the view; this one landed on the backdrop.
    if (!scroll_->geometry().contains(e->position().toPoint()) && onBackdrop) onBackdrop();
    e->accept();
}

// ---- Toasts ----

LayerToasts::LayerToasts(style::StyleKit& kit, QWidget* parent) : QWidget(parent), kit_(kit) {
    style::fillParent(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

// Adds a message at the end of the column, dropping the oldest when it is full. Both timers count
// from this moment, and the stored time of birth is what toastRect() and toastOpacity() compute
// from.
void LayerToasts::toast(const QString& text) {
    while (int(toasts_.size()) >= MAX_TOASTS) toasts_.pop_front();
    const quint64 id = nextId_++;
    const double now = kit_.now();
    toasts_.push_back({id, text, now});
    // Guards both callbacks below: the scheduler can still hold them after this widget has been
    // deleted.
    const auto self = QPointer<LayerToasts>(this);
    // Frames only while a toast leaves; it stands still until then.
    kit_.scheduler().after(FADE_AT_MS, [self, now] {
        if (self) self->kit_.animate(self, now + REMOVE_AT_MS);
    });
    kit_.scheduler().after(REMOVE_AT_MS, [self, id] {
        if (self) self->remove(id);
    });
    show();
    update();
}

// Called by the timer of every toast, including one already dropped to make room; its id is then
// not found and the others are left alone. Hiding with the last toast lets the next toast() show
// the widget again.
void LayerToasts::remove(quint64 id) {
    auto it =
        std::find_if(toasts_.begin(), toasts_.end(), [id](const Toast& t) { return t.id == id; });
    if (it != toasts_.end()) toasts_.erase(it);
    if (toasts_.empty()) hide();
    update();
}

QStringList LayerToasts::texts() const {
    QStringList out;
    for (const Toast& t : toasts_) out << t.text;
    return out;
}

double LayerToasts::columnWidth() const {
    return std::min(WIDTH_SHARE * width(), MAX_WIDTH);
}

// Gives the outer size of a toast for the current window width. Short text shrinks the toast and
// long text wraps at the column width less 32 px of side padding.
QSizeF LayerToasts::toastSize(const QString& text) const {
    const QFont font = kit_.font(14);
    const double chrome = 2 * 16;
    const double limit = std::max(1.0, columnWidth() - chrome);
    const QRectF bound = QFontMetricsF(font).boundingRect(
        QRectF(0, 0, limit, 1e6), int(Qt::AlignHCenter | Qt::TextWordWrap), text);
    // Rounded up with a spare pixel, since text drawn into a box a fraction too narrow would wrap
    // once more than it did when measured.
    return {std::min(limit, std::ceil(bound.width()) + 1) + chrome,
            std::ceil(bound.height()) + 2 * 10};
}

// Positions follow from the order in the list, so each call measures all toasts before i. An index
// out of range gives an empty rectangle.
QRectF LayerToasts::toastRect(int i) const {
    if (i < 0 || i >= count()) return {};
    double y = TOP;
    for (int j = 0; j < i; ++j) y += toastSize(toasts_[std::size_t(j)].text).height() + GAP;
    const QSizeF s = toastSize(toasts_[std::size_t(i)].text);
    const double age = kit_.now() - toasts_[std::size_t(i)].born;
    // 0 until FADE_AT_MS, then up to 1 over FADE_MS; halfway through, the toast has risen by half
    // of RISE and toastOpacity() gives 0.5.
    const double t = std::clamp((age - FADE_AT_MS) / FADE_MS, 0.0, 1.0);
    return QRectF(QPointF((width() - s.width()) / 2, y - RISE * t), s);
}

double LayerToasts::toastOpacity(int i) const {
    if (i < 0 || i >= count()) return 0;
    const double age = kit_.now() - toasts_[std::size_t(i)].born;
    return 1 - std::clamp((age - FADE_AT_MS) / FADE_MS, 0.0, 1.0);
}

void LayerToasts::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count(); ++i) {
        const QRectF r = toastRect(i);
        p.save();
        p.setOpacity(toastOpacity(i));
        p.setPen(QPen(rgba(255, 255, 255, 0.15), 1.5));
        p.setBrush(QColor(0x0e, 0x12, 0x22, 0xf0));
        // Half the pen's width on each side keeps the outline within the toast's own rectangle.
        p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 14, 14);
        p.setFont(kit_.font(14));
        p.setPen(Qt::white);
        // These insets must match the padding that toastSize() added, or the text would wrap
        // differently from how it was measured.
        p.drawText(r.adjusted(16, 10, -16, -10), int(Qt::AlignCenter | Qt::TextWordWrap),
                   toasts_[std::size_t(i)].text);
        p.restore();
    }
}

// ---- Notice ----

Notice::Notice(style::StyleKit& kit, const QString& text, QWidget* parent)
    : QWidget(parent), kit_(kit), text_(text), start_(kit.now()) {
    // Covers the parent and goes above its siblings at once; creating a notice is enough to block
    // the window.
    style::fillParent(this);
    setAccessibleName(text);
    show();
    raise();
    kit_.animate(this);  // the spinner turns until the program restarts
}

// One turn per second, counted from the notice's creation: after 1250 ms the fraction is 0.25, so
// 90 degrees. paintEvent() subtracts the angle because Qt counts counter-clockwise, which makes
// the arc run clockwise.
double Notice::spinnerAngle() const {
    return std::fmod((kit_.now() - start_) / 1000.0, 1.0) * 360.0;
}

void Notice::mousePressEvent(QMouseEvent* e) {
    e->accept();  // nothing below takes input while the notice is up
}

// Measures both texts first, so that the spinner, the message and the smaller line below can be
// centred as one block.
void Notice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0x05, 0x08, 0x12, 0xd9));
    const QFont bold = kit_.font(18, true);
    const QFont small = kit_.font(14);
    // At most 420 px, with 24 px free on either side in narrower windows: a 400 px window gives
    // 352.
    const double w = std::min(420.0, width() - 48.0);
    const QRectF textBox = QFontMetricsF(bold).boundingRect(
        QRectF(0, 0, w, 1e6), int(Qt::AlignHCenter | Qt::TextWordWrap), text_);
    const QRectF subBox = QFontMetricsF(small).boundingRect(
        QRectF(0, 0, w, 1e6), int(Qt::AlignHCenter | Qt::TextWordWrap), SUB);
    // Spinner 36, gap 18, message, gap 8, small line. The steps of y further down repeat these
    // numbers and must stay equal to them.
    const double total = 36 + 18 + textBox.height() + 8 + subBox.height();
    double y = (height() - total) / 2;
    const QPointF c(width() / 2.0, y + 18);
    const QRectF ring(c.x() - 16, c.y() - 16, 32, 32);  // 36 px across the 4 px line
    p.setPen(QPen(rgba(255, 255, 255, 0.2), 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    QPen top(GOLD_MARK, 4);
    // Flat ends stop exactly at the quarter; other caps would lengthen the arc by half the line's
    // width at both ends.
    top.setCapStyle(Qt::FlatCap);
    p.setPen(top);
    // The top quarter, turning clockwise once a second.
    p.drawArc(ring, int((135 - spinnerAngle()) * 16), 90 * 16);
    y += 36 + 18;
    p.setFont(bold);
    p.setPen(Qt::white);
    p.drawText(QRectF((width() - w) / 2, y, w, textBox.height()),
               int(Qt::AlignHCenter | Qt::TextWordWrap), text_);
    y += textBox.height() + 8;
    p.setFont(small);
    p.setPen(QColor(0xaa, 0xb4, 0xd8));
    p.drawText(QRectF((width() - w) / 2, y, w, subBox.height()),
               int(Qt::AlignHCenter | Qt::TextWordWrap), SUB);
}

// ---- Result additions ----

ShareButton::ShareButton(style::StyleKit& kit, const QString& shareText, QWidget* parent)
    : ActionControl(kit, parent) {
    // Sets the action and the layer mark directly where wireControl() would do it, and leaves
    // onTrigger untouched. The text to share travels as the action's argument.
    setAccessibleName(LABEL);
    setAction("share", shareText);
    setProperty("layer", true);
    setMinimumHeight(46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ShareButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    if (isPressed()) p.translate(0, 1);
    QColor fill = SHARE_GREEN;
    fill.setAlphaF(isHovered() ? 0.22f : 0.14f);
    p.setPen(QPen(SHARE_GREEN, 2));
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 15, 15);
    const QFont font = kit().font(16, true);
    const double textW = lineWidth(font, LABEL);
    const double icon = 18, gap = 8;
    // Icon, gap and label are centred as one group, from the label's measured width.
    const double left = (r.width() - icon - gap - textW) / 2;
    // The paper plane: a dart pointing up-right with its fold.
    const QRectF ib(left, (r.height() - icon) / 2, icon, icon);
    QPainterPath plane;
    plane.moveTo(ib.left(), ib.top() + icon * 0.45);
    plane.lineTo(ib.right(), ib.top());
    plane.lineTo(ib.left() + icon * 0.6, ib.bottom());
    // The notch near the middle makes the dart's fold. In the 18 px icon the four corners lie at
    // about (0, 8), (18, 0), (11, 18) and (8, 10).
    plane.lineTo(ib.left() + icon * 0.45, ib.top() + icon * 0.58);
    plane.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(SHARE_GREEN);
    p.drawPath(plane);
    // The 4 px to spare keep rounding in the measured width from eliding a label that fits.
    drawLine(p, font, QColor(0xea, 0xff, 0xf2), QRectF(left + icon + gap, 0, textW + 4, r.height()),
             LABEL);
}

// Picks up to four other games, the same ones for the same day key and list order. The day sets
// the starting place, and each further pick lies three places on, wrapping around.
std::vector<OtherGame> gamesOfTheDay(const std::vector<OtherGame>& all, const QString& ownId,
                                     const QString& dayKey) {
    std::vector<OtherGame> rest;
    for (const OtherGame& g : all)
        if (g.id != ownId) rest.push_back(g);
    const auto L = static_cast<long long>(rest.size());
    std::vector<OtherGame> out;
    // Returns before the remainders below, which would divide by zero.
    if (L == 0) return out;
    QString digits = dayKey;
    digits.remove('-');
    bool ok = false;
    const long long d = digits.toLongLong(&ok);
    // A key that does not parse as a positive number once its dashes are gone starts at the first
    // game.
    const long long start = ok && d > 0 ? d % L : 0;
    for (long long r = 0; r < std::min<long long>(4, L); ++r) {
        // With 5 games and start 2 the places are 2, 0, 3, 1. When the count is a multiple of 3
        // the steps come round early: 6 games from start 1 give 1, 4, 1, 4, and the check below
        // drops the repeats, leaving two.
        const OtherGame& g = rest[std::size_t((start + 3 * r) % L)];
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
    p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    p.setPen(Qt::NoPen);
    // A game without a valid colour gets this blue for its square.
    p.setBrush(game_.colour.isValid() ? game_.colour : QColor(0x2e, 0xa9, 0xd5));
    const QRectF square(9, (r.height() - 30) / 2, 30, 30);
    p.drawRoundedRect(square, 8, 8);
    // The square ends at 39, so both text lines start at 49 and stop 8 px short of the edge. They
    // meet at half height: the id above, the title below.
    const double x = square.right() + 10, w = r.width() - x - 8;
    drawLine(p, kit().font(15, true), Qt::white, QRectF(x, r.height() / 2 - 19, w, 19), game_.id,
             Qt::AlignLeft | Qt::AlignBottom);
    drawLine(p, kit().font(12), MUTED, QRectF(x, r.height() / 2, w, 17), game_.title,
             Qt::AlignLeft | Qt::AlignTop);
}

// Builds a heading over a two-column grid of game buttons, each passing its game's id with the
// "game" action. The result has no parent and belongs to the caller.
QWidget* moreGamesStrip(style::StyleKit& kit, const std::vector<OtherGame>& games,
                        const ActFn& act) {
    // With no games there is no strip at all, so callers must check for null before adding it to a
    // layout.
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
    struct HeadingPainter : QObject {
        style::StyleKit& kit;
        QWidget* w;
        HeadingPainter(style::StyleKit& k, QWidget* widget) : QObject(widget), kit(k), w(widget) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::Paint) return false;
            QPainter p(w);
            // A copy, so the spacing and capitals set here do not reach other users of the kit's
            // font. Capitals are applied in drawing, and the accessible name keeps its normal
            // spelling.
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
        // Fills row by row: the game at index 3 goes to row 1, column 1.
        grid->addWidget(b, int(i / 2), int(i % 2));
    }
    // Equal stretch keeps both columns the same width however long the titles are.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    v->addLayout(grid);
    return strip;
}

QString shareText(const QString& resultTitle, const QString& gameTitle) {
    QString t = resultTitle;
    // Avoids punctuation in mid-sentence: "You won!" becomes "You won in ...". One character at
    // most is removed, so "Wow!!" keeps its first mark, and an empty title is left as it is.
    if (t.endsWith('!') || t.endsWith('.')) t.chop(1);
    return t + " in " + gameTitle + ". Can you beat me?";
}

}  // namespace hollmar::metaui
