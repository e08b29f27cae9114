/*
 * Small Qt widgets and drawing helpers from which the cosmetics, daily gem and season track views
 * are assembled. Constructors copy the display data and derive accessible names; the paint
 * handlers then draw from those stored values through the style helpers. Clickable parts derive
 * from ActionControl, and wireAction connects them to a callback supplied by the view. Widgets
 * whose height depends on their width answer heightForWidth, either from a ColumnLayout or by
 * their own arithmetic. In the track, TierHeadings and TierRow take their horizontal positions
 * from TierColumns, so headings and cells line up when both have the same width.
 */
#include "hollmar/meta_views/view_parts.h"

#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "hollmar/meta_ui/motifs.h"
#include "hollmar/style/elements.h"
#include "hollmar/style/palette.h"
#include "hollmar/meta_ui/gem_count.h"

namespace hollmar::metaui {

using style::rgba;
using style::TextStyle;

namespace {

// Works on a copy, so shared constants such as PILL and POINTS keep their own alignment.
TextStyle centred(TextStyle s) {
    s.align = Qt::AlignHCenter;
    return s;
}

const TextStyle SMALL_LABEL{13, true, QColor(0x05, 0x2a, 0x16)};
const TextStyle LINK{14, false, viewcolours::link};
const TextStyle PILL{14, false, viewcolours::text};
const TextStyle DAY_LABEL{12, false, viewcolours::muted};
const TextStyle POINTS{12, false, viewcolours::muted};
const TextStyle ITEM_NAME{11, false, viewcolours::text, 1.2, 0, false, Qt::AlignHCenter};
// Side of the gem icon in pixels. SmallButton and paintGemAmount both reserve GEM + 4, the icon
// plus its gap, so measuring and painting must change together.
constexpr double GEM = 14;
constexpr double ITEM_PICTURE = 56, ITEM_NAME_MAX = 84;
// Inner margin of a TierCell: it is counted above and below the content in heightForWidth and
// taken off both sides in nameWidth.
constexpr double CELL_PAD = 6;

}  // namespace

// Alignment is set separately because the style fields between colour and align should keep their
// defaults.
TextStyle viewText(double px, bool bold, QColor colour, Qt::Alignment align) {
    TextStyle s{px, bold, colour};
    s.align = align;
    return s;
}

// Replaces whatever onTrigger held before. The callback is captured by value, so the caller's
// ActFn may go out of scope while the control lives on.
void wireAction(style::ActionControl* c, const QString& action, const QString& argument,
                const ActFn& act) {
    c->setAction(action, argument);
    c->onTrigger = [act](const QString& a, const QString& arg) {
        // An empty ActFn is allowed and makes a trigger do nothing; calling an empty std::function
        // would throw.
        if (act) act(a, arg);
    };
}

// ---- ViewPanel ----

ColumnBox::ColumnBox(int gap, int margin, int hintWidth, QWidget* parent)
    : QWidget(parent), column_(new style::ColumnLayout(this, gap)), hintWidth_(hintWidth) {
    column_->setContentsMargins(margin, margin, margin, margin);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void ColumnBox::addWidget(QWidget* w, Qt::Alignment align) {
    column_->addWidget(w, align);
}

int ColumnBox::heightForWidth(int w) const {
    return column_->heightForWidth(w);
}

// The height is computed for the hinted width, so the two numbers belong together; a height taken
// at another width would not fit wrapped content.
QSize ColumnBox::sizeHint() const {
    return {hintWidth_, heightForWidth(hintWidth_)};
}

ViewPanel::ViewPanel(QWidget* parent) : ColumnBox(GAP, PADDING, 460, parent) {}

void ViewPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF r = rect();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0x1c, 0x24, 0x40));
    g.setColorAt(1, QColor(0x13, 0x1a, 0x30));
    style::paintPanel(p, r, 22, g, rgba(255, 255, 255, 0.12), 2);
}

// ---- SmallButton ----

SmallButton::SmallButton(style::StyleKit& kit, const QString& label, bool inUse, bool gemIcon,
                         QWidget* parent)
    : ActionControl(kit, parent), label_(label), inUse_(inUse), gem_(gemIcon) {
    setAccessibleName(label);
    setFixedHeight(HEIGHT);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Width is 12 px of padding on both sides, the optional icon with its gap, and the text, rounded
// up so the label is not squeezed. With a gem and a 40.2 px label that is 12 + 18 + 40.2 + 12 =
// 82.2, giving 83. paintEvent must use the same icon and text measures.
QSize SmallButton::sizeHint() const {
    const double text = style::textWidth(kit(), SMALL_LABEL, label_);
    const double icon = gem_ ? GEM + 4 : 0;
    return {int(std::ceil(12 + icon + text + 12)), HEIGHT};
}

void SmallButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // In use, both gradient stops are the same colour, so the button looks flat; otherwise it
    // fades from light to dark green.
    QColor top = inUse_ ? QColor(0xff, 0xd1, 0x66) : QColor(0x7e, 0xe0, 0xa8);
    QColor bottom = inUse_ ? QColor(0xff, 0xd1, 0x66) : QColor(0x2f, 0xa8, 0x6a);
    if (isPressed()) {
        // A factor of 112 divides the brightness by 1.12. Both stops are darkened so the gradient
        // keeps its shape while pressed.
        top = top.darker(112);
        bottom = bottom.darker(112);
    }
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, 10, 10);
    TextStyle label = SMALL_LABEL;
    if (inUse_) label.color = QColor(0x2a, 0x1a, 0x02);
    const double textW = style::textWidth(kit(), label, label_);
    const double icon = gem_ ? GEM + 4 : 0;
    // Centres icon and text as one group. In an 83 px button with a gem and 40.2 px of text, x
    // starts at (83 - 18 - 40.2) / 2 = 12.4 and the text follows 18 px later.
    double x = (r.width() - icon - textW) / 2;
    if (gem_) {
        drawGem(p, QRectF(x, (r.height() - GEM) / 2, GEM, GEM));
        x += icon;
    }
    // The text box is one pixel wider than the measured text, so rounding cannot make it too
    // narrow. Half the line height is used to centre the label vertically.
    style::paintText(&p, kit(), label, {{label_}},
                     QPointF(x, (r.height() - label.px * label.lineHeight) / 2), textW + 1);
}

// ---- LinkButton ----

LinkButton::LinkButton(style::StyleKit& kit, const QString& label, QWidget* parent)
    : ActionControl(kit, parent), label_(label) {
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
}

QSize LinkButton::sizeHint() const {
    return {int(std::ceil(style::textWidth(kit(), LINK, label_))) + 4, 24};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The underline is a property of the font, which is why this label is drawn with QPainter
    // directly and not through paintText.
    QFont f = kit().font(LINK.px, false);
    f.setUnderline(true);
    p.setFont(f);
    p.setPen(isPressed() ? LINK.color.darker(120) : LINK.color);
    p.drawText(rect(), Qt::AlignCenter, label_);
}

// ---- PillChoice ----

PillChoice::PillChoice(style::StyleKit& kit, const QString& label, bool chosen, QWidget* parent)
    : ActionControl(kit, parent), label_(label), chosen_(chosen) {
    setAccessibleName(label);
    setFixedHeight(HEIGHT);
}

QSize PillChoice::sizeHint() const {
    // Adds 12 px on both sides plus 4 px of slack: a 50.3 px label gives 78.3, rounded up to 79.
    return {int(std::ceil(style::textWidth(kit(), PILL, label_) + 2 * 12 + 4)), HEIGHT};
}

void PillChoice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QColor fill = rgba(255, 255, 255, 0.06);
    if (chosen_) {
        // The alpha is changed on a copy, since the unmodified mark colour is still needed for the
        // border below.
        QColor tint = viewcolours::mark;
        tint.setAlphaF(0.15f);
        fill = tint;
    }
    style::paintPanel(p, r, 12, fill, chosen_ ? viewcolours::mark : rgba(255, 255, 255, 0.12), 2);
    style::paintText(&p, kit(), centred(PILL), {{label_}},
                     QPointF(0, (r.height() - PILL.px * PILL.lineHeight) / 2), r.width());
}

// ---- gems and pictures ----

void paintGemAmount(QPainter& p, const style::StyleKit& kit, const QRectF& rect, long long gems,
                    double px) {
    const TextStyle amount{px, true, viewcolours::text};
    const QString text = QString::number(gems);
    const double textW = style::textWidth(kit, amount, text);
    const double x = rect.center().x() - (GEM + 4 + textW) / 2;
    drawGem(p, QRectF(x, rect.center().y() - GEM / 2, GEM, GEM));
    style::paintText(&p, kit, amount, {{text}},
                     QPointF(x + GEM + 4, rect.center().y() - px * amount.lineHeight / 2),
                     textW + 1);
}

// The draw function is kept, not run, here; the picture is first rendered when the widget is
// painted.
PictureBox::PictureBox(int side, double radius, PictureFn draw, QWidget* parent)
    : QWidget(parent), side_(side), radius_(radius), draw_(std::move(draw)) {
    setFixedSize(side, side);
}

QImage PictureBox::render(int side, double dpr, const PictureFn& draw) {
    return picture(QSize(side, side), dpr, draw);
}

void PictureBox::paintEvent(QPaintEvent*) {
    // The ratio is capped at 2, which limits the size of the cached image. On a 3x screen the
    // image is rendered at 2x and scaled up.
    const double dpr = std::min(devicePixelRatioF(), 2.0);
    // Renders once and keeps the image until the capped ratio changes, for instance when the
    // window moves to another screen. The comparison uses the capped value too; comparing with the
    // raw ratio would render again on every paint of a 3x screen.
    if (image_.isNull() || image_.devicePixelRatio() != dpr) image_ = render(side_, dpr, draw_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    // The clip must be set before the image is drawn, because it is what rounds the picture's
    // corners.
    p.setClipPath(clip);
    p.drawImage(QRectF(rect()), image_);
}

// Item and preview are copied into the closure, because PictureBox calls it during a later paint,
// when the caller's objects may be gone.
PictureFn itemPicture(const meta::CosmeticItem& item, const PreviewFn& preview) {
    return [item, preview](QPainter& p, double w, double h) {
        drawItemPicture(p, w, h, item, preview);
    };
}

// Holds its own copy of the season for the same reason as itemPicture.
PictureFn seasonPicture(const meta::Season& season) {
    return [season](QPainter& p, double w, double h) { drawSeasonPicture(p, w, h, season); };
}

// ---- ItemCard ----

ItemCard::ItemCard(style::StyleKit& kit, const meta::CosmeticItem& item, PictureFn picture,
                   bool inUse, bool showNote, QWidget* control, QWidget* parent)
    : QWidget(parent),
      column_(new style::ColumnLayout(this, 6)),
      id_(QString::fromStdString(item.id)),
      inUse_(inUse) {
    column_->setContentsMargins(8, 8, 8, 8);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // Rows are added from top to bottom: picture, name, optional note, optional control. The 96 px
    // picture and two 8 px margins need 112 px, which fits the 118 px width given by sizeHint.
    column_->addWidget(new PictureBox(96, 14, std::move(picture)), Qt::AlignHCenter);
    column_->addWidget(
        new style::StyledText(kit, QString::fromStdString(item.name),
                              viewText(13, true, viewcolours::text, Qt::AlignHCenter)));
    // A note appears only when the caller asks for it and the item has one; the optional must be
    // tested before it is dereferenced below.
    if (showNote && item.note)
        column_->addWidget(
            new style::StyledText(kit, QString::fromStdString(*item.note),
                                  viewText(11, false, viewcolours::muted, Qt::AlignHCenter)));
    // A null control is allowed and leaves the card without a bottom row.
    if (control) column_->addWidget(control, Qt::AlignHCenter);
}

int ItemCard::heightForWidth(int w) const {
    return column_->heightForWidth(w);
}

QSize ItemCard::sizeHint() const {
    return {118, heightForWidth(118)};
}

void ItemCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The border marks the item in use; otherwise an invalid colour and zero width are passed for
    // it.
    style::paintPanel(p, rect(), 16, rgba(255, 255, 255, 0.06),
                      inUse_ ? viewcolours::mark : QColor(), inUse_ ? 2 : 0);
}

// ---- DayCell ----

DayCell::DayCell(style::StyleKit& kit, int day, long long gems, bool taken, bool today,
                 QWidget* parent)
    : QWidget(parent), kit_(kit), day_(day), gems_(gems), taken_(taken), today_(today) {
    setAccessibleName(QStringLiteral("Day %1").arg(day));
    // Today takes precedence over taken, so a day that is both is described as "today".
    setAccessibleDescription(today   ? QStringLiteral("today")
                             : taken ? QStringLiteral("taken")
                                     : QString());
    setMinimumHeight(HEIGHT);
}

void DayCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so that panel, label and gem amount fade together.
    if (taken_) p.setOpacity(0.45);
    const QRectF r = rect();
    QColor fill = rgba(255, 255, 255, 0.06);
    // The seventh day gets a faint tint of the mark colour in place of the neutral fill, whether
    // or not it is today.
    if (day_ == 7) {
        fill = viewcolours::mark;
        fill.setAlphaF(0.12f);
    }
    style::paintPanel(p, r, 14, fill, today_ ? viewcolours::mark : QColor(), today_ ? 2 : 0);
    const double labelH = DAY_LABEL.px * DAY_LABEL.lineHeight;
    const double giftH = 16 * 1.2;
    // Centres label, 4 px gap and gem line as one block. With a 14.4 px label in a 70 px cell, top
    // is (70 - 14.4 - 4 - 19.2) / 2 = 16.2.
    const double top = (r.height() - labelH - 4 - giftH) / 2;
    style::paintText(&p, kit_, centred(DAY_LABEL), {{QStringLiteral("Day %1").arg(day_)}},
                     QPointF(0, top), r.width());
    paintGemAmount(p, kit_, QRectF(0, top + labelH + 4, r.width(), giftH), gems_, 16);
}

// ---- ProgressBar ----

ProgressBar::ProgressBar(int percent, QColor accent, QWidget* parent)
    : QWidget(parent), percent_(std::clamp(percent, 0, 100)), accent_(accent) {
    setFixedHeight(10);
    setAccessibleName(QStringLiteral("%1 %").arg(percent_));
}

void ProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 0x59));
    p.drawRoundedRect(r, 5, 5);
    // At zero the empty groove is the whole picture, so no sliver of fill is drawn.
    if (percent_ <= 0) return;
    const QRectF fill(r.left(), r.top(), r.width() * percent_ / 100.0, r.height());
    // The gradient spans the filled part, not the whole bar, so the mark colour sits at the
    // leading edge at any percentage. A 200 px bar at 35 percent has a 70 px fill and reaches the
    // mark colour at 70.
    QLinearGradient g(fill.topLeft(), fill.topRight());
    g.setColorAt(0, accent_);
    g.setColorAt(1, viewcolours::mark);
    p.setBrush(g);
    p.drawRoundedRect(fill, 5, 5);
}

// ---- the track ----

TierColumns TierColumns::forWidth(double width) {
    const double inner = std::max(0.0, width - 2 * PAD);
    // POINTS is the column width from TierColumns here, not the text style of the same name above.
    // The clamp gives the reward columns zero width, never a negative one, when the row is too
    // narrow for the fixed columns.
    const double share = std::max(0.0, (inner - NUMBER - POINTS - 3 * GAP) / 2);
    TierColumns c;
    double x = PAD;
    c.number = QRectF(x, 0, NUMBER, 0);
    x += NUMBER + GAP;
    c.points = QRectF(x, 0, POINTS, 0);
    x += POINTS + GAP;
    c.free = QRectF(x, 0, share, 0);
    x += share + GAP;
    c.gold = QRectF(x, 0, share, 0);
    return c;
}

TierHeadings::TierHeadings(style::StyleKit& kit, QWidget* parent) : QWidget(parent), kit_(kit) {
    setFixedHeight(16);
    setAccessibleName(QStringLiteral("Free"));
    setAccessibleDescription(QStringLiteral("Season Pass"));
}

void TierHeadings::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Calculated again on each paint, so the headings follow a resize without stored positions.
    const TierColumns c = TierColumns::forWidth(width());
    const TextStyle s = centred(POINTS);
    style::paintText(&p, kit_, s, {{QStringLiteral("Free")}}, QPointF(c.free.left(), 0),
                     c.free.width());
    style::paintText(&p, kit_, s, {{QStringLiteral("Season Pass")}}, QPointF(c.gold.left(), 0),
                     c.gold.width());
}

TierCell::TierCell(style::StyleKit& kit, std::optional<meta::Reward> reward,
                   const meta::CosmeticItem* item, PictureFn picture, bool gold, State state,
                   QWidget* claim, QWidget* parent)
    : QWidget(parent),
      kit_(kit),
      reward_(std::move(reward)),
      gold_(gold),
      state_(state),
      claim_(claim) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // Name and picture are set only if the reward is an item and the caller found it. Otherwise
    // picture_ stays unset, and the other methods use that to tell an unknown item from a drawable
    // one. itemName_ must be filled before the accessible name is chosen below.
    if (reward_ && reward_->isItem() && item) {
        itemName_ = QString::fromStdString(item->name);
        picture_ = new PictureBox(int(ITEM_PICTURE), 10, std::move(picture), this);
        if (state_ == State::Claimed) {
            // The whole cell is dimmed, the picture with it.
            auto* dim = new QGraphicsOpacityEffect(picture_);
            // The picture is a child widget that paints itself, so the painter opacity in
            // paintEvent does not reach it. This value has to match the 0.5 used there.
            dim->setOpacity(0.5);
            picture_->setGraphicsEffect(dim);
        }
    }
    if (reward_) {
        setAccessibleName(reward_->isItem() ? itemName_
                                            : QStringLiteral("%1 gems").arg(reward_->gems));
        if (state_ == State::Claimed) setAccessibleDescription(QStringLiteral("claimed"));
    }
    // Parenting hands the button to this cell, which then deletes it along with its other
    // children.
    if (claim_) claim_->setParent(this);
}

// Leaves CELL_PAD on both sides and stops at ITEM_NAME_MAX: a cell 80 px wide gives 80 - 12 = 68,
// one 120 px wide gives 84. Very narrow cells give 0, not a negative width.
double TierCell::nameWidth(double width) const {
    return std::min(ITEM_NAME_MAX, std::max(0.0, width - 2 * CELL_PAD));
}

double TierCell::rewardHeight(double width) const {
    if (!reward_) return 0;
    if (!reward_->isItem()) return 16 * 1.2;
    if (!picture_) return 0;  // an item the catalogue does not hold shows nothing
    return ITEM_PICTURE + 2 + style::textHeight(kit_, ITEM_NAME, {{itemName_}}, nameWidth(width));
}

// Adds padding and the strip under the reward: 16 px for a check mark, or the button and its gap
// when claimable. A claimed gem reward needs 6 + 19.2 + 16 + 6 = 47.2, so 48 unless MIN_HEIGHT is
// larger. A cell without a reward asks for no height and leaves the row's height to its neighbour.
int TierCell::heightForWidth(int w) const {
    if (!reward_) return 0;
    double h = CELL_PAD + rewardHeight(w);
    if (state_ == State::Claimed) h += 4 + 12;
    if (state_ == State::Claimable && claim_) h += 4 + SmallButton::HEIGHT;
    h += CELL_PAD;
    return std::max(MIN_HEIGHT, int(std::ceil(h)));
}

void TierCell::resizeEvent(QResizeEvent*) {
    // The same sum as in paintEvent; change both, and heightForWidth, together, or the picture and
    // button will drift away from the painted name and check mark.
    const double content = rewardHeight(width()) +
                           (state_ == State::Claimable && claim_ ? 4 + SmallButton::HEIGHT : 0) +
                           (state_ == State::Claimed ? 4 + 12 : 0);
    const double top = (height() - content) / 2;
    if (picture_) picture_->move(int(std::lround((width() - ITEM_PICTURE) / 2)), int(top));
    if (claim_ && state_ == State::Claimable) {
        const QSize s = claim_->sizeHint();
        // The button shrinks to leave 2 px on both sides when the cell is narrower than its
        // preferred width.
        const int w = std::min(s.width(), width() - 4);
        claim_->setGeometry((width() - w) / 2, int(std::lround(top + rewardHeight(width()) + 4)), w,
                            SmallButton::HEIGHT);
    }
}

void TierCell::paintEvent(QPaintEvent*) {
    if (!reward_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    if (state_ == State::Claimed) p.setOpacity(0.5);
    // The dark base goes first because the gold gradient is translucent and is laid over it.
    style::paintPanel(p, r, 12, QColor(0, 0, 0, 51), QColor(), 0);
    if (gold_) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        QColor a = viewcolours::mark, b(0xe0, 0xa2, 0x25);
        a.setAlphaF(0.16f);
        b.setAlphaF(0.08f);
        g.setColorAt(0, a);
        g.setColorAt(1, b);
        style::paintPanel(p, r, 12, g, QColor(), 0);
    }
    const double rewardH = rewardHeight(r.width());
    const double content = rewardH +
                           (state_ == State::Claimable && claim_ ? 4 + SmallButton::HEIGHT : 0) +
                           (state_ == State::Claimed ? 4 + 12 : 0);
    // Centres the content in the actual height, which may exceed what this cell asked for, since
    // TierRow gives both cells the same height. A claimed gem reward in a 60 px cell has 35.2 px
    // of content, so top is 12.4.
    const double top = (r.height() - content) / 2;
    if (!reward_->isItem()) {
        paintGemAmount(p, kit_, QRectF(0, top, r.width(), rewardH), reward_->gems, 16);
    } else if (picture_) {
        const double nw = nameWidth(r.width());
        // Only the name is painted here; the space of ITEM_PICTURE above it is filled by the child
        // PictureBox.
        style::paintText(&p, kit_, ITEM_NAME, {{itemName_}},
                         QPointF((r.width() - nw) / 2, top + ITEM_PICTURE + 2), nw);
    }
    if (state_ == State::Claimed)
        style::paintCheckMark(p, QPointF(r.center().x(), top + rewardH + 10));
}

// Both cells must be non-null, as they are used without a check, and the row takes ownership by
// becoming their parent. A track without a reward is passed as a cell with an empty reward.
TierRow::TierRow(style::StyleKit& kit, int number, int points, bool reached, TierCell* free,
                 TierCell* gold, QWidget* parent)
    : QWidget(parent),
      kit_(kit),
      number_(number),
      points_(points),
      reached_(reached),
      free_(free),
      gold_(gold) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The row places its cells by hand and has no layout, so this flag is what makes an enclosing
    // Qt layout ask for heightForWidth.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    free_->setParent(this);
    gold_->setParent(this);
    setAccessibleName(QStringLiteral("Tier %1").arg(number));
    setAccessibleDescription(QStringLiteral("%1 pts").arg(points));
}

int TierRow::heightForWidth(int w) const {
    const TierColumns c = TierColumns::forWidth(w);
    // The taller cell decides the height, with 28 px, the diameter of the number disc, as the
    // minimum. Column widths are truncated here but rounded in resizeEvent, so a cell is never
    // placed narrower than it was measured: 150.6 is measured as 150 and placed as 151.
    const int cells = std::max(free_->heightForWidth(int(c.free.width())),
                               gold_->heightForWidth(int(c.gold.width())));
    return std::max(28, cells) + int(2 * TierColumns::PAD);
}

void TierRow::resizeEvent(QResizeEvent*) {
    const TierColumns c = TierColumns::forWidth(width());
    const int inner = height() - int(2 * TierColumns::PAD);
    // Both cells get the full inner height, so their panels match even if one has less content.
    // Setting the geometry also leads to TierCell::resizeEvent, which positions the picture and
    // button.
    auto place = [&](TierCell* cell, const QRectF& col) {
        cell->setGeometry(int(std::lround(col.left())), int(TierColumns::PAD),
                          int(std::lround(col.width())), inner);
    };
    place(free_, c.free);
    place(gold_, c.gold);
}

void TierRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    style::paintPanel(p, r, 14, rgba(255, 255, 255, reached_ ? 0.09 : 0.04), QColor(), 0);
    const TierColumns c = TierColumns::forWidth(r.width());
    // The column rectangle has no height, so the vertical centre comes from the row.
    const QPointF centre(c.number.center().x(), r.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(reached_ ? viewcolours::mark : rgba(255, 255, 255, 0.12));
    p.drawEllipse(centre, 14, 14);
    const TextStyle num{13,
                        true,
                        reached_ ? QColor(0x2a, 0x1a, 0x02) : viewcolours::text,
                        1.2,
                        0,
                        false,
                        Qt::AlignHCenter};
    // The text box is as wide as the disc, 28 px, and begins one radius left of its centre;
    // subtracting half a line, 7.8 px, centres the number vertically.
    style::paintText(&p, kit_, num, {{QString::number(number_)}},
                     QPointF(centre.x() - 14, centre.y() - 13 * 1.2 / 2), 28);
    style::paintText(&p, kit_, centred(POINTS), {{QStringLiteral("%1 pts").arg(points_)}},
                     QPointF(c.points.left(), r.center().y() - 12 * 1.2 / 2), c.points.width());
}

// ---- KeyBox ----

KeyBox::KeyBox(QWidget* parent) : ColumnBox(8, 16, 300, parent) {}

void KeyBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the dashed edge inside the
    // widget and on whole pixels instead of blurred across two.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(rgba(255, 255, 255, 0.06));
    QColor edge = viewcolours::gold;
    edge.setAlphaF(0.55f);
    p.setPen(QPen(edge, 1, Qt::DashLine));
    p.drawRoundedRect(r, 16, 16);
}

}  // namespace hollmar::metaui
