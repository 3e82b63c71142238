"""What the Wine tests share: the test prefix, a private Xvfb (tests/harness/xserver.py),
Wine processes, screenshots and real X input through xdotool."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from harness.pictures import Shot  # noqa: E402
from harness.processes import wait_until  # noqa: E402
from harness.xserver import Heads, Xvfb  # noqa: E402

SCREEN = (800, 600)
# Wine reads the command line in the Unix locale's character set; the tests' paths are UTF-8.
WINE_ENV = {'WINEDLLOVERRIDES': 'mscoree,mshtml=', 'WINEDEBUG': '-all', 'LANG': 'C.UTF-8', 'LC_ALL': 'C.UTF-8'}


# Where the test prefix's debugger writes what it saw of a program that faulted (in drive C).
CRASHES = 'zp-crashes.txt'


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, predicate, timeout=40.0, step=0.05):
    """Polls predicate until it gives something true; fails after timeout seconds (ample: a
    Wine program can take many seconds to start on a loaded machine)."""
    value = wait_until(predicate, timeout, step)
    if not value:
        raise Failure('timed out waiting for ' + what)
    return value


def prefix_registry():
    """Settings of the test prefix: unmanaged X windows, so windows go at once without a
    window manager, and the dialog's font name and the caption font found among the
    installed Japanese fonts, as a Japanese Windows has them."""
    text = '\r\n'.join([
        'Windows Registry Editor Version 5.00', '',
        r'[HKEY_CURRENT_USER\Software\Wine\X11 Driver]', '"Managed"="N"', '',
        r'[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]', '"ＭＳ ゴシック"="IPAGothic"', '',
        # A program that faults writes its backtrace to a file instead of opening the
        # debugger's window, which would take the foreground from the saver.
        r'[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]', '"Auto"="1"',
        '"Debugger"="cmd /c C:\\\\windows\\\\system32\\\\winedbg.exe --auto %ld %ld >> C:\\\\' + CRASHES + ' 2>&1"', '',
        r'[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]',
        '"Tahoma"=hex(7):' + ','.join('%02x' % b for b in 'ipag.ttf,IPAGothic\0\0'.encode('utf-16-le')), ''])
    return b'\xff\xfe' + text.encode('utf-16-le')


def make_prefix(path):
    env = dict(os.environ, WINEPREFIX=path, **WINE_ENV)
    env.pop('DISPLAY', None)
    subprocess.run(['wineboot', '-i'], env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    reg = os.path.join(path, 'zp-test.reg')
    with open(reg, 'wb') as f:
        f.write(prefix_registry())
    subprocess.run(['wine', 'regedit', '/S', reg], env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    subprocess.run(['wineserver', '-w'], env=env, check=True)


class Session:
    """One test: a private Xvfb and a work directory; the Wine processes it starts run in
    the shared prefix and are all ended when the test ends."""

    def __init__(self, prefix, name, heads=None):
        self.prefix = prefix
        self.name = name
        self.heads = heads  # monitors side by side, as Xinerama shows them, instead of one
        self.dir = tempfile.mkdtemp(prefix='zp-wine-%s-' % name)
        self.runtime = os.path.join(self.dir, 'xdg')
        os.mkdir(self.runtime, 0o700)
        self.xvfb = None
        self.display = None
        self.savers = []  # (process, arguments, trace file): told about when the test fails

    def __enter__(self):
        self.crashes = os.path.join(self.prefix, 'drive_c', CRASHES)
        self.crashes_before = os.path.getsize(self.crashes) if os.path.exists(self.crashes) else 0
        self.xvfb = Heads(self.heads) if self.heads else Xvfb(*SCREEN)
        self.display = self.xvfb.display
        # Wine 8 takes one monitor from an X server's RandR; told not to use it, the heads
        # from Xinerama. Its desktop process reads the monitors once, as it starts: the
        # setting is made, and the wine server let go, before any program of the test runs.
        if self.heads:
            self.x11_driver('"UseXRandR"="N"')
        return self

    def x11_driver(self, value):
        reg = os.path.join(self.dir, 'x11-driver.reg')
        with open(reg, 'wb') as f:
            f.write(b'\xff\xfe' + '\r\n'.join(['Windows Registry Editor Version 5.00', '',
                                                r'[HKEY_CURRENT_USER\Software\Wine\X11 Driver]', value, '']
                                               ).encode('utf-16-le'))
        subprocess.run(['wine', 'regedit', '/S', reg], env=self.env(), check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run(['wineserver', '-w'], env=self.env(), check=True)

    def __exit__(self, exc_type, *_):
        if exc_type is not None:
            self.tell_about_savers()
        faults = self.faults()
        if self.heads:
            self.x11_driver('"UseXRandR"=-')  # the prefix is the other tests' too
        subprocess.run(['wineserver', '-k'], env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(['wineserver', '-w'], env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if self.xvfb:
            self.xvfb.close()
        shutil.rmtree(self.dir, ignore_errors=True)
        if faults and exc_type is None:
            raise Failure('Z_PALTO.SCR faulted:\n' + faults)
        return False

    def faults(self):
        """What the debugger wrote during this test about a fault in the saver, or ''."""
        if not os.path.exists(self.crashes):
            return ''
        with open(self.crashes, 'rb') as f:
            f.seek(self.crashes_before)
            said = f.read().decode('utf-8', 'replace')
        if 'in z_palto.scr' not in said.lower():
            return ''
        return '\n'.join(said.splitlines()[:40])

    def env(self):
        env = dict(os.environ, WINEPREFIX=self.prefix, XDG_RUNTIME_DIR=self.runtime, **WINE_ENV)
        if self.display:
            env['DISPLAY'] = self.display
        return env

    def wine(self, program, *args, cwd=None, env=None):
        """Starts a Wine program; env adds to or replaces the test's environment. A saver
        keeps a trace of its own unless env names one, for the failure's report."""
        program = os.path.abspath(program)
        env = dict(self.env(), **(env or {}))
        saver = os.path.basename(program).upper() == 'Z_PALTO.SCR'
        if saver and 'ZP_TRACE' not in env:
            env['ZP_TRACE'] = windows_path(os.path.join(self.dir, 'trace-%d.txt' % len(self.savers)))
        said = open(os.path.join(self.dir, 'stderr-%d.txt' % len(self.savers)), 'wb') if saver else subprocess.DEVNULL
        proc = subprocess.Popen(['wine', program, *args], env=env, cwd=cwd or os.path.dirname(program),
                                stdout=subprocess.DEVNULL, stderr=said)
        if saver:
            said.close()
            self.savers.append((proc, args, unix_path(env['ZP_TRACE']), said.name))
        return proc

    def tell_about_savers(self):
        """What each saver of a failed test did: running or its status, and its trace's end;
        the screen as it was, kept in the temporary directory."""
        if self.xvfb:
            shot = os.path.join(tempfile.gettempdir(), 'zp-wine-%s-failed.png' % self.name)
            self.screenshot(shot)
            print('the screen at the failure: ' + shot, file=sys.stderr)
            tree = subprocess.run(['xwininfo', '-root', '-tree'], env=self.env(), capture_output=True, text=True)
            for line in tree.stdout.splitlines():
                if 'z_palto' in line.lower() or 'wine' in line.lower():
                    print('    ' + line.strip(), file=sys.stderr)
        for proc, args, trace, said in self.savers:
            status = proc.poll()
            print('saver %s: %s' % (' '.join(args), 'still running' if status is None else 'ended, status %d' % status),
                  file=sys.stderr)
            lines = open(trace).read().splitlines() if os.path.exists(trace) else []
            for line in [l for l in lines if ' present' not in l][-12:]:
                print('    ' + line, file=sys.stderr)
            for line in open(said, errors='replace').read().splitlines()[-6:]:
                print('    said: ' + line, file=sys.stderr)
        faults = self.faults()
        if faults:
            print('the saver faulted:\n' + faults, file=sys.stderr)
        self.tell_about_threads()

    def tell_about_threads(self):
        """Where each thread of each saver still running stands, from the Wine debugger."""
        try:
            listed = subprocess.run(['winedbg', '--command', 'info proc'], env=self.env(), capture_output=True,
                                    text=True, timeout=60).stdout
            for line in listed.splitlines():
                if 'z_palto.scr' not in line.lower():
                    continue
                wpid = line.split()[0]
                dump = subprocess.run(['winedbg', '--command', 'bt all', '0x' + wpid], env=self.env(),
                                      capture_output=True, text=True, timeout=120).stdout
                ours = False
                for frame in dump.splitlines():
                    if frame.startswith('Backtracing for thread'):
                        ours = ('in process %s' % wpid) in frame
                    if ours:
                        print('    ' + frame.strip()[:140], file=sys.stderr)
        except (OSError, subprocess.TimeoutExpired) as e:
            print('no threads told: %s' % e, file=sys.stderr)

    def xdotool(self, *args):
        return self.xvfb.xdotool(*args)

    def windows(self):
        """Visible X windows of Z_PALTO.SCR as {id: name}, without Wine's 1 x 1 helpers."""
        found = {}
        for wid in self.xdotool('search', '--onlyvisible', '--classname', 'z_palto.scr').split():
            name = self.xdotool('getwindowname', wid).rstrip('\n')
            if name != 'Default IME':
                found[wid] = name
        return found

    def window_named(self, name):
        return next((wid for wid, n in self.windows().items() if n == name), None)

    def geometry(self, wid):
        """(x, y, width, height) of an X window."""
        return self.xvfb.geometry(int(wid))

    def screenshot(self, png_path=None):
        """The screen's pixels, kept as a PNG file too when `png_path` is given."""
        image = self.xvfb.image()
        if png_path:
            image.save(png_path)
        return Shot(image)


def ended_within(process, seconds):
    try:
        process.wait(timeout=seconds)
        return True
    except subprocess.TimeoutExpired:
        return False


def windows_path(path):
    return 'Z:' + path.replace('/', '\\')


def unix_path(path):
    return path[2:].replace('\\', '/') if path.startswith('Z:') else path
