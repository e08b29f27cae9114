#pragma once
#include <QFont>
#include <QPointer>
#include <QWidget>
#include <limits>
#include <memory>
#include <vector>

#include "hollmar/ports/scheduler.h"
#include "hollmar/style/fonts.h"

namespace hollmar::style {

// What every widget of the kit is made with: the faces to set text in and the scheduler
// that gives the time for transitions and drives their frames (virtual in tests).
// Must outlive the widgets made with it.
class StyleKit {
  public:
    explicit StyleKit(Scheduler& scheduler) : scheduler_(scheduler) {}
    StyleKit(const StyleKit&) = delete;
    StyleKit& operator=(const StyleKit&) = delete;

    Scheduler& scheduler() { return scheduler_; }
    double now() const { return scheduler_.now(); }

    Fonts& fonts() { return fonts_; }
    QFont font(double px, bool bold = false) const { return fonts_.font(px, bold); }

    // Repaints w once per frame until the scheduler's clock reaches untilMs (forever for a
    // repeating animation; a hidden or deleted widget drops out).
    void animate(QWidget* w, double untilMs = std::numeric_limits<double>::infinity());

    static constexpr double FRAME_MS = 16;

  private:
    void tick();
    void scheduleTick();

    struct Entry {
        QPointer<QWidget> widget;
        double until;
    };
    Scheduler& scheduler_;
    Fonts fonts_;
    std::vector<Entry> animating_;
    bool ticking_ = false;
    // Scheduled frames hold this weakly, so a kit may go before its scheduler.
    std::shared_ptr<StyleKit*> self_ = std::make_shared<StyleKit*>(this);
};

}  // namespace hollmar::style
