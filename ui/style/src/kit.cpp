/*
 * Drives repaints for widgets that are in motion. animate() files a widget with an end time; each
 * tick() repaints the visible ones, drops those past their end and schedules another tick only
 * while some remain.
 */
#include "hollmar/style/kit.h"

#include <algorithm>

namespace hollmar::style {

void StyleKit::animate(QWidget* w, double untilMs) {
    if (!w) return;
    auto it = std::find_if(animating_.begin(), animating_.end(),
                           [w](const Entry& e) { return e.widget == w; });
    // A repeated request can only move the end later, so overlapping animations of one widget do
    // not cut each other short.
    if (it != animating_.end())
        it->until = std::max(it->until, untilMs);
    else
        animating_.push_back({w, untilMs});
    if (!ticking_) scheduleTick();
}

void StyleKit::scheduleTick() {
    ticking_ = true;
    scheduler_.after(FRAME_MS, [weak = std::weak_ptr<StyleKit*>(self_)] {
        if (auto self = weak.lock()) (*self)->tick();
    });
}

void StyleKit::tick() {
    const double t = now();
    // Each widget gets one frame at or after its end, so it settles on its final look.
    std::vector<Entry> keep;
    for (const Entry& e : animating_) {
        // A hidden widget is dropped, not paused, and needs a new animate() once shown.
        if (!e.widget || !e.widget->isVisible()) continue;
        e.widget->update();
        if (t < e.until) keep.push_back(e);
    }
    animating_.swap(keep);
    ticking_ = false;
    if (!animating_.empty()) scheduleTick();
}

}  // namespace hollmar::style
