#!/usr/bin/env python3
"""Requests as processes, measured against the physical floor, in interleaved rounds.

For each size (data sources of 34 lines in the user's odbc.ini; the system's file is a
separate small one) every round runs each command once, in a new random order, with
the user's file restored byte for byte and flushed before each run. A command's time
is its wall time from spawn to exit; its peak memory (maximum resident set) is taken
in one more run through bench/peak_memory. Printed per size: the median time of each command, then the median over the
rounds of the per-round ratios (the two commands of a ratio ran in the same round), and
the peak memory of each command next to the goal 1.2 x file + 8 MiB.

  floor          bench/floor_rewrite: read the file, write a modified copy beside it,
                 flush it, rename it over the original, flush the directory
  floor-nofsync  the same without the two flushes
  read           one read of the file (bench/floor_rewrite --read-only)
  configure      hyvsetup configure target SRVR=changed
  c-client       a C program's SQLConfigDataSource(ODBC_CONFIG_DSN, DSN=target, SRVR=changed)
  odbcinst       odbcinst -i -s -h -f with the target's 33 entries and the change
                 (the same configure done by unixODBC's own tool)
  list, show     hyvsetup list, hyvsetup show target;  odbcinst-q: odbcinst -q -s -h
  sheet          hyvsetup edit target on a pseudo-terminal: the sheet drawn, the first
                 visit of Advanced, Bind and About, then OK until the program ends
                 (each phase timed on its own)

Once (independent of the size): the start of hyvsetup (--version) and of a silent
request that fails before the installer (an unknown setting) against a C program's
start, and a connection test cold against cold: a fresh process connecting to the
SQLite driver directly, and one connecting through a fresh hyvsetup-connect helper.

Usage: bench/compare_processes.py [--build DIR] [--sizes 10,1000,...] [--rounds-scale F]
Needs a built tree (scripts/build.sh) with the programs of bench/.
"""
import argparse
import fcntl
import os
import pty
import random
import select
import shutil
import signal
import sqlite3
import subprocess
import statistics
import struct
import sys
import tempfile
import termios
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MIB = 1024 * 1024


def spawn_timed(argv, env):
    """Runs argv to its end: (seconds, exit status)."""
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env,
                         file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
                                       (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)])
    _, status = os.waitpid(pid, 0)
    return time.perf_counter() - start, os.waitstatus_to_exitcode(status)


def peak_memory(build, argv, env):
    """The peak memory (KiB) of one run of argv, through bench/peak_memory: the kernel
    counts the starter's own memory into a child's peak, so Python cannot start it."""
    done = subprocess.run([os.path.join(build, "bin", "peak_memory")] + argv, env=env, capture_output=True,
                          text=True, check=True)
    return int(done.stdout.split()[-1])


class Sheet:
    """hyvsetup edit target on a pseudo-terminal of 80 x 24, phase by phase."""
    PAGES = [("advanced", "\x1b[6;5~", b"Translator:"), ("bind", "\x1b[6;5~", b"Execute authority"),
             ("about", "\x1b[6;5~", b"switch pages")]

    def __init__(self, tool, env):
        self.tool, self.env = tool, env

    def _read_until(self, fd, done, deadline):
        seen = b""
        while not done(seen):
            left = deadline - time.perf_counter()
            if left <= 0:
                raise RuntimeError("the sheet did not show " + repr(seen[-200:]))
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                try:
                    chunk = os.read(fd, 65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    return seen
                seen += chunk
        return seen

    def run(self):
        """The phases' seconds: open, advanced, bind, about, ok; and the exit status."""
        times = {}
        start = time.perf_counter()
        pid, fd = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
            env = dict(self.env, TERM="xterm", LANG="C.UTF-8")
            os.execve(self.tool, [self.tool, "edit", "target"], env)
        deadline = start + 60
        drawn = lambda out: b"Help" in out and "\u2518".encode() in out[out.find(b"Help"):]
        self._read_until(fd, drawn, deadline)
        times["open"] = time.perf_counter() - start
        for name, keys, marker in self.PAGES:
            began = time.perf_counter()
            os.write(fd, keys.encode())
            self._read_until(fd, lambda out: marker in out, deadline)
            times[name] = time.perf_counter() - began
        began = time.perf_counter()
        os.write(fd, b"\r")
        self._read_until(fd, lambda out: False, deadline)  # until the terminal closes
        _, status = os.waitpid(pid, 0)
        times["ok"] = time.perf_counter() - began
        os.close(fd)
        return times, os.waitstatus_to_exitcode(status)


def profile_text(count):
    sections = []
    for i in range(count):
        name = "target" if i == count // 2 else "other%d" % i
        lines = ["[%s]" % name, "Driver=HYV ODBC Driver"] + ["Key%d=value%d" % (k, k) for k in range(32)]
        sections.append("\n".join(lines) + "\n\n")
    return "".join(sections).encode()


class Sandbox:
    def __init__(self, build, count):
        self.dir = tempfile.mkdtemp(prefix="hyvcompare.")
        self.user = os.path.join(self.dir, "user.ini")
        self.base = profile_text(count)
        with open(os.path.join(self.dir, "odbcinst.ini"), "w") as f:
            f.write("[HYV ODBC Driver]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n"
                    "Setup=%s/lib/libhyvsetup.so\n" % build)
        with open(os.path.join(self.dir, "odbc.ini"), "w") as f:  # the system's own, small
            f.write("[SystemOne]\nDriver=HYV ODBC Driver\nDescription=system\n\n")
        self.template = os.path.join(self.dir, "template.ini")
        with open(self.template, "w") as f:
            f.write("[target]\nDriver=HYV ODBC Driver\n" + "".join("Key%d=value%d\n" % (k, k) for k in range(32)) +
                    "ServerName=changed\n")
        self.database = os.path.join(self.dir, "sample.db")
        sqlite3.connect(self.database).close()
        self.env = dict(os.environ, ODBCSYSINI=self.dir, ODBCINI=self.user, HOME=self.dir)
        self.env.pop("ODBCSEARCH", None)
        self.restore()

    def restore(self):
        with open(self.user, "wb") as f:
            f.write(self.base)
            f.flush()
            os.fsync(f.fileno())

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def median_ratio(rounds, a, b):
    ratios = [r[a] / r[b] for r in rounds if a in r and b in r and r[b] > 0]
    return (statistics.median(ratios), min(ratios), max(ratios), len(ratios)) if ratios else None


def print_ratios(rounds, pairs):
    for a, b, goal in pairs:
        m = median_ratio(rounds, a, b)
        if not m:
            continue
        verdict = "" if goal is None else ("  goal <= %.2f: %s" % (goal, "met" if m[0] <= goal else "NOT met"))
        print("    %-28s %6.2f   (rounds %.2f-%.2f, n=%d)%s" % (a + " / " + b, m[0], m[1], m[2], m[3], verdict))


def measure_size(build, count, rounds, odbcinst_rounds):
    box = Sandbox(build, count)
    tool = os.path.join(build, "bin", "hyvsetup")
    floor = os.path.join(build, "bin", "floor_rewrite")
    client = os.path.join(build, "bin", "c_client_configure")
    odbcinst = shutil.which("odbcinst")
    commands = {
        "floor": [floor, box.user],
        "floor-nofsync": [floor, box.user, "--no-fsync"],
        "read": [floor, box.user, "--read-only"],
        "configure": [tool, "configure", "target", "SRVR=changed"],
        "c-client": [client, "target", "SRVR=changed"],
        "list": [tool, "list"],
        "show": [tool, "show", "target"],
    }
    slow = {"odbcinst": [odbcinst, "-i", "-s", "-h", "-f", box.template], "odbcinst-q": [odbcinst, "-q", "-s", "-h"]}
    sheet = Sheet(tool, box.env)
    size = len(box.base)
    print("== %d data sources in the user's file (%.1f MiB); the system's file holds 1" % (count, size / MIB))
    results = []
    for round_index in range(rounds):
        names = list(commands) + (list(slow) if odbcinst and round_index < odbcinst_rounds else []) + ["sheet"]
        random.shuffle(names)
        row = {}
        for name in names:
            box.restore()
            if name == "sheet":
                phases, status = sheet.run()
                if status != 0:
                    raise RuntimeError("hyvsetup edit ended with %d" % status)
                row.update({"sheet-" + k: v for k, v in phases.items()})
                row["sheet"] = sum(phases.values())
                continue
            argv = commands.get(name) or slow[name]
            seconds, status = spawn_timed(argv, box.env)
            if status != 0:
                raise RuntimeError("%s ended with %d" % (" ".join(argv), status))
            row[name] = seconds
        results.append(row)
    peaks = {}
    for name, argv in list(commands.items()) + (list(slow.items()) if odbcinst and odbcinst_rounds else []):
        box.restore()
        peaks[name] = peak_memory(build, argv, box.env)
    names = sorted({k for r in results for k in r})
    print("  median ms:  " + "  ".join("%s %.2f" % (n, statistics.median(r[n] for r in results if n in r) * 1000)
                                      for n in names))
    print("  medians of per-round ratios:")
    print_ratios(results, [
        ("configure", "floor", 1.3), ("c-client", "floor", 1.15), ("configure", "c-client", None),
        ("configure", "floor-nofsync", None), ("odbcinst", "configure", None),
        ("sheet", "configure", 3.0 if count == 20000 else None), ("sheet-ok", "c-client", 2.0 if count == 50000 else None),
        ("sheet-open", "configure", None), ("sheet-advanced", "read", None),
        ("list", "read", 2.0 if count == 50000 else None), ("show", "read", None), ("odbcinst-q", "list", None),
    ])
    limit = (1.2 * size + 8 * MIB) / 1024
    print("  peak memory (KiB; goal <= 1.2 x file + 8 MiB = %.0f):" % limit)
    print("    " + "  ".join("%s %d%s" % (n, p, "" if p <= limit else " (over)") for n, p in sorted(peaks.items())))
    box.close()


def measure_fixed(build, rounds):
    box = Sandbox(build, 10)
    tool = os.path.join(build, "bin", "hyvsetup")
    c_program = os.path.join(build, "bin", "floor_rewrite")  # without arguments: starts, prints usage, ends
    connect = os.path.join(build, "bin", "cold_connect")
    connection = "DRIVER=HYV ODBC Driver;Database=%s;" % box.database
    commands = {
        "hyvsetup-start": [tool, "--version"],
        "c-start": [c_program],
        "refused-request": [tool, "configure", "target", "NoSuchSetting=1"],
        "connect-direct": [connect, "direct", connection],
        "connect-helper": [connect, "helper", connection],
    }
    expected = {"c-start": 2, "refused-request": None}
    results = []
    for _ in range(rounds):
        names = list(commands)
        random.shuffle(names)
        row = {}
        for name in names:
            seconds, status = spawn_timed(commands[name], box.env)
            want = expected.get(name, 0)
            if want is not None and status != want:
                raise RuntimeError("%s ended with %d" % (" ".join(commands[name]), status))
            row[name] = seconds
        results.append(row)
    print("== fixed costs (%d rounds)" % rounds)
    print("  median ms:  " + "  ".join("%s %.2f" % (n, statistics.median(r[n] for r in results) * 1000)
                                      for n in commands))
    print("  medians of per-round ratios:")
    print_ratios(results, [("hyvsetup-start", "c-start", None), ("refused-request", "c-start", None),
                           ("connect-helper", "connect-direct", None)])
    box.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.environ.get("HYV_BUILD_DIR", os.path.join(TOP, "build")))
    parser.add_argument("--sizes", default="10,1000,5000,20000,50000")
    parser.add_argument("--rounds-scale", type=float, default=1.0)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    signal.signal(signal.SIGINT, signal.default_int_handler)
    print("machine: %s, %d CPUs, %s; other programs may run at the same time (ratios are per round)" %
          (os.uname().machine, os.cpu_count(), " ".join(os.uname()[2:3])))
    scale = args.rounds_scale
    measure_fixed(build, max(3, int(21 * scale)))
    for count in [int(s) for s in args.sizes.split(",")]:
        rounds = {10: 15, 1000: 11, 5000: 9, 20000: 7}.get(count, 7)
        odbcinst_rounds = 0 if count > 5000 else (rounds if count <= 1000 else 3)
        measure_size(build, count, max(3, int(rounds * scale)), max(0, int(odbcinst_rounds * scale)) or
                     (1 if odbcinst_rounds else 0))
    return 0


if __name__ == "__main__":
    sys.exit(main())
