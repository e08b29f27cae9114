#!/usr/bin/env python3
"""How well the game review marks mistakes: our review against a reference review.

The games: at least 30, played by engines of different strengths (the game's levels, and
Debian's stockfish with its "Skill Level"), made once by `hollmar-review play` and kept in
tools/review/data/quality_games.tsv. The reference: stockfish at a fixed depth (18) for
every position, judged with the published Win% curve and thresholds; its scores are kept in
tools/review/data/reference.tsv, so a rerun searches only positions it has not seen. Our
review: `hollmar-review review` at each node budget asked for.

Prints, per node budget (and per step with --steps): the moves called a mistake or a
blunder by each, precision and recall, how far apart the two put the positions (rms: the
root mean square of the difference of white's Win%, each review on its own curve), and the
processor time of our review. --shallower compares stockfish at lower depths the same way.
stockfish is a development tool for this measurement only; the game never needs it.

    python3 tools/review/review_quality.py [--tool build/tools/review/hollmar-review]
        [--budgets 10000,20000,40000,80000] [--steps NODES] [--depth 18] [--make-games]
"""
import argparse
import hashlib
import json
import math
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")
GAMES = os.path.join(DATA, "quality_games.tsv")
REFERENCE = os.path.join(DATA, "reference.tsv")
STOCKFISH = "/usr/games/stockfish"
PUBLISHED = 0.00368208
OURS = 0.005157  # OUR_WIN_CONSTANT in review/hollmar/review/win_chance.h
START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"

# Who plays whom: levels (0-7) and stockfish at a skill level ("sf<skill>").
PAIRINGS = (
    [("1", "sf0"), ("sf0", "1"), ("2", "sf0"), ("sf0", "2"), ("2", "sf2"), ("sf2", "2"),
     ("3", "sf2"), ("sf2", "3"), ("3", "sf4"), ("sf4", "3"), ("4", "sf4"), ("sf4", "4"),
     ("4", "sf6"), ("sf6", "4"), ("3", "sf8"), ("sf8", "4")]
    + [("1", "3"), ("3", "1"), ("2", "4"), ("4", "2"), ("2", "3"), ("3", "2"), ("3", "4"),
       ("4", "3"), ("1", "2"), ("2", "1"), ("4", "4"), ("3", "3"), ("sf1", "sf5"),
       ("sf5", "sf1")]
)


def player(spec):
    if spec.startswith("sf"):
        return "uci:%s:%s" % (spec[2:], STOCKFISH)
    return spec


def read_games(path, max_plies=0):
    games = []
    with open(path) as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            result, white, black, fen, moves = line.rstrip("\n").split("\t")
            moves = moves.split()
            if max_plies:
                moves = moves[:max_plies]
            games.append({"result": result, "white": white, "black": black,
                          "fen": START if fen == "startpos" else fen, "moves": moves})
    return games


def make_games(tool, path, movetime):
    """Plays the pairings not yet in the file (a run cut short goes on where it stopped)."""
    os.makedirs(DATA, exist_ok=True)
    have = len(read_games(path)) if os.path.exists(path) else 0
    with open(path, "a") as out:
        if have == 0:
            out.write("# result, white, black, start, moves: made by review_quality.py --make-games\n")
        for i, (w, b) in enumerate(PAIRINGS):
            if i < have:
                continue
            for attempt in range(5):  # an engine slow to start on a busy machine: try again
                proc = subprocess.run(
                    [tool, "play", "--white", player(w), "--black", player(b), "--games", "1",
                     "--movetime", str(movetime), "--seed", str(i)],
                    capture_output=True, text=True)
                if proc.returncode == 0 and proc.stdout.strip():
                    break
            else:
                raise RuntimeError("game %d: %s" % (i + 1, proc.stderr))
            out.write(proc.stdout)
            out.flush()
            print("game %d: %s" % (i + 1, proc.stdout.split("\t")[:3]), file=sys.stderr)


class Stockfish:
    def __init__(self, depth):
        self.depth = depth
        self.p = subprocess.Popen([STOCKFISH], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  text=True, bufsize=1)
        self.send("uci")
        self.wait("uciok")
        self.send("setoption name Threads value 1")
        self.send("setoption name Hash value 64")
        self.send("isready")
        self.wait("readyok")

    def send(self, line):
        self.p.stdin.write(line + "\n")

    def wait(self, word):
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("stockfish ended")
            if line.startswith(word):
                return line

    def score(self, fen, moves):
        """Side to move's score: ("cp", n) or ("mate", n); ("mate", 0) when mated."""
        self.send("position fen %s moves %s" % (fen, " ".join(moves)) if moves
                  else "position fen %s" % fen)
        self.send("go depth %d" % self.depth)
        kind, value = "cp", 0
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("stockfish ended")
            words = line.split()
            if words and words[0] == "info" and "score" in words:
                at = words.index("score")
                if "upperbound" in words or "lowerbound" in words:
                    continue
                kind, value = words[at + 1], int(words[at + 2])
            if words and words[0] == "bestmove":
                if words[1] == "(none)":
                    return ("mate", 0) if kind == "mate" else ("cp", 0)
                return kind, value

    def close(self):
        self.send("quit")
        self.p.wait(timeout=10)


def position_key(fen, moves):
    return hashlib.sha1((fen + "|" + " ".join(moves)).encode()).hexdigest()[:20]


def load_reference(path):
    ref = {}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                if line.startswith("#") or not line.strip():
                    continue
                key, depth, kind, value = line.split()
                ref[(key, int(depth))] = (kind, int(value))
    return ref


def reference_scores(games, depth, search=True):
    """Stockfish's score of every position of every game, from the cache or searched now
    (without searching: None for a game with a position not in the cache)."""
    ref = load_reference(REFERENCE)
    if not search:
        return [[ref[(position_key(g["fen"], g["moves"][:i]), depth)]
                 for i in range(len(g["moves"]) + 1)]
                if all((position_key(g["fen"], g["moves"][:i]), depth) in ref
                       for i in range(len(g["moves"]) + 1)) else None
                for g in games]
    todo = sum(1 for g in games for i in range(len(g["moves"]) + 1)
               if (position_key(g["fen"], g["moves"][:i]), depth) not in ref)
    if todo:
        print("reference: %d positions to search at depth %d" % (todo, depth), file=sys.stderr)
        sf = Stockfish(depth)
        new = not os.path.exists(REFERENCE)
        with open(REFERENCE, "a") as out:
            if new:
                out.write("# position key, depth, cp|mate, side to move's score (stockfish)\n")
            done = 0
            started = time.time()
            for g in games:
                for i in range(len(g["moves"]) + 1):
                    key = position_key(g["fen"], g["moves"][:i])
                    if (key, depth) in ref:
                        continue
                    kind, value = sf.score(g["fen"], g["moves"][:i])
                    ref[(key, depth)] = (kind, value)
                    out.write("%s %d %s %d\n" % (key, depth, kind, value))
                    out.flush()
                    done += 1
                    if done % 100 == 0:
                        print("reference: %d/%d (%.0f s)" % (done, todo, time.time() - started),
                              file=sys.stderr)
        sf.close()
    out = []
    for g in games:
        out.append([ref[(position_key(g["fen"], g["moves"][:i]), depth)]
                    for i in range(len(g["moves"]) + 1)])
    return out


def win(cp, k=PUBLISHED):
    cp = max(-1000, min(1000, cp))
    return 50 + 50 * (2 / (1 + math.exp(-k * cp)) - 1)


def judged(before, after_opponent):
    """Severity (0-3) of a move from the reference's scores of the position before it
    (mover's side) and after it (opponent's side), with the published rules: a move that
    lets the mover be mated or throws a forced mate away is judged by where it leaves the
    score, a slower mate is not judged, anything else by the drop of the mover's Win%."""
    mating_before = before[0] == "mate" and before[1] > 0
    mated_before = before[0] == "mate" and before[1] <= 0
    mating_after = after_opponent[0] == "mate" and after_opponent[1] <= 0
    mated_after = after_opponent[0] == "mate" and after_opponent[1] > 0
    before_cp = 1000 if mating_before else -1000 if mated_before else before[1]
    after_cp = 1000 if mating_after else -1000 if mated_after else -after_opponent[1]
    if mated_after and not mated_before:
        if not mating_before and before_cp <= -1000:
            return 1
        if not mating_before and before_cp < -700:
            return 2
        return 3
    if mating_before and not mating_after:
        if after_cp >= 1000:
            return 1
        if after_cp >= 700:
            return 2
        return 3
    if (mating_before and mating_after) or (mated_before and mated_after):
        return 0
    return severity_of(win(before_cp) - win(after_cp))


def severity_of(drop):
    """Severity (0-3) of a drop of the mover's Win%: none, inaccuracy, mistake, blunder."""
    return 3 if drop >= 15 else 2 if drop >= 10 else 1 if drop >= 5 else 0


# Our review's NAG of a move by severity, and back.
NAG_OF = {0: 0, 1: 6, 2: 2, 3: 4}
SEVERITY_OF_NAG = {nag: severity for severity, nag in NAG_OF.items()}


def ours(tool, games_path, args):
    """Our review of the games; kept in data/.ours-*.jsonl for reruns of the comparison
    (remove those files after changing the review)."""
    with open(games_path, "rb") as f:
        key = hashlib.sha1(f.read() + " ".join(args).encode()).hexdigest()[:12]
    cache = os.path.join(DATA, ".ours-%s.jsonl" % key)
    if not os.path.exists(cache):
        proc = subprocess.run([tool, "review"] + args + [games_path], check=True,
                              capture_output=True, text=True)
        with open(cache + ".part", "w") as out:
            out.write(proc.stdout)
        os.replace(cache + ".part", cache)
    with open(cache) as f:
        return [json.loads(line) for line in f if line.strip()]


def white_cp(score, white_to_move):
    """A reference score (side to move's) as white's centipawns, a mate as +-1000."""
    kind, value = score
    cp = (1000 if value > 0 else -1000) if kind == "mate" else value
    return cp if white_to_move else -cp


def compare(ref_sev, our_reviews, ref_scores, k=OURS):
    """Marks of our review against the reference's, and how far apart the two put each
    position (root mean square of the difference of white's Win%, each on its own curve)."""
    tp = fp = fn = lenient_p = lenient_r = ours_n = ref_n = 0
    cpu = wall = 0.0
    plies = 0
    square = positions = 0
    for sev, review, scores in zip(ref_sev, our_reviews, ref_scores):
        if sev is None:
            continue
        cpu += review["cpuSeconds"]
        wall += review["seconds"]
        plies += len(review["moves"])
        for i, m in enumerate(review["moves"]):
            diff = win(m["before"], k) - win(white_cp(scores[i], i % 2 == 0))
            square += diff * diff
            positions += 1
            our = SEVERITY_OF_NAG[m["nag"]]
            if our >= 2:
                ours_n += 1
                lenient_p += sev[i] >= 1
            if sev[i] >= 2:
                ref_n += 1
                lenient_r += our >= 1
            if our >= 2 and sev[i] >= 2:
                tp += 1
            elif our >= 2:
                fp += 1
            elif sev[i] >= 2:
                fn += 1
    precision = tp / (tp + fp) if tp + fp else 1.0
    recall = tp / (tp + fn) if tp + fn else 1.0
    return {"precision": precision, "recall": recall, "ours": ours_n, "ref": ref_n, "both": tp,
            "lenientP": lenient_p, "lenientR": lenient_r, "cpu": cpu, "wall": wall,
            "plies": plies, "rms": math.sqrt(square / positions) if positions else 0}


def shallower(games, ref_sev, ref_scores, depth):
    """Stockfish itself at a lower depth judged as the reference is, against the reference:
    what agreement an engine far stronger than ours reaches."""
    low = reference_scores(games, depth)
    tp = fp = fn = lenient_p = lenient_r = square = positions = 0
    for g, sev, scores, other in zip(games, ref_sev, ref_scores, low):
        if sev is None:
            continue
        for i in range(len(g["moves"])):
            diff = win(white_cp(other[i], i % 2 == 0)) - win(white_cp(scores[i], i % 2 == 0))
            square += diff * diff
            positions += 1
            mine = judged(other[i], other[i + 1])
            lenient_p += mine >= 2 and sev[i] >= 1
            lenient_r += sev[i] >= 2 and mine >= 1
            tp += mine >= 2 and sev[i] >= 2
            fp += mine >= 2 and sev[i] < 2
            fn += mine < 2 and sev[i] >= 2
    return {"precision": tp / max(1, tp + fp), "recall": tp / max(1, tp + fn), "ours": tp + fp,
            "ref": tp + fn, "both": tp, "lenientP": lenient_p, "lenientR": lenient_r, "cpu": 0,
            "wall": 0, "plies": 0, "rms": math.sqrt(square / positions) if positions else 0}


def rejudged(ref_sev, our_reviews, ref_scores, k):
    """Our review's scores judged again on the curve with constant k (marks at mates kept):
    what another constant would have made of the same searches."""
    copies = []
    for review in our_reviews:
        moves = []
        for i, m in enumerate(review["moves"]):
            m = dict(m)
            before, after = m["before"], m["after"]
            if i % 2:
                before, after = -before, -after
            if max(abs(before), abs(after)) < 29000 and m["nag"] in SEVERITY_OF_NAG:
                m["nag"] = NAG_OF[severity_of(win(before, k) - win(after, k))]
            moves.append(m)
        copies.append(dict(review, moves=moves))
    return compare(ref_sev, copies, ref_scores, k)


def report(name, c):
    print("%-34s %5d %5d %5d %9.2f %7.2f   %3d/%-3d %3d/%-3d %5.1f %8.1f %9.2f" % (
        name, c["ours"], c["ref"], c["both"], c["precision"], c["recall"],
        c["lenientP"], c["ours"], c["lenientR"], c["ref"], c["rms"], c["cpu"],
        80 * c["cpu"] / max(1, c["plies"])))
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", default="build/tools/review/hollmar-review")
    parser.add_argument("--games", default=GAMES)
    parser.add_argument("--depth", type=int, default=18)
    parser.add_argument("--budgets", default="")
    parser.add_argument("--steps", type=int, default=0, help="node budget for the steps' table")
    parser.add_argument("--make-games", action="store_true")
    parser.add_argument("--runs", default="", help="runs of our review: flags comma separated, runs by ;")
    parser.add_argument("--movetime", type=int, default=50)
    parser.add_argument("--reference-only", action="store_true")
    parser.add_argument("--cached-only", action="store_true",
                        help="search nothing: compare on the games the reference has whole")
    parser.add_argument("--ours-only", type=int, default=0, help="run our review at this budget")
    parser.add_argument("--flags", default="", help="with --ours-only: review flags, comma separated")
    parser.add_argument("--shallower", default="",
                        help="stockfish depths (comma separated) compared with the reference too")
    parser.add_argument("--constants", default="",
                        help="with --budgets: the first budget's review judged again on these curves")
    parser.add_argument("--max-plies", type=int, default=80,
                        help="plies of each game compared (0: all)")
    a = parser.parse_args()
    if a.make_games:
        make_games(a.tool, a.games, a.movetime)
    games = read_games(a.games, a.max_plies)
    if a.max_plies:
        # Our review reads the same cut games.
        cut = os.path.join(DATA, ".quality_games_cut.tsv")
        with open(cut, "w") as out:
            for g in games:
                out.write("%s\t%s\t%s\t%s\t%s\n" % (g["result"], g["white"], g["black"], g["fen"],
                                                     " ".join(g["moves"])))
        a.games = cut
    if a.ours_only:
        # Our review's runs alone (they need no reference), for running them side by side.
        flags = ["--nodes", str(a.ours_only)] + [f for f in a.flags.split(",") if f]
        ours(a.tool, a.games, flags)
        return
    ref = reference_scores(games, a.depth, not a.cached_only)
    ref_sev = [[judged(scores[i], scores[i + 1]) for i in range(len(g["moves"]))] if scores else None
               for g, scores in zip(games, ref)]
    if a.cached_only:
        print("only the %d games the reference has whole" % sum(1 for r in ref if r))
    used = [g for g, sev in zip(games, ref_sev) if sev is not None]
    print("%d games (first %s plies), %d positions; reference: stockfish depth %d, published "
          "curve" % (len(used), a.max_plies or "all", sum(len(g["moves"]) + 1 for g in used),
                     a.depth))
    if a.reference_only:
        return
    print("%-34s %5s %5s %5s %9s %7s   %-7s %-7s %5s %8s %9s" % (
        "our review", "ours", "ref", "both", "precision", "recall", "lenP", "lenR", "rms",
        "cpu s", "s/80ply"))
    budgets = [int(b) for b in a.budgets.split(",") if b]
    for budget in budgets:
        report("nodes %d" % budget, compare(ref_sev, ours(a.tool, a.games, ["--nodes", str(budget)]), ref))
    if a.runs:
        # Whatever runs of our review are kept, by their flags.
        for run in a.runs.split(";"):
            flags = [f for f in run.split(",") if f]
            report(" ".join(flags)[:34], compare(ref_sev, ours(a.tool, a.games, flags), ref,
                                  PUBLISHED if "--published" in flags else OURS))
    for k in [float(c) for c in a.constants.split(",") if c and budgets]:
        report("nodes %d, curve %g" % (budgets[0], k),
               rejudged(ref_sev, ours(a.tool, a.games, ["--nodes", str(budgets[0])]), ref, k))
    for depth in [int(d) for d in a.shallower.split(",") if d]:
        report("stockfish depth %d" % depth, shallower(games, ref_sev, ref, depth))
    if a.steps:
        n = ["--nodes", str(a.steps)]
        steps = [
            ("published curve, scores alone", ["--published", "--no-carry", "--no-check", "--no-second", "--no-only"]),
            ("+ our curve", ["--no-carry", "--no-check", "--no-second", "--no-only"]),
            ("+ scores and mates carried", ["--no-check", "--no-second", "--no-only"]),
            ("+ better line checked", ["--no-second", "--no-only"]),
            ("+ second look", ["--no-only"]),
            ("+ only moves (all steps)", []),
        ]
        for name, flags in steps:
            report(name, compare(ref_sev, ours(a.tool, a.games, n + flags), ref,
                                  PUBLISHED if "--published" in flags else OURS))


if __name__ == "__main__":
    main()
