#pragma once
// The result screen's "Challenge a friend" button and the text it shares.
#include <QString>

#include "hollmar/style/action_control.h"
#include "hollmar/style/kit.h"

namespace hollmar::metaui {

// "Challenge a friend": green-edged, a paper plane before the label; action `share`.
class ShareButton : public style::ActionControl {
    Q_OBJECT
  public:
    static constexpr const char* LABEL = "Challenge a friend";
    ShareButton(style::StyleKit& kit, const QString& shareText, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {240, 46}; }
    QSize minimumSizeHint() const override { return {120, 46}; }

  protected:
    void paintEvent(QPaintEvent*) override;
};

// The share text of a result: the title without one trailing "!" or ".", " in ", the game
// title and ". Can you beat me?".
QString shareText(const QString& resultTitle, const QString& gameTitle);

}  // namespace hollmar::metaui
