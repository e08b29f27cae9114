#pragma once
// The screens, the heads-up display and the toasts, drawn with the style kit over the board.
// One object owns them all: the controller shows screens and refreshes the HUD through the
// Screens interface, and every press of a control becomes an action here, which either shows
// the next screen or calls back into the controller (Act).
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "build_settings.h"
#include "hollmar/game/save_data.h"
#include "hollmar/game/screens.h"
#include "hollmar/game/sound_port.h"
#include "hollmar/ports/clock.h"
#include "hollmar/screens/hud_layer.h"
#include "hollmar/screens/piece_pictures.h"
#include "hollmar/style/button.h"
#include "hollmar/style/kit.h"
#include "hollmar/style/layers.h"
#include "hollmar/style/text.h"

namespace hollmar {

// A place in a screen where the rewards layer puts its own widgets. Empty slots take no
// room; adding a widget shows the slot.
class ScreenSlot : public QWidget {
  public:
    explicit ScreenSlot(QWidget* parent = nullptr);
    void add(QWidget* w);
    bool isEmpty() const;
};

// The slots of a result screen, offered to the rewards layer each time one is shown.
struct ResultSlots {
    ResultRecord result;
    ScreenSlot* share = nullptr;  // just before the row of two buttons
    ScreenSlot* more = nullptr;   // at the end of the screen
};

struct ScreensDeps {
    style::StyleKit& kit;
    // The window's content. The HUD, the toast column and the panel layer become its
    // children in that order, over whatever it already holds (the board's surface).
    QWidget& host;
    SoundPort& audio;
    const Clock& clock;  // today's date for the daily puzzle button
    // Opens the maker's web site (the main menu's brand line).
    std::function<void()> openSite = {};
    // The rewards layer's bar for the main menu, made afresh for every showing; none when
    // unset or when it gives nullptr. The menu takes ownership.
    std::function<QWidget*()> menuBar = {};
    // Opens the kept games ("Your games" on the main menu).
    std::function<void()> openGames = {};
    // Opens the replay of the game just kept ("Replay" on a game's result screen).
    std::function<void()> replayGame = {};
    // Called with the slots of every result screen shown.
    std::function<void(ResultSlots&)> extendResult = {};
    // The maker's mark for the brand line (drawn 36 × 17); null: loaded from the packaged
    // resources.
    QImage mark = {};
    std::string version = settings::VERSION;
};

class QtScreens final : public Screens {
  public:
    enum class Screen {
        None,
        Menu,
        Setup,
        Puzzles,
        Themes,
        How,
        Settings,
        Pause,
        Promotion,
        Result
    };
    // After a HUD change behind the pause screen, its backdrop is taken again this much later
    // (a moved piece has finished its slide by then).
    static constexpr double BEHIND_REFRESH_MS = 300;
    // The main menu's small buttons stand four in a row when each gets this much, else
    // two by two (never three and one).
    static constexpr int SMALL_MENU_COLUMN = 104;
    static int smallMenuColumns(int windowWidth);

    QtScreens(ScreensDeps deps, SaveRecord& save, Act& act);
    ~QtScreens() override;
    QtScreens(const QtScreens&) = delete;
    QtScreens& operator=(const QtScreens&) = delete;

    // ---- what the controller calls ----
    void showMenu(const std::string& resumeText) override;
    void showHud(const std::string& title, const std::string& mode) override;
    void updateHud(const HudInfo& hud) override;
    void placeBars(double topY, double bottomY, double left, double width) override;
    void showPromotion(bool black) override;
    void showResults(const ResultRecord& result) override;
    void toast(const std::string& text) override;
    void close() override;

    // ---- the other screens, normally reached through actions ----
    void showSetup();
    void showPuzzles(int set);
    void showThemes();
    void showHow();
    void showSettings();
    void showPause(const std::string& mode);

    // A press of a control carrying this action: wakes the audio, plays "ui", then acts.
    void press(const QString& action, const QString& argument);

    // ---- what is up ----
    Screen screen() const;  // the panel's screen; None while the panel is hidden
    static const char* screenName(Screen s);
    bool hudVisible() const { return hud_->isVisible(); }
    // The pressable controls of what is shown now: the panel's screen when the panel is
    // up, else the HUD when it is up; disabled ones included.
    std::vector<style::ActionControl*> controls() const;
    // The visible texts of what is shown now, top to bottom.
    QStringList texts() const;

    style::PanelLayer* panel() const { return panel_; }
    style::ToastColumn* toasts() const { return toasts_; }
    HudLayer& hud() const { return *hud_; }
    int level() const { return level_; }
    int color() const { return color_; }
    int set() const { return set_; }
    bool resetArmed() const { return resetArmed_; }

    // Lets a holder outlive the screens safely (the debug channel's commands).
    std::weak_ptr<QtScreens*> handle() const { return self_; }

  private:
    void show(style::ScreenFrame* frame, style::Backdrop backdrop, Screen screen);
    void perform(const QString& action, const QString& argument);
    void wire(style::ActionControl* control, const QString& action = QString(),
              const QString& argument = QString());
    void showSettingsAnimating(const std::string& key);
    style::ScreenFrame* backRow(style::ScreenFrame* frame, QWidget* right = nullptr);

    ScreensDeps deps_;
    SaveRecord& save_;
    Act& act_;
    PiecePictures pictures_;
    std::unique_ptr<HudLayer> hud_;
    QPointer<style::ToastColumn> toasts_;
    QPointer<style::PanelLayer> panel_;
    QPointer<QObject> resizeWatcher_;
    QPointer<style::LogoText> logo_;
    QPointer<style::Button> resetButton_;
    QPointer<style::TileGrid> smallRow_;
    QImage mark_;
    Screen screen_ = Screen::None;

    int set_ = 0;
    int level_ = 1;
    int color_ = 0;
    bool resetArmed_ = false;
    std::optional<HudInfo> lastHud_;
    std::shared_ptr<QtScreens*> self_ = std::make_shared<QtScreens*>(this);
};

}  // namespace hollmar
