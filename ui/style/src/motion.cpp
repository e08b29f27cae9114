/*
 * Turns elapsed time into eased positions, scales and opacities. CubicBezier maps a share of the
 * time to progress; Tween uses it to move a number to its target, and the frame functions use such
 * curves for entrances and exits. Callers pass the time in, as no clock is read here.
 */
#include "hollmar/style/motion.h"

#include <algorithm>
#include <cmath>

namespace hollmar::style {

double CubicBezier::operator()(double t) const {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    auto bez = [](double a, double b, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    // Find s with x(s) = t; x is monotonic because x1 and x2 lie within [0, 1].
    double lo = 0, hi = 1, s = t;
    // Each round halves [lo, hi], and the fixed count ends the search even if the tolerance is not
    // met.
    for (int i = 0; i < 60; ++i) {
        const double x = bez(x1_, x2_, s);
        if (std::abs(x - t) < 1e-9) break;
        if (x < t)
            lo = s;
        else
            hi = s;
        s = (lo + hi) / 2;
    }
    return bez(y1_, y2_, s);
}

double Tween::value(double now) const {
    if (duration_ <= 0 || now >= start_ + duration_) return to_;
    if (now <= start_) return from_;
    return from_ + (to_ - from_) * curve_((now - start_) / duration_);
}

void Tween::setTarget(double target, double now) {
    if (target == to_) return;
    // Read before the target and start change: a tween from 0 to 10 that stands at 4 goes on from
    // 4 without a jump.
    from_ = value(now);
    to_ = target;
    start_ = now;
}

void Tween::jump(double value) {
    from_ = to_ = value;
    start_ = -1e18;
}

namespace {
// A there-and-back cycle with the curve applied to each half, as keyframes at 0, 50 and
// 100 % do.
double thereAndBack(double t, double period) {
    if (t <= 0) return 0;
    const double phase = std::fmod(t, period) / period;
    return phase < 0.5 ? EASE_IN_OUT(phase * 2) : 1 - EASE_IN_OUT((phase - 0.5) * 2);
}
}  // namespace

double bobOffset(double t) {
    return -6 * thereAndBack(t, BOB_MS);
}

double pulseAmount(double t) {
    return thereAndBack(t, PULSE_MS);
}

Frame popFrame(double t) {
    const double p = POP_CURVE(std::clamp(t / POP_MS, 0.0, 1.0));
    // A curve that overshoots to 1.1 gives scale 1.015, while the opacity is held at 1.
    return {0, 0.85 + 0.15 * p, std::clamp(p, 0.0, 1.0)};
}

Frame dropFrame(double t) {
    const double p = DROP_CURVE(std::clamp(t / DROP_MS, 0.0, 1.0));
    return {-14 * (1 - p), 1, std::clamp(p, 0.0, 1.0)};
}

Frame toastExitFrame(double t) {
    const double p = EASE(std::clamp(t / TOAST_EXIT_MS, 0.0, 1.0));
    return {8 * p, 1, 1 - p};
}

}  // namespace hollmar::style
