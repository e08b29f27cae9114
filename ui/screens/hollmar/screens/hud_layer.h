#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "hollmar/game/screens.h"
#include "hollmar/screens/piece_pictures.h"
#include "hollmar/style/hud.h"

namespace hollmar {

// The heads-up display over the board: the pause button with the title and status line at
// the top, two player bars above and below the board, and the Undo / Hint / Flip row at the
// bottom. Only its buttons take pointer input; everywhere else presses reach the board
// beneath, so the title and bars live on a face that lets input through while the buttons
// sit beside it on the host.
class HudLayer {
  public:
    // Controls are handed to `wire` once, to connect their presses.
    HudLayer(style::StyleKit& kit, QWidget& host, PiecePictures& pictures,
             const std::function<void(style::ActionControl*)>& wire);
    ~HudLayer();
    HudLayer(const HudLayer&) = delete;
    HudLayer& operator=(const HudLayer&) = delete;

    void show();
    void hide();
    bool isVisible() const { return visible_; }

    // "ai", "friend" or "puzzle": Undo is not shown in puzzles.
    void setMode(const std::string& mode);
    const std::string& mode() const { return mode_; }
    void setTitle(const QString& title);
    // Status line, both bars and the Undo switch.
    void apply(const HudInfo& hud);
    void placeBars(double topY, double bottomY, double left, double width);

    style::PauseButton* pauseButton() const { return pause_; }
    style::TitleBlock* titleBlock() const { return title_; }
    style::PlayerBar* topBar() const { return top_; }
    style::PlayerBar* bottomBar() const { return bottom_; }
    style::ToolButton* undoButton() const { return undo_; }
    style::ToolButton* hintButton() const { return hint_; }
    style::ToolButton* flipButton() const { return flip_; }
    style::ToolRow* toolRow() const { return tools_; }
    std::vector<style::ActionControl*> controls() const;

    // What the last apply() put on the bars, for the debug channel and tests.
    const HudInfo& shown() const { return shown_; }

  private:
    void layoutTop();
    void maskTools();
    void setBar(style::PlayerBar* bar, const std::string& name, bool black,
                const std::vector<int>& captures, const std::string& material, bool thinking);

    style::StyleKit& kit_;
    QWidget& host_;
    PiecePictures& pictures_;
    QPointer<QWidget> face_;
    style::TitleBlock* title_ = nullptr;
    style::PlayerBar* top_ = nullptr;
    style::PlayerBar* bottom_ = nullptr;
    QPointer<style::PauseButton> pause_;
    QPointer<style::ToolRow> tools_;
    style::ToolButton* undo_ = nullptr;
    style::ToolButton* hint_ = nullptr;
    style::ToolButton* flip_ = nullptr;
    QObject* watcher_ = nullptr;
    std::string mode_ = "ai";
    HudInfo shown_;
    bool visible_ = false;
};

}  // namespace hollmar
