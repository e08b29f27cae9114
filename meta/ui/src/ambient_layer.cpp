/*
 * Draws drifting particles over a parent widget, as an overlay that takes no mouse input or focus.
 * set() picks an effect, renders its sprites and fills ps_; after that scheduleFrame() and frame()
 * alternate through the scheduler until the effect is cleared or the window is hidden. frame()
 * moves the particles, records in drawn_ what to paint and asks for repaints where pixels changed,
 * while paintEvent() draws from drawn_ and moves nothing. An event filter on the parent and its
 * window keeps the size in step and pauses or resumes the frames. While the motion preference is
 * awaited, set() holds the effect for setReduce() to release.
 */
#include "hollmar/meta_ui/ambient_layer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <cmath>

namespace hollmar::metaui {
namespace {

// These replace the palette's light and accent in makeSprites() when gold is asked for. Leaves,
// bats and confetti take their main colours straight from the palette, so gold reaches them only
// through the second colour passed to drawMotif().
const QColor GOLD_LIGHT{0xff, 0xe4, 0x8a};
const QColor GOLD_SECOND{0xe0, 0xa2, 0x25};

// Rising kinds enter below the bottom edge and move up; the others enter above the top and fall.
bool rising(const QString& kind) {
    return kind == "lanterns" || kind == "sunbeams";
}
bool swinging(const QString& kind) {
    return kind == "lanterns" || kind == "bats";
}

// Particles are decoration: screen readers see nothing of the layer.
class HiddenAccessible final : public QAccessibleWidget {
  public:
    explicit HiddenAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
};

// Returning nullptr for any other object lets Qt go on to the remaining accessibility factories.
QAccessibleInterface* hiddenLayerFactory(const QString&, QObject* object) {
    if (auto* layer = qobject_cast<AmbientLayer*>(object)) return new HiddenAccessible(layer);
    return nullptr;
}

}  // namespace

AmbientLayer::AmbientLayer(Scheduler& scheduler, RandomSource random,
                           std::function<bool()> reduceMotion, QWidget* parent)
    : QWidget(parent),
      scheduler_(scheduler),
      random_(std::move(random)),
      reduce_(reduceMotion ? reduceMotion() : false) {
    // A function-local static is initialised once per process, so many layers still install a
    // single factory.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(hiddenLayerFactory);
        return true;
    }();
    (void)factoryInstalled;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    if (parent) {
        parent->installEventFilter(this);
        size(parent->width(), parent->height());
        // The window's show, hide and minimise events arrive at the window itself, not at the
        // parent, so it needs a filter of its own. When the parent is the window, the first filter
        // already sees them.
        if (QWidget* top = parent->window(); top && top != parent) {
            watchedWindow_ = top;
            top->installEventFilter(this);
        }
    }
}

AmbientLayer::~AmbientLayer() {
    // The pending callback captures this, so it must not outlive the layer.
    cancelFrame();
}

// Scales the count with the area up to MAX_PARTICLES, then rounds. The sunbeam factor comes after
// the cap, so a surface that would give 50 particles gives 20 sunbeams.
int AmbientLayer::particleCount(const QString& kind, double width, double height) {
    if (kind == "none" || width <= 0 || height <= 0) return 0;
    double n = std::min<double>(MAX_PARTICLES, width * height / AREA_PER_PARTICLE);
    if (kind == "sunbeams") n *= 0.4;
    return int(std::lround(n));
}

void AmbientLayer::awaitReduce() {
    reduceKnown_ = false;
}

// Records the answer and replays a held effect through set(), which drops it if motion is to be
// reduced. With nothing held, the answer waits for the next set().
void AmbientLayer::setReduce(bool on) {
    reduce_ = on;
    reduceKnown_ = true;
    if (!held_) return;
    // set() takes references and resets held_ itself, so it must be given a copy that lives
    // outside held_.
    const Held effect = *held_;
    held_.reset();
    set(effect.kind, effect.palette, effect.gold);
}

void AmbientLayer::set(const QString& kind, const MotifPalette& palette, bool gold) {
    kind_ = reduce_ ? QString("none") : kind;
    ps_.clear();
    cancelFrame();
    // Must come before shown_ is cleared: drawnRegion() reads it to erase the old effect's
    // particles.
    update(drawnRegion());
    drawn_.clear();
    shown_.clear();
    shownLook_.clear();
    looks_.clear();
    sprites_.clear();
    held_.reset();
    if (!reduceKnown_ && kind_ != "none") {
        // Nothing moves before the desktop has said whether it wants motion.
        held_ = Held{kind, palette, gold};
        hide();
        return;
    }
    if (kind_ == "none") {
        hide();
        return;
    }
    show();
    makeSprites(palette, gold);
    const int n = particleCount(kind_, W_, H_);
    for (int i = 0; i < n; ++i) ps_.push_back(spawn(true));
    last_ = scheduler_.now();
    scheduleFrame();
}

// Fills sprites_ with every motif in every colour, motif by motif: bats give 2 x 2 = 4 images. An
// unlisted kind gets the sun. spawn() picks an index into this list, so the sprites must exist
// before the first particle.
void AmbientLayer::makeSprites(const MotifPalette& p, bool gold) {
    const QColor light = gold ? GOLD_LIGHT : p.light;
    const QColor second = gold ? GOLD_SECOND : p.accent;
    QStringList motifs;
    std::vector<QColor> colours;
    if (kind_ == "snow") {
        motifs = {"snowflake"};
        colours = {light, second};
    } else if (kind_ == "petals") {
        motifs = {"blossom"};
        colours = {light, second};
    } else if (kind_ == "leaves") {
        motifs = {"leaf"};
        colours = {p.base, p.accent, QColor(0xe8, 0xb0, 0x30)};
    } else if (kind_ == "bats") {
        motifs = {"bat", "pumpkin"};
        colours = {QColor(0x1a, 0x10, 0x24), p.base};
    } else if (kind_ == "lanterns") {
        motifs = {"lantern", "star"};
        colours = {light, second};
    } else if (kind_ == "stars") {
        motifs = {"star", "crescent"};
        colours = {light, second};
    } else if (kind_ == "confetti") {
        motifs = {"confetti", "firework"};
        colours = {p.accent, p.glow, p.base, QColor(0x7e, 0xe0, 0xa8)};
    } else {
        motifs = {"sun"};
        colours = {light, second};
    }
    // Rendered once per effect at the display's density; frames only scale and turn them.
    const double dpr = std::clamp(devicePixelRatioF(), 1.0, 2.0);
    const int px = int(std::ceil(SPRITE_PX * dpr));
    for (const QString& motif : motifs)
        for (const QColor& colour : colours) {
            QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(dpr);
            img.fill(Qt::transparent);
            QPainter g(&img);
            drawMotif(g, motif, SPRITE_PX / 2.0, SPRITE_PX / 2.0, 20, colour, second);
            g.end();
            sprites_.push_back(std::move(img));
        }
}

// Makes one particle with speeds in pixels per second and turns in radians. An initial one starts
// anywhere on the surface; a later one starts 20 px outside the edge it enters by, which is inside
// the limits frame() uses to discard particles.
AmbientLayer::Particle AmbientLayer::spawn(bool initial) {
    auto u = [this] { return random_(); };
    Particle q;
    if (kind_ == "snow")
        q.r = 4 + 7 * u();
    else if (kind_ == "lanterns")
        q.r = 9 + 8 * u();
    else if (kind_ == "bats")
        q.r = 8 + 8 * u();
    else if (kind_ == "sunbeams")
        q.r = 10 + 14 * u();
    else
        q.r = 6 + 7 * u();
    const bool up = rising(kind_);
    q.x = u() * W_;
    q.y = initial ? u() * H_ : (up ? H_ + 20 : -20);
    q.vx = (u() - 0.5) * (kind_ == "bats" ? 60 : 18);
    if (kind_ == "bats")
        q.vy = 10;
    else
        q.vy = (18 + 30 * u()) * (up ? -1 : 1);
    q.rot = 6 * u();
    q.vr = (u() - 0.5) * 1.5;
    // With 4 sprites a draw of 0.6 gives floor(2.4) = 2, and a draw of exactly 1 is held to 3.
    // With no sprites the index becomes 0, and the drawing code checks it against the list again.
    q.k = std::min(int(sprites_.size()) - 1, int(std::floor(u() * double(sprites_.size()))));
    q.k = std::max(q.k, 0);
    q.ph = 6 * u();
    return q;
}

void AmbientLayer::size(int width, int height) {
    W_ = std::max(0, width);
    H_ = std::max(0, height);
    setGeometry(0, 0, int(W_), int(H_));
    // A resized surface starts empty; the next frame draws it again.
    drawn_.clear();
    // With no old places recorded, the next frame treats each particle as newly appeared and
    // repaints it. looks_ stays, as a look depends on radius, angle and density, not on the
    // surface.
    shown_.clear();
    shownLook_.clear();
    update();
}

bool AmbientLayer::windowHidden() const {
    const QWidget* top = window();
    return !top->isVisible() || top->isMinimized();
}

double AmbientLayer::frameMs() const {
    const QScreen* s = screen();
    const double rate = s ? s->refreshRate() : 60;
    // A missing screen or a rate outside 20 to 500 Hz counts as 60, about 16.7 ms; 144 Hz gives
    // about 6.9 ms.
    return 1000.0 / (rate >= 20 && rate <= 500 ? rate : 60);
}

void AmbientLayer::scheduleFrame() {
    // A nonzero raf_ means a frame is already pending. This check keeps repeated calls, for
    // example from several show events, from starting a second chain of frames.
    if (raf_ || kind_ == "none" || held_ || windowHidden()) return;
    raf_ = scheduler_.after(frameMs(), [this] {
        // Cleared first, or the scheduleFrame() below would take this finished callback for a
        // pending one and the animation would stop.
        raf_ = 0;
        frame(scheduler_.now());
        scheduleFrame();
    });
}

void AmbientLayer::cancelFrame() {
    if (raf_) scheduler_.cancel(raf_);
    raf_ = 0;
}

void AmbientLayer::windowShown() {
    // Resume where it stopped: the hidden time does not count.
    last_ = scheduler_.now();
    scheduleFrame();
}

namespace {

// The union of many rectangles, merged in pairs: adding them one at a time to a growing
// region costs the square of their number.
QRegion unite(const std::vector<QRect>& rects) {
    // Each pass halves the list: 5 regions become 3, then 2, then 1. An odd one at the end is
    // carried over unmerged.
    std::vector<QRegion> parts(rects.begin(), rects.end());
    while (parts.size() > 1) {
        std::vector<QRegion> merged;
        merged.reserve((parts.size() + 1) / 2);
        for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
            merged.push_back(parts[i].united(parts[i + 1]));
        if (parts.size() % 2) merged.push_back(std::move(parts.back()));
        parts = std::move(merged);
    }
    return parts.empty() ? QRegion() : parts.front();
}

}  // namespace

// Returns particle i's sprite already turned and faded, redrawing it only when the rounded angle
// or the density changes. Radius, sprite and opacity are not compared: frame() resets the look
// when a particle respawns, and set() clears them all when the kind changes. The reference points
// into looks_, so it lasts until that slot is replaced.
const QImage& AmbientLayer::lookOf(std::size_t i, double angle, double opacity, double dpr) {
    const Particle& q = ps_[i];
    Look& l = looks_[i];
    // A motif's tips lie about r from its centre: turning by `step` moves them half a
    // device pixel.
    const double step = 0.5 / std::max(1.0, q.r * dpr);
    // For r = 10 at density 2 the step is 0.5 / 20 = 0.025 rad, so an angle of 0.31 rounds to turn
    // 12 and is drawn at 0.30.
    const long long turn = std::llround(angle / step);
    if (!l.image.isNull() && l.turn == turn && l.dpr == dpr) return l.image;
    // Room for the turned square and a pixel of smoothing on every side.
    const int side = int(std::ceil(2 * (q.r * 1.415 + 1) * dpr));
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    if (q.k >= 0 && q.k < int(sprites_.size())) {
        QPainter g(&img);
        g.setRenderHint(QPainter::SmoothPixmapTransform);
        QTransform turned;
        turned.translate(side / (2 * dpr), side / (2 * dpr));
        turned.rotateRadians(double(turn) * step);
        g.setWorldTransform(turned);
        g.setOpacity(opacity);
        g.drawImage(QRectF(-q.r, -q.r, 2 * q.r, 2 * q.r), sprites_[std::size_t(q.k)]);
    }
    // The new image brings a new cacheKey(), by which frame() notices a changed look even when its
    // rectangle is the same.
    l = Look{std::move(img), turn, dpr};
    return l.image;
}

void AmbientLayer::frame(double t) {
    // Milliseconds to seconds, limited so that a stalled program does not make particles jump and
    // a clock that steps back does not reverse them.
    const double dt = std::clamp((t - last_) / 1000, 0.0, MAX_STEP_S);
    last_ = t;
    if (windowHidden()) return;
    ++frames_;
    // Each particle is drawn from its ready look on whole device pixels, so it changes on
    // screen only when it has moved a device pixel or turned far enough for a new look;
    // at snow's speeds that is every second or third frame. What to repaint: each changed
    // particle's old place and its new one, as one rectangle while they overlap.
    const double dpr = devicePixelRatioF();
    const std::size_t n = ps_.size();
    std::vector<QRect> dirty;
    dirty.reserve(2 * n);
    std::vector<QRect> before = std::move(shown_);
    std::vector<qint64> beforeLook = std::move(shownLook_);
    // After a resize or a new effect these lists are shorter than ps_; the added null rectangles
    // mean "was not on screen".
    before.resize(n);
    beforeLook.resize(n);
    shown_.assign(n, QRect());
    shownLook_.assign(n, 0);
    looks_.resize(n);
    drawn_.clear();
    const bool swing = swinging(kind_);
    const double opacity = kind_ == "sunbeams" ? 0.22 : kind_ == "lanterns" ? 0.75 : 0.8;
    for (std::size_t i = 0; i < n; ++i) {
        Particle& q = ps_[i];
        q.ph += dt;
        q.x += (q.vx + 12 * std::sin(1.3 * q.ph)) * dt;
        q.y += q.vy * dt;
        q.rot += q.vr * dt;
        const QRect& was = before[i];
        // A particle that has left is replaced in its slot and skipped for this frame: its old
        // place is erased and shown_[i] stays null. drawn_ can therefore be shorter than ps_, and
        // its indexes need not match.
        if (q.y > H_ + 30 || q.y < -40 || q.x < -40 || q.x > W_ + 40) {
            q = spawn(false);
            looks_[i] = Look{};
            if (!was.isNull()) dirty.push_back(was);
            continue;
        }
        const double angle = swing ? std::sin(q.ph) * 0.2 : q.rot;
        const QImage& look = lookOf(i, angle, opacity, dpr);
        const double half = look.width() / 2.0;  // device pixels
        // Rounds the look's top-left corner to a device pixel. At density 2, x = 10.3 with a 61 px
        // look gives 20.6 - 30.5 = -9.9, rounded to -10, so the look lands at -5.
        const QPointF at(std::round(q.x * dpr - half) / dpr, std::round(q.y * dpr - half) / dpr);
        drawn_.push_back({q.k, QPointF(q.x, q.y), q.r, angle, opacity, look, at});
        const QRect now = QRectF(at, look.deviceIndependentSize()).toAlignedRect();
        shown_[i] = now;
        shownLook_[i] = look.cacheKey();
        // The particle was already added to drawn_, so it is still painted if a neighbour's
        // repaint reaches it.
        if (now == was && shownLook_[i] == beforeLook[i]) continue;  // the same pixels
        if (was.intersects(now)) {
            dirty.push_back(was.united(now));
        } else {
            if (!was.isNull()) dirty.push_back(was);
            dirty.push_back(now);
        }
    }
    if (!dirty.empty()) update(unite(dirty));
}

QRegion AmbientLayer::drawnRegion() const {
    return unite(shown_);
}

void AmbientLayer::paintParticles(QPainter& p) const {
    paintParticles(p, QRegion());
}

void AmbientLayer::paintParticles(QPainter& p, const QRegion& only) const {
    p.save();
    // The looks fit a painter that maps the layer's pixels to whole device pixels at their
    // density: the window's own, and a picture of the same density.
    const QTransform device = p.deviceTransform();
    auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    auto fits = [&](const QImage& look) {
        const double dpr = look.devicePixelRatio();
        // A rotated or sheared painter, another scale or a fractional offset would resample the
        // look and blur it; such painters get the sprite drawn afresh instead.
        return !look.isNull() && device.type() <= QTransform::TxScale &&
               std::abs(device.m11() - dpr) < 1e-9 && std::abs(device.m22() - dpr) < 1e-9 &&
               whole(device.dx()) && whole(device.dy());
    };
    const QTransform base = p.worldTransform();
    bool turned = false;  // the painter left turned and faded by a sprite drawn the slow way
    p.setOpacity(1);      // a look carries its own
    for (const Drawn& d : drawn_) {
        const bool ready = fits(d.look);
        // An empty region means no limit, so all particles are drawn.
        if (!only.isEmpty()) {
            // A turned square reaches at most r * sqrt 2 from its centre; 2 px more for
            // smoothing.
            const double reach = d.r * 1.415 + 2;
            const QRectF bounds =
                ready ? QRectF(d.at, d.look.deviceIndependentSize())
                      : QRectF(d.centre.x() - reach, d.centre.y() - reach, 2 * reach, 2 * reach);
            if (!only.intersects(bounds.toAlignedRect())) continue;
        }
        if (ready) {
            // Looks are placed in the painter's original coordinates, so whatever a slow-way
            // sprite left behind is undone first.
            if (turned) {
                p.setWorldTransform(base);
                p.setOpacity(1);
                turned = false;
            }
            p.drawImage(d.at, d.look);
            continue;
        }
        if (d.k < 0 || d.k >= int(sprites_.size())) continue;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QTransform t = base;
        t.translate(d.centre.x(), d.centre.y());
        t.rotateRadians(d.angle);
        p.setWorldTransform(t);
        p.setOpacity(d.opacity);
        p.drawImage(QRectF(-d.r, -d.r, 2 * d.r, 2 * d.r), sprites_[std::size_t(d.k)]);
        turned = true;
    }
    p.restore();  // opacity back to 1
}

void AmbientLayer::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // A frame repaints only around the particles that changed: the others stay as drawn.
    paintParticles(p, event->region());
}

bool AmbientLayer::eventFilter(QObject* watched, QEvent* event) {
    const bool isParent = watched == parent();
    // Covers both arrangements: a separate window above the parent, or a parent that is itself the
    // window.
    const bool isWindow = watched == watchedWindow_ || (isParent && parentWidget()->isWindow());
    switch (event->type()) {
        case QEvent::Resize:
            if (isParent) size(parentWidget()->width(), parentWidget()->height());
            break;
        case QEvent::Show:
            if (isWindow) windowShown();
            break;
        case QEvent::Hide:
            if (isWindow) cancelFrame();
            break;
        case QEvent::WindowStateChange:
            if (isWindow) {
                if (windowHidden())
                    cancelFrame();
                else
                    windowShown();
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace hollmar::metaui
