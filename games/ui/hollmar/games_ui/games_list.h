#pragma once
// "Your games": every kept game, newest first, one row each (date, opponent, the player's
// colour, outcome, moves, opening), in a list that paints only the rows in view, so two
// thousand of them scroll as smoothly as ten. Above it: "Open PGN…", "Paste PGN" and
// "Export all…", what the last import said, and any entries that could not be read.
#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "hollmar/games/game_history.h"
#include "hollmar/style/button.h"
#include "hollmar/style/kit.h"
#include "hollmar/style/text.h"

namespace hollmar::gamesui {

class GamesModel final : public QAbstractListModel {
    Q_OBJECT
  public:
    explicit GamesModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    void setGames(std::vector<games::GameRecord> games);
    const std::vector<games::GameRecord>& games() const { return games_; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    std::vector<games::GameRecord> games_;
};

// The two lines of a row.
QString rowTitle(const games::GameRecord& r);
QString rowDetail(const games::GameRecord& r);
// "18 Dec 2026 · 14:05", or the imported game's date as written.
QString dateText(const games::GameRecord& r);

class GameRowDelegate final : public QStyledItemDelegate {
  public:
    static constexpr int ROW_HEIGHT = 62;
    static constexpr int GAP = 6;
    GameRowDelegate(style::StyleKit& kit, QObject* parent)
        : QStyledItemDelegate(parent), kit_(kit) {}
    std::function<std::pair<QString, QColor>(const games::GameRecord&)> rowNote;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    style::StyleKit& kit_;
};

struct ListHooks {
    std::function<void()> back;
    std::function<void(const std::string& id)> open;
    std::function<void()> openFile;
    std::function<void()> paste;
    std::function<void()> exportAll;
    std::function<void(const std::string& id)> removeDamaged;
    // A line about the game's review under a row's details ("Accuracy 84 · 1 ?? 2 ?",
    // "Reviewing… 40%"), with its colour; empty: none.
    std::function<std::pair<QString, QColor>(const games::GameRecord&)> rowNote;
};

class GamesList final : public QWidget {
    Q_OBJECT
  public:
    GamesList(style::StyleKit& kit, games::GameListing listing, ListHooks hooks,
              QWidget* parent = nullptr);

    const std::vector<games::GameRecord>& games() const { return model_->games(); }
    const std::vector<std::string>& damaged() const { return damaged_; }
    QListView* view() const { return view_; }
    // The review line a row shows ("" when none).
    QString noteOf(const games::GameRecord& record) const {
        return hooks_.rowNote ? hooks_.rowNote(record).first : QString();
    }
    // A line under the buttons (what an import said); empty hides it.
    void setMessage(const QString& text);
    QString message() const;

    bool press(const QString& action, const QString& argument = QString());
    QStringList texts() const;
    std::vector<class style::ActionControl*> controls() const;

    static constexpr int MAX_WIDTH = 600;

  protected:
    void paintEvent(QPaintEvent* e) override;
    // Presses that no control takes stay here: the board lies behind the screen.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    void act(const QString& action, const QString& argument);

    style::StyleKit& kit_;
    ListHooks hooks_;
    QWidget* header_ = nullptr;
    GamesModel* model_ = nullptr;
    QListView* view_ = nullptr;
    style::StyledText* message_ = nullptr;
    std::vector<std::string> damaged_;
};

// The menu's backdrop (a warm radial gradient), shared by both screens.
void paintMenuBackdrop(class QPainter& p, const QRect& r);

}  // namespace hollmar::gamesui
