#pragma once
// The layer's gem: its drawing, the balance text, and the gem count widget.
#include <QPainter>
#include <QString>
#include <QWidget>

#include "hollmar/style/kit.h"

namespace hollmar::metaui {

// 1200 -> "1,200"; negative numbers keep their sign.
QString thousands(long long n);

// The gem: a rhombus (side points at 38 % of the height) with a diagonal blue gradient.
void drawGem(QPainter& p, const QRectF& box);

// The gem icon and the balance with thousands separators, white bold 15 px, on a pill of
// black at 30 %.
class GemCount : public QWidget {
    Q_OBJECT
  public:
    GemCount(style::StyleKit& kit, long long gems, QWidget* parent = nullptr);
    long long gems() const { return gems_; }
    QString text() const { return thousands(gems_); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    style::StyleKit& kit_;
    long long gems_;
};

}  // namespace hollmar::metaui
