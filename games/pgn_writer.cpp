/*
 * Turns kept games into PGN text. writePgn writes the tags from pgnTags, then replays the record's
 * moves on a Position to get their SAN, and feeds the moves and their notes to Lines, which wraps
 * the movetext. Notes are matched to moves by ply index, whether they are the record's own or a
 * set the caller built, so both lists must keep the same order. Tag values are escaped and comment
 * text has its braces and line breaks replaced on the way out, because either would end the field
 * early.
 */
#include "hollmar/games/pgn_writer.h"

#include "hollmar/engine/levels.h"

namespace hollmar::games {
namespace {

std::string pgnDate(const GameRecord& r) {
    // An imported game keeps the date as its file wrote it, even one with unknown parts.
    if (r.imported() && !r.pgnDate.empty()) return r.pgnDate;
    // Only the length and the two dashes are checked: "2026-12-18" becomes "2026.12.18", and any
    // other shape falls through to PGN's unknown date.
    if (r.date.size() == 10 && r.date[4] == '-' && r.date[7] == '-')
        return r.date.substr(0, 4) + "." + r.date.substr(5, 2) + "." + r.date.substr(8, 2);
    return "????.??.??";
}

std::string orUnknown(const std::string& s) {
    return s.empty() ? "?" : s;
}

// PGN's Termination values: a game that ended by the rules (mate, a draw, a resignation)
// ended "normal"; one without a result is "unterminated".
std::string terminationTag(const GameRecord& r) {
    if (r.result == RESULT_UNKNOWN) return "unterminated";
    return "normal";
}

// A comment's text as braces can hold it: no closing brace, one line.
std::string commentText(const std::string& text) {
    std::string out;
    for (char c : text) {
        // PGN comments do not nest, so the first closing brace would end the comment. The opening
        // one changes too, to keep pairs matching: "{a}" becomes "(a)".
        if (c == '}') c = ')';
        if (c == '{') c = '(';
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        out += c;
    }
    return out;
}

// Adds tokens to lines of at most PGN_LINE characters.
class Lines {
  public:
    // A token is not split here, so a number and its move passed together, such as "12. Nf3", stay
    // on one line. The 1 in the sum is the joining space.
    void add(const std::string& token) {
        if (!line_.empty() && line_.size() + 1 + token.size() > PGN_LINE) {
            // A line beginning with "%" would be read as an escape line, one beginning with
            // "[" as a tag by simple readers: take the word before along.
            std::string carried;
            // With "Nf3 {" on the line and "[%eval" to come, the "{" is cut off and opens the next
            // line, which then reads "{ [%eval".
            if (token[0] == '%' || token[0] == '[') {
                const auto space = line_.rfind(' ');
                carried = space == std::string::npos ? line_ : line_.substr(space + 1);
                line_.resize(space == std::string::npos ? 0 : space);
            }
            flush();
            line_ = carried;
        }
        if (!line_.empty()) line_ += ' ';
        line_ += token;
    }
    // A comment: split at its spaces, words longer than a line split within.
    void comment(const std::string& text) {
        // Empty words are not stored, so runs of spaces and line breaks shrink to a single
        // separator.
        std::vector<std::string> words;
        std::string word;
        for (char c : commentText(text)) {
            if (c == ' ') {
                if (!word.empty()) words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        if (!word.empty()) words.push_back(word);
        if (words.empty()) {
            add("{}");
            return;
        }
        // "{ [%eval 0.35] Nf3 was better. }": braces stand apart from the words.
        add("{");
        for (std::string& w : words) {
            while (w.size() > PGN_LINE) {
                add(w.substr(0, PGN_LINE));
                w.erase(0, PGN_LINE);
            }
            add(w);
        }
        add("}");
    }
    // The last line is still in line_ until flushed; without this the result token at the end of a
    // game would be lost.
    std::string finish() {
        flush();
        return text_;
    }

  private:
    void flush() {
        if (line_.empty()) return;
        text_ += line_;
        text_ += '\n';
        line_.clear();
    }
    std::string text_;
    std::string line_;
};

// Glyphs go before the text: a note with nag 4 and a comment gives "$4 { ... }". A null note means
// the move has none.
void addNote(Lines& lines, const MoveNote* note) {
    if (!note) return;
    for (int nag : note->nags) {
        std::string token(1, '$');
        token.append(std::to_string(nag));
        lines.add(token);
    }
    if (!note->comment.empty()) lines.comment(note->comment);
}

}  // namespace

// A level outside the table takes the nearest end, so -1 gives the first name and the index stays
// within LEVELS.
std::string computerName(int level) {
    const int i = level < 0                                  ? 0
                  : level >= static_cast<int>(LEVELS.size()) ? static_cast<int>(LEVELS.size()) - 1
                                                             : level;
    return "hollmar (" + std::string(LEVELS[i].name) + ")";
}

std::string escapeTagValue(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '\\' || c == '"') out += '\\';
        // The cast matters where char is signed: bytes of UTF-8 letters would be negative there,
        // count as below 0x20 and turn into spaces.
        if (c == '\n' || c == '\r' || c == '\t' || (static_cast<unsigned char>(c) < 0x20)) c = ' ';
        out += c;
    }
    return out;
}

// PGN's seven standard tags come first and in their fixed order, then those worked out from the
// record, then the record's remaining tags, then the caller's. The order also sets precedence,
// since a name already in the list is not added again.
std::vector<Tag> pgnTags(const GameRecord& r, const std::vector<Tag>& extra) {
    std::string event;
    std::string site = "hollmar";
    std::string round = "-";
    std::string white;
    std::string black;
    if (r.mode == "ai") {
        event = "Game against the computer";
        const std::string player = "Player";
        // Color 0 means the player has White.
        white = r.color == 0 ? player : computerName(r.level);
        black = r.color == 0 ? computerName(r.level) : player;
    } else if (r.mode == "friend") {
        event = "Two-player game";
        white = "White";
        black = "Black";
    } else {
        event = orUnknown(r.event);
        site = orUnknown(r.site);
        round = r.round.empty() ? "-" : r.round;
        white = orUnknown(r.white);
        black = orUnknown(r.black);
    }
    std::vector<Tag> tags = {{"Event", event},    {"Site", site},   {"Date", pgnDate(r)},
                             {"Round", round},    {"White", white}, {"Black", black},
                             {"Result", r.result}};
    if (!r.eco.empty()) tags.push_back({"ECO", r.eco});
    if (!r.opening.empty()) tags.push_back({"Opening", r.opening});
    tags.push_back({"PlyCount", std::to_string(sanMoves(r).size())});
    tags.push_back({"Termination", terminationTag(r)});
    tags.push_back({"TimeControl", "-"});
    // Both FENs pass through Position, so the texts compared come from the same writer. PGN needs
    // SetUp "1" beside a FEN tag for a game that starts elsewhere.
    if (Position(r.startFen).fen() != Position(START_FEN).fen()) {
        tags.push_back({"SetUp", "1"});
        tags.push_back({"FEN", r.startFen});
    }
    // Looks at the list as it grows, so a name repeated within r.tags or extra keeps only its
    // first value.
    auto taken = [&tags](const std::string& name) {
        for (const Tag& t : tags)
            if (t.name == name) return true;
        return false;
    };
    // The caller's tags stand for the record's own of the same name (a review's Annotator
    // for the file's).
    auto added = [&extra](const std::string& name) {
        for (const Tag& t : extra)
            if (t.name == name) return true;
        return false;
    };
    for (const Tag& t : r.tags)
        if (!taken(t.name) && !added(t.name)) tags.push_back(t);
    for (const Tag& t : extra)
        if (!taken(t.name)) tags.push_back(t);
    return tags;
}

// Writes the record with its own notes and no extra tags.
std::string writePgn(const GameRecord& record) {
    PgnAnnotations own;
    own.moves = record.notes;
    own.intro = record.intro;
    return writePgn(record, own);
}

// Uses only the notes passed in and does not look at r.notes; a caller who wants those kept must
// merge them first, as reviewAnnotations does.
std::string writePgn(const GameRecord& r, const PgnAnnotations& notes) {
    std::string out;
    for (const Tag& t : pgnTags(r, notes.tags))
        out += "[" + t.name + " \"" + escapeTagValue(t.value) + "\"]\n";
    out += '\n';

    Lines lines;
    if (!notes.intro.empty()) lines.comment(notes.intro);
    Position pos(r.startFen);
    // "1. e4 e5" needs no second number, but a note between them gives "1. e4 { best } 1... e5".
    bool needNumber = true;  // after a comment or at the start, black's move gets "n..."
    // Without both kings no moves are replayed; the tags and the result are still written.
    if (pos.hasBothKings()) {
        std::size_t ply = 0;
        for (const std::string& uci : r.moves) {
            const Move m = pos.fromUci(uci);
            // A move that cannot be read ends the movetext; those before it stay, and the result
            // follows.
            if (!m) break;
            // SAN, side and move number all describe the position before the move, so they are
            // read before pos.make changes it.
            const std::string san = pos.san(m);
            if (pos.side == WHITE)
                lines.add(std::to_string(pos.full) + ". " + san);
            else if (needNumber)
                lines.add(std::to_string(pos.full) + "... " + san);
            else
                lines.add(san);
            pos.make(m);
            // The notes may be fewer than the moves; the moves beyond them get none.
            const MoveNote* note = ply < notes.moves.size() ? &notes.moves[ply] : nullptr;
            addNote(lines, note);
            needNumber = note && !note->empty();
            ++ply;
        }
    }
    lines.add(r.result);
    out += lines.finish();
    // The blank line sets this game apart from the next when several are joined into one text.
    out += '\n';
    return out;
}

std::string writePgn(const std::vector<GameRecord>& records) {
    std::string out;
    for (const GameRecord& r : records) out += writePgn(r);
    return out;
}

}  // namespace hollmar::games
