#include "hollmar/style/text.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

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
    if (style.letterSpacingEm != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacingEm * style.px);
    if (style.upperCase) f.setCapitalization(QFont::AllUppercase);
    return f;
}

double paintText(QPainter* p, const StyleKit& kit, const TextStyle& style,
                 const std::vector<TextRun>& runs, QPointF at, double width) {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    TextStyle boldStyle = style;
    boldStyle.bold = true;
    const QFont boldFont = fontFor(kit, boldStyle);
    for (const TextRun& r : runs) {
        if ((r.bold && !style.bold) || r.color.isValid()) {
            QTextLayout::FormatRange range;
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

    QTextLayout layout(text, fontFor(kit, style));
    QTextOption option(style.align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(formats);
    const double lineBox = style.px * style.lineHeight;
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        const double glyphs = line.ascent() + line.descent();
        line.setPosition(QPointF(0, y + (lineBox - glyphs) / 2));
        y += lineBox;
    }
    layout.endLayout();
    if (p) {
        p->save();
        p->setPen(style.color);
        p->setOpacity(p->opacity() * style.opacity);
        layout.draw(p, at);
        p->restore();
    }
    return y;
}

double textWidth(const StyleKit& kit, const TextStyle& style, const QString& text) {
    return QFontMetricsF(fontFor(kit, style)).horizontalAdvance(text);
}

StyledText::StyledText(StyleKit& kit, const QString& text, const TextStyle& style, QWidget* parent)
    : StyledText(kit, std::vector<TextRun>{{text, false}}, style, parent) {}

StyledText::StyledText(StyleKit& kit, std::vector<TextRun> runs, const TextStyle& style,
                       QWidget* parent)
    : QWidget(parent), kit_(kit), runs_(std::move(runs)), style_(style) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setExtraAbove(this, style_.extraAbove);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StyledText::setText(const QString& text) {
    setRuns({{text, false}});
}

void StyledText::setRuns(std::vector<TextRun> runs) {
    runs_ = std::move(runs);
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
    updateGeometry();
    update();
}

void StyledText::setShadow(QColor color, double dy) {
    shadowColor_ = color;
    shadowDy_ = dy;
    update();
}

int StyledText::heightForWidth(int w) const {
    return int(std::ceil(textHeight(kit_, style_, runs_, w)));
}

QSize StyledText::sizeHint() const {
    const double w = std::ceil(textWidth(kit_, style_, text())) + 1;
    return QSize(int(w), int(std::ceil(style_.px * style_.lineHeight)));
}

QSize StyledText::minimumSizeHint() const {
    return QSize(0, sizeHint().height());
}

void StyledText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (shadowColor_.isValid()) {
        TextStyle shadow = style_;
        shadow.color = shadowColor_;
        paintText(&p, kit_, shadow, runs_, QPointF(0, shadowDy_), width());
    }
    paintText(&p, kit_, style_, runs_, QPointF(0, 0), width());
}

double logoFontPx(int windowWidth) {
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
    updateGeometry();
    update();
}

double LogoText::fontPx() const {
    return logoFontPx(referenceWidth_ > 0 ? referenceWidth_ : window()->width());
}

QSize LogoText::sizeHint() const {
    return QSize(100, int(std::ceil(fontPx() * 0.95)));
}

void LogoText::resizeEvent(QResizeEvent*) {
    glowKey_.clear();
}

void LogoText::paintEvent(QPaintEvent*) {
    const double px = fontPx();
    QFont f = kit_.font(px, true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.03 * px);
    QPainterPath path;
    path.addText(0, 0, f, text_);
    const QFontMetricsF fm(f);
    // The line box is 0.95 em tall; its inner rect sits inside the overflow margins.
    const QRectF box = QRectF(rect()).marginsRemoved(QMarginsF(LOGO_OVERFLOW));
    const double lineBox = px * 0.95;
    const double advance = fm.horizontalAdvance(text_);
    const double baseline = box.top() + (lineBox - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    path.translate(box.center().x() - advance / 2, baseline);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QString key = QStringLiteral("%1|%2|%3").arg(px).arg(width()).arg(devicePixelRatioF());
    if (key != glowKey_) {
        glow_ = makeShadow(path, {QPointF(0, 10), 24, 0, rgba(224, 166, 74, 0.35)},
                           devicePixelRatioF());
        glowKey_ = key;
    }
    drawShadow(p, glow_);
    p.fillPath(path.translated(0, 4), QColor(0x3a, 0x24, 0x10));
    QLinearGradient g(0, box.top(), 0, box.top() + lineBox);
    g.setColorAt(0, QColor(0xff, 0xfa, 0xf0));
    g.setColorAt(0.2, QColor(0xff, 0xfa, 0xf0));
    g.setColorAt(0.55, QColor(0xf0, 0xd9, 0xb5));
    g.setColorAt(1, QColor(0xc9, 0x93, 0x4e));
    p.fillPath(path, g);
}

}  // namespace hollmar::style
