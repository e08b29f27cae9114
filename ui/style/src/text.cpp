/*
 * Lays out, measures and draws styled text, and offers it as widgets. paintText() takes a layout
 * from the per-thread cache in layOut(), draws the halo under it if the style asks for one, and
 * returns the height. StyledText passes its runs through that path, while LogoText fills the
 * outline of its glyphs itself. Halos, shadows and the logo are costly, so both widgets keep the
 * finished picture under a key that must name whatever changes its look.
 */
#include "hollmar/style/text.h"

#include <QCoreApplication>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <memory>

#include "hollmar/style/frame.h"
#include "hollmar/style/palette.h"

namespace hollmar::style {

TextStyle headingStyle() {
    TextStyle s;
    s.px = 30;
    s.bold = true;
    s.color = palette::text;
    s.extraAbove = 6;
    return s;
}

TextStyle resultHeadingStyle(bool win) {
    TextStyle s = headingStyle();
    s.px = 42;
    s.color = win ? palette::gold : QColor(0xff, 0x9b, 0x9b);
    return s;
}

TextStyle subStyle(bool small) {
    TextStyle s;
    s.px = small ? 13 : 15;
    s.color = palette::muted;
    s.lineHeight = 1.4;
    return s;
}

TextStyle subtitleStyle() {
    TextStyle s;
    s.px = 15;
    s.bold = true;
    s.color = QColor(0xf0, 0xd9, 0xb5);
    s.upperCase = true;
    s.letterSpacingEm = 0.28;
    s.align = Qt::AlignHCenter;
    s.extraAbove = 2;
    return s;
}

TextStyle tagLineStyle() {
    TextStyle s;
    s.px = 17;
    s.color = palette::muted;
    s.align = Qt::AlignHCenter;
    s.extraAbove = -4;
    return s;
}

TextStyle footerStyle() {
    TextStyle s;
    s.px = 13;
    s.color = palette::brandHi;
    s.align = Qt::AlignHCenter;
    s.extraAbove = 6;
    return s;
}

TextStyle cardTextStyle() {
    TextStyle s;
    s.px = 14.5;
    s.color = palette::muted;
    s.lineHeight = 1.35;
    s.extraAbove = 3;
    return s;
}

QFont fontFor(const StyleKit& kit, const TextStyle& style) {
    QFont f = kit.font(style.px, style.bold);
    // The spacing is given in em and set in pixels: 0.28 em at 15 px is 4.2 px.
    if (style.letterSpacingEm != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacingEm * style.px);
    // The font does the capitals, so the stored text keeps its own letters while measuring and
    // drawing both use the capital forms.
    if (style.upperCase) f.setCapitalization(QFont::AllUppercase);
    return f;
}

namespace {

// The halo: the glyphs widened by 4.5 px, softened at the rim, in the darkest ground colour.
// Up to 2 px around every glyph it is nearly opaque, so over the lightest square the text
// stands at better than 4.5:1 against what lies around it.
const QColor HALO_COLOR(0x0b, 0x0f, 0x1a);
constexpr double HALO_OPACITY = 0.95;
constexpr double HALO_BLUR = 1.0;  // sigma, logical pixels

// Builds the halo from the text itself: one plain copy and three rings of 16 shifted copies go
// into a mask, which is blurred and drawn in place. The caller then paints the real text on top.
void paintHalo(QPainter& p, const StyleKit& kit, TextStyle style, std::vector<TextRun> runs,
               QPointF at, double width, double height) {
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const double reach = TEXT_HALO_REACH;
    // The margin on every side must hold the outermost ring at 4.5 px and the spread of the blur,
    // or the rim is cut off in a straight line.
    const QSizeF size(width + 2 * reach, height + 2 * reach);
    QImage mask(QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))),
                QImage::Format_ARGB32_Premultiplied);
    // An empty or far too large size gives a null image, and the text then simply goes without its
    // halo.
    if (mask.isNull()) return;
    mask.setDevicePixelRatio(dpr);
    mask.fill(Qt::transparent);
    // With the flag left on, paintText() would call back into this function without end.
    style.halo = false;
    style.color = HALO_COLOR;
    style.opacity = 1;
    // A run's own colour would override HALO_COLOR; an invalid one makes layOut() set no colour
    // for the run.
    for (TextRun& r : runs) r.color = QColor();
    {
        QPainter q(&mask);
        q.setRenderHint(QPainter::TextAntialiasing);
        q.setRenderHint(QPainter::Antialiasing);
        paintText(&q, kit, style, runs, QPointF(reach, reach), width);
        for (const double radius : {1.5, 3.0, 4.5}) {
            for (int i = 0; i < 16; ++i) {
                // Sixteen steps of 22.5 degrees. On the outer ring neighbouring copies lie about
                // 1.8 px apart, close enough for the strokes to merge.
                const double angle = i * M_PI / 8;
                const QPointF offset(radius * std::cos(angle), radius * std::sin(angle));
                paintText(&q, kit, style, runs, QPointF(reach, reach) + offset, width);
            }
        }
    }
    // The mask is in device pixels, so the logical sigma is scaled up: at ratio 2 a sigma of 1
    // becomes 2.
    QImage soft = gaussianBlur(mask, HALO_BLUR * dpr);
    soft.setDevicePixelRatio(dpr);
    p.save();
    p.setOpacity(p.opacity() * HALO_OPACITY);
    p.drawImage(QRectF(at - QPointF(reach, reach), size), soft);
    p.restore();
}

}  // namespace

namespace {

// A paragraph laid out once: shaping text is far dearer than drawing its glyphs, and the
// same few paragraphs are painted again and again (a widget under moving particles repaints
// many times a second).
struct LaidOut {
    QTextLayout layout;
    double height = 0;
};

// Names everything that shapes a layout; a new style field that affects it must be added here, or
// a wrong layout is reused. The style's own colour and opacity are left out because paintText()
// sets them on the painter. Run colours are stored in the layout and so belong in the key.
QString layoutKey(const QFont& font, const TextStyle& style, const std::vector<TextRun>& runs,
                  double width) {
    QString key = font.key();
    // Lengths to 1/1024 px: finer than any layout can tell apart.
    auto fixed = [](double v) { return QString::number(std::llround(v * 1024)); };
    // The width has the same lower bound as the lines in layOut(), so zero and negative widths
    // share one entry.
    key += QLatin1Char('|') + QString::number(int(style.align)) + QLatin1Char('|') +
           fixed(style.px * style.lineHeight) + QLatin1Char('|') + fixed(std::max(1.0, width));
    for (const TextRun& r : runs) {
        // The length in front of each text keeps a text that contains the separators from reading
        // like two runs.
        key += QLatin1Char('|') + QString::number(r.bold && !style.bold) +
               QString::number(r.color.isValid() ? qint64(r.color.rgba64()) : -1) +
               QLatin1Char(':') + QString::number(r.text.size()) + QLatin1Char(':') + r.text;
    }
    return key;
}

std::shared_ptr<const LaidOut> layOut(const StyleKit& kit, const TextStyle& style,
                                      const std::vector<TextRun>& runs, double width) {
    const QFont font = fontFor(kit, style);
    // Painting happens on the interface thread; a thread of its own gets a cache of its own.
    thread_local QHash<QString, std::shared_ptr<const LaidOut>> cache;
    constexpr qsizetype CACHE_MAX = 256;
    // The interface thread's layouts hold fonts: they go with the application, not after it.
    thread_local const bool clearedWithTheApp = [] {
        // The routine runs on the interface thread, where the name cache means that thread's own
        // cache. Registered from another thread, it would not clear the cache of the thread that
        // asked.
        if (QCoreApplication::instance() &&
            QThread::currentThread() == QCoreApplication::instance()->thread())
            qAddPostRoutine([] { cache.clear(); });
        return true;
    }();
    (void)clearedWithTheApp;
    const QString key = layoutKey(font, style, runs, width);
    if (auto found = cache.constFind(key); found != cache.constEnd()) return found.value();

    QString text;
    QList<QTextLayout::FormatRange> formats;
    TextStyle boldStyle = style;
    boldStyle.bold = true;
    const QFont boldFont = fontFor(kit, boldStyle);
    for (const TextRun& r : runs) {
        // Only runs that differ from the base style need a range; a bold run in a bold style
        // already has the right font.
        if ((r.bold && !style.bold) || r.color.isValid()) {
            QTextLayout::FormatRange range;
            // A range starts at the length gathered so far: after "Score " the next run starts at
            // 6. The later swap of line breaks is one character for one, so the ranges still fit.
            range.start = int(text.size());
            range.length = int(r.text.size());
            if (r.bold && !style.bold) range.format.setFont(boldFont);
            if (r.color.isValid()) range.format.setForeground(r.color);
            formats.append(range);
        }
        text += r.text;
    }
    // Line breaks in the text are kept as paragraph breaks.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);

    auto out = std::make_shared<LaidOut>();
    QTextLayout& layout = out->layout;
    layout.setText(text);
    layout.setFont(font);
    QTextOption option(style.align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.setCacheEnabled(true);  // keep the shaped glyphs for drawing
    const double lineBox = style.px * style.lineHeight;
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        const double glyphs = line.ascent() + line.descent();
        // Centres the glyphs in the line box. At 15 px and line height 1.4 the box is 21 px;
        // glyphs 17 px tall start 2 px down. Taller glyphs give a negative offset and reach into
        // the neighbouring lines, but the total height stays the number of lines times the box.
        line.setPosition(QPointF(0, y + (lineBox - glyphs) / 2));
        y += lineBox;
    }
    layout.endLayout();
    out->height = y;
    // The 257th layout empties the whole cache first. Callers still drawing an older one keep it
    // alive through their shared_ptr.
    if (cache.size() >= CACHE_MAX) cache.clear();
    cache.insert(key, out);
    return out;
}

}  // namespace

// Returns the height of the wrapped text. With a null painter it only measures, through the same
// layout that drawing uses, so the two agree.
double paintText(QPainter* p, const StyleKit& kit, const TextStyle& style,
                 const std::vector<TextRun>& runs, QPointF at, double width) {
    // The shared pointer has to be held here: paintHalo() calls paintText() again, which may empty
    // the cache before this layout is drawn.
    const std::shared_ptr<const LaidOut> laid = layOut(kit, style, runs, width);
    const double y = laid->height;
    if (p && style.halo) paintHalo(*p, kit, style, runs, at, width, y);
    if (p) {
        p->save();
        p->setPen(style.color);
        p->setOpacity(p->opacity() * style.opacity);
        laid->layout.draw(p, at);
        p->restore();
    }
    return y;
}

// Measures the text in the one font of the style, without wrapping; runs and their bold parts play
// no role here.
double textWidth(const StyleKit& kit, const TextStyle& style, const QString& text) {
    const QFont font = fontFor(kit, style);
    // Measuring shapes the text; the same names and labels are measured on every paint.
    thread_local QHash<QString, double> widths;
    constexpr qsizetype CACHE_MAX = 256;
    const QString key = font.key() + QLatin1Char('|') + text;
    if (auto found = widths.constFind(key); found != widths.constEnd()) return found.value();
    const double w = QFontMetricsF(font).horizontalAdvance(text);
    if (widths.size() >= CACHE_MAX) widths.clear();
    widths.insert(key, w);
    return w;
}

StyledText::StyledText(StyleKit& kit, const QString& text, const TextStyle& style, QWidget* parent)
    : StyledText(kit, std::vector<TextRun>{{text, false}}, style, parent) {}

StyledText::StyledText(StyleKit& kit, std::vector<TextRun> runs, const TextStyle& style,
                       QWidget* parent)
    : QWidget(parent), kit_(kit), runs_(std::move(runs)), style_(style) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask heightForWidth() only if the size policy says so; without this a wrapped text
    // would get the height of a single line.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setExtraAbove(this, style_.extraAbove);
    if (style_.halo) setStyle(style_);  // the halo's overflow
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StyledText::setText(const QString& text) {
    setRuns({{text, false}});
}

void StyledText::setRuns(std::vector<TextRun> runs) {
    runs_ = std::move(runs);
    // New text may wrap into another number of lines, so the layout has to ask for the height
    // again; update() alone would only repaint.
    updateGeometry();
    update();
}

QString StyledText::text() const {
    QString t;
    for (const auto& r : runs_) t += r.text;
    return t;
}

void StyledText::setStyle(const TextStyle& style) {
    style_ = style;
    setExtraAbove(this, style_.extraAbove);
    // The overflow must change together with the halo, because paintBody() insets the text by
    // these margins.
    const int reach = style_.halo ? int(TEXT_HALO_REACH) : 0;
    setOverflow(this, QMargins(reach, reach, reach, reach));
    updateGeometry();
    update();
}

void StyledText::setShadow(QColor color, double dy) {
    shadowColor_ = color;
    shadowDy_ = dy;
    update();
}

void StyledText::setHalo(bool on) {
    TextStyle style = style_;
    style.halo = on;
    // Going through setStyle() keeps the margins in step with the flag.
    setStyle(style);
}

int StyledText::heightForWidth(int w) const {
    return int(std::ceil(textHeight(kit_, style_, runs_, w)));
}

QSize StyledText::sizeHint() const {
    const double w = std::ceil(textWidth(kit_, style_, text())) + 1;
    // The preferred size is that of a single line; the extra pixel in the width keeps rounding
    // from wrapping it.
    return QSize(int(w), int(std::ceil(style_.px * style_.lineHeight)));
}

QSize StyledText::minimumSizeHint() const {
    // Width 0 lets a layout squeeze the text below its one-line width; heightForWidth() then asks
    // for the taller box.
    return QSize(0, sizeHint().height());
}

void StyledText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Plain text is drawn directly, as its cached layout already makes that cheap.
    if (!style_.halo && !shadowColor_.isValid()) {
        paintBody(p);
        return;
    }
    // A halo is the text drawn 49 times and blurred: kept between paints, as the text
    // repaints many times a second under moving particles.
    PictureKey key;
    // Lists what paintBody() draws from. A field missing here would leave the old picture on
    // screen after a change. extraAbove is not needed, as it only affects the layout around the
    // widget.
    key << kit_.fonts() << style_.px << qint64(style_.bold) << style_.color << style_.lineHeight
        << style_.letterSpacingEm << qint64(style_.upperCase) << qint64(style_.align.toInt())
        << style_.opacity << qint64(style_.halo) << shadowColor_ << shadowDy_;
    for (const TextRun& r : runs_) key << r.text << qint64(r.bold) << r.color;
    picture_.draw(p, size(), devicePixelRatioF(), key.text(), 1, [this](QPainter& q) {
        q.setRenderHint(QPainter::TextAntialiasing);
        paintBody(q);
    });
}

void StyledText::paintBody(QPainter& p) const {
    // With a halo the widget reaches past its layout box by the overflow on every side.
    const QMargins m = overflowOf(this);
    const QPointF origin(m.left(), m.top());
    const double w = width() - m.left() - m.right();
    if (shadowColor_.isValid()) {
        TextStyle shadow = style_;
        shadow.color = shadowColor_;
        // The shadow goes beneath the text and must not bring a halo of its own.
        shadow.halo = false;
        paintText(&p, kit_, shadow, runs_, origin + QPointF(0, shadowDy_), w);
    }
    paintText(&p, kit_, style_, runs_, origin, w);
}

double logoFontPx(int windowWidth) {
    // A window 400 px wide gives 60 px. Below about 347 px the size stays at 52, and above 560 px
    // at 84.
    return std::clamp(0.15 * windowWidth, 52.0, 84.0);
}

namespace {
// How far the logo's shadows reach past its line box.
const QMargins LOGO_OVERFLOW(40, 28, 40, 50);
}  // namespace

LogoText::LogoText(StyleKit& kit, const QString& text, QWidget* parent)
    : QWidget(parent), kit_(kit), text_(text) {
    setOverflow(this, LOGO_OVERFLOW);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LogoText::setReferenceWidth(int w) {
    if (w == referenceWidth_) return;
    referenceWidth_ = w;
    // The reference width sets the font size and with it the height from sizeHint(), so a repaint
    // alone is not enough.
    updateGeometry();
    update();
}

double LogoText::fontPx() const {
    // Until a reference width is set, the window's current width decides the size.
    return logoFontPx(referenceWidth_ > 0 ? referenceWidth_ : window()->width());
}

QSize LogoText::sizeHint() const {
    // The height is the bare line box, 57 px for a 60 px font; the shadows reach past it into the
    // overflow margins.
    return QSize(100, int(std::ceil(fontPx() * 0.95)));
}

void LogoText::resizeEvent(QResizeEvent*) {
    glowKey_.clear();
}

void LogoText::paintEvent(QPaintEvent*) {
    const double px = fontPx();
    QFont f = kit_.font(px, true);
    // Pulls the letters together by 3 % of the font size: 1.8 px at 60 px.
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.03 * px);
    QPainter p(this);
    // The outline, its glow and gradient are dear to fill: the logo is drawn once and kept
    // (the menu repaints under the particles many times a second).
    const QString key = f.key() + QLatin1Char('|') + text_;
    picture_.draw(p, size(), devicePixelRatioF(), key, 1, [&](QPainter& q) { paintLogo(q, f); });
}

void LogoText::paintLogo(QPainter& p, const QFont& f) {
    const double px = fontPx();
    QPainterPath path;
    path.addText(0, 0, f, text_);
    const QFontMetricsF fm(f);
    // The line box is 0.95 em tall; its inner rect sits inside the overflow margins.
    const QRectF box = QRectF(rect()).marginsRemoved(QMarginsF(LOGO_OVERFLOW));
    const double lineBox = px * 0.95;
    const double advance = fm.horizontalAdvance(text_);
    // addText() puts the baseline at 0, so the path is moved to where the glyphs sit centred in
    // the line box. At 60 px the box is 57 px; with ascent 48 and descent 12 the baseline lies
    // -1.5 + 48 = 46.5 px below its top.
    const double baseline = box.top() + (lineBox - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    path.translate(box.center().x() - advance / 2, baseline);

    p.setRenderHint(QPainter::Antialiasing);
    const QString key = QStringLiteral("%1|%2|%3").arg(px).arg(width()).arg(devicePixelRatioF());
    if (key != glowKey_) {
        glow_ = makeShadow(path, {QPointF(0, 10), 24, 0, rgba(224, 166, 74, 0.35)},
                           devicePixelRatioF());
        glowKey_ = key;
    }
    drawShadow(p, glow_);
    // The layers go from back to front: the glow, a dark copy 4 px lower that shows as a solid
    // lower edge, then the face with its gradient.
    p.fillPath(path.translated(0, 4), QColor(0x3a, 0x24, 0x10));
    QLinearGradient g(0, box.top(), 0, box.top() + lineBox);
    g.setColorAt(0, QColor(0xff, 0xfa, 0xf0));
    g.setColorAt(0.2, QColor(0xff, 0xfa, 0xf0));
    g.setColorAt(0.55, QColor(0xf0, 0xd9, 0xb5));
    g.setColorAt(1, QColor(0xc9, 0x93, 0x4e));
    p.fillPath(path, g);
}

}  // namespace hollmar::style
