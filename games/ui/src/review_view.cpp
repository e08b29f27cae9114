/*
 * Turns a game review, or the scores a game file carries, into what a replay screen shows: a win
 * graph, an accuracy or progress line, a verdict on the current move, key moments and a "try
 * again" exercise. Two inputs drive it: show() takes in new data, and the screen's plyChanged
 * signal reports a step; show() ends by running the step handler too, so both refresh the verdict.
 * Plies count from 1 while moves are indexed from 0, so ply p is moves[p - 1] and graph point p. A
 * try runs from startTry() through picked() and judged(), with try_ holding its stage and
 * refreshTry() matching the widgets to it.
 */
#include "hollmar/games_ui/review_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <nlohmann/json.hpp>

#include "hollmar/game/puzzle_session.h"
#include "hollmar/games/san.h"
#include "hollmar/review/win_chance.h"
#include "hollmar/style/elements.h"
#include "hollmar/style/frame.h"
#include "hollmar/style/palette.h"

namespace hollmar::gamesui {

using style::Button;
using style::StyledText;
using style::TextRun;

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

const QColor GRAPH_DARK{0x2a, 0x31, 0x45};
const QColor GRAPH_LIGHT{0xe6, 0xea, 0xf3};

// The number and SAN of ply p's move ("14. Qh5", "14... Nf6").
QString numbered(const ReplayScreen& screen, int ply, bool tight = false) {
    // Needs ply >= 1, as both lookups use ply - 1. The number comes from the position before the
    // move, where the full-move count is still that of the move itself; after a black move it
    // would be one too high.
    const Position& before = screen.positionAt(ply - 1);
    const QString san = qs(screen.san()[static_cast<std::size_t>(ply - 1)]);
    const QString gap = tight ? QString() : QStringLiteral(" ");
    return before.side == WHITE ? QStringLiteral("%1.%2%3").arg(before.full).arg(gap, san)
                                : QStringLiteral("%1...%2%3").arg(before.full).arg(gap, san);
}

QString classWords(const MoveReview& m) {
    switch (m.cls) {
        case MoveClass::Book:
            return QStringLiteral("Book move");
        case MoveClass::Best:
            return QStringLiteral("Best move");
        case MoveClass::Excellent:
            return QStringLiteral("Excellent");
        case MoveClass::Good:
            return QStringLiteral("Good");
        case MoveClass::OnlyMove:
            return QStringLiteral("Only move");
        case MoveClass::Inaccuracy:
            return QStringLiteral("Inaccuracy");
        case MoveClass::Mistake:
            return QStringLiteral("Mistake");
        case MoveClass::Blunder:
            return QStringLiteral("Blunder");
        case MoveClass::Miss:
            return QStringLiteral("Missed chance");
    }
    return {};
}

// One decimal, so 87.34 reads "87.3".
QString percent(double accuracy) {
    return QString::number(accuracy, 'f', 1);
}

// A thin bar filling with the review's progress, its words over it.
class ProgressBar final : public QWidget {
  public:
    explicit ProgressBar(style::StyleKit& kit) : kit_(kit) {
        setObjectName(QStringLiteral("reviewProgress"));
        setFixedHeight(26);
    }
    void setProgress(int done, int total) {
        // The last checks come after every position is searched: 99 % until it is done.
        fraction_ = total > 0 ? std::clamp(double(done) / total, 0.0, 0.99) : 0;
        // With 37 of 80 done the fraction is 0.4625 and the text says 46%; with 80 of 80 the cap
        // holds it at 99%.
        text_ = done == 0 ? QStringLiteral("Waiting to review…")
                          : QStringLiteral("Reviewing… %1%").arg(int(std::lround(fraction_ * 100)));
        update();
    }
    const QString& text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
        style::paintPanel(p, track, 8, style::palette::panel, style::palette::line, 1.5);
        if (fraction_ > 0) {
            QRectF fill = track.adjusted(3, 3, -3, -3);
            // At least 10 pixels wide, so that the corners of radius 5 keep their shape: 1% of a
            // 300 pixel track would be 3 pixels.
            fill.setWidth(std::max(10.0, fill.width() * fraction_));
            QLinearGradient g(fill.topLeft(), fill.bottomLeft());
            g.setColorAt(0, style::palette::gold.lighter(110));
            g.setColorAt(1, style::palette::gold.darker(125));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawRoundedRect(fill, 5, 5);
        }
        p.setFont(kit_.font(12.5, true));
        p.setPen(style::palette::text);
        p.drawText(track, Qt::AlignCenter, text_);
    }

  private:
    style::StyleKit& kit_;
    double fraction_ = 0;
    QString text_;
};

}  // namespace

// The one source of severity colours here, shared by the graph's dots, the move marks, the summary
// counts and the verdict. None falls through to the muted colour.
QColor severityColour(Severity s) {
    switch (s) {
        case Severity::Inaccuracy:
            return QColor(0xf5, 0xd0, 0x5b);
        case Severity::Mistake:
            return QColor(0xf5, 0x9a, 0x4a);
        case Severity::Blunder:
            return QColor(0xff, 0x6b, 0x6b);
        case Severity::None:
            break;
    }
    return style::palette::muted;
}

// Gives plies + 1 entries: entry 0 is the start and entry p the position after ply p, empty where
// nothing is known. A review with moves wins over the file's scores; the two are not mixed. There
// is at least one entry even for zero or negative plies, which show() relies on when it skips the
// first.
std::vector<std::optional<double>> graphPoints(const ReviewShown& shown, int plies) {
    std::vector<std::optional<double>> out(static_cast<std::size_t>(std::max(0, plies) + 1));
    if (shown.review && !shown.review->moves.empty()) {
        // A review under way knows the plies from its first move scored on.
        const auto& moves = shown.review->moves;
        // Clamped at both ends, so a negative knownFrom counts as 0 and one past the last move
        // leaves the loop below with nothing to do.
        const std::size_t from =
            std::min(moves.size(), static_cast<std::size_t>(std::max(0, shown.review->knownFrom)));
        // The first known move supplies two points, before and after; later moves add just the one
        // after. With 3 plies and knownFrom 1, entry 1 is moves[1].winBefore, entries 2 and 3 are
        // the winAfter of moves[1] and moves[2], and entry 0 stays empty.
        if (from < moves.size() && from < out.size()) out[from] = moves[from].winBefore;
        for (std::size_t i = from; i < moves.size() && i + 1 < out.size(); ++i)
            out[i + 1] = moves[i].winAfter;
        return out;
    }
    bool any = false;
    for (std::size_t i = 0; i < shown.fileEvals.size() && i + 1 < out.size(); ++i) {
        if (!shown.fileEvals[i]) continue;
        // File scores are converted to White's win percent here, whereas the review's values above
        // are used as they are. Score i belongs to the position after move i, hence i + 1.
        out[i + 1] = whiteWinPercent(*shown.fileEvals[i], shown.winConstant);
        any = true;
    }
    if (any) out[0] = 50;  // the start, as the file says nothing of it
    return out;
}

// ---- graph ----

EvalGraph::EvalGraph(ReplayScreen& screen, QWidget* parent) : QWidget(parent), screen_(screen) {
    setObjectName(QStringLiteral("evalGraph"));
    setFixedHeight(HEIGHT);
    setCursor(Qt::PointingHandCursor);
}

void EvalGraph::setPoints(std::vector<std::optional<double>> whiteWin,
                          std::vector<Severity> marks) {
    points_ = std::move(whiteWin);
    marks_ = std::move(marks);
    update();
}

// Inset by 8 pixels, so that the dots of radius 4.5 at the first and last ply or at 0 and 100
// percent stay inside the widget.
QRectF EvalGraph::plot() const {
    return QRectF(rect()).adjusted(8, 8, -8, -8);
}

QPointF EvalGraph::at(int ply, double win) const {
    const QRectF r = plot();
    // At least 1, so a game without moves does not divide by zero.
    const int plies = std::max(1, screen_.plies());
    return {r.left() + r.width() * ply / plies, r.top() + r.height() * (1 - win / 100)};
}

// The inverse of at() along x, rounded to the nearest ply. On a plot 400 pixels wide with 80
// plies, a click 103 pixels in gives 20.6 and so ply 21. Clicks in the margins clamp to the first
// or last ply.
int EvalGraph::plyAt(double x) const {
    const QRectF r = plot();
    const int plies = screen_.plies();
    if (plies <= 0 || r.width() <= 0) return 0;
    return std::clamp(int(std::lround((x - r.left()) / r.width() * plies)), 0, plies);
}

void EvalGraph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    style::paintPanel(p, frame, 8, GRAPH_DARK, style::palette::line, 1.5);
    const QRectF r = plot();
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(frame.adjusted(1.5, 1.5, -1.5, -1.5), 7, 7);
    p.setClipPath(clip);
    // White's share rises from the bottom: the more of the graph is light, the better for
    // white. Unknown plies break the line.
    std::vector<std::vector<QPointF>> runs(1);
    // Splits the points into stretches without gaps. The list starts with one empty run, so back()
    // is valid from the first point on, and a new run opens only after one that holds points, so
    // several unknown plies in a row make a single break.
    for (std::size_t i = 0; i < points_.size(); ++i) {
        if (!points_[i]) {
            if (!runs.back().empty()) runs.emplace_back();
            continue;
        }
        runs.back().push_back(at(int(i), *points_[i]));
    }
    for (const auto& run : runs) {
        if (run.empty()) continue;
        QPolygonF area;
        // Each run is closed down to the frame's bottom, not the plot's, so the light area also
        // fills the margin below 0 percent.
        area << QPointF(run.front().x(), frame.bottom());
        for (const QPointF& pt : run) area << pt;
        area << QPointF(run.back().x(), frame.bottom());
        p.setPen(Qt::NoPen);
        p.setBrush(GRAPH_LIGHT);
        p.drawPolygon(area);
    }
    p.setPen(QPen(style::rgba(0x80, 0x8c, 0xa8, 0.8), 1, Qt::DashLine));
    p.drawLine(QPointF(frame.left(), r.center().y()), QPointF(frame.right(), r.center().y()));
    // Ends the rounded clip, which was there for the area and the middle line; the ply marker and
    // the dots are drawn without it.
    p.restore();

    // Where the replay stands.
    const double x = at(screen_.ply(), 50).x();
    p.setPen(QPen(style::palette::gold, 2));
    p.drawLine(QPointF(x, frame.top() + 2), QPointF(x, frame.bottom() - 2));

    for (std::size_t i = 0; i < marks_.size(); ++i) {
        // Mark i belongs to move i, whose result is point i + 1. A mark without a known point has
        // no height to stand at and is left out.
        if (marks_[i] == Severity::None || i + 1 >= points_.size() || !points_[i + 1]) continue;
        const QPointF c = at(int(i + 1), *points_[i + 1]);
        p.setPen(QPen(QColor(0x13, 0x18, 0x24), 1.5));
        p.setBrush(severityColour(marks_[i]));
        p.drawEllipse(c, 4.5, 4.5);
    }
}

// A click jumps the replay to the nearest ply; the redraw follows through plyChanged(). Focus goes
// to the screen rather than staying with the graph, so key presses reach the screen.
void EvalGraph::mousePressEvent(QMouseEvent* e) {
    screen_.setPly(plyAt(e->position().x()));
    screen_.setFocus(Qt::MouseFocusReason);
    e->accept();
}

// ---- the view ----

ReviewView::ReviewView(style::StyleKit& kit, ReplayScreen& screen, Hooks hooks)
    : QWidget(&screen), kit_(kit), screen_(screen), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("reviewView"));
    hide();  // holds no pixels of its own: its parts stand in the screen's slots

    // The cast is unchecked: both slots must already carry a ColumnLayout when this view is built.
    // The order of the addWidget calls is the order on screen.
    auto* top = static_cast<style::ColumnLayout*>(screen.graphSlot()->layout());
    graph_ = new EvalGraph(screen);
    top->addWidget(graph_);
    summary_ = new StyledText(kit, QString(), style::subStyle(true));
    summary_->setObjectName(QStringLiteral("reviewSummary"));
    top->addWidget(summary_);
    progress_ = new ProgressBar(kit);
    top->addWidget(progress_);
    request_ = new Button(kit, QStringLiteral("Review this game"), style::Small | style::Gold);
    request_->setAction(QStringLiteral("review"));
    request_->onTrigger = [this](const QString& a, const QString& arg) { act(a, arg); };
    top->addWidget(request_);

    auto* side = static_cast<style::ColumnLayout*>(screen.sideSlot()->layout());
    verdictBox_ = new QWidget;
    verdictBox_->setObjectName(QStringLiteral("verdict"));
    auto* box = new style::ColumnLayout(verdictBox_, 3);
    box->setContentsMargins(0, 0, 0, 0);
    verdict_ = new StyledText(kit, QString(), style::TextStyle{15, true, style::palette::text});
    verdict_->setObjectName(QStringLiteral("verdictTitle"));
    sentence_ = new StyledText(kit, QString(), style::TextStyle{14, false, style::palette::text});
    sentence_->setObjectName(QStringLiteral("sentence"));
    line_ = new StyledText(kit, QString(), style::subStyle(true));
    line_->setObjectName(QStringLiteral("betterLine"));
    box->addWidget(verdict_);
    box->addWidget(sentence_);
    box->addWidget(line_);
    side->addWidget(verdictBox_);
    // "Try again": the position before the move, the player looks for a better one.
    tryBox_ = new QWidget;
    tryBox_->setObjectName(QStringLiteral("try"));
    auto* tryColumn = new style::ColumnLayout(tryBox_, 6);
    tryColumn->setContentsMargins(0, 0, 0, 0);
    tryText_ = new StyledText(kit, QString(), style::TextStyle{14, true, style::palette::text});
    tryText_->setObjectName(QStringLiteral("tryText"));
    tryColumn->addWidget(tryText_);
    auto* tryRow = new style::TileGrid(8);
    tryRow->setColumns(2);
    tryButton_ = new Button(kit, QStringLiteral("Try again"), style::Small | style::Gold);
    tryButton_->setAction(QStringLiteral("retry"));
    tryButton_->onTrigger = [this](const QString& a, const QString& arg) { act(a, arg); };
    tryEnd_ = new Button(kit, QStringLiteral("Back to the game"), style::Small | style::Outline);
    tryEnd_->setAction(QStringLiteral("tryEnd"));
    tryEnd_->onTrigger = [this](const QString& a, const QString& arg) { act(a, arg); };
    tryRow->addTile(tryButton_);
    tryRow->addTile(tryEnd_);
    tryColumn->addWidget(tryRow);
    side->addWidget(tryBox_);
    momentsTitle_ = new StyledText(kit, QStringLiteral("Key moments"),
                                   style::TextStyle{13, true, style::palette::muted});
    side->addWidget(momentsTitle_);
    moments_ = new style::TileGrid(6);
    moments_->setColumns(3);
    side->addWidget(moments_);

    // With this view as the context object, Qt drops the connection when the view is destroyed, so
    // the lambda cannot run on a dead one.
    connect(&screen, &ReplayScreen::plyChanged, this, [this](int ply) { plyChanged(ply); });
    // Starts from an empty state, which hides the parts that have nothing to show. It has to come
    // last, since show() touches the widgets created above.
    show(ReviewShown{});
}

// Replaces the whole state and redraws from it, so a caller passes everything each time, not just
// what changed. There are three cases: a finished review, a provisional one still under way, and
// none, where the file's scores may stand in.
void ReviewView::show(ReviewShown shown) {
    shown_ = std::move(shown);
    const int plies = screen_.plies();
    const GameReview* review = shown_.review ? &*shown_.review : nullptr;

    auto points = graphPoints(shown_, plies);
    std::vector<Severity> marks;
    std::vector<MoveMark> moveMarks;
    if (review) {
        for (const MoveReview& m : review->moves) marks.push_back(m.severity);
    } else {
        marks = shown_.fileMarks;
    }
    for (const Severity s : marks)
        moveMarks.push_back({qs(std::string(severityMark(s))), severityColour(s)});
    // Entry 0 is skipped because the start alone makes no graph. This must be worked out before
    // the points are moved into the graph below.
    const bool anyPoint =
        std::any_of(points.begin() + 1, points.end(), [](const auto& p) { return p.has_value(); });
    graph_->setVisible(anyPoint);
    graph_->setPoints(std::move(points), std::move(marks));
    screen_.setMoveMarks(std::move(moveMarks));

    const bool soFar = review && review->provisional;
    if (soFar) {
        // A review under way: the marks found so far, no accuracy yet.
        std::vector<TextRun> runs;
        runs.emplace_back(QStringLiteral("So far  "), true, style::palette::muted);
        for (const auto& [name, s] :
             {std::pair{"White", review->white}, {"Black", review->black}}) {
            if (name[0] == 'B')
                runs.emplace_back(QStringLiteral("  ·  "), false, style::palette::muted);
            runs.emplace_back(QString::fromUtf8(name), true, style::palette::text);
            // Worst first while the review runs; the finished summary below lists the same counts
            // mildest first. A count of zero is left out, and a side with none at all gets a dash
            // here, whereas the finished line then shows just its accuracy.
            const std::pair<int, Severity> counts[] = {{s.blunders, Severity::Blunder},
                                                       {s.mistakes, Severity::Mistake},
                                                       {s.inaccuracies, Severity::Inaccuracy}};
            bool any = false;
            for (const auto& [n, sev] : counts) {
                if (n <= 0) continue;
                any = true;
                runs.emplace_back(
                    QStringLiteral(" %1%2").arg(n).arg(qs(std::string(severityMark(sev)))), true,
                    severityColour(sev));
            }
            if (!any) runs.emplace_back(QStringLiteral(" –"), true, style::palette::muted);
        }
        summary_->setRuns(std::move(runs));
        summary_->show();
    } else if (review) {
        auto side = [](const char* name, const SideSummary& s) {
            std::vector<TextRun> runs;
            runs.emplace_back(QString::fromUtf8(name), true, style::palette::text);
            runs.emplace_back(QStringLiteral(" %1").arg(percent(s.accuracy)), true,
                              style::palette::gold);
            const std::pair<int, Severity> counts[] = {{s.inaccuracies, Severity::Inaccuracy},
                                                       {s.mistakes, Severity::Mistake},
                                                       {s.blunders, Severity::Blunder}};
            for (const auto& [n, sev] : counts)
                if (n > 0)
                    runs.emplace_back(
                        QStringLiteral(" %1%2").arg(n).arg(qs(std::string(severityMark(sev)))),
                        true, severityColour(sev));
            return runs;
        };
        std::vector<TextRun> runs;
        runs.emplace_back(QStringLiteral("Accuracy  "), true, style::palette::muted);
        for (auto& r : side("White", review->white)) runs.push_back(std::move(r));
        runs.emplace_back(QStringLiteral("  ·  "), false, style::palette::muted);
        for (auto& r : side("Black", review->black)) runs.push_back(std::move(r));
        summary_->setRuns(std::move(runs));
        summary_->show();
    } else if (anyPoint) {
        summary_->setText(QStringLiteral("Scores from the file; not reviewed here yet."));
        summary_->show();
    } else {
        summary_->hide();
    }
    // The bar shows while no finished review exists and progress is reported, so it can stand
    // beside the provisional summary. A finished review hides it even if progress is still set.
    progress_->setVisible((!review || soFar) && shown_.progress.has_value());
    if (shown_.progress)
        static_cast<ProgressBar*>(progress_)->setProgress(shown_.progress->first,
                                                          shown_.progress->second);
    // Offered only when there is neither a review nor one in progress, and the caller permits it.
    request_->setVisible(!review && !shown_.progress && shown_.canRequest);
    rebuildMoments();
    // The ply has not moved, but the verdict, arrow and try controls must be read afresh from the
    // new review. This also ends in the relayout that the visibility changes above need.
    plyChanged(screen_.ply());
}

void ReviewView::rebuildMoments() {
    // No review is written as {-1}, which differs from a review whose list of key moments is
    // empty.
    const std::vector<int> want = shown_.review ? shown_.review->keyMoments : std::vector<int>{-1};
    // show() may run again and again as a review progresses; an unchanged list keeps its buttons
    // instead of being rebuilt under the player's pointer.
    if (want == momentsShown_) return;
    momentsShown_ = want;
    // A fresh grid: the old tiles go with the old one.
    auto* side = static_cast<style::ColumnLayout*>(screen_.sideSlot()->layout());
    side->removeWidget(moments_);
    // Deleted once control is back in the event loop, so a tile whose click handler is still
    // running is not destroyed beneath it. The new grid is appended to the column, which keeps it
    // below its title.
    moments_->deleteLater();
    moments_ = new style::TileGrid(6);
    moments_->setColumns(3);
    side->addWidget(moments_);
    const GameReview* review = shown_.review ? &*shown_.review : nullptr;
    const bool any = review && !review->keyMoments.empty();
    momentsTitle_->setVisible(any);
    moments_->setVisible(any);
    if (!any) return;
    for (const int index : review->keyMoments) {
        // Key moments are 0-based move indexes. In a game from the usual start, index 13 becomes
        // ply 14, Black's seventh move, labelled like "7...Nf6". The button carries the ply as
        // text, and act() turns it back into a number.
        const int ply = index + 1;
        if (ply > screen_.plies()) continue;
        const MoveReview& m = review->moves[static_cast<std::size_t>(index)];
        auto* b = new Button(
            kit_, numbered(screen_, ply, true) + qs(std::string(severityMark(m.severity))),
            style::Small | style::Outline);
        style::ButtonLook look = b->look();
        look.padH = 4;
        look.labelPx = 13;
        b->setLook(look);
        b->setAction(QStringLiteral("moment"), QString::number(ply));
        b->onTrigger = [this](const QString& a, const QString& arg) { act(a, arg); };
        moments_->addTile(b);
    }
}

void ReviewView::act(const QString& action, const QString& argument) {
    if (action == "review") {
        if (hooks_.request) hooks_.request();
    } else if (action == "moment") {
        screen_.setPly(argument.toInt());
    } else if (action == "retry") {
        startTry();
    } else if (action == "tryEnd") {
        screen_.endTry();
    }
}

void ReviewView::startTry() {
    // During a try the screen stands on another position than the judged move's, so a repeated try
    // goes back to the remembered ply instead of asking the screen.
    const int ply = try_ == Try::None ? screen_.ply() : tryAt_;
    const GameReview* review = shown_.review ? &*shown_.review : nullptr;
    // A try needs a finished review, a judge to ask and a move to improve on; otherwise nothing
    // changes. Later steps rely on this: picked() calls the judge without testing it again.
    if (!review || review->provisional || !hooks_.judge || ply < 1 ||
        ply > static_cast<int>(review->moves.size()))
        return;
    tryAt_ = ply;
    try_ = Try::Picking;
    // A new round makes a reply still waiting from the previous attempt void, even when the ply is
    // the same.
    ++tryRound_;
    // The board goes to the position before the move: to improve on ply 27 it shows the position
    // after ply 26.
    screen_.startTry(ply - 1, [this](Move m) { picked(m); });
    refreshTry();
}

void ReviewView::picked(Move move) {
    // Set before the judge is called, because the callback accepts a result only in this stage; an
    // answer given at once would otherwise be dropped.
    try_ = Try::Judging;
    refreshTry();
    // The answer may come after the view is gone. QPointer turns null then, and the callback does
    // nothing.
    const QPointer<ReviewView> guard(this);
    const int at = tryAt_;
    hooks_.judge(screen_.positionAt(at - 1).fen(), Position::uci(move),
                 [guard, at, move](std::optional<MoveReview> result) {
                     // The try may have ended, or another begun, meanwhile.
                     if (guard && guard->try_ == Try::Judging && guard->tryAt_ == at)
                         guard->judged(move, result);
                 });
}

// Ends the judging: decides whether the move holds, words the result, reveals the review's own
// answer and plans the engine's reply. An empty result means the check failed; it counts as not
// accepted but is worded as unchecked.
void ReviewView::judged(Move move, const std::optional<MoveReview>& result) {
    try_ = Try::Judged;
    // Strictly below the threshold: if it were 5, a loss of 4.9 would be accepted and one of 5.0
    // refused.
    tryAccepted_ = result && result->drop < shown_.inaccuracy;
    // A copy, since the move is played on it further down. The SAN is taken first, because it
    // describes the move from the position before it.
    Position before = screen_.positionAt(tryAt_ - 1);
    const QString san = qs(before.san(move));
    QString text;
    if (!result) {
        text = QStringLiteral("%1 could not be checked.").arg(san);
    } else if (tryAccepted_) {
        text = result->better.empty() ? QStringLiteral("%1 is the best move. Well found!").arg(san)
                                      : QStringLiteral("%1 holds. Well found!").arg(san);
    } else {
        // A refused move needs a word for its fault, so one that crossed the threshold without a
        // severity is called an inaccuracy.
        const Severity s =
            result->severity == Severity::None ? Severity::Inaccuracy : result->severity;
        const char* what = s == Severity::Blunder   ? "a blunder"
                           : s == Severity::Mistake ? "a mistake"
                                                    : "an inaccuracy";
        text = QStringLiteral("%1 is %2 too (%3 Win% points lost).")
                   .arg(san, QString::fromUtf8(what))
                   .arg(int(std::lround(result->drop)));
        if (!result->sentence.empty()) {
            // Its own words, without the better move (the player looks for it).
            std::string words = result->sentence;
            // Keeps the first sentence with its full stop: "It hangs a knight. Nf3 was better." is
            // cut to 18 characters, "It hangs a knight." If what remains itself names the better
            // move, it is left out altogether.
            const auto cut = words.find(". ");
            if (cut != std::string::npos) words.resize(cut + 1);
            if (words.find(" was better.") == std::string::npos) text += " " + qs(words);
        }
    }
    // Now the answer may show.
    sentence_->setVisible(!sentence_->text().isEmpty());
    // plyChanged() filled both texts and refreshTry() merely hid them, so an empty text means
    // there is nothing to reveal.
    line_->setVisible(!line_->text().isEmpty());
    tryText_->setText(text);
    tryText_->setStyle(style::TextStyle{
        14, true, tryAccepted_ ? style::palette::green : severityColour(Severity::Mistake)});
    refreshTry();

    // The engine answers on the board a moment later, as a puzzle's opponent does: after a
    // refused move its answer is the refutation the words speak of.
    if (!result || result->reply.empty()) return;
    // The reply is written for the position after the player's move, so that move must be made
    // before the reply can be read. A reply that yields no move is dropped.
    before.make(move);
    const Move reply = before.fromUci(result->reply);
    if (!reply) return;
    const QPointer<ReviewView> guard(this);
    // The round is copied into the callback, since the stage alone could match again if a second
    // try were judged before this pause ends.
    kit_.scheduler().after(PuzzleTimings::REPLY_PAUSE, [guard, round = tryRound_, reply] {
        // Not when the try has ended or started over meanwhile.
        if (guard && guard->try_ == Try::Judged && guard->tryRound_ == round)
            guard->screen_.playReply(reply);
    });
}

// Brings the try controls in line with try_ and the current ply, then lays the screen out again.
// The result text of a judged try is not written here: judged() sets it beforehand.
void ReviewView::refreshTry() {
    const GameReview* review = shown_.review ? &*shown_.review : nullptr;
    const int ply = screen_.ply();
    // Only a move with a severity in a finished review can be tried again; there is nothing to
    // improve on otherwise.
    const bool judgedMove =
        review && !review->provisional && ply >= 1 &&
        ply <= static_cast<int>(review->moves.size()) &&
        review->moves[static_cast<std::size_t>(ply - 1)].severity != Severity::None;
    const bool offered = shown_.canTry && hooks_.judge && judgedMove;
    // A running try keeps its box even where a new one would not be offered, so the way back to
    // the game stays in reach.
    tryBox_->setVisible(offered || try_ != Try::None);
    tryEnd_->setVisible(try_ != Try::None);
    // Hidden while picking or judging: a try can be started or repeated, but not restarted
    // halfway.
    tryButton_->setVisible(try_ == Try::None || try_ == Try::Judged);
    tryButton_->setLabel(try_ == Try::Judged && !tryAccepted_ ? QStringLiteral("Try again")
                         : try_ == Try::Judged                ? QStringLiteral("Try another")
                                                              : QStringLiteral("Try again"));
    if (try_ == Try::Picking) {
        const Position& before = screen_.positionAt(tryAt_ - 1);
        tryText_->setStyle(style::TextStyle{14, true, style::palette::text});
        tryText_->setText(
            QStringLiteral("Find a better move for %1.")
                .arg(before.side == WHITE ? QStringLiteral("White") : QStringLiteral("Black")));
    } else if (try_ == Try::Judging) {
        tryText_->setStyle(style::TextStyle{14, true, style::palette::muted});
        tryText_->setText(QStringLiteral("Checking your move…"));
    }
    tryText_->setVisible(try_ != Try::None);
    // While the player looks, the answer stays hidden.
    const bool hide = try_ == Try::Picking || try_ == Try::Judging;
    if (hide) {
        sentence_->hide();
        line_->hide();
    }
    screen_.relayout();
}

// Rebuilds the verdict, the better line and the arrow for the given ply. Every path ends in
// refreshTry(), which hides the answer again if a try is being picked or judged, so it must run
// after the visibility is set here.
void ReviewView::plyChanged(int ply) {
    graph_->update();
    if (!screen_.trying()) try_ = Try::None;  // stepping through the game ends a try
    const GameReview* review = shown_.review ? &*shown_.review : nullptr;
    std::optional<std::pair<int, int>> arrow;
    // A review under way says nothing yet of the moves before its first one scored.
    if (!review || ply < 1 || ply > static_cast<int>(review->moves.size()) ||
        ply <= review->knownFrom) {
        // Covers the start, plies beyond the review and moves not yet scored. With knownFrom 10,
        // plies 1 to 10 show nothing and ply 11, moves[10], is the first with a verdict. The old
        // arrow has to be cleared too, or it would stay on the board.
        verdictBox_->hide();
        screen_.setArrow(std::nullopt);
        refreshTry();  // lays out again: the words' room goes to the moves
        return;
    }
    const MoveReview& m = review->moves[static_cast<std::size_t>(ply - 1)];
    const bool judged = m.severity != Severity::None;
    std::vector<TextRun> runs;
    runs.emplace_back(numbered(screen_, ply), true, style::palette::text);
    if (judged)
        runs.emplace_back(qs(std::string(severityMark(m.severity))), true,
                          severityColour(m.severity));
    runs.emplace_back(QStringLiteral("  ") + classWords(m), true,
                      judged ? severityColour(m.severity) : style::palette::muted);
    verdict_->setRuns(std::move(runs));
    // Emptied, not just hidden, for a move without a severity, because judged() later goes by the
    // text to decide what to reveal.
    sentence_->setText(judged ? qs(m.sentence) : QString());
    sentence_->setVisible(judged && !m.sentence.empty());
    QStringList line;
    if (judged)
        for (const std::string& san : m.betterLine) line << qs(san);
    line_->setText(line.isEmpty() ? QString() : QStringLiteral("Better: ") + line.join(' '));
    line_->setVisible(!line.isEmpty());
    verdictBox_->show();
    // The better move as an arrow from where it would have been played.
    if (judged && !m.better.empty()) {
        Position before = screen_.positionAt(ply - 1);
        const games::SanMove better = games::readSan(before, m.better);
        // If the SAN gives no move, the arrow stays empty, and setting it below clears the one
        // from the previous ply.
        if (better.move) arrow = std::make_pair(moveFrom(better.move), moveTo(better.move));
    }
    screen_.setArrow(arrow);
    refreshTry();
}

// Reports the state as shown, not just as stored: texts of hidden parts come out empty, and marks
// and arrow are read back from the screen. The accuracy figures and key moments are present only
// for a finished review.
nlohmann::json ReviewView::describe() const {
    nlohmann::json out;
    const GameReview* review = shown_.review ? &*shown_.review : nullptr;
    out["reviewed"] = review && !review->provisional;
    out["soFar"] = review && review->provisional;  // the marks of a review under way
    // A pair of done and total, or null when no progress is reported.
    out["progress"] = shown_.progress
                          ? nlohmann::json::array({shown_.progress->first, shown_.progress->second})
                          : nlohmann::json();
    // Asks whether the button is shown within the screen, so the answer does not depend on the
    // screen itself being visible.
    out["canReview"] = request_->isVisibleTo(&screen_);
    int points = 0;
    for (const auto& p : graph_->points()) points += p.has_value();
    out["graphPoints"] = points;
    out["graphShown"] = graph_->isVisibleTo(&screen_);
    nlohmann::json marks = nlohmann::json::array();
    for (const MoveMark& m : screen_.moveMarks()) marks.push_back(m.text.toStdString());
    out["marks"] = marks;
    if (review && !review->provisional) {
        auto side = [](const SideSummary& s) {
            return nlohmann::json{{"accuracy", s.accuracy},
                                  {"inaccuracies", s.inaccuracies},
                                  {"mistakes", s.mistakes},
                                  {"blunders", s.blunders}};
        };
        out["white"] = side(review->white);
        out["black"] = side(review->black);
        out["keyMoments"] = review->keyMoments;
    }
    out["summary"] = summary_->isVisibleTo(&screen_) ? summary_->text().toStdString() : "";
    out["verdict"] = verdictBox_->isVisibleTo(&screen_) ? verdict_->text().toStdString() : "";
    out["sentence"] = sentence_->isVisibleTo(&screen_) ? sentence_->text().toStdString() : "";
    out["line"] = line_->isVisibleTo(&screen_) ? line_->text().toStdString() : "";
    const auto drawn = screen_.arrow();  // what the board shows now
    out["arrow"] = drawn ? Position::uci(packMove(drawn->first, drawn->second)) : "";
    // A judged try is split in two here; a move that could not be checked is reported as refused,
    // as tryAccepted_ is false for it.
    out["trying"] = try_ == Try::Picking   ? "picking"
                    : try_ == Try::Judging ? "judging"
                    : try_ == Try::Judged  ? (tryAccepted_ ? "accepted" : "refused")
                                           : "";
    out["tryText"] = tryText_->isVisibleTo(&screen_) ? tryText_->text().toStdString() : "";
    out["reply"] = screen_.tryReply() ? Position::uci(screen_.tryReply()) : "";
    return out;
}

}  // namespace hollmar::gamesui
