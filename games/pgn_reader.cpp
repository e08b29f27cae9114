/*
 * Turns PGN text into games whose moves have been checked against the rules, plus a list of
 * problems for what did not read. One pass runs over the text: step() looks at the character at
 * i_, hands it to the handler for a comment, tag, variation, annotation or symbol, and moves i_
 * on. The handlers share cur_, the game being built; tags come first, then the start position is
 * set up from them, and each move is resolved in the position its predecessors left. The first
 * problem marks the game failed, yet scanning goes on so that the next game is found.
 * importedRecord() then turns a game that was read into a record, replaying its moves to work out
 * how it ended.
 */
#include "hollmar/games/pgn_reader.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "hollmar/games/fen_check.h"
#include "hollmar/games/san.h"

namespace hollmar::games {
namespace {

// Leaves out '\n' on purpose, because line ends must go through newline() to be counted. '\r' is a
// plain space, so CRLF text reads like LF text.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// The set takes in digits, dots, dashes, slashes and marks, so "12.e4", "1/2-1/2", "O-O" and
// "e4!?" each arrive as one token and are taken apart later. "*" is not in it; step() handles it
// alone.
bool isSymbolChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) ||
           std::string_view("_+#=:-/.!?").find(c) != std::string_view::npos;
}
bool isResultToken(std::string_view s) {
    return s == "1-0" || s == "0-1" || s == "1/2-1/2" || s == "*";
}
// An absent Variant tag reaches this as an empty string and counts as standard. The case is
// ignored.
bool isStandardVariant(std::string v) {
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
    return v.empty() || v == "standard" || v == "chess" || v == "normal";
}
// "!" 1, "?" 2, "!!" 3, "??" 4, "!?" 5, "?!" 6.
int markNag(std::string_view s) {
    if (s == "!") return 1;
    if (s == "?") return 2;
    if (s == "!!") return 3;
    if (s == "??") return 4;
    if (s == "!?") return 5;
    if (s == "?!") return 6;
    // 0 means no known mark, including an empty string or a longer run such as "!!!"; callers test
    // for it before adding a NAG.
    return 0;
}

// Shows at most 24 bytes of the token, so a long run of junk cannot fill a message.
std::string quoted(std::string_view token) {
    std::string t(token.substr(0, 24));
    if (token.size() > 24) t += "…";
    return "\"" + t + "\"";
}

// Gives "" when neither side is known, which lets PgnProblem::text() drop the brackets. With one
// side known the other shows as "?", for example "Ann – ?".
std::string playersOf(const std::vector<Tag>& tags) {
    std::string white;
    std::string black;
    for (const Tag& t : tags) {
        if (t.name == "White") white = t.value;
        if (t.name == "Black") black = t.value;
    }
    if ((white.empty() || white == "?") && (black.empty() || black == "?")) return "";
    return (white.empty() ? "?" : white) + " – " + (black.empty() ? "?" : black);
}

// Serves one text: run() moves the result out, so a second text needs a new Reader. The text is
// held as a view and must stay alive during the run.
class Reader {
  public:
    Reader(std::string_view text, const PgnLimits& limits) : text_(text), limits_(limits) {}

    PgnRead run() {
        if (text_.size() > limits_.maxBytes) {
            out_.refused = true;
            out_.problems.push_back(
                {0, 0, "",
                 "the text is larger than " + std::to_string(limits_.maxBytes >> 20) + " MB"});
            return std::move(out_);
        }
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;
        while (i_ < text_.size() && !stopped_) step();
        // Must come before finishGame(), which resets depth_ and closes the game.
        if (depth_ > 0 && cur_.open) fail("a variation is never closed");
        finishGame();
        return std::move(out_);
    }

  private:
    // ---- the game being read ----
    struct Current {
        bool open = false;
        bool movetext = false;  // a move or other movetext seen
        // Once set, tags, moves, comments and NAGs are no longer stored; the game is only followed
        // to its end and then counted as skipped.
        bool failed = false;
        // Whether position() has run. It is put off until the first move, when the FEN and Variant
        // tags have been read.
        bool positioned = false;
        bool lineSkipped = false;  // a line too long was passed over: a tag starts the next game
        PgnGame game;
        Position pos;
        std::string resultToken;
    };

    // Does nothing when a game is open already. At the game limit it opens none and stops the run
    // instead, which is why callers test cur_.open again afterwards.
    void openGame() {
        if (cur_.open) return;
        // Skipped games count towards the limit too, so a text full of broken games is also
        // bounded. The problem is raised only when something tries to open one more game, not by
        // blank space or comments after the last one.
        if (out_.games.size() + static_cast<std::size_t>(out_.skipped) >= limits_.maxGames) {
            out_.problems.push_back(
                {0, line_, "",
                 "only the first " + std::to_string(limits_.maxGames) + " games were read"});
            stopped_ = true;
            return;
        }
        // Replaces the whole state, so no flag, tag or position of the previous game carries over.
        cur_ = Current();
        cur_.open = true;
        cur_.game.number = ++numbered_;
        cur_.game.line = line_;
    }

    // Only a game's first problem is recorded, since later ones are mostly its consequences. A
    // problem met outside a game opens one, so that it has a number to be reported under. A line
    // of -1 means the current line; callers pass another when the cause lies further up.
    void fail(const std::string& message, int line = -1) {
        if (!cur_.open) openGame();
        if (!cur_.open || cur_.failed) return;
        cur_.failed = true;
        out_.problems.push_back(
            {cur_.game.number, line < 0 ? line_ : line, playersOf(cur_.game.tags), message});
    }

    void finishGame() {
        depth_ = 0;
        if (!cur_.open) return;
        cur_.open = false;
        const bool empty =
            cur_.game.tags.empty() && cur_.game.moves.empty() && cur_.resultToken.empty();
        // Tested before `empty`, so junk that opened a game without leaving a tag or move still
        // counts as skipped and keeps its number.
        if (cur_.failed) {
            ++out_.skipped;
            return;
        }
        if (empty) {
            --numbered_;  // nothing there (a comment alone, blank lines): not a game
            return;
        }
        if (!cur_.positioned && !position()) {
            ++out_.skipped;
            return;
        }
        PgnGame& g = cur_.game;
        const std::string tagResult = g.tag("Result");
        // The Result tag decides when it holds one of the four result tokens; the token after the
        // moves is used only when the tag is missing or holds something else. With neither, the
        // result stays RESULT_UNKNOWN.
        if (isResultToken(tagResult))
            g.result = tagResult;
        else if (!cur_.resultToken.empty())
            g.result = cur_.resultToken;
        out_.games.push_back(std::move(g));
    }

    // Sets up the start position from the tags, before the first move.
    bool position() {
        // Set before the checks, so the start position is worked out once for a game even if they
        // fail.
        cur_.positioned = true;
        const std::string variant = cur_.game.tag("Variant");
        if (!isStandardVariant(variant)) {
            fail("the variant " + quoted(variant) + " is not standard chess", cur_.game.line);
            return false;
        }
        const std::string fen = cur_.game.tag("FEN");
        if (!fen.empty()) {
            const FenCheck check = checkFen(fen);
            if (!check.ok) {
                fail(check.variant ? "the start position is set up for Chess960, not standard chess"
                                   : "bad FEN: " + check.error,
                     cur_.game.line);
                return false;
            }
            // Stores the checker's FEN rather than the tag's own text; every move and the later
            // replay start from it.
            cur_.game.startFen = check.fen;
        }
        cur_.pos = Position(cur_.game.startFen);
        return true;
    }

    // ---- reading ----
    char at(std::size_t k) const { return k < text_.size() ? text_[k] : '\0'; }

    // Call this after i_ has passed the '\n', because checkLine() measures the new line from i_.
    // It may move i_ further, to the end of a line that is too long.
    void newline() {
        ++line_;
        lineStart_ = true;
        checkLine();
    }

    // At the start of each line: a line longer than the bound spoils its game and is
    // skipped whole, so no token or comment can grow with it.
    void checkLine() {
        const std::size_t end = text_.find('\n', i_);
        const std::size_t length = (end == std::string_view::npos ? text_.size() : end) - i_;
        if (length <= limits_.maxLine) return;
        fail("line " + std::to_string(line_) + " is longer than " +
             std::to_string(limits_.maxLine) + " characters");
        // Tags on the skipped line may have been lost, so tagPair() treats the next tag as the
        // start of another game instead of adding it to this one.
        cur_.lineSkipped = true;
        // Stops on the '\n' rather than after it, so the usual path still counts the line.
        i_ = end == std::string_view::npos ? text_.size() : end;
    }

    void step() {
        // Later lines are checked by newline(), but no newline precedes the first one. i_ is 0
        // here, or 3 after a byte-order mark.
        if (line_ == 1 && i_ <= 3 && !checkedFirst_) {
            checkedFirst_ = true;
            checkLine();
            if (i_ >= text_.size()) return;
        }
        const char c = text_[i_];
        if (c == '\n') {
            ++i_;
            newline();
            return;
        }
        const bool startOfLine = lineStart_;
        lineStart_ = false;  // "%" escapes only in the first column
        if (isSpace(c)) {
            ++i_;
            return;
        }
        if (c == '%' && startOfLine) {
            skipLine();
            return;
        }
        if (c == '{') {
            braceComment();
            return;
        }
        if (c == ';') {
            const std::size_t end = text_.find('\n', i_);
            const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
            addComment(text_.substr(i_ + 1, stop - i_ - 1));
            i_ = stop;
            return;
        }
        if (c == '(') {
            ++i_;
            if (!cur_.open) openGame();
            // Counts as movetext, so a tag that follows starts a new game.
            cur_.movetext = true;
            // With the default limit of 32 the 33rd open bracket fails the game. The depth is a
            // plain counter, not recursion, and goes on counting past the limit so that closing
            // brackets still pair up.
            if (++depth_ > limits_.maxDepth && depth_ == limits_.maxDepth + 1)
                fail("variations are nested more than " + std::to_string(limits_.maxDepth) +
                     " deep");
            return;
        }
        if (c == ')') {
            ++i_;
            // A closing bracket with nothing open is ignored, which keeps depth_ from going below
            // 0.
            if (depth_ > 0) --depth_;
            return;
        }
        // Inside a variation a "[" counts as a tag only in the first column; elsewhere it is
        // passed over with the rest of the variation.
        if (c == '[' && (depth_ == 0 || startOfLine)) {
            // A tag line while a variation is still open: it was never closed.
            if (depth_ > 0) {
                fail("a variation is never closed");
                depth_ = 0;
            }
            tagPair();
            return;
        }
        // Comes after the cases for comments and brackets, so those still work in here, and before
        // those for results and moves. A "1-0" or "*" in a variation therefore does not end the
        // game, and its moves are never checked.
        if (depth_ > 0) {
            // Inside a variation only the structure matters.
            ++i_;
            while (i_ < text_.size() && isSymbolChar(text_[i_])) ++i_;
            return;
        }
        if (c == '$') {
            ++i_;
            int value = 0;
            std::size_t digits = 0;
            while (i_ < text_.size() && isDigit(text_[i_])) {
                // Adds up at most four digits, so value stays at 9999 or below however long the
                // run is, while the remaining digits are still consumed. "$300" and a "$" without
                // digits both fail the game.
                if (digits++ < 4) value = value * 10 + (text_[i_] - '0');
                ++i_;
            }
            if (digits == 0 || value > 255) {
                fail("unreadable annotation after \"$\"");
                return;
            }
            addNag(value);
            return;
        }
        if (c == '*') {
            ++i_;
            result("*");
            return;
        }
        if (c == '<' || c == '>') {  // reserved for future use: skipped
            ++i_;
            return;
        }
        if (isSymbolChar(c)) {
            const std::size_t start = i_;
            while (i_ < text_.size() && isSymbolChar(text_[i_])) ++i_;
            // i_ is already past the token, so symbol() and what it calls need not move it.
            symbol(text_.substr(start, i_ - start));
            return;
        }
        // Anything else is not PGN.
        const std::size_t start = i_;
        while (i_ < text_.size() && !isSpace(text_[i_]) && text_[i_] != '\n') ++i_;
        unreadable(text_.substr(start, i_ - start));
    }

    void skipLine() {
        const std::size_t end = text_.find('\n', i_);
        i_ = end == std::string_view::npos ? text_.size() : end;
    }

    // The first "}" ends the comment, as brace comments do not nest. Brackets and tags inside are
    // passed over as text. Within a variation the comment is consumed but not kept.
    void braceComment() {
        const int startLine = line_;
        ++i_;
        const std::size_t begin = i_;
        std::size_t end = begin;
        bool closed = false;
        while (i_ < text_.size()) {
            const char c = text_[i_];
            if (c == '}') {
                end = i_;
                ++i_;
                closed = true;
                break;
            }
            ++i_;
            if (c == '\n') newline();
        }
        if (!closed) {
            // The search for the brace has run to the end of the text by now, so the line where
            // the comment opened is the useful one to report.
            fail("a comment opened here is never closed", startLine);
            return;
        }
        if (depth_ == 0) addComment(text_.substr(begin, end - begin));
    }

    // Runs of blanks and line breaks become one space, and those at either end go: "  good\r\n
    // move " is kept as "good move".
    void addComment(std::string_view raw) {
        if (depth_ > 0 || (cur_.open && cur_.failed)) return;
        std::string text;
        bool space = false;
        // Looks at no more than twice the limit of raw text, so a huge comment made mostly of
        // blanks costs little.
        for (char c : raw.substr(0, limits_.maxComment * 2)) {
            const bool blank = isSpace(c) || c == '\n';
            if (blank) {
                space = !text.empty();
                continue;
            }
            if (space) text += ' ';
            space = false;
            text += c;
            if (text.size() >= limits_.maxComment) break;
        }
        if (text.empty()) return;
        // A comment before any game (or between games) belongs to no game.
        if (!cur_.open) return;
        // notes has one entry for each move, so back() exists once moves is not empty. Several
        // comments after the same move are joined with a space and share one limit.
        std::string& into =
            cur_.game.moves.empty() ? cur_.game.intro : cur_.game.notes.back().comment;
        if (into.size() >= limits_.maxComment) return;
        if (!into.empty()) into += ' ';
        into += text;
        if (into.size() > limits_.maxComment) into.resize(limits_.maxComment);
    }

    void addNag(int value) {
        // A NAG before the first move has no move to belong to and is dropped.
        if (!cur_.open || cur_.failed || cur_.game.moves.empty()) return;
        auto& nags = cur_.game.notes.back().nags;
        // Further NAGs on the same move are dropped without failing the game.
        if (nags.size() < 8) nags.push_back(value);
    }

    void tagPair() {
        // A tag after the movetext starts the next game (the last one had no result).
        if (cur_.open && (cur_.movetext || !cur_.resultToken.empty() || cur_.lineSkipped))
            finishGame();
        if (stopped_) return;
        openGame();
        if (!cur_.open) return;
        // The tag is scanned with k while i_ stays on the "[". On failure skipLine() can then drop
        // the line from there; on success i_ jumps past the "]", so several tags may share a line.
        const int tagLine = line_;
        std::size_t k = i_ + 1;
        while (k < text_.size() && isSpace(text_[k])) ++k;
        const std::size_t nameStart = k;
        while (k < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[k])) || text_[k] == '_'))
            ++k;
        const std::string_view name = text_.substr(nameStart, k - nameStart);
        while (k < text_.size() && isSpace(text_[k])) ++k;
        bool ok = !name.empty() && name.size() <= 64 && at(k) == '"';
        std::string value;
        if (ok) {
            ++k;
            ok = false;
            while (k < text_.size() && text_[k] != '\n') {
                char c = text_[k++];
                if (c == '\\' && (at(k) == '"' || at(k) == '\\'))
                    c = text_[k++];
                else if (c == '"') {
                    ok = true;
                    break;
                }
                // A value over the limit is cut, but scanning goes on to its closing quote, so the
                // tag still reads.
                if (value.size() < limits_.maxTagValue) value += c;
            }
        }
        if (ok) {
            while (k < text_.size() && isSpace(text_[k])) ++k;
            ok = at(k) == ']';
        }
        if (!ok) {
            fail("unreadable tag", tagLine);
            skipLine();
            return;
        }
        i_ = k + 1;
        // Comes after i_ has moved, because a failed game's tags must still be passed over.
        if (cur_.failed) return;
        if (cur_.game.tags.size() < limits_.maxTags)
            cur_.game.tags.push_back({std::string(name), value});
    }

    // A result token ends the game at once. One standing alone still makes a game, without moves;
    // comments after it belong to no game, and further moves open the next one.
    void result(std::string_view token) {
        if (!cur_.open) openGame();
        if (!cur_.open) return;
        cur_.resultToken = std::string(token);
        finishGame();
    }

    void unreadable(std::string_view token) {
        if (!cur_.open) openGame();
        if (!cur_.open) return;
        // With no tag or move read so far the text is probably not PGN at all, so the message says
        // that instead of blaming one token.
        if (cur_.game.tags.empty() && cur_.game.moves.empty())
            fail("this is not PGN (it begins " + quoted(token) + ")");
        else
            fail(quoted(token) + " cannot be read");
    }

    void symbol(std::string_view token) {
        // Has to come before the move numbers, since "1-0" also begins with a digit. "0-0" is no
        // result and has no dot after its digit, so it passes through to move() as castling.
        if (isResultToken(token)) {
            result(token);
            return;
        }
        // Move numbers: "12", "12.", "12...", also glued to the move ("12.e4", "12...e5").
        std::size_t digits = 0;
        while (digits < token.size() && isDigit(token[digits])) ++digits;
        if (digits > 0 && digits < token.size() && token[digits] == '.') {
            std::size_t dots = digits;
            while (dots < token.size() && token[dots] == '.') ++dots;
            // Drops the number and its dots: "12...e5" leaves "e5", and "12." leaves nothing. The
            // number is never compared with the position, so wrong or missing ones do no harm.
            token.remove_prefix(dots);
            if (!cur_.open) openGame();
            if (!cur_.open) return;
            cur_.movetext = true;
            if (token.empty()) return;
        } else if (digits == token.size()) {
            if (!cur_.open) openGame();
            if (cur_.open) cur_.movetext = true;
            return;
        }
        if (const int nag = markNag(token)) {
            addNag(nag);
            return;
        }
        move(token);
    }

    void move(std::string_view token) {
        if (!cur_.open) openGame();
        if (!cur_.open) return;
        const bool firstThing = cur_.game.tags.empty() && cur_.game.moves.empty();
        // Set even for a failed game, so that the next tag is seen as the start of another one.
        cur_.movetext = true;
        if (cur_.failed) return;
        if (!cur_.positioned && !position()) return;
        if (token == "--" || token == "Z0" || token == "0000") {
            fail("a null move (" + quoted(token) + ") is not a move of chess");
            return;
        }
        if (cur_.game.moves.size() >= limits_.maxPlies) {
            fail("the game is longer than " + std::to_string(limits_.maxPlies / 2) + " moves");
            return;
        }
        // Marks written onto the move ("e4!?") are its NAGs.
        std::string_view marks = token;
        while (!token.empty() && (token.back() == '!' || token.back() == '?'))
            token.remove_suffix(1);
        // marks began as a copy of the full token; taking off what is left of it leaves just the
        // signs. "e4!?" gives token "e4" and marks "!?".
        marks.remove_prefix(token.size());
        const SanMove read = readSan(cur_.pos, token);
        if (read.error == SanError::Unreadable && firstThing) {
            fail("this is not PGN (it begins " + quoted(token) + ")");
            return;
        }
        // The move number in the message comes from the position, not the file, and reads like
        // "14. " for White or "14... " for Black.
        if (!read.move) {
            const std::string moveNo =
                std::to_string(cur_.pos.full) + (cur_.pos.side == WHITE ? ". " : "... ");
            switch (read.error) {
                case SanError::Ambiguous:
                    fail(moveNo + std::string(token) +
                         " is ambiguous: more than one piece can make it");
                    break;
                case SanError::Illegal:
                    fail(moveNo + std::string(token) + " is not a legal move here");
                    break;
                default:
                    fail(quoted(token) + " is not a move");
                    break;
            }
            return;
        }
        // The notation depends on the position before the move, so it is written before make().
        // moves, san and notes grow together and must keep the same length.
        cur_.game.san.push_back(cur_.pos.san(read.move));
        cur_.game.moves.push_back(Position::uci(read.move));
        cur_.game.notes.emplace_back();
        cur_.pos.make(read.move);
        // Has to follow the new notes entry, as addNag() writes to the last one and would
        // otherwise mark the previous move.
        if (const int nag = markNag(marks)) addNag(nag);
    }

    std::string_view text_;
    PgnLimits limits_;
    PgnRead out_;
    Current cur_;
    // Index of the next unread byte of text_.
    std::size_t i_ = 0;
    int line_ = 1;
    int depth_ = 0;
    // Number given to the latest game; finishGame() takes it back when the game turns out to be
    // empty.
    int numbered_ = 0;
    bool lineStart_ = true;
    bool stopped_ = false;
    bool checkedFirst_ = false;
};

}  // namespace

// Names must match exactly, case included, and the first of several tags with the same name wins.
std::string PgnGame::tag(std::string_view name) const {
    for (const Tag& t : tags)
        if (t.name == name) return t.value;
    return "";
}

// Adds the full stop itself, so messages are written without one. A problem of the whole text has
// no prefix and gets a capital instead: "The text is larger than 20 MB."
std::string PgnProblem::text() const {
    std::string out;
    if (game > 0) {
        out = "Game " + std::to_string(game);
        if (!players.empty()) out += " (" + players + ")";
        if (line > 0) out += ", line " + std::to_string(line);
        out += ": ";
    }
    std::string m = message;
    if (game <= 0 && !m.empty())
        m[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(m[0])));
    return out + m + ".";
}

// Games beyond the limit are not in these counts; they show up only among the problems. One game
// kept and two failed give "Read 1 game; 2 games could not be read."
std::string PgnRead::summary() const {
    if (refused) return problems.empty() ? "This text cannot be read." : problems.front().text();
    const std::size_t n = games.size();
    if (n == 0 && skipped == 0) return "No games found in this text.";
    std::string out = "Read " + std::to_string(n) + (n == 1 ? " game" : " games");
    if (skipped > 0)
        out += "; " + std::to_string(skipped) + (skipped == 1 ? " game" : " games") +
               " could not be read";
    return out + ".";
}

PgnRead readPgn(std::string_view text, const PgnLimits& limits) {
    return Reader(text, limits).run();
}

GameRecord importedRecord(const PgnGame& g) {
    GameRecord r;
    r.mode = "imported";
    r.startFen = g.startFen;
    r.moves = g.moves;
    r.notes = g.notes;
    r.intro = g.intro;
    r.result = g.result;
    // PGN writes "?" for an unknown value; the record holds an empty string instead.
    auto known = [](const std::string& v) { return v == "?" ? std::string() : v; };
    r.white = known(g.tag("White"));
    r.black = known(g.tag("Black"));
    r.event = known(g.tag("Event"));
    r.site = known(g.tag("Site"));
    r.round = g.tag("Round") == "?" ? "" : g.tag("Round");
    r.pgnDate = g.tag("Date");
    const std::string& d = r.pgnDate;
    // Only a date complete in all its digits is turned into the dashed form. One with "?" in place
    // of the month or day stays in pgnDate alone.
    if (d.size() == 10 && d[4] == '.' && d[7] == '.' &&
        std::all_of(d.begin(), d.end(), [](char c) { return isDigit(c) || c == '.'; }))
        r.date = d.substr(0, 4) + "-" + d.substr(5, 2) + "-" + d.substr(8, 2);
    // Tags with a meaning of their own in a record or its PGN text. They are kept out of the extra
    // tags, so writing the game again does not repeat them.
    static const std::vector<std::string> WRITTEN = {
        "Event",   "Site",     "Date",        "Round",       "White", "Black", "Result", "ECO",
        "Opening", "PlyCount", "Termination", "TimeControl", "SetUp", "FEN",   "Variant"};
    for (const Tag& t : g.tags)
        if (std::find(WRITTEN.begin(), WRITTEN.end(), t.name) == WRITTEN.end()) r.tags.push_back(t);

    // How it ended, as far as the moves tell: the rules' verdict on the last position when
    // it fits the result, else a resignation for a decisive result.
    Position pos(r.startFen);
    for (const std::string& uci : r.moves) {
        const Move m = pos.fromUci(uci);
        if (!m) break;
        pos.make(m);
    }
    // The status belongs to the last position, where pos.side is the side to move, so after a mate
    // it is the loser's.
    const std::string status = pos.status();
    // The status counts only when it leads to the same result as the file gives. A "1-0" on a
    // position the rules leave open becomes a resignation, while a draw the rules do not explain
    // leaves termination as the record started it.
    if (r.result == RESULT_UNKNOWN)
        r.termination = "";
    else if (!status.empty() && resultOf(status, pos.side) == r.result)
        r.termination = status;
    else if (r.result != RESULT_DRAW)
        r.termination = "resign";
    return r;
}

}  // namespace hollmar::games
