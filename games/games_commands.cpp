/*
 * Moves games between the history and PGN text or files, and offers this as named commands that
 * take a JSON request and answer with JSON. The handlers split the argument, call the history or
 * the file helpers, and turn an expected failure into an "error" field. An import runs from
 * readTextFile() through readPgn() and importedRecord() to one keepImported() call; an export goes
 * from the history through pgnOf to writeTextFile().
 */
#include "hollmar/games/games_commands.h"

#include <filesystem>
#include <fstream>

#include "hollmar/games/pgn_writer.h"

namespace hollmar::games {
namespace {

using nlohmann::json;

// A path made from a u8string is taken as UTF-8 on each platform; from a plain string, Windows
// would read the bytes in its own code page.
std::filesystem::path pathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// "<first word> <rest of the line>": a path may hold spaces.
std::pair<std::string, std::string> firstAndRest(const json& request) {
    std::string arg = request.value("arg", std::string());
    while (!arg.empty() && arg.front() == ' ') arg.erase(0, 1);
    const auto space = arg.find(' ');
    if (space == std::string::npos) return {arg, ""};
    // Only the first space splits: "all  my games.pgn " gives "all" and "my games.pgn".
    std::string rest = arg.substr(space + 1);
    while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    return {arg.substr(0, space), rest};
}

}  // namespace

std::string allGamesPgn(GameHistory& history, const PgnOf& pgnOf) {
    const GameListing listing = history.list();
    std::string text;
    // The listing is newest first, so it is walked from the back to write the oldest game first.
    // Damaged entries are not in listing.games and so are left out.
    for (auto it = listing.games.rbegin(); it != listing.games.rend(); ++it)
        text += pgnOf ? pgnOf(*it) : writePgn(*it);
    return text;
}

std::optional<std::string> readTextFile(const std::string& path, bool* tooLarge) {
    std::ifstream in(pathOf(path), std::ios::binary);
    if (!in) return std::nullopt;
    const std::size_t bound = PgnLimits{}.maxBytes;
    std::string text;
    char buffer[1 << 16];
    while (in) {
        in.read(buffer, sizeof buffer);
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Tested after each piece of at most 64 KiB, so the text outgrows the bound by one piece
        // at most before reading stops.
        if (text.size() > bound) {
            if (tooLarge) *tooLarge = true;
            return std::nullopt;
        }
    }
    // The last short read sets the eof and fail bits, which is the normal end; only bad() means a
    // read error.
    if (in.bad()) return std::nullopt;
    return text;
}

bool writeTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(pathOf(path), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes what is still buffered, so a write that fails this late shows in the stream
    // state only when it is tested afterwards.
    out.close();
    return static_cast<bool>(out);
}

std::string ImportOutcome::message() const {
    if (storeRefused) return "The games could not be saved.";
    std::string out = read.summary();
    if (read.refused) return out;
    if (read.games.size() > kept)
        out += " Only the newest " + std::to_string(kept) + " imported games are kept.";
    int shown = 0;
    for (const PgnProblem& p : read.problems) {
        // Three problems are listed and a fourth is replaced by the ellipsis, which ends the list;
        // exactly three show no ellipsis.
        if (shown++ == 3) {
            out += "\n…";
            break;
        }
        out += "\n" + p.text();
    }
    return out;
}

ImportOutcome importPgn(GameHistory& history, std::string_view text, std::int64_t nowMs) {
    ImportOutcome out;
    out.read = readPgn(text);
    std::vector<GameRecord> records;
    records.reserve(out.read.games.size());
    for (const PgnGame& g : out.read.games) records.push_back(importedRecord(g));
    if (!records.empty()) {
        out.kept = history.keepImported(std::move(records), nowMs);
        // keepImported() also answers 0 for an empty list, so this is asked only when there were
        // records, where 0 means the store refused.
        out.storeRefused = out.kept == 0;
    }
    return out;
}

// "moves" holds full moves and "plies" half-moves: three plies from a start with white to move
// give 2 and 3.
json describeGame(const GameRecord& r) {
    return {{"id", r.id},
            {"date", r.date},
            {"time", r.time},
            {"opponent", opponentLabel(r)},
            {"colour", playerColourLabel(r)},
            {"outcome", outcomeLabel(r)},
            {"result", r.result},
            {"termination", r.termination},
            {"moves", fullMoves(r)},
            {"plies", r.moves.size()},
            {"eco", r.eco},
            {"opening", r.opening},
            {"mode", r.mode},
            {"imported", r.imported()}};
}

void addGamesCommands(const AddGameCommand& add, GameHistory& history, const Clock& clock,
                      PgnOf pgnOf) {
    // Calling an empty function would throw, so the default goes in before the handlers copy it.
    // They hold history and clock by reference, so both must outlive the commands.
    if (!pgnOf) pgnOf = [](const GameRecord& r) { return writePgn(r); };
    add("games.list", [&history](const json&) {
        const GameListing listing = history.list();
        json games = json::array();
        for (const GameRecord& r : listing.games) games.push_back(describeGame(r));
        return json{{"games", games}, {"damaged", listing.damaged}};
    });
    add("games.pgn", [&history, pgnOf](const json& request) {
        const auto [id, rest] = firstAndRest(request);
        const auto record = history.load(id);
        if (!record) return json{{"error", "no such game: " + id}};
        return json{{"id", id}, {"pgn", pgnOf(*record)}};
    });
    add("games.export", [&history, pgnOf](const json& request) {
        const auto [which, path] = firstAndRest(request);
        if (which.empty() || path.empty())
            return json{{"error", "usage: games.export <id|all> <path>"}};
        std::string text;
        std::size_t count = 0;
        if (which == "all") {
            text = allGamesPgn(history, pgnOf);
            count = history.list().games.size();
        } else {
            const auto record = history.load(which);
            if (!record) return json{{"error", "no such game: " + which}};
            text = pgnOf(*record);
            count = 1;
        }
        if (!writeTextFile(path, text)) return json{{"error", "cannot write " + path}};
        return json{{"path", path}, {"games", count}, {"bytes", text.size()}};
    });
    add("games.import", [&history, &clock](const json& request) {
        // The whole argument is the path here, so it is not split and its spaces stay as given.
        const std::string path = request.value("arg", std::string());
        bool tooLarge = false;
        const auto text = readTextFile(path, &tooLarge);
        if (!text)
            return json{{"error", tooLarge ? "larger than 20 MB: " + path : "cannot read " + path}};
        const ImportOutcome outcome = importPgn(history, *text, clock.epochMs());
        json problems = json::array();
        for (const PgnProblem& p : outcome.read.problems) problems.push_back(p.text());
        return json{{"read", outcome.read.games.size()}, {"kept", outcome.kept},
                    {"skipped", outcome.read.skipped},   {"summary", outcome.read.summary()},
                    {"message", outcome.message()},      {"problems", problems}};
    });
    add("games.delete", [&history](const json& request) {
        const auto [id, rest] = firstAndRest(request);
        if (!history.remove(id)) return json{{"error", "no such game: " + id}};
        return json{{"deleted", id}};
    });
}

}  // namespace hollmar::games
