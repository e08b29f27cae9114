#pragma once
// What the game controller asks of the screens and HUD, and the callbacks (`act`) the
// screens call back into the controller. Plain C++: the Qt screens implement `Screens`,
// tests implement it with a recorder.
#include <string>
#include <vector>

namespace hollmar {

// Shown by the result screen after a game or a solved puzzle.
struct ResultRecord {
    std::string title;
    std::string sub;
    bool win = false;
    bool puzzle = false;
    bool hasNext = false;
    // The game was kept and can be replayed from the result screen.
    bool replay = false;
    bool operator==(const ResultRecord&) const = default;
};

// Everything one `updateHud` call carries.
struct HudInfo {
    std::string status;
    std::string topName;
    std::string bottomName;
    std::vector<int> topCaptures;  // piece types taken by the side shown in that bar
    std::vector<int> bottomCaptures;
    bool topIsBlack = true;
    int material = 0;  // bottom bar's captures minus the top bar's
    bool undoEnabled = false;
    bool operator==(const HudInfo&) const = default;
};

class Screens {
  public:
    virtual ~Screens() = default;
    // Hides the HUD and shows the main menu; an empty text means no "Continue" button.
    virtual void showMenu(const std::string& resumeText) = 0;
    // mode: "ai", "friend" or "puzzle" (the daily puzzle uses "puzzle").
    virtual void showHud(const std::string& title, const std::string& mode) = 0;
    virtual void updateHud(const HudInfo& hud) = 0;
    virtual void placeBars(double topY, double bottomY, double left, double width) = 0;
    virtual void showPromotion(bool black) = 0;
    virtual void showResults(const ResultRecord& result) = 0;
    virtual void toast(const std::string& text) = 0;
    // Hides the panel layer.
    virtual void close() = 0;
};

// The screens' callbacks, implemented by the game controller. All run on the interface
// thread.
class Act {
  public:
    virtual ~Act() = default;
    // colour 0 white, 1 black, 2 random.
    virtual void newAi(int level, int colour) = 0;
    virtual void friendGame() = 0;  // `friend` is a keyword
    virtual void puzzle(int set, int index) = 0;
    virtual void daily() = 0;
    virtual void resume() = 0;
    virtual void persist() = 0;
    virtual void menu() = 0;
    virtual void undo() = 0;
    virtual void hint() = 0;
    virtual void flip() = 0;
    virtual void resign() = 0;
    virtual void again() = 0;
    virtual void next() = 0;
    // type: 2 knight, 3 bishop, 4 rook, 5 queen.
    virtual void promote(int type) = 0;
    virtual void setTheme() = 0;
};

}  // namespace hollmar
