"""CPU of the real program over 10 s in one scenario, from /proc/<pid>/stat (utime + stime).

usage: python3 tools/cpu_figures.py build/shell/hollmar <scenario>...
  menu                                       the main menu as the program starts, the effect
                                             off, nothing touched
  menu-reduced menu-hidden menu-minimized    the same with the desktop asking for less
                                             motion; the window hidden or minimised
  menu-idle menu-slide menu-flash menu-hint  leave for the menu from an idle board, during a
                                             move's slide, during the wrong-move flash of a
                                             puzzle, with the hint arrow up; then measure
  board-idle                                 a two-player board, effect off
  snow snow-off snow-reduced                 snow over an idle two-player board; the effect
                                             off; the desktop asking for less motion
  snow-hidden snow-minimized                 snow, the window hidden or minimised
  snow-menu snow-setup snow-puzzles          snow over the main menu, the level setup, the
  snow-themes snow-how snow-settings         puzzle browser, the boards, how to play, the
  snow-games                                 settings, your games
Each scenario runs its own program in a fresh data folder with the debug switch on:
offscreen, or with XVFB=1 in a real X window on an Xvfb display the tool starts (Qt's xcb
platform; no window manager, so "minimised" is only what the program itself knows). With
PROBES set to perf events (uprobes made with `perf probe -x <binary> --add name=<mangled
function>`), their counts over the same 10 s are printed too.

The figure is the processor time of the program's own threads, so a busy machine
disturbs it less than a share of the wall clock would, yet CPU ticks on a shared machine
still vary by a third from run to run: compare builds in alternating runs. With
CALLGRIND=1 the program runs under valgrind's callgrind instead and the instructions it
executes per particle frame are printed: a steady figure for comparing two builds (user
space only: the kernel's share and Qt's helper-thread hand-offs do not show in it; the
ticks under valgrind mean nothing).
"""
import json, os, shutil, socket, sqlite3, subprocess, sys, tempfile, time

TCK = os.sysconf('SC_CLK_TCK')


def debug_home(prefix):
    """A fresh HOME for one program: data/ holds a store with only the debug switch on,
    cfg/ is an empty configuration folder."""
    home = tempfile.mkdtemp(prefix=prefix)
    data = os.path.join(home, 'data')
    os.makedirs(os.path.join(data, 'hollmar'))
    db = sqlite3.connect(os.path.join(data, 'hollmar', 'store.sqlite3'))
    db.execute('CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID')
    db.execute("INSERT INTO kv VALUES ('hollmar.debug', '1')")
    db.commit()
    db.close()
    os.makedirs(os.path.join(home, 'cfg'))
    return home


class Program:
    def __init__(self, binary, reduced):
        home = self.home = debug_home('hollmar-cpu-')
        data = os.path.join(home, 'data')
        cfg = os.path.join(home, 'cfg')
        # The desktop's motion setting as KDE keeps it (read before gsettings).
        with open(os.path.join(cfg, 'kdeglobals'), 'w') as f:
            f.write('[KDE]\nAnimationDurationFactor=%s\n' % ('0' if reduced else '1'))
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=data, XDG_CONFIG_HOME=cfg,
                   QT_QPA_PLATFORM='offscreen')
        if X_DISPLAY:
            env.update(DISPLAY=X_DISPLAY, QT_QPA_PLATFORM='xcb')
        command = [binary]
        self.callgrind = None
        if os.environ.get('CALLGRIND'):
            self.callgrind = os.path.join(home, 'callgrind.out')
            command = ['valgrind', '--tool=callgrind', '--instr-atstart=no',
                       '--callgrind-out-file=' + self.callgrind] + command
        self.p = subprocess.Popen(command, env=env, stderr=subprocess.DEVNULL)
        path = os.path.join(data, 'hollmar', 'debug.sock')
        self.s = socket.socket(socket.AF_UNIX)
        for _ in range(3000 if self.callgrind else 300):
            try:
                self.s.connect(path)
                break
            except OSError:
                time.sleep(0.1)
        else:
            raise SystemExit('no debug channel')
        self.f = self.s.makefile('rw')

    def cmd(self, line, quiet=False):
        self.f.write(line + '\n')
        self.f.flush()
        answer = json.loads(self.f.readline())
        if not answer.get('ok') and not quiet:
            print('  refused:', line, answer, file=sys.stderr)
        return answer

    def ticks(self):
        with open('/proc/%d/stat' % self.p.pid) as f:
            st = f.read().rsplit(')', 1)[1].split()
        return int(st[11]) + int(st[12])  # utime + stime

    def end(self):
        self.p.kill()
        self.p.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def wrong_move(prog):
    """Plays the first legal move of the puzzle that does not win it: the red flash."""
    fen = prog.cmd('state')['state']['fen']
    board, side = fen.split()[0], fen.split()[1]
    squares = []
    for r, row in enumerate(board.split('/')):
        f = 0
        for ch in row:
            if ch.isdigit():
                f += int(ch)
                continue
            if (ch.isupper()) == (side == 'w'):
                squares.append('abcdefgh'[f] + str(8 - r))
            f += 1
    for a in squares:
        for t in range(64):
            b = 'abcdefgh'[t % 8] + str(t // 8 + 1)
            answer = prog.cmd('move %s%s' % (a, b), quiet=True)
            if answer.get('ok'):
                if answer['state']['ended']:
                    raise SystemExit('the first legal move won the puzzle; pick another')
                print('  wrong move', a + b, 'flash', answer['state'].get('busy'), file=sys.stderr)
                return a + b


def instructions(prog):
    """Stops the program under callgrind and reads the instructions it counted."""
    prog.p.terminate()  # callgrind writes its counts as the program ends
    prog.p.wait(timeout=300)
    with open(prog.callgrind) as f:
        return sum(int(l.split()[1]) for l in f if l.startswith('totals:'))


def run(binary, scenario):
    prog = Program(binary, reduced=scenario.endswith('-reduced'))
    slow = 10 if prog.callgrind else 1  # valgrind runs the program many times slower
    time.sleep(3 * slow)  # start-up done
    if scenario in ('menu', 'menu-reduced', 'menu-hidden', 'menu-minimized'):
        prog.cmd('layer.act fx off')  # the menu alone
        if scenario == 'menu-hidden':
            prog.cmd('window hide')
        elif scenario == 'menu-minimized':
            prog.cmd('window minimize')
    elif scenario.startswith('menu-') or scenario == 'board-idle':
        prog.cmd('layer.act fx off')  # the board alone
        if scenario == 'menu-flash':
            prog.cmd('puzzle 0 0')
            time.sleep(1)
            wrong_move(prog)
        elif scenario == 'menu-slide':
            prog.cmd('start friend')
            time.sleep(1)
            prog.cmd('move g1f3')
        elif scenario == 'menu-hint':
            prog.cmd('start ai 0 white')
            time.sleep(1)
            prog.cmd('hint')
            for _ in range(100):  # the arrow shows once the engine has answered
                if 'hint' in prog.cmd('state')['state']:
                    break
                time.sleep(0.05)
            else:
                raise SystemExit('no hint arrow')
        else:
            prog.cmd('start friend')
            time.sleep(1)
        if scenario != 'board-idle':
            prog.cmd('menu')
    else:
        prog.cmd('layer.setNow 2027-01-12')  # winter: snow
        if scenario == 'snow-off':
            prog.cmd('layer.act fx off')
        screen = scenario[len('snow-'):]
        if screen in MENU_SCREENS:
            prog.cmd('press ' + screen)
        elif scenario != 'snow-menu':
            prog.cmd('start friend')
        if scenario == 'snow-hidden':
            prog.cmd('window hide')
        elif scenario == 'snow-minimized':
            prog.cmd('window minimize')
    time.sleep(2 * slow)
    fx0 = prog.cmd('layer.fx').get('frames', 0)
    if prog.callgrind:
        subprocess.run(['callgrind_control', '-i', 'on', str(prog.p.pid)], capture_output=True)
        time.sleep(15)
        subprocess.run(['callgrind_control', '-i', 'off', str(prog.p.pid)], capture_output=True)
        drawn = prog.cmd('layer.fx').get('frames', 0) - fx0
        count = instructions(prog)
        print('%-15s %d particle frames in 15 s under callgrind, %.1f M instructions, '
              '%.2f M a frame' % (scenario, drawn, count / 1e6, count / max(1, drawn) / 1e6),
              flush=True)
        prog.end()
        return
    t0 = prog.ticks()
    frames = ''
    if os.environ.get('PROBES'):
        # Calls of the board's and the particle layer's frame step, counted by uprobes made
        # with `perf probe -x <binary> --add boardframe=... --add ambientframe=...`.
        out = subprocess.run(['perf', 'stat', '-x', ',', '-e', os.environ['PROBES'],
                              '-p', str(prog.p.pid), '--', 'sleep', '10'],
                             capture_output=True, text=True).stderr
        frames = '  frames ' + ' '.join(
            l.split(',')[2].split(':')[-1] + '=' + l.split(',')[0]
            for l in out.splitlines() if 'probe' in l)
    else:
        time.sleep(10)
    t1 = prog.ticks()
    fx = prog.cmd('layer.fx')
    frames += '  particles drawn %d times (%s, %d particles)' % (
        fx.get('frames', 0) - fx0, fx.get('kind'), fx.get('particles', 0))
    load = ' '.join(open('/proc/loadavg').read().split()[:3])
    print('%-15s %4d ticks/10 s  %5.1f %% of one core   load %s%s' %
          (scenario, t1 - t0, 100.0 * (t1 - t0) / TCK / 10, load, frames), flush=True)
    prog.end()


X_DISPLAY = None
# The screens the main menu opens, by the action of their button.
MENU_SCREENS = ('setup', 'puzzles', 'themes', 'how', 'settings', 'games')


def start_xvfb():
    """An Xvfb display of its own on the first free number from 90; returns the process."""
    global X_DISPLAY
    for n in range(90, 200):
        if not os.path.exists('/tmp/.X%d-lock' % n) and not os.path.exists('/tmp/.X11-unix/X%d' % n):
            break
    xvfb = subprocess.Popen(['Xvfb', ':%d' % n, '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists('/tmp/.X11-unix/X%d' % n):
            break
        time.sleep(0.1)
    else:
        xvfb.kill()
        raise SystemExit('Xvfb did not start')
    X_DISPLAY = ':%d' % n
    return xvfb


if __name__ == '__main__':
    xvfb = start_xvfb() if os.environ.get('XVFB') else None
    try:
        for name in sys.argv[2:]:
            run(sys.argv[1], name)
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
