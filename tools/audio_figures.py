"""What the game costs while it sits in the main menu with sound on: processor time and
context switches (every thread's, voluntary and not: the wake-ups) of the game process,
a second, from /proc, while an audio device is there.

usage: python3 tools/audio_figures.py build/shell/hollmar
       python3 tools/audio_figures.py --wine build-windows-qt/payload/hollmar.exe build-windows-qt
The Linux program runs offscreen against a private PulseAudio server with a null sink
(tests/ui/audio/with-null-sink starts it: run this script under it). The Windows program
runs under Wine (windows/wine-run, WINEPREFIX and HOLLMAR_WINE_DISPLAY as
windows/test-windows sets them) with ALSA's null output (windows/alsa-null.conf) as its
waveOut device, driven through hollmar-pipe-relay.exe from the windows-qt build.

Windows of time, 10 s each unless said:
  menu, before any sound   the first seconds after start, nothing pressed yet
  just after a sound        2 s from 0.5 s after two presses in the menu (each sounds "ui")
  idle after a sound        from 5 s after those presses on
"""
import json, os, socket, sqlite3, subprocess, sys, tempfile, time, glob, shutil

TCK = os.sysconf('SC_CLK_TCK')
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def debug_store(folder):
    os.makedirs(folder, exist_ok=True)
    db = sqlite3.connect(os.path.join(folder, 'store.sqlite3'))
    db.execute('CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID')
    db.execute("INSERT OR REPLACE INTO kv VALUES ('hollmar.debug', '1')")
    db.commit()
    db.close()


def threads(pid):
    """Per thread (id, name): processor ticks and context switches."""
    found = {}
    for task in glob.glob('/proc/%d/task/*' % pid):
        try:
            with open(task + '/stat') as f:
                head, st = f.read().rsplit(')', 1)
            name = head.split('(', 1)[1]
            st = st.split()
            switches = 0
            with open(task + '/status') as f:
                for line in f:
                    if line.startswith(('voluntary_ctxt_switches', 'nonvoluntary_ctxt_switches')):
                        switches += int(line.split()[1])
            found[(task.rsplit('/', 1)[1], name)] = (int(st[11]) + int(st[12]), switches)
        except OSError:
            pass  # a thread that ended meanwhile
    return found


class Linux:
    def __init__(self, binary):
        self.home = tempfile.mkdtemp(prefix='hollmar-audio-')
        data = os.path.join(self.home, 'data')
        debug_store(os.path.join(data, 'hollmar'))
        env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=data,
                   XDG_CONFIG_HOME=os.path.join(self.home, 'cfg'), QT_QPA_PLATFORM='offscreen')
        self.p = subprocess.Popen([binary], env=env, stderr=subprocess.DEVNULL)
        self.pid = self.p.pid
        s = socket.socket(socket.AF_UNIX)
        for _ in range(300):
            try:
                s.connect(os.path.join(data, 'hollmar', 'debug.sock'))
                break
            except OSError:
                time.sleep(0.1)
        else:
            raise SystemExit('no debug channel')
        self.f = s.makefile('rw')

    def cmd(self, line):
        self.f.write(line + '\n')
        self.f.flush()
        return json.loads(self.f.readline())

    def end(self):
        self.p.kill()
        self.p.wait()
        shutil.rmtree(self.home, ignore_errors=True)


class Wine:
    def __init__(self, exe, build):
        run = os.path.join(ROOT, 'windows', 'wine-run')
        env = dict(os.environ, ALSA_CONFIG_PATH='/usr/share/alsa/alsa.conf:' +
                   os.path.join(ROOT, 'windows', 'alsa-null.conf'), QT_QPA_PLATFORM='windows')
        local = subprocess.run([run, 'cmd', '/c', 'echo %LOCALAPPDATA%'], capture_output=True,
                               text=True, env=env).stdout.strip()
        local = subprocess.run([run, 'winepath', '-u', local], capture_output=True, text=True,
                               env=env).stdout.strip()
        debug_store(os.path.join(local, 'hollmar'))
        self.p = subprocess.Popen([run, exe], env=env, stderr=subprocess.DEVNULL)
        self.relay = subprocess.Popen(
            [run, os.path.join(build, 'tests', 'windows', 'hollmar-pipe-relay.exe'), '60000'],
            env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if not self.cmd('ping').get('ok'):
            raise SystemExit('no debug channel')
        self.pid = None
        for path in glob.glob('/proc/[0-9]*/cmdline'):
            try:
                args = open(path, 'rb').read().split(b'\0')
            except OSError:
                continue
            # Wine shows the Windows program's path as the process's first argument.
            if args[0].lower().replace(b'/', b'\\').endswith(b'\\hollmar.exe'):
                self.pid = int(path.split('/')[2])
        if self.pid is None:
            raise SystemExit('no hollmar.exe process')

    def cmd(self, line):
        self.relay.stdin.write(line + '\n')
        self.relay.stdin.flush()
        return json.loads(self.relay.stdout.readline())

    def end(self):
        self.cmd('close')
        self.relay.stdin.close()
        self.relay.wait(timeout=30)
        self.p.wait(timeout=60)


def measure(prog, what, seconds=10):
    before = threads(prog.pid)
    time.sleep(seconds)
    after = threads(prog.pid)
    # Threads that ended in the window count with what they had done by its start.
    ticks = sum(t for t, _ in after.values()) - sum(t for k, (t, _) in before.items() if k in after)
    switches = sum(c for _, c in after.values()) - sum(c for k, (_, c) in before.items() if k in after)
    load = ' '.join(open('/proc/loadavg').read().split()[:3])
    print('%-26s %6.1f wake-ups/s  %5.2f %% of one core   load %s' %
          (what, switches / seconds, 100.0 * ticks / TCK / seconds, load), flush=True)
    if os.environ.get('THREADS'):
        by_name = {}
        for key, (_, c) in after.items():
            by_name[key[1]] = by_name.get(key[1], 0) + c - before.get(key, (0, 0))[1]
        print('    ' + ', '.join('%s %.1f/s' % (n, c / seconds)
                                 for n, c in sorted(by_name.items(), key=lambda x: -x[1]) if c),
              flush=True)


def main():
    prog = Wine(sys.argv[2], sys.argv[3]) if sys.argv[1] == '--wine' else Linux(sys.argv[1])
    try:
        time.sleep(4)  # start-up done
        prog.cmd('layer.act fx off')  # the ambient particles would hide the rest
        time.sleep(1)
        measure(prog, 'menu, before any sound')
        for action in ('how', 'menu'):  # each press sounds "ui" and unlocks the audio
            answer = prog.cmd('press ' + action)
            if not answer.get('ok'):
                raise SystemExit('refused: press %s %s' % (action, answer))
        time.sleep(0.5)
        measure(prog, 'just after a sound', 2)
        time.sleep(2.5)
        measure(prog, 'idle after a sound')
    finally:
        prog.end()


if __name__ == '__main__':
    main()
