#pragma once
// The reward panel's frame: a backdrop over the window and one view, with the views'
// header row.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "hollmar/meta_ui/layer_parts.h"
#include "hollmar/style/action_control.h"
#include "hollmar/style/kit.h"

class QScrollArea;

namespace hollmar::metaui {

// A view's header row: title (22 px), gem count, and the close button "×".
class CloseButton : public style::ActionControl {
    Q_OBJECT
  public:
    explicit CloseButton(style::StyleKit& kit, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {38, 38}; }

  protected:
    void paintEvent(QPaintEvent*) override;
};
QWidget* viewHeader(style::StyleKit& kit, const QString& title, long long gems, const ActFn& act);

// The panel: a dark backdrop over the whole window and one view centred with 12 px margins,
// scrolling when taller than the window minus 24. A press on the backdrop (outside the view)
// closes it through onBackdrop.
class LayerPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr int MARGIN = 12;
    static constexpr int MAX_WIDTH = 460;
    explicit LayerPanel(QWidget* parent);
    // Shows the panel with view content (owned from now on), replacing what was there. The
    // view starts at its top, unless `keepPlace` asks a rebuilt view of the same name to keep
    // the reading position it had.
    void showView(const QString& name, QWidget* content, int maxWidth = MAX_WIDTH,
                  bool keepPlace = false);
    // Hides the panel and drops its content.
    void clear();
    const QString& view() const { return view_; }
    QWidget* content() const { return content_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The view's rectangle, in the panel's coordinates.
    QRect viewRect() const;
    std::function<void()> onBackdrop;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void arrange();
    void scrollToKept();
    QScrollArea* scroll_;
    // The position a rebuilt view returns to, until its content is tall enough to take it.
    std::optional<int> keptPlace_;
    int builds_ = 0;
    QPointer<QWidget> content_;
    QString view_;
    QRect viewRect_;
    int maxWidth_ = MAX_WIDTH;
};

}  // namespace hollmar::metaui
