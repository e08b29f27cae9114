#pragma once
// The ambient effect: a window-wide layer of particles (snow, petals, leaves, bats,
// lanterns, stars, confetti, sunbeams) drifting over the game. It takes no pointer input,
// is hidden from accessibility tools, and draws nothing while off or while the window is
// hidden.
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "hollmar/meta_ui/motifs.h"
#include "hollmar/ports/random.h"
#include "hollmar/ports/scheduler.h"

namespace hollmar::metaui {

class AmbientLayer final : public QWidget {
    Q_OBJECT
  public:
    struct Particle {
        double x = 0, y = 0;    // centre, window pixels
        double vx = 0, vy = 0;  // px/s
        double r = 0;           // half the drawn side
        double rot = 0, vr = 0;
        int k = 0;      // sprite index
        double ph = 0;  // sway phase, seconds
    };
    // One sprite as the last frame step placed it.
    struct Drawn {
        int k;
        QPointF centre;
        double r;
        double angle;  // radians
        double opacity;
        // The sprite already scaled, turned and faded at the layer's pixel density, and
        // where its top-left corner goes, on a whole device pixel.
        QImage look;
        QPointF at;
    };

    static constexpr int MAX_PARTICLES = 46;
    static constexpr double AREA_PER_PARTICLE = 26000;
    static constexpr double MAX_STEP_S = 0.05;
    static constexpr int SPRITE_PX = 48;

    // The reduce-motion preference is read once, here. The layer covers its parent and
    // follows its size; frames run on the scheduler at the screen's refresh rate.
    AmbientLayer(Scheduler& scheduler, RandomSource random, std::function<bool()> reduceMotion,
                 QWidget* parent);
    ~AmbientLayer() override;

    // The preference may instead come later: after awaitReduce an effect that is set waits,
    // drawing nothing, until setReduce gives the answer (and then starts unless it is on).
    void awaitReduce();
    void setReduce(bool on);
    // Starts effect `kind` in the palette's colours (gold colours when gold), or stops it
    // for "none"; always with fresh particles and sprites.
    void set(const QString& kind, const MotifPalette& palette = MotifPalette::winter(),
             bool gold = false);
    // Takes the window's size; the particle count stays, new particles use the new size.
    void size(int width, int height);
    // One frame step at time t (milliseconds on the scheduler's clock).
    void frame(double t);

    const QString& kind() const { return kind_; }
    bool reduce() const { return reduce_; }
    bool running() const { return raf_ != 0; }
    const std::vector<Particle>& particles() const { return ps_; }
    const std::vector<QImage>& sprites() const { return sprites_; }
    const std::vector<Drawn>& drawn() const { return drawn_; }
    // How many particles an effect of `kind` gets in a W x H window.
    static int particleCount(const QString& kind, double width, double height);

    // Draws the last frame step's sprites (what paintEvent shows): the ready looks where
    // the painter maps to the layer's pixels, the sprites scaled and turned otherwise.
    void paintParticles(QPainter& p) const;
    // The same for only the particles that reach into `only` (all when it is empty).
    void paintParticles(QPainter& p, const QRegion& only) const;
    // Frame steps run so far (for tests and benchmarks).
    quint64 frames() const { return frames_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Particle spawn(bool initial);
    void makeSprites(const MotifPalette& palette, bool gold);
    bool windowHidden() const;
    void scheduleFrame();
    void cancelFrame();
    void windowShown();
    QRegion drawnRegion() const;
    double frameMs() const;
    // The look of particle i at `angle`, made again only when the turn has moved the
    // sprite's tips by half a device pixel or more since it was last made.
    const QImage& lookOf(std::size_t i, double angle, double opacity, double dpr);

    Scheduler& scheduler_;
    RandomSource random_;
    bool reduce_;
    bool reduceKnown_ = true;
    // The effect set while the preference was still being read.
    struct Held {
        QString kind;
        MotifPalette palette;
        bool gold;
    };
    std::optional<Held> held_;
    QString kind_ = "none";
    std::vector<Particle> ps_;
    std::vector<QImage> sprites_;
    std::vector<Drawn> drawn_;
    std::vector<QRect> shown_;  // by particle: where it was drawn last (null: not drawn)
    // By particle: its look, the turn it was made at (in lookOf's steps, which follow the
    // particle's size and the density) and the density.
    struct Look {
        QImage image;
        long long turn = 0;
        double dpr = 0;
    };
    std::vector<Look> looks_;
    std::vector<qint64> shownLook_;  // by particle: the cache key of the look drawn last
    double last_ = 0;
    Scheduler::TaskId raf_ = 0;
    double W_ = 0, H_ = 0;
    quint64 frames_ = 0;
    QPointer<QWidget> watchedWindow_;
};

}  // namespace hollmar::metaui
