#pragma once

namespace hollmar::style {

// A timing curve as a cubic Bézier through (0,0), (x1,y1), (x2,y2), (1,1): maps the share of
// time gone (0..1) to the share of the way gone (may overshoot 1).
class CubicBezier {
  public:
    constexpr CubicBezier(double x1, double y1, double x2, double y2)
        : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}
    double operator()(double t) const;

  private:
    double x1_, y1_, x2_, y2_;
};

inline constexpr CubicBezier EASE{0.25, 0.1, 0.25, 1.0};
inline constexpr CubicBezier EASE_IN_OUT{0.42, 0.0, 0.58, 1.0};
inline constexpr CubicBezier POP_CURVE{0.2, 1.5, 0.4, 1.0};
inline constexpr CubicBezier DROP_CURVE{0.2, 1.4, 0.4, 1.0};

// Durations and moments in milliseconds.
inline constexpr double PRESS_MS = 80;
inline constexpr double HOVER_MS = 150;
inline constexpr double SWITCH_MS = 200;
inline constexpr double BOB_MS = 2400;
inline constexpr double BOB_STAGGER_MS = 200;
inline constexpr double POP_MS = 300;
inline constexpr double DROP_MS = 350;
inline constexpr double TOAST_EXIT_MS = 400;
inline constexpr double PULSE_MS = 1100;
inline constexpr double SPLASH_FADE_AT_MS = 1300;
inline constexpr double SPLASH_FADE_MS = 450;
inline constexpr double SPLASH_REMOVE_AT_MS = 1800;
inline constexpr double SPLASH_DEBUG_REMOVE_AT_MS = 50;
inline constexpr double TOAST_EXIT_AT_MS = 2000;
inline constexpr double TOAST_REMOVE_AT_MS = 2500;

// One animated number: moves to a new target over a fixed time along a curve, starting from
// wherever it is at that moment (so a press released halfway goes back from halfway).
class Tween {
  public:
    Tween(double value, double durationMs, CubicBezier curve = EASE)
        : from_(value), to_(value), duration_(durationMs), curve_(curve) {}

    double value(double now) const;
    double target() const { return to_; }
    double endTime() const { return start_ + duration_; }
    bool running(double now) const { return now < endTime() && from_ != to_; }
    void setTarget(double target, double now);
    void jump(double value);

  private:
    double from_, to_;
    double start_ = -1e18;
    double duration_;
    CubicBezier curve_;
};

// Frames of the kit's animations; t is the time since the animation started, in ms.
struct Frame {
    double dy = 0;  // vertical offset in px (negative is up)
    double scale = 1;
    double opacity = 1;
};

double bobOffset(double t);  // up 6 px at mid-cycle, repeating
Frame popFrame(double t);    // result screen entering
Frame dropFrame(double t);   // toast entering
Frame toastExitFrame(double t);
double pulseAmount(double t);  // 0 at the cycle's ends, 1 at mid-cycle, repeating

}  // namespace hollmar::style
