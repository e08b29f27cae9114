#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>

#include "hollmar/style/kit.h"

namespace hollmar::metaui {

// The layer's toasts: top centre, 12 px below the top edge, 6 px apart, at most two; each
// fades out over 0.4 s while rising 8 px from 2.6 s and is gone at 3.1 s. No pointer input.
class LayerToasts : public QWidget {
    Q_OBJECT
  public:
    static constexpr double TOP = 12, GAP = 6, MAX_WIDTH = 460, WIDTH_SHARE = 0.92;
    static constexpr double FADE_AT_MS = 2600, FADE_MS = 400, REMOVE_AT_MS = 3100, RISE = 8;
    static constexpr int MAX_TOASTS = 2;
    LayerToasts(style::StyleKit& kit, QWidget* parent);
    void toast(const QString& text);
    QStringList texts() const;
    int count() const { return int(toasts_.size()); }
    QRectF toastRect(int i) const;
    double toastOpacity(int i) const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    struct Toast {
        quint64 id;
        QString text;
        double born;
    };
    QSizeF toastSize(const QString& text) const;
    double columnWidth() const;
    void remove(quint64 id);
    style::StyleKit& kit_;
    std::deque<Toast> toasts_;
    quint64 nextId_ = 1;
};

}  // namespace hollmar::metaui
