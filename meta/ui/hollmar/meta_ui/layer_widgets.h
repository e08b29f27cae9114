#pragma once
// The rewards layer's own widgets: the gem count, the menu bar for the game's main menu,
// the panel frame, the layer's toasts, the full-window notice and the two additions to the
// game's result screens. Every pressable part is a style::ActionControl carrying its action
// name and argument; presses go to one callback (the layer's dispatch).
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "hollmar/meta_ui/motifs.h"
#include "hollmar/style/action_control.h"
#include "hollmar/style/effects.h"
#include "hollmar/style/kit.h"

class QScrollArea;

namespace hollmar::metaui {

using ActFn = std::function<void(const QString& action, const QString& argument)>;

// 1200 -> "1,200"; negative numbers keep their sign.
QString thousands(long long n);

// The gem: a rhombus (side points at 38 % of the height) with a diagonal blue gradient.
void drawGem(QPainter& p, const QRectF& box);

// The gem icon and the balance with thousands separators, white bold 15 px, on a pill of
// black at 30 %.
class GemCount : public QWidget {
    Q_OBJECT
  public:
    GemCount(style::StyleKit& kit, long long gems, QWidget* parent = nullptr);
    long long gems() const { return gems_; }
    QString text() const { return thousands(gems_); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    style::StyleKit& kit_;
    long long gems_;
};

// A picture drawn once at the display's density (at most twice the nominal size).
QImage picture(QSize nominal, double dpr,
               const std::function<void(QPainter&, double w, double h)>& draw);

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

// A view's header row: title (22 px), gem count, and the close button "×".
class CloseButton : public style::ActionControl {
    Q_OBJECT
  public:
    explicit CloseButton(style::StyleKit& kit, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {38, 38}; }

  protected:
    void paintEvent(QPaintEvent*) override;
};
QWidget* viewHeader(style::StyleKit& kit, const QString& title, long long gems, const ActFn& act);

// The panel: a dark backdrop over the whole window and one view centred with 12 px margins,
// scrolling when taller than the window minus 24. A press on the backdrop (outside the view)
// closes it through onBackdrop.
class LayerPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr int MARGIN = 12;
    static constexpr int MAX_WIDTH = 460;
    explicit LayerPanel(QWidget* parent);
    // Shows the panel with view content (owned from now on), replacing what was there.
    void showView(const QString& name, QWidget* content, int maxWidth = MAX_WIDTH);
    // Hides the panel and drops its content.
    void clear();
    const QString& view() const { return view_; }
    QWidget* content() const { return content_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The view's rectangle, in the panel's coordinates.
    QRect viewRect() const;
    std::function<void()> onBackdrop;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void arrange();
    QScrollArea* scroll_;
    QPointer<QWidget> content_;
    QString view_;
    QRect viewRect_;
    int maxWidth_ = MAX_WIDTH;
};

// The layer's toasts: top centre, 12 px below the top edge, 6 px apart, at most two; each
// fades out over 0.4 s while rising 8 px from 2.6 s and is gone at 3.1 s. No pointer input.
class LayerToasts : public QWidget {
    Q_OBJECT
  public:
    static constexpr double TOP = 12, GAP = 6, MAX_WIDTH = 460, WIDTH_SHARE = 0.92;
    static constexpr double FADE_AT_MS = 2600, FADE_MS = 400, REMOVE_AT_MS = 3100, RISE = 8;
    static constexpr int MAX_TOASTS = 2;
    LayerToasts(style::StyleKit& kit, QWidget* parent);
    void toast(const QString& text);
    QStringList texts() const;
    int count() const { return int(toasts_.size()); }
    QRectF toastRect(int i) const;
    double toastOpacity(int i) const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    struct Toast {
        quint64 id;
        QString text;
        double born;
    };
    QSizeF toastSize(const QString& text) const;
    double columnWidth() const;
    void remove(quint64 id);
    style::StyleKit& kit_;
    std::deque<Toast> toasts_;
    quint64 nextId_ = 1;
};

// The full-window notice above everything: a spinner, the text in bold and a reassuring
// line. It stays until the program restarts.
class Notice : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* SUB = "This takes a few seconds. Your progress is safe.";
    Notice(style::StyleKit& kit, const QString& text, QWidget* parent);
    const QString& text() const { return text_; }
    // The spinner's turn at the kit's clock, in degrees.
    double spinnerAngle() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    style::StyleKit& kit_;
    QString text_;
    double start_;
};

// "Challenge a friend": green-edged, a paper plane before the label; action `share`.
class ShareButton : public style::ActionControl {
    Q_OBJECT
  public:
    static constexpr const char* LABEL = "Challenge a friend";
    ShareButton(style::StyleKit& kit, const QString& shareText, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {240, 46}; }
    QSize minimumSizeHint() const override { return {120, 46}; }

  protected:
    void paintEvent(QPaintEvent*) override;
};

// One of the maker's other games, for the more-games strip.
struct OtherGame {
    QString id;
    QString title;
    QColor colour;  // invalid: "#2ea9d5"
};

// The games shown on the day dayKey ("YYYY-MM-DD"): this game taken out, then from index
// d mod L every third entry, up to four, without repeats.
std::vector<OtherGame> gamesOfTheDay(const std::vector<OtherGame>& all, const QString& ownId,
                                     const QString& dayKey);

// One button of the strip: a rounded square in the game's colour, the id and the title.
class GameButton : public style::ActionControl {
    Q_OBJECT
  public:
    GameButton(style::StyleKit& kit, const OtherGame& game, QWidget* parent = nullptr);
    const OtherGame& game() const { return game_; }
    QSize sizeHint() const override { return {160, 48}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    OtherGame game_;
};

// "More orvane games" over a two-column grid of the day's games; nullptr when none.
QWidget* moreGamesStrip(style::StyleKit& kit, const std::vector<OtherGame>& games,
                        const ActFn& act);

// The share text of a result: the title without one trailing "!" or ".", " in ", the game
// title and ". Can you beat me?".
QString shareText(const QString& resultTitle, const QString& gameTitle);

}  // namespace hollmar::metaui
