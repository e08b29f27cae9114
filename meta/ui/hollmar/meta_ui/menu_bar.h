#pragma once
// The bar the game's main menu shows: the season button over "Daily gift", "Shop" and
// the gem count.
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

#include "hollmar/meta_ui/gem_count.h"
#include "hollmar/meta_ui/layer_parts.h"
#include "hollmar/meta_ui/motifs.h"
#include "hollmar/style/action_control.h"
#include "hollmar/style/effects.h"
#include "hollmar/style/kit.h"

namespace hollmar::metaui {

// What the menu bar shows: taken as a snapshot when the main menu is built.
struct MenuBarSeason {
    QString name;
    QString tagline;
    QString motif;
    int daysLeft = 1;
    int claimable = 0;
    MotifPalette palette;
};
struct MenuBarModel {
    std::optional<MenuBarSeason> season;
    bool dailyWaiting = false;
    long long gems = 0;
    QColor base = MotifPalette::winter().base;  // the interface colours
    QColor deep = MotifPalette::winter().deep;
};

// "3 days left", "1 day left".
QString daysLeftText(int days);

// The season button: motif picture, name and "tagline · N days left" on a gradient from the
// interface base to deep colour.
class SeasonButton : public style::ActionControl {
    Q_OBJECT
  public:
    static constexpr int HEIGHT = 64;
    SeasonButton(style::StyleKit& kit, const MenuBarSeason& season, QColor base, QColor deep,
                 QWidget* parent = nullptr);
    QString line() const;
    const MenuBarSeason& season() const { return season_; }
    QSize sizeHint() const override { return {240, HEIGHT}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void paintButton(QPainter& p);

    MenuBarSeason season_;
    QColor base_, deep_;
    QImage motif_;
    style::KeptPicture picture_;
};

// "Daily gift" and "Shop": dark, rounded, an icon before the label. The waiting mark (gold
// border and ring, red dot) is for the daily gift.
class BarButton : public style::ActionControl {
    Q_OBJECT
  public:
    enum class Icon { Gift, Bag };
    static constexpr int HEIGHT = 40;
    BarButton(style::StyleKit& kit, const QString& label, Icon icon, QWidget* parent = nullptr);
    void setWaiting(bool on);
    bool waiting() const { return waiting_; }
    const QString& label() const { return label_; }
    QSize sizeHint() const override { return {120, HEIGHT}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void paintButton(QPainter& p);

    QString label_;
    Icon icon_;
    bool waiting_ = false;
    style::KeptPicture picture_;
};

// The bar the main menu shows: the season button (only while a season runs) over a row of
// "Daily gift", "Shop" and the gem count.
class MenuBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr int TOP = 4, BOTTOM = 10, ROW_GAP = 8, GAP = 8;
    // How far the waiting gift's soft ring reaches outside the button.
    static constexpr int RING = 3;
    MenuBar(style::StyleKit& kit, const MenuBarModel& model, ActFn act, QWidget* parent = nullptr);
    const MenuBarModel& model() const { return model_; }
    SeasonButton* seasonButton() const { return season_; }
    BarButton* dailyButton() const { return daily_; }
    BarButton* shopButton() const { return shop_; }
    GemCount* gemCount() const { return gems_; }
    QWidget* badge() const { return badge_; }
    int contentHeight() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

  private:
    void arrange();
    style::StyleKit& kit_;
    MenuBarModel model_;
    SeasonButton* season_ = nullptr;
    BarButton* daily_;
    BarButton* shop_;
    GemCount* gems_;
    QWidget* badge_ = nullptr;
    style::KeptPicture ring_;
};

}  // namespace hollmar::metaui
