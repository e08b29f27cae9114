#pragma once
// The pieces the reward views are made of: the panel, the small, link and pill buttons,
// item pictures and cards, the daily cells, the season's progress bar and tier rows, and
// the key box. All are painted in code; the pressable ones are style::ActionControls.
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "hollmar/meta_ui/layer_parts.h"
#include "hollmar/meta_ui/pictures.h"
#include "hollmar/style/action_control.h"
#include "hollmar/style/frame.h"
#include "hollmar/style/kit.h"
#include "hollmar/style/text.h"
#include "hollmar/meta/catalogue.h"
#include "hollmar/meta/reward.h"

namespace hollmar::metaui {

using PictureFn = std::function<void(QPainter&, double w, double h)>;

namespace viewcolours {
inline const QColor text{0xee, 0xf2, 0xff};
inline const QColor muted{0xaa, 0xb4, 0xd8};
inline const QColor mark{0xff, 0xd1, 0x66};  // chosen tabs, today's cell, reached tiers
inline const QColor gold{0xff, 0xe4, 0x8a};
inline const QColor link{0x9f, 0xd8, 0xff};
inline const QColor tick{0x7e, 0xe0, 0xa8};
}  // namespace viewcolours

// Sets c's action and sends its presses to act.
void wireAction(style::ActionControl* c, const QString& action, const QString& argument,
                const ActFn& act);

// The panel every view sits in: a dark blue gradient, a faint border, corners 22 and 16 of
// inner spacing around a column of the view's parts.
// A column of widgets, full width and `gap` apart inside `margin`, whose height follows its
// width; `hintWidth` is the width it asks for when nothing else decides.
class ColumnBox : public QWidget {
    Q_OBJECT
  public:
    ColumnBox(int gap, int margin, int hintWidth, QWidget* parent = nullptr);
    void addWidget(QWidget* w, Qt::Alignment align = {});
    style::ColumnLayout* column() const { return column_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

  private:
    style::ColumnLayout* column_;
    int hintWidth_;
};

class ViewPanel : public ColumnBox {
    Q_OBJECT
  public:
    static constexpr int PADDING = 16, GAP = 14;
    explicit ViewPanel(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
};

// Green and 30 high ("Use", "Claim", a gem price); gold while the item is in use ("Using").
class SmallButton : public style::ActionControl {
    Q_OBJECT
  public:
    static constexpr int HEIGHT = 30;
    SmallButton(style::StyleKit& kit, const QString& label, bool inUse = false,
                bool gemIcon = false, QWidget* parent = nullptr);
    const QString& label() const { return label_; }
    bool inUse() const { return inUse_; }
    bool hasGemIcon() const { return gem_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void pressedChanged() override { update(); }

  private:
    QString label_;
    bool inUse_, gem_;
};

// An underlined light blue text link, centred.
class LinkButton : public style::ActionControl {
    Q_OBJECT
  public:
    LinkButton(style::StyleKit& kit, const QString& label, QWidget* parent = nullptr);
    const QString& label() const { return label_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString label_;
};

// A pill of the shop's tab row and the effect selector; the chosen one is gold-edged.
class PillChoice : public style::ActionControl {
    Q_OBJECT
  public:
    static constexpr int HEIGHT = 36;
    PillChoice(style::StyleKit& kit, const QString& label, bool chosen, QWidget* parent = nullptr);
    const QString& label() const { return label_; }
    bool isChosen() const { return chosen_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString label_;
    bool chosen_;
};

// The gem icon and an amount in bold, centred in rect.
void paintGemAmount(QPainter& p, const style::StyleKit& kit, const QRectF& rect, long long gems,
                    double px);

// A picture with rounded corners, drawn when first shown at the display's density (at most
// twice its nominal size).
class PictureBox : public QWidget {
    Q_OBJECT
  public:
    PictureBox(int side, double radius, PictureFn draw, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {side_, side_}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The image as last drawn (null before the first paint).
    const QImage& image() const { return image_; }
    static QImage render(int side, double dpr, const PictureFn& draw);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int side_;
    double radius_;
    PictureFn draw_;
    QImage image_;
};

// An item's picture: offered to the game's preview first, else its tile.
PictureFn itemPicture(const meta::CosmeticItem& item, const PreviewFn& preview);
PictureFn seasonPicture(const meta::Season& season);

// A card of the item grid: picture, name, the note while not owned, and the control.
class ItemCard : public QWidget {
    Q_OBJECT
  public:
    ItemCard(style::StyleKit& kit, const meta::CosmeticItem& item, PictureFn picture, bool inUse,
             bool showNote, QWidget* control, QWidget* parent = nullptr);
    const QString& itemId() const { return id_; }
    bool inUse() const { return inUse_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, heightForWidth(118)}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    style::ColumnLayout* column_;
    QString id_;
    bool inUse_;
};

// One day of the daily gift: "Day n" over its gift; dimmed when taken, gold-edged when it
// is today's; the seventh is tinted gold and spans two columns.
class DayCell : public QWidget {
    Q_OBJECT
  public:
    static constexpr int HEIGHT = 64;
    DayCell(style::StyleKit& kit, int day, long long gems, bool taken, bool today,
            QWidget* parent = nullptr);
    int day() const { return day_; }
    bool taken() const { return taken_; }
    bool today() const { return today_; }
    QSize sizeHint() const override { return {80, HEIGHT}; }
    QSize minimumSizeHint() const override { return {0, HEIGHT}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    style::StyleKit& kit_;
    int day_;
    long long gems_;
    bool taken_, today_;
};

// The season's progress: a 10 px bar on a dark track, filled from the left.
class ProgressBar : public QWidget {
    Q_OBJECT
  public:
    ProgressBar(int percent, QColor accent, QWidget* parent = nullptr);
    int percent() const { return percent_; }
    QSize sizeHint() const override { return {120, 10}; }
    QSize minimumSizeHint() const override { return {0, 10}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int percent_;
    QColor accent_;
};

// The four columns of a tier row: 30, 56 and two equal shares, 6 apart, inside 4 of padding.
struct TierColumns {
    static constexpr double PAD = 4, GAP = 6, NUMBER = 30, POINTS = 56;
    QRectF number, points, free, gold;
    static TierColumns forWidth(double width);
};

// "Free" and "Season Pass" over the two reward columns.
class TierHeadings : public QWidget {
    Q_OBJECT
  public:
    explicit TierHeadings(style::StyleKit& kit, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {200, 16}; }
    QSize minimumSizeHint() const override { return {0, 16}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    style::StyleKit& kit_;
};

// A reward cell of the track. Without a reward it is empty and transparent.
class TierCell : public QWidget {
    Q_OBJECT
  public:
    static constexpr int MIN_HEIGHT = 64;
    enum class State { Open, Claimed, Claimable };
    // item: the reward's item when the catalogue holds it (null for gems or an unknown id).
    TierCell(style::StyleKit& kit, std::optional<meta::Reward> reward,
             const meta::CosmeticItem* item, PictureFn picture, bool gold, State state,
             QWidget* claim, QWidget* parent = nullptr);
    bool hasReward() const { return reward_.has_value(); }
    State state() const { return state_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override { return {96, heightForWidth(96)}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    double rewardHeight(double width) const;
    double nameWidth(double width) const;
    style::StyleKit& kit_;
    std::optional<meta::Reward> reward_;
    QString itemName_;
    bool gold_;
    State state_;
    PictureBox* picture_ = nullptr;
    QWidget* claim_;
};

// One tier: its number in a circle, its points, the free and the gold cell.
class TierRow : public QWidget {
    Q_OBJECT
  public:
    TierRow(style::StyleKit& kit, int number, int points, bool reached, TierCell* free,
            TierCell* gold, QWidget* parent = nullptr);
    bool reached() const { return reached_; }
    TierCell* freeCell() const { return free_; }
    TierCell* goldCell() const { return gold_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }
    QSize minimumSizeHint() const override { return {0, heightForWidth(300)}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    style::StyleKit& kit_;
    int number_, points_;
    bool reached_;
    TierCell* free_;
    TierCell* gold_;
};

// The dashed box holding the player key.
class KeyBox : public ColumnBox {
    Q_OBJECT
  public:
    explicit KeyBox(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
};

// A single-line text in the panel's look: size, weight, colour, optional centring.
style::TextStyle viewText(double px, bool bold, QColor colour, Qt::Alignment align = Qt::AlignLeft);

}  // namespace hollmar::metaui
