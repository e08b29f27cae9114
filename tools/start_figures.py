"""Start-up time of the real program: from exec to the first answer on its debug channel.

usage: python3 tools/start_figures.py build/shell/hollmar [--runs N] [fresh] [existing] [games]
  fresh      every run in a new data folder holding only the debug switch (a first start)
  existing   every run in the same data folder, made by one start before the runs that
             earned gems, bought and wore looks and turned the player key on
  games      every run in the same data folder holding 2,000 kept games (the history's
             bound), written into its store after one start
fresh and existing by default; 7 runs each (--runs). The program runs offscreen (QT_QPA_PLATFORM), with
its own HOME and XDG folders; a run connects to the channel's socket as soon as it exists,
asks `ping`, takes the time of the answer and the processor time all the program's
threads had by then (a figure the machine's load disturbs less), then closes the program. One unmeasured start
comes first, so that the program and its libraries are read from the page cache alike in
every run. Printed: each run in seconds, then the median, the fastest and the slowest,
and the median processor time.

Runs on a shared machine vary with its load: compare two builds in alternating runs, and
say what else the machine was doing.
"""
import json, os, shutil, socket, sqlite3, statistics, subprocess, sys, time

from cpu_figures import debug_home


def make_home():
    return debug_home('hollmar-start-')


def cpu_seconds(pid):
    """Processor time the program's threads have had so far (from /proc, in ns)."""
    total = 0
    for task in os.listdir('/proc/%d/task' % pid):
        try:
            with open('/proc/%d/task/%s/schedstat' % (pid, task)) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total / 1e9


class Run:
    """One start of the program in a home folder; `seconds` from exec to the first answer."""

    def __init__(self, binary, home):
        data = os.path.join(home, 'data')
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=data,
                   XDG_CONFIG_HOME=os.path.join(home, 'cfg'), QT_QPA_PLATFORM='offscreen')
        path = os.path.join(data, 'hollmar', 'debug.sock')
        if os.path.exists(path):
            os.unlink(path)  # a socket left by the last run would answer nothing
        self.s = socket.socket(socket.AF_UNIX)
        start = time.perf_counter()
        self.p = subprocess.Popen([binary], env=env, stderr=subprocess.DEVNULL)
        deadline = start + 30
        while True:
            try:
                self.s.connect(path)
                break
            except OSError:
                if time.perf_counter() > deadline or self.p.poll() is not None:
                    raise SystemExit('no debug channel')
                time.sleep(0.0005)
        self.f = self.s.makefile('rw')
        answer = self.cmd('ping')
        self.seconds = time.perf_counter() - start
        self.cpu = cpu_seconds(self.p.pid)
        if answer.get('reply') != 'pong':
            raise SystemExit('unexpected answer: %s' % answer)

    def cmd(self, line):
        self.f.write(line + '\n')
        self.f.flush()
        return json.loads(self.f.readline())

    def close(self):
        self.cmd('close')
        try:
            self.p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.p.kill()
            self.p.wait()
        self.s.close()


def once(binary, home, settle=None):
    run = Run(binary, home)
    if settle:
        settle(run)
    run.close()
    return run.seconds, run.cpu


def furnish(run):
    """What a player's data folder holds after some play: gems, a bought look in use, an
    effect chosen, the daily gift taken and the player key on."""
    run.cmd('layer.gems 5000')
    run.cmd('layer.act take-daily')
    for item in ('candy-board', 'ember-pieces'):
        run.cmd('layer.act buy ' + item)
    run.cmd('layer.act fx off')
    run.cmd('layer.makekey')
    time.sleep(0.5)


def store_games(home, count=2000):
    """Writes `count` kept games of 60 moves into the data folder's store."""
    moves = ['e2e4', 'e7e5', 'g1f3', 'b8c6', 'f1c4', 'f8c5']
    for i in range(27):
        moves += ['b1c3', 'g8f6', 'c3b1', 'f6g8'] if i % 2 == 0 else ['b1a3', 'g8h6', 'a3b1', 'h6g8']
    db = sqlite3.connect(os.path.join(home, 'data', 'hollmar', 'store.sqlite3'))
    base = int(time.time() * 1000) * 1000 - 10**7
    with db:
        for i in range(count):
            record = {'v': 1, 'fen': 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1',
                      'moves': moves, 'result': '1/2-1/2', 'end': 'repetition',
                      'date': '2026-12-18', 'time': '10:00', 'ms': base // 1000, 'mode': 'ai',
                      'level': 5, 'color': 0, 'eco': 'C50', 'opening': 'Italian Game: Giuoco Piano'}
            db.execute('INSERT OR REPLACE INTO kv VALUES (?, ?)',
                       ('hollmar.game.p%020d' % (base + i), json.dumps(record)))
    db.close()


def main(argv):
    if len(argv) < 2:
        raise SystemExit(__doc__)
    binary = os.path.abspath(argv[1])
    runs = 7
    kinds = []
    args = argv[2:]
    while args:
        a = args.pop(0)
        if a == '--runs':
            runs = int(args.pop(0))
        elif a in ('fresh', 'existing', 'games'):
            kinds.append(a)
        else:
            raise SystemExit(__doc__)
    kinds = kinds or ['fresh', 'existing']
    warm = make_home()
    once(binary, warm)  # unmeasured: the page cache
    shutil.rmtree(warm, ignore_errors=True)
    for kind in kinds:
        figures, cpu = [], []
        if kind in ('existing', 'games'):
            home = make_home()
            once(binary, home, furnish if kind == 'existing' else None)
            if kind == 'games':
                store_games(home)
            for _ in range(runs):
                wall, used = once(binary, home)
                figures.append(wall)
                cpu.append(used)
            shutil.rmtree(home, ignore_errors=True)
        else:
            for _ in range(runs):
                home = make_home()
                wall, used = once(binary, home)
                figures.append(wall)
                cpu.append(used)
                shutil.rmtree(home, ignore_errors=True)
        print('%-9s %s  median %.3f s  (fastest %.3f, slowest %.3f); processor time median %.3f s' % (
            kind, ' '.join('%.3f' % f for f in figures), statistics.median(figures),
            min(figures), max(figures), statistics.median(cpu)))


if __name__ == '__main__':
    main(sys.argv)
