/*
 * Shows short messages in a centred column that lets the mouse through. toast() appends an entry
 * and schedules its fade and its removal; paintEvent() works out position and opacity from each
 * entry's age, so no animation state is stored. The widget hides itself when the last entry goes.
 */
#include "hollmar/meta_ui/layer_toasts.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "hollmar/style/frame.h"
#include "hollmar/style/layers.h"
#include "hollmar/style/palette.h"
#include "layer_drawing.h"

namespace hollmar::metaui {

using style::rgba;

// ---- Toasts ----

LayerToasts::LayerToasts(style::StyleKit& kit, QWidget* parent) : QWidget(parent), kit_(kit) {
    style::fillParent(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void LayerToasts::toast(const QString& text) {
    while (int(toasts_.size()) >= MAX_TOASTS) toasts_.pop_front();
    // The id lets the removal timer find its own toast later; an index would shift as older toasts
    // leave.
    const quint64 id = nextId_++;
    const double now = kit_.now();
    toasts_.push_back({id, text, now});
    // The scheduled calls may run after the widget is gone; the QPointer is null by then.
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

void LayerToasts::remove(quint64 id) {
    // Finding nothing is normal: toast() may have pushed this one out before its timer ran.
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

// Wrapped text plus 16 px padding at the sides and 10 px above and below. Text measuring 100.2 x
// 17 gives 101 + 1 + 32 = 134 by 37.
QSizeF LayerToasts::toastSize(const QString& text) const {
    const QFont font = kit_.font(14);
    const double chrome = 2 * 16;
    const double limit = std::max(1.0, columnWidth() - chrome);
    const QRectF bound = QFontMetricsF(font).boundingRect(
        QRectF(0, 0, limit, 1e6), int(Qt::AlignHCenter | Qt::TextWordWrap), text);
    return {std::min(limit, std::ceil(bound.width()) + 1) + chrome,
            std::ceil(bound.height()) + 2 * 10};
}

// Stacks by measuring the toasts before this one, so removing one moves the later ones up. While
// fading, the toast also rises by up to RISE.
QRectF LayerToasts::toastRect(int i) const {
    if (i < 0 || i >= count()) return {};
    double y = TOP;
    for (int j = 0; j < i; ++j) y += toastSize(toasts_[std::size_t(j)].text).height() + GAP;
    const QSizeF s = toastSize(toasts_[std::size_t(i)].text);
    const double age = kit_.now() - toasts_[std::size_t(i)].born;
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
        // The 0.75 px inset below is half this pen's width and keeps the outline inside the toast.
        p.setPen(QPen(rgba(255, 255, 255, 0.15), 1.5));
        p.setBrush(QColor(0x0e, 0x12, 0x22, 0xf0));
        p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 14, 14);
        p.setFont(kit_.font(14));
        p.setPen(Qt::white);
        p.drawText(r.adjusted(16, 10, -16, -10), int(Qt::AlignCenter | Qt::TextWordWrap),
                   toasts_[std::size_t(i)].text);
        p.restore();
    }
}

}  // namespace hollmar::metaui
