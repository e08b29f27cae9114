/*
 * Paints and positions the controls laid over the game: pause button, tool buttons, title with
 * status, and player bars. Setters store their value and call update(), and the next paint reads
 * it. Tool buttons, the title block and resting player bars are drawn through a kept picture whose
 * key must name the content that can change. The tool row and the top row sit outside any layout
 * and follow their parent by filtering its resize events. A thinking player's bar skips the kept
 * picture and asks for another frame from each paint.
 */
#include "hollmar/style/hud.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "hollmar/style/elements.h"
#include "hollmar/style/palette.h"
#include "hollmar/style/text.h"

namespace hollmar::style {

namespace {
// The font sizes and line heights return as plain numbers in the measuring code below, such as 13
// * 1.2 in ToolButton and 16 * 1.15 in TitleBlock. A change here has to be made there too.
const TextStyle TOOL_LABEL{13, true, palette::text};
const TextStyle HUD_TITLE{16, true, palette::text, 1.15};
const TextStyle HUD_STATUS{13, false, QColor(0xf3, 0xc8, 0x6b), 1.15};
const TextStyle BAR_NAME{14, true, palette::text};
const TextStyle BAR_MATERIAL{12, false, palette::muted};
constexpr double STATUS_MIN = 15;

}  // namespace

// ---- PauseButton ----------------------------------------------------------------------

PauseButton::PauseButton(StyleKit& kit, QWidget* parent) : ActionControl(kit, parent) {
    setAction(QStringLiteral("pause"));
    setAccessibleName(QStringLiteral("Pause"));
    setFixedSize(44, 42);
}

void PauseButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintPanel(p, rect(), 14, rgba(10, 10, 10, 0.45), rgba(255, 255, 255, 0.18), 1.5);
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    const double cx = width() / 2.0, cy = height() / 2.0;
    // Round caps add 1.25 px at each end, so the lines are 18 px long overall.
    for (int i = -1; i <= 1; ++i)
        p.drawLine(QPointF(cx - 9 + 1.25, cy + 6 * i), QPointF(cx + 9 - 1.25, cy + 6 * i));
}

// ---- Tool icons and buttons -----------------------------------------------------------

void paintToolIcon(QPainter& p, ToolIcon icon, QPointF o, const QColor& color) {
    // The shapes are given in a box 26 px wide whose top left is o. Saving the painter keeps the
    // shift, pen and brush from reaching the caller.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(o);
    QPen pen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
        case ToolIcon::Undo: {
            // A half circle 16 across arching over the top; an arrowhead at its left end.
            p.drawArc(QRectF(5, 7, 16, 16), 0, 180 * 16);
            QPainterPath head;
            head.moveTo(1.5, 13);
            head.lineTo(8.5, 13);
            head.lineTo(3.5, 19.5);
            head.closeSubpath();
            // Filled without a pen, as the 2.5 px outline would fatten the arrowhead.
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPath(head);
            break;
        }
        case ToolIcon::Hint: {
            // A bulb: rounded outline 12 × 14 (top corners fully round) over a solid base.
            QPainterPath bulb;
            const QRectF r(7, 2, 12, 14);
            bulb.moveTo(r.left(), r.top() + 6);
            // Path arcs take whole degrees, unlike the sixteenths of drawArc(). Negative sweeps
            // run clockwise, so the outline goes up the left side, over the top, down the right
            // and back along the bottom.
            bulb.arcTo(QRectF(r.left(), r.top(), 12, 12), 180, -180);
            bulb.lineTo(r.right(), r.bottom() - 3);
            bulb.arcTo(QRectF(r.right() - 6, r.bottom() - 6, 6, 6), 0, -90);
            bulb.lineTo(r.left() + 3, r.bottom());
            bulb.arcTo(QRectF(r.left(), r.bottom() - 6, 6, 6), 270, -90);
            bulb.closeSubpath();
            p.drawPath(bulb);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRoundedRect(QRectF(10, 19, 6, 4), 1, 1);
            break;
        }
        case ToolIcon::Flip:
            // Two half-rings: the upper open at the bottom, the lower open at the top.
            p.drawArc(QRectF(5, 3, 16, 16), 0, 180 * 16);
            // Angles count anticlockwise from three o'clock, so starting at 180° and sweeping
            // another 180° draws the lower half.
            p.drawArc(QRectF(5, 7, 16, 16), 180 * 16, 180 * 16);
            break;
    }
    p.restore();
}

ToolButton::ToolButton(StyleKit& kit, ToolIcon icon, const QString& label, QWidget* parent)
    : ActionControl(kit, parent), icon_(icon), label_(label) {}

QSize ToolButton::sizeHint() const {
    // Adds up borders, padding, icon, gap and one label line: 4 + 14 + 26 + 2 + 15.6 = 61.6,
    // rounded up to 62.
    return QSize(ToolRow::MAX_BUTTON, int(std::ceil(2 * 2 + 2 * 7 + 26 + 2 + 13 * 1.2)));
}

void ToolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Kept: the buttons sit under the particles and repaint with every frame of them.
    // Opacity applies to the picture as a whole.
    PictureKey key;
    // Size, pixel ratio and opacity go to draw() separately. The icon and label are not in the
    // key, so code that changed them after construction would have to add them.
    key << kit().fonts();
    picture_.draw(p, size(), devicePixelRatioF(), key.text(), isEnabled() ? 1 : DISABLED_OPACITY,
                  [this](QPainter& q) {
                      const QRectF r = rect();
                      paintPanel(q, r, 16, rgba(10, 10, 10, 0.5), rgba(255, 255, 255, 0.15), 2);
                      // Icon, gap and label are centred as one block of 43.6 px. The label starts
                      // 28 px down, which is the icon's 26 plus the gap of 2.
                      const double block = 26 + 2 + 13 * 1.2;
                      const double top = r.center().y() - block / 2;
                      paintToolIcon(q, icon_, QPointF(r.center().x() - 13, top), palette::text);
                      TextStyle s = TOOL_LABEL;
                      s.align = Qt::AlignHCenter;
                      paintText(&q, kit(), s, {{label_}}, QPointF(6, top + 28), r.width() - 12);
                  });
}

ToolRow::ToolRow(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The row needs a parent from the start: it is used here without a check, and relayout() takes
    // its size from it.
    parent->installEventFilter(this);
}

void ToolRow::addButton(ToolButton* b) {
    b->setParent(this);
    b->show();
    b->installEventFilter(this);
    buttons_.push_back(b);
    relayout();
}

// The ToParent events report a button's own shown or hidden state even while the window is not
// visible, matching the isHidden() test in relayout(). Returning false lets the events continue to
// their targets.
bool ToolRow::eventFilter(QObject* o, QEvent* e) {
    if ((o == parentWidget() && e->type() == QEvent::Resize) ||
        (o != parentWidget() &&
         (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent)))
        relayout();
    return false;
}

void ToolRow::relayout() {
    QWidget* parent = parentWidget();
    if (!parent) return;
    std::vector<ToolButton*> shown;
    for (ToolButton* b : buttons_)
        if (!b->isHidden()) shown.push_back(b);
    // At least 1, so that the division below works when no button is shown.
    const int n = std::max<int>(1, int(shown.size()));
    // The first button stands for all of them, even when it is hidden, so the row keeps its
    // height.
    const int height = buttons_.empty() ? 0 : buttons_.front()->sizeHint().height();
    const int avail = parent->width() - 2 * SIDE - GAP * (n - 1);
    // Shown buttons share the width equally up to MAX_BUTTON: 301 px for three gives 100 each if
    // the cap allows. The pixel lost in the division goes to the sides, because the row is centred
    // by its real width.
    const int each = std::max(0, std::min(MAX_BUTTON, avail / n));
    const int rowW = each * n + GAP * (n - 1);
    setGeometry((parent->width() - rowW) / 2, parent->height() - BOTTOM - height, rowW, height);
    for (int i = 0; i < int(shown.size()); ++i)
        shown[std::size_t(i)]->setGeometry(i * (each + GAP), 0, each, height);
}

// ---- Title block and top row ----------------------------------------------------------

TitleBlock::TitleBlock(StyleKit& kit, QWidget* parent) : QWidget(parent), kit_(kit) {
    // Clicks on the title go through to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TitleBlock::setTitle(const QString& t) {
    title_ = t;
    update();
}

void TitleBlock::setStatus(const QString& s) {
    status_ = s;
    update();
}

double TitleBlock::statusTop() const {
    return 16 * 1.15;
}

QSize TitleBlock::sizeHint() const {
    // The title line takes 18.4 px. STATUS_MIN just exceeds the status line's 14.95, so the sum is
    // 33.4, rounded up to 34.
    return QSize(200, int(std::ceil(statusTop() + std::max(STATUS_MIN, 13 * 1.15))));
}

void TitleBlock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Kept: it sits under the particles and repaints with every frame of them.
    PictureKey key;
    key << kit_.fonts() << title_ << status_;
    picture_.draw(p, size(), devicePixelRatioF(), key.text(), 1, [this](QPainter& q) {
        const double top = (height() - sizeHint().height()) / 2.0;
        paintText(&q, kit_, HUD_TITLE, {{title_}}, QPointF(0, top), width());
        paintText(&q, kit_, HUD_STATUS, {{status_}}, QPointF(0, top + statusTop()), width());
    });
}

HudTopRow::HudTopRow(StyleKit& kit, QWidget* parent)
    : QWidget(parent), pause_(new PauseButton(kit)), title_(new TitleBlock(kit)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 6);
    row->setSpacing(10);
    // Both widgets were created without a parent; adding them to the layout gives them this one.
    row->addWidget(pause_, 0, Qt::AlignVCenter);
    row->addWidget(title_, 1, Qt::AlignVCenter);
    auto place = [this, parent] { setGeometry(0, 0, parent->width(), sizeHint().height()); };
    // Runs after the row is filled, since the height comes from the layout's hint, and once at
    // once because the parent may not be resized for a while.
    place();
    struct Follow : QObject {
        std::function<void()> fn;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Resize) fn();
            return false;
        }
    };
    auto* f = new Follow;
    // Parenting the filter to the row ties their lifetimes together. Qt drops a destroyed filter
    // from the watched object, so the lambda is not called with a dead row.
    f->setParent(this);
    f->fn = place;
    parent->installEventFilter(f);
}

// ---- Avatar and player bar ------------------------------------------------------------

namespace {

QPainterPath avatarTile(QPointF o) {
    QPainterPath tile;
    tile.addRoundedRect(QRectF(o, QSizeF(32, 32)), 9, 9);
    return tile;
}

}  // namespace

AvatarShadows avatarShadows(QPointF o, double dpr) {
    const QPainterPath tile = avatarTile(o);
    AvatarShadows s;
    // The position and pixel ratio are stored with the shadows so that PlayerBar can tell when
    // they no longer fit.
    s.topLeft = o;
    s.dpr = dpr;
    // The glow sits outside the tile, 14 px soft; thinking fades it in and out.
    s.glow = makeShadow(tile, {QPointF(0, 0), 14, 0, rgba(243, 200, 107, 0.7)}, dpr);
    // The inner shadow, cast 3 px upward from below the tile, darkens its lower edge.
    QPainterPath outside;
    // The shadow is cast by a 12 px frame around the tile, with the tile cut out. paintAvatar()
    // clips it to the tile, so only the part reaching inward shows.
    outside.addRect(QRectF(o, QSizeF(32, 32)).adjusted(-12, -12, 12, 12));
    outside = outside.subtracted(tile);
    s.inner = makeShadow(outside, {QPointF(0, -3), 6, 0, rgba(0, 0, 0, 0.3)}, dpr);
    return s;
}

// Paints from back to front: glow, gradient, inner shadow, piece, ring. The position comes from
// the shadows, because they were made for that spot. pulse runs from 0 at rest to 1 at full glow.
void paintAvatar(QPainter& p, const AvatarShadows& shadows, bool black, const QImage& piece,
                 double pulse) {
    const QPointF o = shadows.topLeft;
    const QRectF r(o, QSizeF(32, 32));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath tile = avatarTile(o);
    // The inner save and restore limit the opacity to the glow; the tile itself stays solid.
    if (pulse > 0) {
        p.save();
        p.setOpacity(pulse);
        drawShadow(p, shadows.glow);
        p.restore();
    }
    // A gradient at 145°: from the top left toward the bottom right, a little steeper.
    const double a = 145 * M_PI / 180;
    const QPointF dir(std::sin(a), -std::cos(a));
    // Half the gradient's length: 16 * (0.574 + 0.819), about 22.3 px either way from the centre.
    // That puts the end colours at the corners of the tile's square.
    const double len = 32 * (std::abs(std::sin(a)) + std::abs(std::cos(a))) / 2;
    QLinearGradient g(r.center() - dir * len, r.center() + dir * len);
    g.setColorAt(0, black ? QColor(0x5a, 0x46, 0x32) : QColor(0xf4, 0xe6, 0xc8));
    g.setColorAt(1, black ? QColor(0x20, 0x16, 0x0c) : QColor(0xb8, 0x9a, 0x6a));
    p.fillPath(tile, g);
    p.save();
    p.setClipPath(tile);
    drawShadow(p, shadows.inner);
    p.restore();
    if (!piece.isNull()) p.drawImage(QRectF(r.center() - QPointF(13, 13), QSizeF(26, 26)), piece);
    // The ring grows from 1.5 to 2 px with the pulse. Insetting it by half its width keeps its
    // outer edge on the tile's, and the radius shrinks equally, to 8.25 at rest.
    const double ring = 1.5 + 0.5 * pulse;
    p.setPen(QPen(mix(rgba(255, 225, 170, 0.35), palette::gold, pulse), ring));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2), 9 - ring / 2,
                      9 - ring / 2);
    p.restore();
}

// The widget is this much larger than the bar on each side, since painting outside a widget is cut
// off and the glow reaches past the avatar.
const QMargins PlayerBar::GLOW_ROOM(24, 24, 24, 24);

PlayerBar::PlayerBar(StyleKit& kit, QWidget* parent) : QWidget(parent), kit_(kit) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PlayerBar::setPlayer(const QString& name, bool black, const QImage& piece) {
    name_ = name;
    black_ = black;
    piece_ = piece;
    update();
}

void PlayerBar::setCaptures(std::vector<QImage> pieces) {
    captures_ = std::move(pieces);
    update();
}

void PlayerBar::setMaterial(const QString& text) {
    material_ = text;
    update();
}

void PlayerBar::setThinking(bool on) {
    // Setting the same state again must not restart the pulse, which is timed from thinkingSince_.
    if (on == thinking_) return;
    thinking_ = on;
    thinkingSince_ = kit_.now();
    if (on) kit_.animate(this);
    update();
}

double PlayerBar::pulse() const {
    return thinking_ ? pulseAmount(kit_.now() - thinkingSince_) : 0;
}

// Callers give the bar's own rectangle, and barRect() returns it. With left 20, top 100 and width
// 300, the widget sits at (-4, 76) and is 348 wide.
void PlayerBar::place(int top, int left, int width) {
    setGeometry(QRect(left, top, width, HEIGHT).marginsAdded(GLOW_ROOM));
}

QRect PlayerBar::barRect() const {
    return geometry().marginsRemoved(GLOW_ROOM);
}

void PlayerBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (thinking_) {  // the pulse changes the picture on every frame
        paintBar(p);
        // Renewed on each paint while thinking_ is set; once it is cleared, painting takes the
        // kept path and no further frame is requested here.
        kit_.animate(this);
        return;
    }
    // Kept while nothing shown changes: the bars sit under the particles and repaint with
    // every frame of them.
    PictureKey key;
    // cacheKey() identifies an image's content without comparing pixels. The thinking state can
    // stay out, because this point is reached only when it is off and the pulse is 0.
    key << kit_.fonts() << name_ << material_ << qint64(black_) << piece_.cacheKey();
    for (const QImage& c : captures_) key << c.cacheKey();
    picture_.draw(p, size(), devicePixelRatioF(), key.text(), 1,
                  [this](QPainter& q) { paintBar(q); });
}

void PlayerBar::paintBar(QPainter& p) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bar(GLOW_ROOM.left(), GLOW_ROOM.top(),
                     width() - GLOW_ROOM.left() - GLOW_ROOM.right(), HEIGHT);
    const double cy = bar.center().y();
    double x = bar.left() + 2;
    const QPointF avatar(x, cy - 16);
    const double dpr = p.device()->devicePixelRatioF();
    // Blurred shadows are costly to make, so they are redone only when the avatar's position or
    // the target's pixel ratio changes.
    if (shadows_.dpr != dpr || shadows_.topLeft != avatar) shadows_ = avatarShadows(avatar, dpr);
    paintAvatar(p, shadows_, black_, piece_, pulse());
    x += 32 + 8;
    const double nameW = textWidth(kit_, BAR_NAME, name_);
    paintText(&p, kit_, BAR_NAME, {{name_}}, QPointF(x, cy - 14 * 1.2 / 2), nameW + 1);
    x += nameW + 8;
    p.save();
    // Captures and material text that run too far are cut 2 px before the bar's right end. The
    // name is already painted and is not affected.
    p.setClipRect(QRectF(bar.left(), bar.top() - 4, bar.width() - 2, bar.height() + 8));
    for (const QImage& c : captures_) {
        p.drawImage(QRectF(x, cy - 9, 18, 18), c);
        // Each 18 px piece covers 5 px of the one before, a step of 13. Three pieces end at 2 * 13
        // + 18 = 44, while x has moved 39; the 5 added after the loop makes up the difference.
        x += 18 - 5;
    }
    if (!captures_.empty()) x += 5;
    // The text stands 9 px after the last piece; without captures, the 8 px behind the name are
    // enough.
    if (!material_.isEmpty())
        paintText(&p, kit_, BAR_MATERIAL, {{material_}},
                  QPointF(x + (captures_.empty() ? 0 : 9), cy - 12 * 1.2 / 2), 200);
    p.restore();
}

}  // namespace hollmar::style
