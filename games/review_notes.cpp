/*
 * Carries scores and remarks between reviews and PGN notes. reviewAnnotations merges a review with
 * the notes a game already has into a set that writePgn can take, while evalsFromNotes goes the
 * other way and reads scores out of "[%eval ...]" commands. Both work by move index, so entry i
 * belongs to move i of the record. evalCommand and withoutEval share EVAL_OPEN, so what one
 * recognises the other can remove.
 */
#include "hollmar/games/review_notes.h"

#include <algorithm>

#include "hollmar/core/position.h"

namespace hollmar::games {

namespace {

// The closing space is part of the match, so a longer command name that begins the same is not
// taken for a score.
constexpr std::string_view EVAL_OPEN = "[%eval ";

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(' ');
    text = text.substr(first, last - first + 1);
    // Runs of spaces left where a command was cut out.
    std::string out;
    for (const char c : text)
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    return out;
}

}  // namespace

// Takes the first command only. One without a closing bracket counts as none.
std::optional<std::string> evalCommand(const std::string& comment) {
    const auto at = comment.find(EVAL_OPEN);
    if (at == std::string::npos) return std::nullopt;
    const auto start = at + EVAL_OPEN.size();
    const auto end = comment.find(']', start);
    if (end == std::string::npos) return std::nullopt;
    std::string value = comment.substr(start, end - start);
    // "[%eval 0.35,12]" carries a depth after the score.
    if (const auto comma = value.find(','); comma != std::string::npos) value.resize(comma);
    return trimmed(value);
}

std::string withoutEval(const std::string& comment) {
    std::string text = comment;
    // Each pass erases one command or stops, so the search from the start ends. "a [%eval 0.3] b"
    // leaves two spaces, which trimmed makes one: "a b".
    for (auto at = text.find(EVAL_OPEN); at != std::string::npos; at = text.find(EVAL_OPEN)) {
        const auto end = text.find(']', at);
        // An unclosed command stays in the text, since its end is unknown.
        if (end == std::string::npos) break;
        text.erase(at, end - at + 1);
    }
    return trimmed(text);
}

PgnAnnotations reviewAnnotations(const GameRecord& record, const GameReview& review) {
    PgnAnnotations notes;
    notes.intro = record.intro;
    notes.tags.push_back({"Annotator", REVIEW_ANNOTATOR});
    // The longer list decides, so the file's notes on moves the review did not reach are kept.
    const std::size_t count = std::max(review.moves.size(), record.notes.size());
    for (std::size_t i = 0; i < count; ++i) {
        const bool judged = i < review.moves.size();
        MoveNote note;
        std::string comment;
        if (judged) {
            const MoveReview& r = review.moves[i];
            // A nag of 0 means this severity has no glyph.
            if (const int nag = severityNag(r.severity)) note.nags.push_back(nag);
            // The move that mates leaves no score to give.
            const bool mates = isMateScore(r.after) && mateMoves(r.after) == 0;
            if (!mates) comment = "[%eval " + evalText(r.after) + "]";
            // The score comes first, then the sentence, then the file's own words, each joined by
            // a space only if something stands before it.
            if (!r.sentence.empty()) comment += (comment.empty() ? "" : " ") + r.sentence;
        }
        if (i < record.notes.size()) {
            const MoveNote& own = record.notes[i];
            // The file's own move marks give way to the review's; its other glyphs stay.
            for (const int nag : own.nags) {
                const bool assessment = nag >= 1 && nag <= 6;
                // If the review gave 4 and the file has 2 and 14, the 2 is dropped and the 14
                // added, leaving 4 and 14. The find keeps a glyph from appearing twice.
                if (std::find(note.nags.begin(), note.nags.end(), nag) == note.nags.end() &&
                    !(assessment && judged && !note.nags.empty()))
                    note.nags.push_back(nag);
            }
            // Another program's scores give way to ours.
            const std::string rest = judged ? withoutEval(own.comment) : own.comment;
            if (!rest.empty()) comment += (comment.empty() ? "" : " ") + rest;
        }
        note.comment = comment;
        notes.moves.push_back(std::move(note));
    }
    return notes;
}

// Gives one entry for each move, empty where there is no note, no command or no readable score.
std::vector<std::optional<int>> evalsFromNotes(const GameRecord& record) {
    std::vector<std::optional<int>> evals(record.moves.size());
    // The start position may have Black to move, so an even index alone does not tell who moved.
    // With White first, i = 0 gives whiteToMove false, as Black is to answer.
    const bool whiteFirst = Position(record.startFen).side == WHITE;
    for (std::size_t i = 0; i < record.moves.size() && i < record.notes.size(); ++i) {
        const auto text = evalCommand(record.notes[i].comment);
        if (!text) continue;
        // After move i it is the other side's turn.
        const bool whiteToMove = (i % 2 == 0) != whiteFirst;
        int score = 0;
        if (parseEvalText(*text, whiteToMove, score)) evals[i] = score;
    }
    return evals;
}

}  // namespace hollmar::games
