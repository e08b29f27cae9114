/*
 * Stores a review as JSON text and rebuilds it. Only what can't be worked out again is kept for a
 * move: Win%, drop and accuracy are recomputed on reading from the stored scores and constant. The
 * writer and reader must agree on keys, class names and severity numbers. The reader checks types
 * before it converts, and a failed check gives nullopt instead of a partial review.
 */
#include "hollmar/review/review_record.h"

#include <nlohmann/json.hpp>

#include "hollmar/review/win_chance.h"

namespace hollmar {

namespace {

using Json = nlohmann::ordered_json;

// Reading a class name searches this list, so a class missing from it could be written but not
// read back.
constexpr MoveClass CLASSES[] = {MoveClass::Book,    MoveClass::Best,     MoveClass::Excellent,
                                 MoveClass::Good,    MoveClass::OnlyMove, MoveClass::Inaccuracy,
                                 MoveClass::Mistake, MoveClass::Blunder,  MoveClass::Miss};

std::optional<MoveClass> classNamed(std::string_view name) {
    for (const MoveClass c : CLASSES)
        if (className(c) == name) return c;
    return std::nullopt;
}

// Accuracy is kept to one decimal: 87.654 is stored as 87.7, and that is what a reader gets.
Json side(const SideSummary& s) {
    return {{"accuracy", std::round(s.accuracy * 10) / 10},
            {"inaccuracies", s.inaccuracies},
            {"mistakes", s.mistakes},
            {"blunders", s.blunders}};
}

bool readSide(const Json& j, SideSummary& s) {
    if (!j.is_object()) return false;
    // The contains test comes first because [] on a const json needs the key to exist.
    const auto num = [&](const char* key) { return j.contains(key) && j[key].is_number(); };
    if (!num("accuracy") || !num("inaccuracies") || !num("mistakes") || !num("blunders"))
        return false;
    // Reached only when all four numbers are there, so a refused object leaves s unchanged.
    s.accuracy = j["accuracy"].get<double>();
    s.inaccuracies = j["inaccuracies"].get<int>();
    s.mistakes = j["mistakes"].get<int>();
    s.blunders = j["blunders"].get<int>();
    return true;
}

}  // namespace

std::string reviewToText(const GameReview& review, double winConstant) {
    Json scores = Json::array();
    // One list serves before and after, since a move's after is the next move's before: 3 moves
    // give 4 scores. A game without moves gives an empty list.
    if (!review.moves.empty()) scores.push_back(review.moves.front().before);
    for (const MoveReview& m : review.moves) scores.push_back(m.after);
    Json moves = Json::array();
    for (const MoveReview& m : review.moves) {
        // The class goes by name but the severity by its enum number, so renaming the one or
        // reordering the other changes what stored records mean.
        Json j = {{"uci", m.uci},
                  {"san", m.san},
                  {"class", std::string(className(m.cls))},
                  {"severity", static_cast<int>(m.severity)}};
        if (!m.better.empty()) {
            j["better"] = m.better;
            j["line"] = m.betterLine;
        }
        if (!m.sentence.empty()) j["sentence"] = m.sentence;
        moves.push_back(std::move(j));
    }
    Json j = {{"version", REVIEW_RECORD_VERSION},
              {"constant", winConstant},
              {"startFen", review.startFen},
              {"scores", scores},
              {"moves", moves},
              {"white", side(review.white)},
              {"black", side(review.black)},
              {"keyMoments", review.keyMoments},
              {"nodes", review.nodes}};
    return j.dump();
}

std::optional<GameReview> reviewFromText(std::string_view text) {
    // With exceptions turned off, bad JSON comes back as a discarded value, tested next.
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    const auto has = [&](const char* key, Json::value_t type) {
        return j.contains(key) && j[key].type() == type;
    };
    if (!j.contains("version") || !j["version"].is_number_integer() || !j.contains("constant") ||
        !j["constant"].is_number() || !has("startFen", Json::value_t::string) ||
        !has("scores", Json::value_t::array) || !has("moves", Json::value_t::array) ||
        !has("keyMoments", Json::value_t::array))
        return std::nullopt;
    const Json& scores = j["scores"];
    const Json& moves = j["moves"];
    // This count is what makes scores[i + 1] valid for the last move in the loop below.
    if (!(moves.empty() ? scores.empty() : scores.size() == moves.size() + 1)) return std::nullopt;
    for (const Json& s : scores)
        if (!s.is_number_integer()) return std::nullopt;
    // The constant the review was made with, not today's, so the recomputed percentages match the
    // stored classes and severities.
    const double k = j["constant"].get<double>();
    if (!(k > 0 && k < 1)) return std::nullopt;

    GameReview review;
    review.startFen = j["startFen"].get<std::string>();
    // The side to move is the second FEN field, set off by spaces. White is assumed unless it is
    // b; after that the sides alternate.
    bool whiteMoves = review.startFen.find(" b ") == std::string::npos;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Json& m = moves[i];
        if (!m.is_object() || !m.contains("uci") || !m["uci"].is_string() || !m.contains("san") ||
            !m["san"].is_string() || !m.contains("class") || !m["class"].is_string() ||
            !m.contains("severity") || !m["severity"].is_number_integer())
            return std::nullopt;
        MoveReview r;
        r.uci = m["uci"].get<std::string>();
        r.san = m["san"].get<std::string>();
        const auto cls = classNamed(m["class"].get<std::string>());
        const int severity = m["severity"].get<int>();
        // The range is checked before the cast, so no number outside 0 to 3 becomes a Severity.
        if (!cls || severity < 0 || severity > 3) return std::nullopt;
        r.cls = *cls;
        r.severity = static_cast<Severity>(severity);
        r.white = whiteMoves;
        whiteMoves = !whiteMoves;
        r.before = scores[i].get<int>();
        r.after = scores[i + 1].get<int>();
        r.winBefore = whiteWinPercent(r.before, k);
        r.winAfter = whiteWinPercent(r.after, k);
        // Win% is White's, so Black's is its complement. If Black's move takes White from 40 to
        // 55, the mover goes from 60 to 45 and the drop is 15. A gain counts as 0.
        const double moverBefore = r.white ? r.winBefore : 100 - r.winBefore;
        const double moverAfter = r.white ? r.winAfter : 100 - r.winAfter;
        r.drop = std::max(0.0, moverBefore - moverAfter);
        r.accuracy = moveAccuracy(r.drop);
        if (m.contains("better")) {
            // The writer puts line beside better each time, so one without the other is refused.
            if (!m["better"].is_string() || !m.contains("line") || !m["line"].is_array())
                return std::nullopt;
            r.better = m["better"].get<std::string>();
            for (const Json& step : m["line"]) {
                if (!step.is_string()) return std::nullopt;
                r.betterLine.push_back(step.get<std::string>());
            }
        }
        if (m.contains("sentence")) {
            if (!m["sentence"].is_string()) return std::nullopt;
            r.sentence = m["sentence"].get<std::string>();
        }
        review.moves.push_back(std::move(r));
    }
    if (!readSide(j["white"], review.white) || !readSide(j["black"], review.black))
        return std::nullopt;
    for (const Json& k : j["keyMoments"]) {
        // Key moments are indexes into the moves: with 40 moves, 0 to 39 are accepted.
        if (!k.is_number_integer() || k.get<int>() < 0 ||
            k.get<std::size_t>() >= review.moves.size())
            return std::nullopt;
        review.keyMoments.push_back(k.get<int>());
    }
    // The node count is optional; without it the field keeps its default.
    if (j.contains("nodes") && j["nodes"].is_number_integer())
        review.nodes = j["nodes"].get<std::int64_t>();
    return review;
}

}  // namespace hollmar
