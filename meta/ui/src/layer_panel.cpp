#include "hollmar/meta_ui/layer_panel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "hollmar/meta_ui/gem_count.h"
#include "hollmar/style/frame.h"
#include "hollmar/style/layers.h"
#include "hollmar/style/palette.h"
#include "layer_drawing.h"

namespace hollmar::metaui {

using style::rgba;

// ---- Panel ----

CloseButton::CloseButton(style::StyleKit& kit, QWidget* parent) : ActionControl(kit, parent) {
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
    // A rebuilt view may grow to its full height only as its parts lay out.
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { scrollToKept(); });
    hide();
    if (parent) setGeometry(parent->rect());
    style::fillParent(this);
}

void LayerPanel::showView(const QString& name, QWidget* content, int maxWidth, bool keepPlace) {
    keptPlace_.reset();
    if (keepPlace && isVisible() && name == view_ && content_)
        keptPlace_ = scroll_->verticalScrollBar()->value();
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    arrange();
    scrollToKept();
    // Whatever the content has not grown to by the time the queued layouts are done, it
    // will not: a later change of size must not move the view.
    if (keptPlace_)
        QTimer::singleShot(0, this, [this, build = ++builds_] {
            if (build == builds_) keptPlace_.reset();
        });
}

void LayerPanel::scrollToKept() {
    // Kept until the queued layouts are done (see showView), also once reached: a later
    // pass may shrink the content for a moment, which clamps the place, and grow it again.
    if (!keptPlace_) return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    bar->setValue(std::min(*keptPlace_, bar->maximum()));
}

bool LayerPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest) arrange();
    return QWidget::eventFilter(watched, event);
}

void LayerPanel::clear() {
    keptPlace_.reset();
    hide();
    if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
    content_ = nullptr;
}

QRect LayerPanel::viewRect() const {
    return viewRect_;
}

void LayerPanel::arrange() {
    const int w = std::min(maxWidth_, std::max(1, width() - 2 * MARGIN));
    const int maxH = std::max(1, height() - 2 * MARGIN);
    int h = maxH;
    bool scrolls = false;
    if (content_) {
        int want = content_->hasHeightForWidth() ? content_->heightForWidth(w) : -1;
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

void LayerPanel::mousePressEvent(QMouseEvent* e) {
    // Presses on the view go to the view; this one landed on the backdrop.
    if (!scroll_->geometry().contains(e->position().toPoint()) && onBackdrop) onBackdrop();
    e->accept();
}

}  // namespace hollmar::metaui
