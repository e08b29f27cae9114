/*
 * Checks the timing functions behind the animations as plain arithmetic: easing curves, frames at
 * a given time, repeating cycles and the tween. Times in milliseconds are passed in directly, so
 * no widget, clock or event loop is involved.
 */
#include "hollmar/style/motion.h"

#include <gtest/gtest.h>

namespace hollmar::style {
namespace {

TEST(Curves, KnownPoints) {
    EXPECT_DOUBLE_EQ(EASE(0), 0);
    EXPECT_DOUBLE_EQ(EASE(1), 1);
    EXPECT_NEAR(EASE(0.5), 0.8024, 1e-3);  // the standard "ease" curve
    EXPECT_NEAR(EASE_IN_OUT(0.5), 0.5, 1e-6);
    EXPECT_NEAR(EASE_IN_OUT(0.25), 0.1291, 1e-3);
    // The pop and drop curves overshoot before settling.
    double popMax = 0, dropMax = 0;
    // Samples the curves at 101 points, as their peaks lie somewhere between the ends.
    for (int i = 0; i <= 100; ++i) {
        popMax = std::max(popMax, POP_CURVE(i / 100.0));
        dropMax = std::max(dropMax, DROP_CURVE(i / 100.0));
    }
    EXPECT_GT(popMax, 1.05);
    EXPECT_GT(dropMax, 1.04);
    EXPECT_GT(popMax, dropMax);
}

TEST(Animations, FramesAtKeyMoments) {
    struct Case {
        const char* name;
        Frame (*fn)(double);
        double t;
        Frame expected;
    };
    // Expected frames list vertical offset, scale and opacity. "pop after" checks that a time
    // beyond the end holds the final frame.
    const Case cases[] = {
        {"pop start", popFrame, 0, {0, 0.85, 0}},     {"pop end", popFrame, 300, {0, 1, 1}},
        {"pop after", popFrame, 900, {0, 1, 1}},      {"drop start", dropFrame, 0, {-14, 1, 0}},
        {"drop end", dropFrame, 350, {0, 1, 1}},      {"exit start", toastExitFrame, 0, {0, 1, 1}},
        {"exit end", toastExitFrame, 400, {8, 1, 0}},
    };
    for (const Case& c : cases) {
        const Frame f = c.fn(c.t);
        EXPECT_NEAR(f.dy, c.expected.dy, 1e-9) << c.name;
        EXPECT_NEAR(f.scale, c.expected.scale, 1e-9) << c.name;
        EXPECT_NEAR(f.opacity, c.expected.opacity, 1e-9) << c.name;
    }
    // Overshoot shows in scale, never in opacity.
    bool overshot = false;
    for (double t = 0; t <= 300; t += 5) {
        const Frame f = popFrame(t);
        overshot |= f.scale > 1.0;
        // An opacity driven straight by the overshooting curve would exceed 1 here.
        EXPECT_LE(f.opacity, 1.0);
    }
    EXPECT_TRUE(overshot);
}

TEST(Animations, RepeatingCyclesPeakAtMidCycle) {
    EXPECT_DOUBLE_EQ(bobOffset(0), 0);
    EXPECT_NEAR(bobOffset(1200), -6, 1e-9);
    EXPECT_NEAR(bobOffset(2400), 0, 1e-9);
    // The same point one cycle later, at 3600 ms, must give the same offset.
    EXPECT_NEAR(bobOffset(2400 + 1200), -6, 1e-9);
    EXPECT_NEAR(bobOffset(600), -3, 1e-9);  // ease-in-out is symmetric about its middle
    EXPECT_DOUBLE_EQ(bobOffset(-200), 0);   // not started yet
    EXPECT_NEAR(pulseAmount(550), 1, 1e-9);
    EXPECT_NEAR(pulseAmount(1100), 0, 1e-9);
}

TEST(Tween, RetargetsFromWhereItIs) {
    // Starts at 0 and takes 80 ms per change, so the first one runs from 1000 to 1080.
    Tween t(0, 80);
    t.setTarget(1, 1000);
    EXPECT_DOUBLE_EQ(t.value(1000), 0);
    EXPECT_DOUBLE_EQ(t.value(1080), 1);
    // Asked for after the value at 1080: reading a later time does not move the tween on.
    const double mid = t.value(1040);
    EXPECT_GT(mid, 0.5);   // "ease" is past halfway at half time
    t.setTarget(0, 1040);  // released halfway: goes back from there
    EXPECT_DOUBLE_EQ(t.value(1040), mid);
    EXPECT_LT(t.value(1060), mid);
    // The way back gets the full 80 ms again, from 1040 to 1120, although it covers less distance.
    EXPECT_DOUBLE_EQ(t.value(1120), 0);
}

}  // namespace
}  // namespace hollmar::style
