// The ambient particle layer in a real (offscreen) window, on a virtual clock and a
// scripted random source.
#include "hollmar/meta_ui/ambient_layer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <deque>
#include <memory>

#include "hollmar/ports/virtual_scheduler.h"

using namespace hollmar;
using namespace hollmar::metaui;

namespace {

const MotifPalette AUTUMN =
    MotifPalette::fromHex("#c8641e", "#3a1a08", "#ffe2b8", "#e84a2a", "#ffd27a");

// Random numbers from a script, then a fixed value.
struct Script {
    std::shared_ptr<std::deque<double>> values = std::make_shared<std::deque<double>>();
    std::shared_ptr<double> rest = std::make_shared<double>(0.5);
    RandomSource source() {
        return [v = values, rest = rest] {
            if (v->empty()) return *rest;
            const double x = v->front();
            v->pop_front();
            return x;
        };
    }
};

struct Rig {
    VirtualScheduler clock;
    Script random;
    std::unique_ptr<QWidget> window;
    AmbientLayer* layer;

    explicit Rig(int w = 800, int h = 600, bool reduce = false, bool show = true) {
        window = std::make_unique<QWidget>();
        window->resize(w, h);
        layer = new AmbientLayer(
            clock, random.source(), [reduce] { return reduce; }, window.get());
        if (show) window->show();
    }
    // A plain black window under the layer, so that what the particles draw stands out.
    void blackWindow() {
        QPalette black;
        black.setColor(QPalette::Window, Qt::black);
        window->setPalette(black);
        window->setAutoFillBackground(true);
    }
};

QColor centreOf(const QImage& sprite) {
    return sprite.pixelColor(sprite.width() / 2, sprite.height() / 2);
}

bool near(const QColor& a, const QColor& b, int tol = 10) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

}  // namespace

TEST(Ambient, ParticleCountFollowsTheWindowArea) {
    struct Case {
        int w, h, snow, sunbeams;
    };
    for (const Case& c : {Case{1920, 1080, 46, 18}, Case{1280, 720, 35, 14}, Case{800, 600, 18, 7},
                          Case{0, 0, 0, 0}}) {
        Rig rig(c.w, c.h);
        rig.layer->set("snow", AUTUMN);
        EXPECT_EQ(rig.layer->particles().size(), std::size_t(c.snow)) << c.w << "x" << c.h;
        rig.layer->set("sunbeams", AUTUMN);
        EXPECT_EQ(rig.layer->particles().size(), std::size_t(c.sunbeams)) << c.w << "x" << c.h;
        rig.clock.advance(100);  // a 0 x 0 window runs without trouble
    }
}

TEST(Ambient, SpritesPerKindInOrderMotifsFirst) {
    struct Case {
        const char* kind;
        int sprites;
    };
    Rig rig;
    for (const Case& c : {Case{"snow", 2}, Case{"petals", 2}, Case{"leaves", 3}, Case{"bats", 4},
                          Case{"lanterns", 4}, Case{"stars", 4}, Case{"confetti", 8},
                          Case{"sunbeams", 2}, Case{"fireflies", 2}}) {
        rig.layer->set(c.kind, AUTUMN);
        EXPECT_EQ(rig.layer->sprites().size(), std::size_t(c.sprites)) << c.kind;
        EXPECT_EQ(rig.layer->kind(), c.kind);
        EXPECT_TRUE(rig.layer->isVisible());
    }
    // Bats: the bat in both colours, then the pumpkin in both.
    rig.layer->set("bats", AUTUMN);
    EXPECT_TRUE(near(centreOf(rig.layer->sprites()[0]), QColor(0x1a, 0x10, 0x24)));
    EXPECT_TRUE(near(centreOf(rig.layer->sprites()[1]), AUTUMN.base));
}

TEST(Ambient, GoldColours) {
    Rig rig;
    rig.layer->set("snow", MotifPalette::winter(), true);
    EXPECT_TRUE(near(centreOf(rig.layer->sprites()[0]), QColor(0xff, 0xe4, 0x8a)));
    EXPECT_TRUE(near(centreOf(rig.layer->sprites()[1]), QColor(0xe0, 0xa2, 0x25)));

    // Golden autumn: leaves keep the palette's colours, their veins turn gold.
    rig.layer->set("leaves", AUTUMN, true);
    const auto& sp = rig.layer->sprites();
    const double dpr = sp[0].devicePixelRatio();
    const QPointF blade(30, 18), vein(24, 42);  // in the 48 px sprite
    const QColor want[] = {AUTUMN.base, AUTUMN.accent, QColor(0xe8, 0xb0, 0x30)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(near(sp[i].pixelColor((blade * dpr).toPoint()), want[i])) << i;
        EXPECT_TRUE(near(sp[i].pixelColor((vein * dpr).toPoint()), QColor(0xe0, 0xa2, 0x25))) << i;
    }
}

TEST(Ambient, NoneReduceMotionAndUnknownKinds) {
    Rig rig;
    rig.layer->set("snow", AUTUMN);
    EXPECT_TRUE(rig.layer->running());
    rig.layer->set("none");
    EXPECT_FALSE(rig.layer->isVisible());
    EXPECT_FALSE(rig.layer->running());
    EXPECT_TRUE(rig.layer->particles().empty());

    Rig reduced(800, 600, true);
    for (const char* kind : {"snow", "sunbeams", "bogus"}) {
        reduced.layer->set(kind, AUTUMN, true);
        EXPECT_EQ(reduced.layer->kind(), "none");
        EXPECT_FALSE(reduced.layer->isVisible());
        EXPECT_FALSE(reduced.layer->running());
    }
    reduced.clock.advance(1000);
    EXPECT_EQ(reduced.layer->frames(), 0u);

    // An unknown kind: falling suns of the default size with the full count.
    Rig odd(1280, 720);
    *odd.random.rest = 0.99;
    odd.layer->set("fireflies", AUTUMN);
    ASSERT_EQ(odd.layer->particles().size(), 35u);
    for (const auto& p : odd.layer->particles()) {
        EXPECT_NEAR(p.r, 6 + 7 * 0.99, 1e-9);
        EXPECT_GT(p.vy, 0);
    }
    odd.clock.advance(100);
    ASSERT_FALSE(odd.layer->drawn().empty());
    EXPECT_DOUBLE_EQ(odd.layer->drawn()[0].opacity, 0.8);
}

TEST(Ambient, APreferenceThatComesLaterHoldsTheEffectUntilItIsKnown) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce" : "motion");
        Rig rig(800, 600, false);
        rig.layer->awaitReduce();
        rig.layer->set("leaves", AUTUMN);
        rig.layer->set("snow", AUTUMN, true);  // the last one set is the one that starts
        EXPECT_FALSE(rig.layer->running());
        EXPECT_FALSE(rig.layer->isVisible());
        EXPECT_TRUE(rig.layer->particles().empty());
        rig.clock.advance(1000);
        EXPECT_EQ(rig.layer->frames(), 0u) << "nothing moves before the answer";

        rig.layer->setReduce(reduce);
        EXPECT_EQ(rig.layer->reduce(), reduce);
        EXPECT_EQ(rig.layer->kind(), reduce ? "none" : "snow");
        EXPECT_EQ(rig.layer->running(), !reduce);
        EXPECT_EQ(rig.layer->particles().size(), reduce ? 0u : 18u);
        if (!reduce) {
            EXPECT_TRUE(near(centreOf(rig.layer->sprites()[0]), QColor(0xff, 0xe4, 0x8a)));
        }
        rig.clock.advance(1000);
        EXPECT_EQ(rig.layer->frames() > 0, !reduce);
        // Known now: what is set later starts (or not) at once.
        rig.layer->set("leaves", AUTUMN);
        EXPECT_EQ(rig.layer->running(), !reduce);
    }
}

TEST(Ambient, SpawnTakesRandomNumbersInOrder) {
    Rig rig(1000, 500);
    // r, x, y, vx, vy, rot, vr, k, ph for one initial snow particle.
    *rig.random.values = {0.5, 0.25, 0.75, 0.1, 0.2, 0.3, 0.4, 0.6, 0.7};
    rig.window->resize(200, 100);  // one particle: 200 x 100 / 26,000 rounds to 1
    rig.layer->set("snow", AUTUMN);
    ASSERT_EQ(rig.layer->particles().size(), 1u);
    const auto p = rig.layer->particles()[0];
    EXPECT_DOUBLE_EQ(p.r, 7.5);
    EXPECT_DOUBLE_EQ(p.x, 50);
    EXPECT_DOUBLE_EQ(p.y, 75);
    EXPECT_DOUBLE_EQ(p.vx, -7.2);
    EXPECT_DOUBLE_EQ(p.vy, 24);
    EXPECT_DOUBLE_EQ(p.rot, 1.8);
    EXPECT_NEAR(p.vr, -0.15, 1e-12);
    EXPECT_EQ(p.k, 1);
    EXPECT_NEAR(p.ph, 4.2, 1e-12);

    // Rising lanterns: y from no random number, velocity upwards. Bats: sinking at 10.
    struct Case {
        const char* kind;
        double r, y, vx, vy;
    };
    rig.window->resize(400, 300);
    for (const Case& c : {Case{"lanterns", 13, 320, 0, -33}, Case{"bats", 12, -20, 0, 10},
                          Case{"sunbeams", 17, 320, 0, -33}, Case{"petals", 9.5, -20, 0, 33}}) {
        rig.layer->set(c.kind, AUTUMN);  // initial particles from the fixed 0.5
        auto& ps = const_cast<std::vector<AmbientLayer::Particle>&>(rig.layer->particles());
        ASSERT_FALSE(ps.empty()) << c.kind;
        ps[0].x = 1000;  // far off to the right: replaced on the next step
        rig.clock.advance(20);
        const auto q = rig.layer->particles()[0];
        EXPECT_DOUBLE_EQ(q.r, c.r) << c.kind;
        EXPECT_DOUBLE_EQ(q.y, c.y) << c.kind;
        EXPECT_DOUBLE_EQ(q.vx, c.vx) << c.kind;
        EXPECT_DOUBLE_EQ(q.vy, c.vy) << c.kind;
    }
}

TEST(Ambient, FrameStepMovesDrawsAndReplaces) {
    Rig rig(800, 600);
    rig.layer->set("snow", AUTUMN);
    const auto before = rig.layer->particles();
    const double t0 = rig.clock.now();
    // A stalled window: one step a full second late moves as if 0.05 s passed.
    rig.layer->frame(t0 + 1000);
    const auto after = rig.layer->particles();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_NEAR(after[i].y - before[i].y, before[i].vy * 0.05, 1e-9);
        EXPECT_NEAR(after[i].ph - before[i].ph, 0.05, 1e-9);
        const double vx = before[i].vx + 12 * std::sin(1.3 * after[i].ph);
        EXPECT_NEAR(after[i].x - before[i].x, vx * 0.05, 1e-9);
    }
    EXPECT_EQ(rig.layer->drawn().size(), after.size());
    EXPECT_DOUBLE_EQ(rig.layer->drawn()[0].angle, after[0].rot);

    // One particle past the left edge by more than 40 px: replaced at the top, not drawn.
    auto& ps = const_cast<std::vector<AmbientLayer::Particle>&>(rig.layer->particles());
    ps[3].x = -45;
    ps[3].vx = 0;
    rig.layer->frame(t0 + 1016);
    EXPECT_DOUBLE_EQ(rig.layer->particles()[3].y, -20);
    EXPECT_EQ(rig.layer->drawn().size(), after.size() - 1);

    // Lanterns swing gently instead of turning.
    rig.layer->set("lanterns", AUTUMN);
    rig.clock.advance(40);
    const auto& d = rig.layer->drawn()[0];
    const auto& q = rig.layer->particles()[0];
    EXPECT_DOUBLE_EQ(d.angle, std::sin(q.ph) * 0.2);
    EXPECT_DOUBLE_EQ(d.opacity, 0.75);
}

TEST(Ambient, PaintsItsSpritesOverTheWindow) {
    Rig rig(400, 300);
    rig.blackWindow();
    // The first particle alone at (100, 75), the rest together at the centre; k =
    // floor(0.5 x 2): the second sprite for all.
    *rig.random.values = {0.5, 0.25, 0.25};
    rig.layer->set("snow", MotifPalette::winter(), true);
    rig.clock.advance(20);
    const QImage shot = rig.window->grab().toImage();
    const QPoint c = rig.layer->drawn()[0].centre.toPoint();
    ASSERT_LT((c - QPoint(100, 75)).manhattanLength(), 3);
    // Where the arms cross: the gold second colour at 80 % over black.
    int brightest = 0;
    QColor seen;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor k = shot.pixelColor(c + QPoint(dx, dy));
            if (k.red() > brightest) brightest = k.red(), seen = k;
        }
    EXPECT_TRUE(near(seen, QColor(179, 130, 30), 12)) << seen.name().toStdString();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::black));
}

// Each frame repaints only where particles were and are; what the window shows after many
// frames must be what a fresh paint of the whole window gives: no trails left behind, also
// where a particle was last drawn before it left and was replaced.
TEST(Ambient, FramesLeaveNoTrails) {
    Rig rig(400, 300);
    rig.blackWindow();
    for (int i = 0; i < 400; ++i) rig.random.values->push_back(std::fmod(i * 0.618034, 1.0));
    rig.layer->set("snow", MotifPalette::winter());
    auto shows = [&] {
        auto* shown = dynamic_cast<QImage*>(rig.window->backingStore()->paintDevice());
        EXPECT_NE(shown, nullptr);
        if (!shown) return QImage();
        return shown->copy(0, 0, 400, 300);
    };
    auto step = [&] {
        rig.clock.advance(17);
        QTest::qWait(8);  // the window takes each frame's repaint on its own
    };
    const std::vector<AmbientLayer::Particle> start = rig.layer->particles();
    for (int i = 0; i < 60; ++i) step();
    for (std::size_t i = 0; i < start.size(); ++i)
        EXPECT_GT(std::abs(rig.layer->particles()[i].y - start[i].y), 10) << i;
    EXPECT_EQ(shows(), rig.window->grab().toImage().convertToFormat(QImage::Format_RGB32));

    auto& ps = const_cast<std::vector<AmbientLayer::Particle>&>(rig.layer->particles());
    ps[0].x = 200;
    ps[0].y = 150;
    step();
    const QImage drawn = shows();
    ps[0].x = -45;  // gone past the left edge: replaced at the top on the next frame
    step();
    const QImage cleared = shows();
    EXPECT_NE(cleared.pixel(200, 150), drawn.pixel(200, 150));
    EXPECT_EQ(cleared, rig.window->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

// A particle is drawn on whole pixels from a look made for its turn: a frame that changes
// no particle's pixels repaints nothing, and one that does repaints only around the
// particles it changed.
TEST(Ambient, FramesRepaintOnlyWhatChangedAPixel) {
    Rig rig(400, 300);
    rig.blackWindow();
    for (int i = 0; i < 60; ++i) rig.random.values->push_back(std::fmod(i * 0.618034, 1.0));
    rig.layer->set("snow", MotifPalette::winter());
    rig.clock.advance(17);
    QTest::qWait(8);
    struct PaintCount : QObject {
        int paints = 0;
        QRegion region;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) {
                ++paints;
                region += static_cast<QPaintEvent*>(e)->region();
            }
            return false;
        }
    } count;
    rig.layer->installEventFilter(&count);

    const double t = rig.clock.now();
    rig.layer->frame(t);
    QTest::qWait(8);
    count.paints = 0;
    count.region = QRegion();
    rig.layer->frame(t);  // no time passed: nothing moved
    QTest::qWait(8);
    EXPECT_EQ(count.paints, 0);

    // Particle 0 alone moves four pixels down.
    const QPointF c0 = rig.layer->drawn()[0].centre;
    auto& ps = const_cast<std::vector<AmbientLayer::Particle>&>(rig.layer->particles());
    for (auto& q : ps) q.vx = q.vy = q.vr = 0, q.ph = -0.05;  // no sway in the next step
    ps[0].vy = 4 / 0.05;
    rig.layer->frame(t + 1000);  // a stalled frame: 0.05 s
    QTest::qWait(8);
    EXPECT_GE(count.paints, 1);
    const QRect moved = count.region.boundingRect();
    EXPECT_TRUE(moved.contains(c0.toPoint())) << "its old place";
    EXPECT_TRUE(moved.contains((c0 + QPointF(0, 4)).toPoint())) << "its new place";
    EXPECT_LT(moved.width() * moved.height(), 40 * 40) << "nothing else";
}

TEST(Ambient, HiddenWindowRunsNoFramesAndResumesWhereItStopped) {
    Rig rig(800, 600);
    rig.layer->set("snow", AUTUMN);
    rig.clock.advance(100);
    const quint64 frames = rig.layer->frames();
    EXPECT_GT(frames, 3u);
    rig.window->hide();
    EXPECT_FALSE(rig.layer->running());
    const auto still = rig.layer->particles();
    rig.clock.advance(10000);
    EXPECT_EQ(rig.layer->frames(), frames);
    rig.layer->frame(rig.clock.now());  // even a stray step moves nothing while hidden
    EXPECT_EQ(rig.layer->particles()[0].y, still[0].y);

    rig.window->show();
    EXPECT_TRUE(rig.layer->running());
    rig.clock.advance(20);
    // The first step after showing again counts from the moment it was shown.
    EXPECT_LT(rig.layer->particles()[0].ph - still[0].ph, 0.03);
    EXPECT_GT(rig.layer->frames(), frames);

    rig.window->showMinimized();
    EXPECT_FALSE(rig.layer->running());
}

TEST(Ambient, ResizeKeepsTheParticlesAndNewOnesUseTheNewSize) {
    Rig rig(1280, 720);
    rig.layer->set("sunbeams", AUTUMN);
    rig.window->resize(400, 300);
    EXPECT_EQ(rig.layer->particles().size(), 14u);
    EXPECT_EQ(rig.layer->geometry().size(), QSize(400, 300));
    auto& ps = const_cast<std::vector<AmbientLayer::Particle>&>(rig.layer->particles());
    ps[0].y = -100;  // risen off the top: reborn at the new bottom
    rig.clock.advance(20);
    EXPECT_DOUBLE_EQ(rig.layer->particles()[0].y, 320);
    EXPECT_LT(rig.layer->particles()[0].x, 400);
}
