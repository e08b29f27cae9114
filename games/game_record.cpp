/*
 * Translates a game record to JSON text and back, and derives from a record the texts that lists
 * and headings show. recordFromText() is the gate for stored text: it checks shape, length and
 * range field by field and gives up at the first misfit, so the answer is a whole record or
 * nothing. opponentLabel() relies on that for its level index. Whether the moves can be played is
 * not asked there; sanMoves() finds out by replaying them on a board.
 */
#include "hollmar/games/game_record.h"

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "hollmar/engine/levels.h"
#include "hollmar/json/json_io.h"

namespace hollmar::games {
namespace {

using ordered = nlohmann::ordered_json;

bool isResult(const std::string& r) {
    return r == RESULT_WHITE || r == RESULT_BLACK || r == RESULT_DRAW || r == RESULT_UNKNOWN;
}

// Checks the shape only: two squares and, with a fifth character, a promotion piece. "e7e8q"
// passes and "e7e8k" does not.
bool isUci(const std::string& m) {
    if (m.size() != 4 && m.size() != 5) return false;
    if (squareIndex(std::string_view(m).substr(0, 2)) < 0) return false;
    if (squareIndex(std::string_view(m).substr(2, 2)) < 0) return false;
    return m.size() == 4 || std::string_view("nbrq").find(m[4]) != std::string_view::npos;
}

// A text field: absent gives the fallback, a text of at most `limit` bytes is taken, and
// anything else makes the record unreadable.
bool readText(const nlohmann::json& o, const char* key, std::string& out,
              std::size_t limit = 4096) {
    const auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_string()) return false;
    const auto& s = it->get_ref<const std::string&>();
    if (s.size() > limit) return false;
    out = s;
    return true;
}

}  // namespace

// With black to move, a checkmate gives "1-0". A reason other than the four named here counts as a
// draw, an empty one included.
std::string resultOf(const std::string& reason, int sideToMove) {
    if (reason == "checkmate" || reason == "resign-human" || reason == "resign-side" ||
        reason == "resign")
        return sideToMove == BLACK ? RESULT_WHITE : RESULT_BLACK;
    return RESULT_DRAW;
}

std::string recordToText(const GameRecord& r) {
    ordered o;
    o["v"] = 1;
    o["fen"] = r.startFen;
    o["moves"] = r.moves;
    o["result"] = r.result;
    o["end"] = r.termination;
    o["date"] = r.date;
    o["time"] = r.time;
    o["ms"] = r.keptMs;
    o["mode"] = r.mode;
    o["level"] = r.level;
    o["color"] = r.color;
    o["eco"] = r.eco;
    o["opening"] = r.opening;
    if (r.imported()) {
        o["white"] = r.white;
        o["black"] = r.black;
        o["event"] = r.event;
        o["site"] = r.site;
        o["round"] = r.round;
        o["pgnDate"] = r.pgnDate;
        ordered tags = ordered::array();
        for (const Tag& t : r.tags) tags.push_back(ordered::array({t.name, t.value}));
        o["tags"] = tags;
    }
    // Notes are matched to moves by position, so a move without one still gets an empty object:
    // for three moves with a comment on the second, the first and third entries are {}. The reader
    // wants exactly one entry a move, so r.notes must be as long as r.moves once any note has
    // content. When none has, the field is left out.
    bool anyNote = false;
    for (const MoveNote& n : r.notes) anyNote |= !n.empty();
    if (anyNote) {
        ordered notes = ordered::array();
        for (const MoveNote& n : r.notes) {
            ordered one = ordered::object();
            if (!n.nags.empty()) one["n"] = n.nags;
            if (!n.comment.empty()) one["c"] = n.comment;
            notes.push_back(one);
        }
        o["notes"] = notes;
    }
    if (!r.intro.empty()) o["intro"] = r.intro;
    return dumpJson(o);
}

// Optional fields that are absent keep the defaults of GameRecord; one that is present but wrong
// fails the whole record.
std::optional<GameRecord> recordFromText(std::string_view text) {
    const auto parsed = parseJson(text, JsonLimits{4u << 20, 8});
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const nlohmann::json& o = *parsed;
    GameRecord r;
    const auto fen = o.find("fen");
    const auto moves = o.find("moves");
    const auto result = o.find("result");
    if (fen == o.end() || !fen->is_string() || moves == o.end() || !moves->is_array() ||
        result == o.end() || !result->is_string())
        return std::nullopt;
    r.startFen = fen->get<std::string>();
    if (r.startFen.empty() || r.startFen.size() > 200) return std::nullopt;
    if (moves->size() > MAX_PLIES) return std::nullopt;
    r.moves.reserve(moves->size());
    for (const auto& m : *moves) {
        if (!m.is_string() || !isUci(m.get_ref<const std::string&>())) return std::nullopt;
        r.moves.push_back(m.get<std::string>());
    }
    r.result = result->get<std::string>();
    if (!isResult(r.result)) return std::nullopt;
    if (!readText(o, "end", r.termination, 40) || !readText(o, "date", r.date, 40) ||
        !readText(o, "time", r.time, 40) || !readText(o, "mode", r.mode, 20) ||
        !readText(o, "eco", r.eco, 10) || !readText(o, "opening", r.opening, 300) ||
        !readText(o, "white", r.white) || !readText(o, "black", r.black) ||
        !readText(o, "event", r.event) || !readText(o, "site", r.site) ||
        !readText(o, "round", r.round) || !readText(o, "pgnDate", r.pgnDate, 40) ||
        !readText(o, "intro", r.intro, 1 << 16))
        return std::nullopt;
    // A text without "mode" passes, because the default "ai" is still in place.
    if (r.mode != "ai" && r.mode != "friend" && r.mode != "imported") return std::nullopt;
    if (const auto ms = o.find("ms"); ms != o.end()) {
        const auto v = wholeIn(*ms, 0, std::int64_t(1) << 52);
        if (!v) return std::nullopt;
        r.keptMs = *v;
    }
    if (const auto level = o.find("level"); level != o.end()) {
        // opponentLabel() indexes LEVELS with this value, so the range is settled here, whatever
        // the mode. Shortening LEVELS would make kept records with a higher level unreadable.
        const auto v = wholeIn(*level, 0, static_cast<std::int64_t>(LEVELS.size()) - 1);
        if (!v) return std::nullopt;
        r.level = static_cast<int>(*v);
    }
    if (const auto color = o.find("color"); color != o.end()) {
        const auto v = wholeIn(*color, 0, 1);
        if (!v) return std::nullopt;
        r.color = static_cast<int>(*v);
    }
    if (const auto tags = o.find("tags"); tags != o.end()) {
        if (!tags->is_array()) return std::nullopt;
        for (const auto& t : *tags) {
            if (!t.is_array() || t.size() != 2 || !t[0].is_string() || !t[1].is_string())
                return std::nullopt;
            r.tags.push_back({t[0].get<std::string>(), t[1].get<std::string>()});
        }
    }
    if (const auto notes = o.find("notes"); notes != o.end()) {
        // Needs r.moves filled first. An empty array passes only for a game without moves.
        if (!notes->is_array() || notes->size() != r.moves.size()) return std::nullopt;
        for (const auto& n : *notes) {
            if (!n.is_object()) return std::nullopt;
            MoveNote note;
            if (const auto nags = n.find("n"); nags != n.end()) {
                if (!nags->is_array()) return std::nullopt;
                for (const auto& g : *nags) {
                    const auto v = wholeIn(g, 0, 255);
                    if (!v) return std::nullopt;
                    note.nags.push_back(static_cast<int>(*v));
                }
            }
            if (!readText(n, "c", note.comment, 1 << 16)) return std::nullopt;
            r.notes.push_back(std::move(note));
        }
    }
    return r;
}

std::string opponentLabel(const GameRecord& r) {
    if (r.mode == "friend") return "Friend";
    // A record that did not come through recordFromText() must itself bring a level within LEVELS.
    if (r.mode == "ai") return "Computer · " + std::string(LEVELS[r.level].name);
    const std::string w = r.white.empty() || r.white == "?" ? "?" : r.white;
    const std::string b = r.black.empty() || r.black == "?" ? "?" : r.black;
    return w + " – " + b;
}

std::string playerColourLabel(const GameRecord& r) {
    if (r.mode != "ai") return "";
    return r.color == 1 ? "Black" : "White";
}

std::string outcomeLabel(const GameRecord& r) {
    if (r.result == RESULT_DRAW) return "Draw";
    if (r.result == RESULT_UNKNOWN) return "Unfinished";
    const bool whiteWon = r.result == RESULT_WHITE;
    // Both sides of the comparison ask about white: when black wins and the player has black,
    // false == false gives "Won".
    if (r.mode == "ai") return whiteWon == (r.color == 0) ? "Won" : "Lost";
    return whiteWon ? "White won" : "Black won";
}

int fullMoves(const GameRecord& r) {
    // Counted from the start position's side: a game starting with black's move has its
    // first full move after one ply.
    const bool blackStarts = Position(r.startFen).side == BLACK;
    // Black's start counts as if white had already moved: two plies from there make 3, and (3 + 1)
    // / 2 gives 2 full moves.
    const int plies = static_cast<int>(r.moves.size()) + (blackStarts ? 1 : 0);
    return (plies + 1) / 2;
}

// The list can be shorter than r.moves, and is empty when a king is missing, so whoever pairs the
// two by index must go by this list's length.
std::vector<std::string> sanMoves(const GameRecord& r) {
    std::vector<std::string> out;
    Position pos(r.startFen);
    if (!pos.hasBothKings()) return out;
    out.reserve(r.moves.size());
    for (const std::string& uci : r.moves) {
        const Move m = pos.fromUci(uci);
        if (!m) break;
        // SAN is written from the position before the move, where the piece still stands on its
        // old square and others that could reach the target are seen, so make() comes after.
        out.push_back(pos.san(m));
        pos.make(m);
    }
    return out;
}

// Gives two empty texts when the system cannot convert the moment.
std::pair<std::string, std::string> localDateTime(std::int64_t epochMs) {
    const std::time_t seconds = static_cast<std::time_t>(epochMs / 1000);
    std::tm local{};
#ifdef _WIN32
    // The two platforms take the arguments in opposite order, and success is 0 here but a non-null
    // pointer in the other branch.
    if (localtime_s(&local, &seconds) != 0) return {};
#else
    if (!localtime_r(&seconds, &local)) return {};
#endif
    char date[48];
    char time[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    std::snprintf(time, sizeof time, "%02d:%02d", local.tm_hour, local.tm_min);
    return {date, time};
}

}  // namespace hollmar::games
