#pragma once
#include <QString>
#include <QWidget>

#include "hollmar/style/kit.h"

namespace hollmar::metaui {

// The full-window notice above everything: a spinner, the text in bold and a reassuring
// line. It stays until the program restarts.
class Notice : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* SUB = "This takes a few seconds. Your progress is safe.";
    Notice(style::StyleKit& kit, const QString& text, QWidget* parent);
    const QString& text() const { return text_; }
    // The spinner's turn at the kit's clock, in degrees.
    double spinnerAngle() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    style::StyleKit& kit_;
    QString text_;
    double start_;
};

}  // namespace hollmar::metaui
