/*
 * Holds the kit's smaller widgets: rows, tiles, tabs, cards and pills that lay out their own text
 * and images by fixed numbers. The numbers in a widget's size code recur in its painting, so the
 * two have to change together. Most of the clickable ones and the card draw through a kept
 * picture, whose key must name what their paintBody reads. PieceStage is different: it runs on the
 * kit's scheduler and moves three pictures by whole device pixels, with painting and timer each
 * able to set the other going.
 */
#include "hollmar/style/elements.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "hollmar/style/frame.h"
#include "hollmar/style/palette.h"

namespace hollmar::style {

namespace {

QLinearGradient cardGradient(const QRectF& r) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, palette::panel2);
    g.setColorAt(1, palette::panel);
    return g;
}

TextStyle centred(TextStyle s) {
    s.align = Qt::AlignHCenter;
    return s;
}

// Stretches the picture to the target without keeping its proportions, and skips a null one. The
// painter's state is put back, so smoothing does not leak into later drawing.
void drawImageIn(QPainter& p, const QImage& img, const QRectF& target) {
    if (img.isNull()) return;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, img);
    p.restore();
}

// The first number is the text size in pixels. It recurs below as a plain number times 1.2 for a
// line's height, such as 16 * 1.2 for LEVEL_NAME, so a change here needs one there too.
const TextStyle LEVEL_NUMBER{15, true, palette::text};
const TextStyle LEVEL_NAME{16, true, palette::text};
const TextStyle LEVEL_LINE{12, false, palette::muted};
const TextStyle CHOICE_WORD{12, false, palette::muted};
const TextStyle TAB_LABEL{16, true, palette::text};
const TextStyle TILE_NUMBER{19, true, palette::text};
const TextStyle BOARD_NAME{13, true, palette::text};
const TextStyle BOARD_LINE{12, false, palette::muted};
const TextStyle PILL_TEXT{15, true, palette::text};
const TextStyle SWITCH_LABEL{17, false, palette::text};
const TextStyle BRAND_TEXT{14, false, palette::muted};
}  // namespace

void paintPanel(QPainter& p, const QRectF& r, double radius, const QBrush& fill,
                const QColor& border, double borderWidth) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    if (borderWidth > 0 && border.isValid()) {
        // The border is stroked half its width inside the rectangle: with width 2 and radius 14
        // the line runs 1 px in with radius 13, and its outer edge meets the fill's.
        const double h = borderWidth / 2;
        p.setPen(QPen(border, borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(h, h, -h, -h), radius - h, radius - h);
    }
    p.restore();
}

void paintCheckMark(QPainter& p, QPointF c) {
    // Two 3 px strokes along the left and bottom of a 12 × 7 box, turned 45° anticlockwise.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(c);
    p.rotate(-45);
    // The strokes' centre lines, joined square at the corner like two borders meeting.
    QPen pen(CHECK_COLOR, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The box spans −6 to 6 and −3.5 to 3.5 around c. Half of the 3 px stroke inwards puts the
    // left line at x = −4.5 and the bottom one at y = 2.
    const QPointF line[] = {{-4.5, -3.5}, {-4.5, 2}, {6, 2}};
    p.drawPolyline(line, 3);
    p.restore();
}

// ---- Pill -----------------------------------------------------------------------------

Pill::Pill(StyleKit& kit, const QString& text, bool gold, const QImage& icon, QWidget* parent)
    : QWidget(parent), kit_(kit), text_(text), gold_(gold), icon_(icon) {
    // The pill only shows something, so clicks go through to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Pill::setText(const QString& text) {
    text_ = text;
    updateGeometry();
    update();
}

QSize Pill::sizeHint() const {
    const double content = icon_.isNull() ? 18 : 20;
    // Border and padding on the left, the text, then padding and border on the right: 40 px of
    // text makes 61, and an icon adds 27 for itself and its gap. The height is 27 without an icon
    // and 29 with one.
    double w = 1.5 + 8 + textWidth(kit_, PILL_TEXT, text_) + 10 + 1.5;
    if (!icon_.isNull()) w += 20 + 2 + 5;
    return QSize(int(std::ceil(w)), int(std::ceil(content + 6 + 3)));
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF r = rect();
    paintPanel(p, r, r.height() / 2, rgba(10, 14, 24, 0.72), palette::line, 1.5);
    double x = 1.5 + 8;
    if (!icon_.isNull()) {
        drawImageIn(p, icon_, QRectF(x, (r.height() - 20) / 2, 20, 20));
        x += 20 + 2 + 5;
    }
    TextStyle s = PILL_TEXT;
    if (gold_) s.color = palette::gold;
    // The width runs to the pill's right edge, 11.5 px more than the text was measured for in
    // sizeHint, so rounding does not make it wrap.
    paintText(&p, kit_, s, {{text_}}, QPointF(x, (r.height() - 18) / 2), r.width() - x);
}

// ---- PieceStage -----------------------------------------------------------------------

namespace {
// The widget is larger than its layout box by these margins, which give the shadows and the
// bobbing room. pieceRect takes them off again.
const QMargins STAGE_OVERFLOW(20, 10, 20, 16);
const ShadowSpec PIECE_SHADOW{QPointF(0, 8), 10, 0, rgba(0, 0, 0, 0.45)};
constexpr double PIECE_SIDES[3] = {PieceStage::SIDE, PieceStage::MIDDLE, PieceStage::SIDE};
// The bob moves well under a device pixel in this time, so stepping by it finds every move.
constexpr double SEARCH_STEP_MS = 16;
}  // namespace

PieceStage::PieceStage(StyleKit& kit, std::vector<QImage> pieces, QWidget* parent)
    : QWidget(parent), kit_(kit), pieces_(std::move(pieces)), start_(kit.now()) {
    // Exactly three entries from here on: missing ones become null images, which are skipped when
    // painting, and extra ones are dropped. The loops over 0 to 2 rely on it.
    pieces_.resize(3);
    setExtraAbove(this, ABOVE);
    setOverflow(this, STAGE_OVERFLOW);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

PieceStage::~PieceStage() {
    if (pending_) kit_.scheduler().cancel(pending_);
}

double PieceStage::pieceOffset(int i) const {
    // Each piece runs the same movement, later by its index times the stagger. Shortly after
    // construction the time passed on can be negative for the second and third piece.
    return bobOffset(kit_.now() - start_ - i * BOB_STAGGER_MS);
}

int PieceStage::stepAt(int i, double t) const {
    return int(std::lround(bobOffset(t - start_ - i * BOB_STAGGER_MS) * devicePixelRatioF()));
}

QSize PieceStage::sizeHint() const {
    // The size of the box alone, without STAGE_OVERFLOW.
    return QSize(int(2 * SIDE + MIDDLE + 2 * GAP), int(MIDDLE + BELOW));
}

QRectF PieceStage::pieceRect(int i) const {
    const double dpr = devicePixelRatioF();
    const QRectF box = QRectF(rect()).marginsRemoved(QMarginsF(STAGE_OVERFLOW));
    double x = box.center().x() - (2 * SIDE + MIDDLE + 2 * GAP) / 2;
    for (int j = 0; j < i; ++j) x += PIECE_SIDES[j] + GAP;
    // The sides are taken from a common floor, so pieces of different size stand on one line.
    // Their resting place is rounded before the step is added, which makes one step exactly one
    // device pixel.
    const double top = box.top() + MIDDLE - PIECE_SIDES[i];
    // On whole device pixels, so the picture is copied as it is, never resampled.
    return QRectF(std::round(x * dpr) / dpr, (std::round(top * dpr) + steps_[i]) / dpr,
                  PIECE_SIDES[i], PIECE_SIDES[i]);
}

QRectF PieceStage::pictureRectAt(int i, int step) const {
    // Before the first paint there are no pictures, and the null one leads to an empty rectangle.
    const ShadowImage& pic = pictures_.empty() ? ShadowImage{} : pictures_[std::size_t(i)];
    if (pic.isNull()) return {};
    const double dpr = pic.image.devicePixelRatio();
    const QRectF piece = pieceRect(i);
    // pieceRect already contains the current step, so just the difference is added: from −3 to −5
    // at ratio 2 the picture goes up by 1 logical pixel.
    return QRectF(piece.topLeft() + pic.topLeft + QPointF(0, (step - steps_[i]) / dpr),
                  pic.image.deviceIndependentSize());
}

QRectF PieceStage::pictureRect(int i) const {
    return pictureRectAt(i, steps_[i]);
}

// Draws each piece and its shadow into one picture at the final pixel size, so that a move later
// costs one plain copy. It has to run again when the device pixel ratio changes.
void PieceStage::makePictures(double dpr) {
    pictures_.clear();
    for (int i = 0; i < 3; ++i) {
        const QImage& img = pieces_[std::size_t(i)];
        if (img.isNull()) {
            // The empty entry keeps the indexes of pictures_ in step with those of pieces_.
            pictures_.emplace_back();
            continue;
        }
        const int side = int(std::lround(PIECE_SIDES[i] * dpr));
        QImage scaled = img.scaled(QSize(side, side), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The shadow with the piece over it, composed in device pixels.
        const double margin = std::ceil((1.5 * PIECE_SHADOW.blur + 2) * dpr);
        // makeShadow leaves the same margin around the shape and moves the shadow down by its
        // offset, so within the shadow's image the piece lies higher by that offset. At ratio 1
        // the margin is 17 and the offset 8, which puts the piece at 17, 9.
        const QPoint pieceAt(int(margin), int(margin - std::lround(PIECE_SHADOW.offset.y() * dpr)));
        // makeShadow reads the ratio from the image to scale its blur and margin.
        scaled.setDevicePixelRatio(dpr);
        ShadowImage shadow = makeShadow(scaled, QPointF(0, 0), PIECE_SHADOW);
        QImage picture = shadow.image;
        // Both images are set to ratio 1 for the composing, so that the piece is copied pixel for
        // pixel.
        picture.setDevicePixelRatio(1);
        scaled.setDevicePixelRatio(1);
        {
            QPainter p(&picture);
            p.drawImage(pieceAt, scaled);
        }
        picture.setDevicePixelRatio(dpr);
        // The place is that of the picture's corner as seen from the piece's corner, hence
        // negative; pictureRectAt adds it to pieceRect.
        pictures_.push_back({picture, QPointF(-pieceAt.x() / dpr, -pieceAt.y() / dpr)});
    }
    pictureDpr_ = dpr;
}

bool PieceStage::windowAway() const {
    const QWidget* top = window();
    return !top->isVisible() || top->isMinimized();
}

void PieceStage::showEvent(QShowEvent*) {
    QWidget* top = window();
    // The stage may have been moved to another window since it was last shown, so the filter is
    // taken off the old one before it goes on the new.
    if (top != this && top != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = top;
        top->installEventFilter(this);
    }
}

bool PieceStage::eventFilter(QObject* watched, QEvent* event) {
    // Back from minimised: paint, which sets the pieces where they are now and moves on.
    if (watched == watchedWindow_ && event->type() == QEvent::WindowStateChange && !pending_ &&
        isVisible() && !windowAway())
        update();
    return QWidget::eventFilter(watched, event);
}

void PieceStage::scheduleMove() {
    // At most one timer runs at a time; the painting and move() both come here.
    if (pending_) return;
    // The next time a piece stands on another device pixel: found in steps, then narrowed.
    const double t0 = kit_.now();
    auto moved = [this](double t) {
        for (int i = 0; i < 3; ++i)
            if (stepAt(i, t) != steps_[i]) return true;
        return false;
    };
    // The move lies between these two times. If no step finds one, the search ends at t0 + BOB_MS,
    // and the stage simply looks again then.
    double before = t0, after = t0 + BOB_MS;
    for (double t = t0 + SEARCH_STEP_MS; t < t0 + BOB_MS; t += SEARCH_STEP_MS) {
        if (moved(t)) {
            after = t;
            break;
        }
        before = t;
    }
    // Halves the gap until the time is known to half a millisecond: a gap of 16 takes five rounds.
    // The later end is used, so that the piece has really moved by then.
    while (after - before > 0.5) {
        const double mid = (before + after) / 2;
        (moved(mid) ? after : before) = mid;
    }
    pending_ =
        kit_.scheduler().after(std::max(1.0, after - t0), [self = QPointer<PieceStage>(this)] {
            if (self) self->move();
        });
}

void PieceStage::move() {
    // Cleared first, as scheduleMove does nothing while a timer is noted, and paintEvent takes 0
    // as the sign that the pieces stand still.
    pending_ = 0;
    // Hidden or minimised: nothing runs until the stage is painted again.
    if (!isVisible() || windowAway()) return;
    const double t = kit_.now();
    for (int i = 0; i < 3; ++i) {
        const int step = stepAt(i, t);
        if (step == steps_[i]) continue;
        // The old place must be read before steps_ changes, as pictureRect is worked out from it.
        // Repainting both places together wipes the old picture and shows the new one.
        const QRectF was = pictureRect(i);
        const QRectF now = pictureRectAt(i, step);
        steps_[i] = step;
        if (!was.isNull()) update(was.united(now).toAlignedRect());
    }
    scheduleMove();
}

void PieceStage::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const double dpr = devicePixelRatioF();
    if (pictures_.empty() || pictureDpr_ != dpr) makePictures(dpr);
    if (!pending_) {
        // Nothing has been moving the pieces (the first paint, or back from hidden or
        // minimised): they go where they are now, and move on from there.
        const double t = kit_.now();
        bool moved = false;
        for (int i = 0; i < 3; ++i) {
            const int step = stepAt(i, t);
            moved = moved || step != steps_[i];
            steps_[i] = step;
        }
        // The steps have just changed, but this event may cover only part of the stage. The rest
        // would keep pieces at their old places, so a full repaint is asked for.
        if (moved && !event->region().contains(rect())) update();
        scheduleMove();
    }
    for (int i = 0; i < 3; ++i) {
        const ShadowImage& pic = pictures_[std::size_t(i)];
        const QRectF r = pictureRect(i);
        // A piece outside the event's region is skipped, so a single moving piece does not cost
        // three drawings.
        if (!pic.isNull() && event->region().intersects(r.toAlignedRect()))
            drawInRegion(p, event->region(), r.topLeft(), pic.image);
    }
}

// ---- LevelRow -------------------------------------------------------------------------

LevelRow::LevelRow(StyleKit& kit, int number, const QString& name, const QString& line,
                   bool checked, bool selected, QWidget* parent)
    : ActionControl(kit, parent),
      number_(number),
      name_(name),
      line_(line),
      checked_(checked),
      selected_(selected) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize LevelRow::sizeHint() const {
    // The disc's 34 px just exceed the two text lines at 33.6, so the row is 34 + 18 + 4 = 56 px
    // tall.
    const double content = std::max(34.0, 16 * 1.2 + 12 * 1.2);
    return QSize(300, int(std::ceil(content + 2 * 9 + 4)));
}

void LevelRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PictureKey key;
    key << kit().fonts() << qint64(number_) << name_ << line_ << qint64(checked_)
        << qint64(selected_);
    picture_.draw(p, size(), devicePixelRatioF(), key.text(), 1,
                  [this](QPainter& q) { paintBody(q); });
}

void LevelRow::paintBody(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    paintPanel(p, r, 14, selected_ ? SELECTED_ROW_FILL : palette::panel,
               selected_ ? palette::gold : palette::line, 2);
    // Border of 2 plus padding, 12 at the sides and 9 above and below, as counted in sizeHint.
    const QRectF content = r.adjusted(2 + 12, 2 + 9, -2 - 12, -2 - 9);
    // Columns: 34 px disc, the text, 16 px tick, 10 apart.
    const QPointF discCentre(content.left() + 17, content.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(selected_ ? palette::gold : palette::panel2);
    p.drawEllipse(discCentre, 15, 15);
    TextStyle num = centred(LEVEL_NUMBER);
    if (selected_) num.color = QColor(0x2a, 0x1a, 0x02);
    // A 30 px wide box over the disc centres the number. Its top is half a line above the middle:
    // 15 * 0.6 = 9, half of 15 * 1.2.
    paintText(&p, kit(), num, {{QString::number(number_)}},
              QPointF(discCentre.x() - 15, discCentre.y() - num.px * 0.6), 30);

    const double textLeft = content.left() + 34 + 10;
    // At the hinted width of 300 the content is 272 wide, which leaves 202 for the text. The
    // tick's column is kept free even when the row is not checked, so texts wrap alike in all
    // rows.
    const double textW = content.width() - 34 - 10 - 10 - 16;
    const double block = 16 * 1.2 + 12 * 1.2;
    const double top = content.center().y() - block / 2;
    paintText(&p, kit(), LEVEL_NAME, {{name_}}, QPointF(textLeft, top), textW);
    paintText(&p, kit(), LEVEL_LINE, {{line_}}, QPointF(textLeft, top + 16 * 1.2), textW);
    if (checked_) paintCheckMark(p, QPointF(content.right() - 8, content.center().y()));
}

// ---- ColorChoice ----------------------------------------------------------------------

ColorChoice::ColorChoice(StyleKit& kit, std::vector<QImage> kings, const QString& word,
                         bool selected, QWidget* parent)
    : ActionControl(kit, parent), kings_(std::move(kings)), word_(word), selected_(selected) {
    // Ignored lets the layout set the width freely, whatever the hint says.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize ColorChoice::sizeHint() const {
    // Border, padding, the 40 px picture row, a gap of 2 and one line of 12 * 1.2, which is 76.4
    // and rounds up to 77.
    return QSize(100, int(std::ceil(4 + 16 + 40 + 2 + 14.4)));
}

void ColorChoice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PictureKey key;
    key << kit().fonts() << word_ << qint64(selected_);
    // The cache key stands for the picture's content, so new images lead to a new drawing without
    // comparing pixels.
    for (const QImage& k : kings_) key << k.cacheKey();
    picture_.draw(p, size(), devicePixelRatioF(), key.text(), 1,
                  [this](QPainter& q) { paintBody(q); });
}

void ColorChoice::paintBody(QPainter& p) const {
    const QRectF r = rect();
    paintPanel(p, r, 14, palette::panel, selected_ ? palette::gold : palette::line, 2);
    const QRectF content = r.adjusted(10, 10, -10, -10);
    const double top = content.center().y() - (40 + 2 + 14.4) / 2;
    // With no kings just the word is drawn, and of more than two the first two are used.
    if (kings_.size() == 1) {
        drawImageIn(p, kings_[0], QRectF(content.center().x() - 20, top, 40, 40));
    } else if (kings_.size() >= 2) {
        // Two small kings side by side, each 30 wide and 40 tall.
        const double left = content.center().x() - 30;
        for (int i = 0; i < 2; ++i) {
            const QImage& k = kings_[std::size_t(i)];
            // The 5 px push the 30 px picture to the middle of the 40 px row, so the word below
            // stays in place for one king or two.
            drawImageIn(p, k, QRectF(left + 30 * i, top + 5, 30, 30));
        }
    }
    paintText(&p, kit(), centred(CHOICE_WORD), {{word_}}, QPointF(content.left(), top + 42),
              content.width());
}

// ---- Tab ------------------------------------------------------------------------------

Tab::Tab(StyleKit& kit, const QString& label, bool selected, QWidget* parent)
    : ActionControl(kit, parent), label_(label), selected_(selected) {}

QSize Tab::sizeHint() const {
    // Room for the label on one line, with 12 px of padding and 2 of border at either side.
    return QSize(int(std::ceil(textWidth(kit(), TAB_LABEL, label_) + 2 * 12 + 4)), 40);
}

void Tab::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PictureKey key;
    key << kit().fonts() << label_ << qint64(selected_);
    picture_.draw(p, size(), devicePixelRatioF(), key.text(), 1,
                  [this](QPainter& q) { paintBody(q); });
}

void Tab::paintBody(QPainter& p) const {
    const QRectF r = rect();
    paintPanel(p, r, 12, palette::panel, selected_ ? palette::gold : palette::line, 2);
    // 19.2 is one line of the 16 px label, so at the hinted height of 40 the text starts at 10.4.
    paintText(&p, kit(), centred(TAB_LABEL), {{label_}}, QPointF(0, (r.height() - 19.2) / 2),
              r.width());
}

// ---- PuzzleTile -----------------------------------------------------------------------

PuzzleTile::PuzzleTile(StyleKit& kit, int number, bool solved, QWidget* parent)
    : ActionControl(kit, parent), number_(number), solved_(solved) {
    QSizePolicy sp(QSizePolicy::Ignored, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void PuzzleTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PictureKey key;
    key << kit().fonts() << qint64(number_) << qint64(solved_);
    picture_.draw(p, size(), devicePixelRatioF(), key.text(), 1,
                  [this](QPainter& q) { paintBody(q); });
}

void PuzzleTile::paintBody(QPainter& p) const {
    const QRectF r = rect();
    paintPanel(p, r, 14, cardGradient(r), solved_ ? SOLVED_BORDER : palette::line, 2);
    const double numberH = 19 * 1.2;
    // A solved tile centres number and tick as one block of 22.8 + 2 + 9 = 33.8, so its number
    // stands higher than that of an unsolved tile.
    const double block = solved_ ? numberH + 2 + 9 : numberH;
    const double top = r.center().y() - block / 2;
    paintText(&p, kit(), centred(TILE_NUMBER), {{QString::number(number_)}}, QPointF(0, top),
              r.width());
    if (solved_) paintCheckMark(p, QPointF(r.center().x(), top + numberH + 2 + 4));
}

// ---- BoardTile ------------------------------------------------------------------------

BoardTile::BoardTile(StyleKit& kit, QColor light, QColor dark, const QString& name,
                     const QString& line, bool selected, bool locked, QWidget* parent)
    : ActionControl(kit, parent),
      light_(light),
      dark_(dark),
      name_(name),
      line_(line),
      selected_(selected),
      locked_(locked) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Being disabled is what locks the tile: trigger() then refuses and findAction passes it over.
    setEnabled(!locked);
}

// Swatch, name and second line, each as tall as its text wraps to in the content width.
double BoardTile::textBlock(double contentWidth, double* nameHeight) const {
    // At least one line is kept for each text, so a tile with an empty line lays out like its
    // neighbours. The name's height is also handed back, as paintBody needs it to place the second
    // line.
    const double nameH = std::max(13 * 1.2, textHeight(kit(), BOARD_NAME, {{name_}}, contentWidth));
    const double lineH = std::max(12 * 1.2, textHeight(kit(), BOARD_LINE, {{line_}}, contentWidth));
    if (nameHeight) *nameHeight = nameH;
    return 64 + 4 + nameH + 4 + lineH;
}

int BoardTile::heightForWidth(int w) const {
    // One-line texts make a block of 64 + 4 + 15.6 + 4 + 14.4 = 102. If the name wraps to 31.2,
    // the block is 117.6, and with 20 for border and padding the tile becomes 138 tall.
    return int(std::ceil(std::max(sizeHint().height() - 20.0, textBlock(w - 20, nullptr)) + 20));
}

QSize BoardTile::sizeHint() const {
    return QSize(100, int(std::ceil(4 + 16 + 64 + 4 + 13 * 1.2 + 4 + 12 * 1.2)));
}

void BoardTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PictureKey key;
    // Whether the tile is locked is not in the key, as the dimming is applied through the opacity
    // passed to draw.
    key << kit().fonts() << light_ << dark_ << name_ << line_ << qint64(selected_);
    // A locked tile is dimmed as a whole.
    picture_.draw(p, size(), devicePixelRatioF(), key.text(), locked_ ? 0.45 : 1,
                  [this](QPainter& q) { paintBody(q); });
}

void BoardTile::paintBody(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    paintPanel(p, r, 14, palette::panel, selected_ ? palette::gold : palette::line, 2);
    const QRectF content = r.adjusted(10, 10, -10, -10);
    double nameH = 0;
    const double block = textBlock(content.width(), &nameH);
    const double top = content.center().y() - block / 2;
    const QRectF swatch(content.center().x() - 32, top, 64, 64);
    QPainterPath clip;
    clip.addRoundedRect(swatch, 8, 8);
    // The clip rounds the swatch's corners and must be undone before the texts, which lie outside
    // it.
    p.save();
    p.setClipPath(clip);
    // Four squares of 32 px, with the same colour on each diagonal, show a small piece of the
    // board.
    p.fillRect(QRectF(swatch.left(), swatch.top(), 32, 32), light_);
    p.fillRect(QRectF(swatch.left() + 32, swatch.top(), 32, 32), dark_);
    p.fillRect(QRectF(swatch.left(), swatch.top() + 32, 32, 32), dark_);
    p.fillRect(QRectF(swatch.left() + 32, swatch.top() + 32, 32, 32), light_);
    p.restore();
    const double nameTop = swatch.bottom() + 4;
    paintText(&p, kit(), centred(BOARD_NAME), {{name_}}, QPointF(content.left(), nameTop),
              content.width());
    paintText(&p, kit(), centred(BOARD_LINE), {{line_}},
              QPointF(content.left(), nameTop + nameH + 4), content.width());
}

// ---- Card -----------------------------------------------------------------------------

Card::Card(StyleKit& kit, std::vector<std::vector<TextRun>> paragraphs, const QImage& image,
           QWidget* parent)
    : QWidget(parent), kit_(kit), paragraphs_(std::move(paragraphs)), image_(image) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double Card::textWidthFor(double width) const {
    // Border and padding take 32 and an image column with its gap another 54: a card 484 wide has
    // 452 for text, or 398 beside an image.
    double w = width - 2 * (2 + 14);
    if (!image_.isNull()) w -= 44 + 10;
    return std::max(1.0, w);
}

// Goes through the paragraphs from the given top and returns their height. A null painter is
// passed to measure, so measuring and painting share one path and cannot drift apart.
double Card::layoutText(QPainter* p, double width, double top) const {
    const TextStyle s = cardTextStyle();
    const double left = 2 + 14 + (image_.isNull() ? 0 : 44 + 10);
    double y = top;
    for (const auto& para : paragraphs_) {
        // The extra space is added before the first paragraph too, so it counts in the height and
        // in the centring.
        y += s.extraAbove;
        y += paintText(p, kit_, s, para, QPointF(left, y), textWidthFor(width));
    }
    return y - top;
}

int Card::heightForWidth(int w) const {
    double content = layoutText(nullptr, w, 0);
    // The card is never too low for its 40 px image: text of 30 px still gives 40 + 32 = 72.
    if (!image_.isNull()) content = std::max(content, 40.0);
    return int(std::ceil(content + 2 * (2 + 14)));
}

QSize Card::sizeHint() const {
    return QSize(484, heightForWidth(484));
}

void Card::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PictureKey key;
    key << kit_.fonts() << image_.cacheKey();
    for (const auto& paragraph : paragraphs_) {
        // The number of runs marks where a paragraph ends; without it the same runs split
        // differently would give the same key.
        key << qint64(paragraph.size());
        for (const TextRun& r : paragraph) key << r.text << qint64(r.bold) << r.color;
    }
    picture_.draw(p, size(), devicePixelRatioF(), key.text(), 1,
                  [this](QPainter& q) { paintBody(q); });
}

void Card::paintBody(QPainter& p) const {
    const QRectF r = rect();
    paintPanel(p, r, 18, cardGradient(r), palette::line, 2);
    const double textH = layoutText(nullptr, r.width(), 0);
    const double inner = r.height() - 2 * (2 + 14);
    // Text lower than the card is centred. Taller text starts at the padding, as the negative rest
    // is cut to 0, so its first line stays in view.
    layoutText(&p, r.width(), 2 + 14 + std::max(0.0, (inner - textH) / 2));
    if (!image_.isNull()) drawImageIn(p, image_, QRectF(2 + 14 + 2, r.center().y() - 20, 40, 40));
}

// ---- SwitchRow ------------------------------------------------------------------------

SwitchRow::SwitchRow(StyleKit& kit, const QString& label, bool on, QWidget* parent)
    : ActionControl(kit, parent), label_(label), on_(on), knob_(on ? 1 : 0, SWITCH_MS) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The state changes at once and only the knob takes time. Its value from 0 to 1 gives both the
// knob's place and the track's colour, so the two stay in step.
void SwitchRow::setOn(bool on, bool animate) {
    on_ = on;
    if (animate) {
        knob_.setTarget(on ? 1 : 0, kit().now());
        kit().animate(this, knob_.endTime());
    } else {
        knob_.jump(on ? 1 : 0);
    }
    // A jump does not go through the kit's animation, so the repaint has to be asked for here.
    update();
}

double SwitchRow::knobX() const {
    return KNOB_INSET + KNOB_TRAVEL * knob_.value(kit().now());
}

QColor SwitchRow::trackColor() const {
    return mix(QColor(0x3a, 0x45, 0x62), palette::green, knob_.value(kit().now()));
}

QSize SwitchRow::sizeHint() const {
    // The taller of the track and one 17 px line of text, which is 20.4, with 28 for padding and 4
    // for the border.
    return QSize(320, int(std::ceil(std::max(TRACK_H, 17 * 1.2) + 2 * 14 + 4)));
}

void SwitchRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    paintPanel(p, r, 16, palette::panel, palette::line, 2);
    const QRectF content = r.adjusted(2 + 16, 2 + 14, -2 - 16, -2 - 14);
    const QRectF track(content.right() - TRACK_W, content.center().y() - TRACK_H / 2, TRACK_W,
                       TRACK_H);
    // The label keeps 10 px away from the track and wraps before it gets there.
    paintText(&p, kit(), SWITCH_LABEL, {{label_}},
              QPointF(content.left(), content.center().y() - 17 * 1.2 / 2),
              content.width() - TRACK_W - 10);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor());
    p.drawRoundedRect(track, TRACK_H / 2, TRACK_H / 2);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(track.left() + knobX(), track.top() + KNOB_INSET, KNOB, KNOB));
}

// ---- BrandLine ------------------------------------------------------------------------

BrandLine::BrandLine(StyleKit& kit, const QImage& mark, QWidget* parent)
    : ActionControl(kit, parent), mark_(mark) {}

std::vector<TextRun> BrandLine::runs() const {
    // The spaces belong to the plain runs at either side of the bold word; sizeHint counts on the
    // same split.
    return {{QStringLiteral("a ")},
            {QStringLiteral("orvane"), true, palette::brandHi},
            {QStringLiteral(" game")}};
}

QSize BrandLine::sizeHint() const {
    TextStyle bold = BRAND_TEXT;
    bold.bold = true;
    // The plain parts are measured as one text, hence the two spaces in a row, and the bold word
    // by itself because bold letters have other widths.
    const double w = 36 + 8 + textWidth(kit(), BRAND_TEXT, QStringLiteral("a  game")) +
                     textWidth(kit(), bold, QStringLiteral("orvane"));
    return QSize(int(std::ceil(w)) + 1, 20);
}

void BrandLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double cy = height() / 2.0;
    drawImageIn(p, mark_, QRectF(0, cy - 17 / 2.0, 36, 17));
    // The 44 is the mark's 36 px and the gap of 8, as in sizeHint.
    paintText(&p, kit(), BRAND_TEXT, runs(), QPointF(36 + 8, cy - 14 * 1.2 / 2), width() - 44);
}

// The label stays empty, since an image takes the place of the text. setImage also sets the
// padding to 8, so the button wraps closely around the 56 px picture. The button belongs to the
// parent, or to the caller if that is null.
Button* makePieceButton(StyleKit& kit, const QImage& piece, QWidget* parent) {
    auto* b = new Button(kit, QString(), Plain, parent);
    b->setImage(piece, QSizeF(56, 56));
    return b;
}

}  // namespace hollmar::style
