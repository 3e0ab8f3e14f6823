#!/usr/bin/python3
"""Benchmark the triangle sketch against the bare-GLUT reference program.

Neither program takes options, so both are driven from outside. For each kind
of figure the sketch and the reference are started once each, each on a
private Xvfb of its own, shrunk with `xdotool windowsize` where the kind asks
for it, and then run alternately in slices: one is continued (SIGCONT) while
the other stands stopped (SIGSTOP). A round is one slice of each, in an order
that alternates from round to round. At the end both are ended with Escape
and must exit with status 0.

Both start from the same triangles: the preloaded libfixed-seed.so pins the
seed that each passes to srand, and from there both move their triangles
alike, update by update. So the two programs can be compared over the same
updates, where Mesa has the same triangles to draw: that is what makes a
difference of a few per cent visible at all.

Updates are counted as the lines the programs print. Their standard output is
a pipe, which the C library fills in whole buffers, so the count is exact at
the moment a buffer arrives; there the script reads the running time, the CPU
time (/proc/PID/task/*/schedstat) and the allocation count. The range of
updates that both programs ran is cut into one part per round, and each
program's figure for a part is interpolated from those readings. Start-up and
exit lie outside every part.

  rate    updates per second at 1024 x 768 (llvmpipe with its default threads)
  cpu     CPU time per update with the window shrunk to 8 x 8 and llvmpipe
          rendering in the calling thread (LP_NUM_THREADS=0), so what is left
          is the per-update overhead
  allocs  heap allocations per update at 1024 x 768, counted by the preloaded
          liballoc-counter.so; taken over the whole common range, since counts
          are exact

For cpu the X servers, the programs and this script keep to CPUs of their
own: a process that wanders between the CPUs of a virtual machine varies in
speed by a third. A multi-threaded llvmpipe is left to the scheduler. Printed
are the medians of the parts and the median of the parts' ratios sketch /
reference, with its interquartile range. Run on an otherwise idle machine.
"""

import argparse
import glob
import os
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Targets: rate >= 0.97 x reference, cpu <= 1.03 x reference,
# allocations per update no more than the reference's.
RATE_MIN = 0.97
CPU_MAX = 1.03
# Interpolating between buffers leaves a few hundredths of an allocation per
# update; one allocation per frame of the program's own shows as 1.
ALLOC_SLACK = 0.1
ALLOC_ROUNDS = 4

KINDS = ("rate", "cpu", "allocs")
# Per kind: window size, llvmpipe in the calling thread, allocation counter.
SETUP = {"rate": ((1024, 768), False, False),
         "cpu": ((8, 8), True, False),
         "allocs": ((1024, 768), False, True)}


class BenchError(Exception):
    pass


def pinned(cpus):
    """A preexec_fn that binds the child to the given CPUs, or None."""
    if not cpus:
        return None
    return lambda: os.sched_setaffinity(0, cpus)


def placement():
    """CPUs for the X servers, this script, and single-threaded programs.

    A multi-threaded llvmpipe is left to the scheduler: bound to fewer CPUs
    than it has threads it ran slower and less evenly.
    """
    cpus = sorted(os.sched_getaffinity(0))
    if len(cpus) < 3:
        return dict.fromkeys(("server", "script", "single", "all"))
    return {"server": {cpus[-1]}, "script": {cpus[-2]}, "single": {cpus[-3]},
            "all": set(cpus)}


class Xvfb:
    """A private X server on a display number of its own choosing."""

    def __init__(self, cpus=None):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=pinned(cpus))
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb", buffering=0) as pipe:
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([pipe], [], [], 20)
                chunk = pipe.read(16) if ready else b""
                if not chunk:
                    self.close()
                    raise BenchError("Xvfb did not report its display")
                number += chunk
        self.display = ":" + number.decode().strip()

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def x_tool(env, *args):
    return subprocess.run(args, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=10)


def viewable_windows(env):
    out = x_tool(env, "xwininfo", "-root", "-children").stdout
    found = []
    for wid in re.findall(r"^\s+(0x[0-9a-f]+) ", out, re.M):
        if "IsViewable" in x_tool(env, "xwininfo", "-id", wid).stdout:
            found.append(wid)
    return found


def window_size(env, wid):
    info = x_tool(env, "xwininfo", "-id", wid).stdout
    w = re.search(r"Width:\s+(\d+)", info)
    h = re.search(r"Height:\s+(\d+)", info)
    return (int(w.group(1)), int(h.group(1))) if w and h else None


class Program:
    """One program on its own X server, stopped between slices."""

    def __init__(self, name, exe, kind, cpus, server_cpus, preload, counter, tmp):
        self.name = name
        self.exe = exe
        self.size = SETUP[kind][0]
        self.lines = 0
        self.marks = []  # (updates, running time, cpu, allocs) at each buffer in a slice
        self.running = 0.0  # seconds run in the slices so far
        self.proc = None
        self.count_file = None
        self.err_path = os.path.join(tmp, f"{name}.stderr")
        self.xvfb = Xvfb(server_cpus)
        try:
            self._start(kind, cpus, preload, counter, tmp)
        except BaseException:
            self.close()
            raise

    def _start(self, kind, cpus, preload, counter, tmp):
        _, single_thread, counted = SETUP[kind]
        self.xenv = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
        self.xenv["DISPLAY"] = self.xvfb.display
        env = dict(self.xenv)
        env.pop("LP_NUM_THREADS", None)
        if single_thread:
            env["LP_NUM_THREADS"] = "0"
        preload = list(preload)
        if counted:
            self.count_file = os.path.join(tmp, f"{self.name}.allocs")
            preload.append(counter)
            env["ALLOC_COUNTER_FILE"] = self.count_file
        if preload:
            env["LD_PRELOAD"] = ":".join(preload)
        read_fd, write_fd = os.pipe()
        try:
            with open(self.err_path, "wb") as err:
                self.proc = subprocess.Popen([self.exe], stdin=subprocess.DEVNULL, stdout=write_fd,
                                             stderr=err, env=env, cwd=tmp,
                                             preexec_fn=pinned(cpus))
        finally:
            os.close(write_fd)
        self.out = read_fd
        os.set_blocking(self.out, False)
        self.wid = self._await_window()
        if self.size != (1024, 768):
            self._shrink()
        self._run_for(0.5)
        self.pause()

    def stderr_tail(self):
        try:
            with open(self.err_path, "rb") as f:
                text = f.read()[-2000:].decode(errors="replace").strip()
        except OSError:
            return ""
        return f"; its standard error:\n{text}" if text else ""

    def _await_window(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            self.drain()
            if self.proc.poll() is not None:
                raise BenchError(f"{self.exe}: exited early with {self.proc.returncode}"
                                 f"{self.stderr_tail()}")
            wins = viewable_windows(self.xenv)
            if wins:
                return wins[0]
            time.sleep(0.02)
        raise BenchError(f"{self.exe}: no window appeared")

    def _shrink(self):
        # The program may size its window once more on its first frame;
        # shrink until the size holds.
        for _ in range(50):
            x_tool(self.xenv, "xdotool", "windowsize", self.wid, *map(str, self.size))
            self._run_for(0.1)
            if window_size(self.xenv, self.wid) == self.size:
                return
        raise BenchError(f"{self.exe}: window did not shrink to {self.size}")

    def _run_for(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            select.select([self.out], [], [], max(0.0, deadline - time.monotonic()))
            self.drain()

    def drain(self):
        """Reads what has arrived; returns True when something had."""
        got = False
        while True:
            try:
                data = os.read(self.out, 65536)
            except BlockingIOError:
                return got
            if not data:
                return got
            self.lines += data.count(b"\n")
            got = True

    def cpu(self):
        total = 0
        for path in glob.glob(f"/proc/{self.proc.pid}/task/*/schedstat"):
            try:
                with open(path) as f:
                    total += int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass  # a thread that has just ended
        return total / 1e9

    def allocs(self):
        if self.count_file is None:
            return 0
        with open(self.count_file, "rb") as f:
            return struct.unpack("=Q", f.read(8))[0]

    def _stopped(self):
        for path in glob.glob(f"/proc/{self.proc.pid}/task/*/stat"):
            try:
                with open(path) as f:
                    state = f.read().rsplit(")", 1)[1].split()[0]
            except (OSError, IndexError):
                continue
            if state not in ("T", "t"):
                return False
        return True

    def pause(self):
        self.proc.send_signal(signal.SIGSTOP)
        deadline = time.monotonic() + 5
        while not self._stopped():
            if time.monotonic() > deadline:
                raise BenchError(f"{self.exe}: did not stop")
            time.sleep(0.001)
        self.drain()

    def slice(self, seconds):
        """Runs one slice; returns (updates, running time, cpu, allocs) in it,
        or None when fewer than two buffers came."""
        self.drain()
        self.proc.send_signal(signal.SIGCONT)
        resumed = time.monotonic()
        marks = []
        deadline = resumed + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([self.out], [], [], left)
            if ready and self.drain():
                # Read at once, while the buffer that just came is the last one.
                now = time.monotonic()
                marks.append((self.lines, self.running + now - resumed, self.cpu(),
                              self.allocs()))
        self.running += time.monotonic() - resumed
        self.pause()
        self.marks.extend(marks)
        if self.proc.poll() is not None:
            raise BenchError(f"{self.exe}: exited during the run")
        if len(marks) < 2:
            return None
        first, last = marks[0], marks[-1]
        return tuple(b - a for a, b in zip(first, last))

    def finish(self):
        """Ends the program with Escape; it must exit with status 0."""
        if window_size(self.xenv, self.wid) != self.size:
            raise BenchError(f"{self.exe}: window size changed during the run")
        self.proc.send_signal(signal.SIGCONT)
        x_tool(self.xenv, "xdotool", "windowfocus", self.wid)
        x_tool(self.xenv, "xdotool", "key", "Escape")
        deadline = time.monotonic() + 10
        while self.proc.poll() is None:
            if time.monotonic() > deadline:
                raise BenchError(f"{self.exe}: did not exit on Escape")
            self._run_for(0.01)
        self.drain()
        if self.proc.returncode != 0:
            raise BenchError(f"{self.exe}: exit status {self.proc.returncode}"
                             f"{self.stderr_tail()}")

    def close(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGCONT)
            self.proc.kill()
            self.proc.wait()
        if hasattr(self, "out"):
            os.close(self.out)
            del self.out
        self.xvfb.close()


def figure(kind, updates, wall, cpu, allocs):
    if kind == "rate":
        return updates / wall
    if kind == "cpu":
        return cpu / updates
    return allocs / updates


def at(marks, update, field):
    """A mark's field at the given update, interpolated between buffers."""
    for m0, m1 in zip(marks, marks[1:]):
        if m0[0] <= update <= m1[0]:
            if m1[0] == m0[0]:
                return m0[field]
            return m0[field] + (m1[field] - m0[field]) * (update - m0[0]) / (m1[0] - m0[0])
    raise ValueError("update outside the marks")


def aligned(kind, a, b, parts):
    """Figures of a and b over the same ranges of updates.

    With the seed pinned, both programs draw the same triangles at the same
    update, so over a common range of updates Mesa's share of the work is the
    same and what differs is the programs' own. The common range is cut into
    `parts` equal ranges; returns a list of (figure of a, figure of b).
    """
    if len(a.marks) < 2 or len(b.marks) < 2:
        raise BenchError("too few output buffers; make the slices longer")
    lo = max(a.marks[0][0], b.marks[0][0])
    hi = min(a.marks[-1][0], b.marks[-1][0])
    if hi - lo < parts:
        raise BenchError("the two programs ran over no common range of updates")
    field = {"rate": 1, "cpu": 2, "allocs": 3}[kind]
    bounds = [lo + (hi - lo) * i / parts for i in range(parts + 1)]
    out = []
    for u0, u1 in zip(bounds, bounds[1:]):
        pair = []
        for p in (a, b):
            delta = at(p.marks, u1, field) - at(p.marks, u0, field)
            pair.append((u1 - u0) / delta if kind == "rate" else delta / (u1 - u0))
        out.append(tuple(pair))
    return out


def run_kind(kind, args, cpus, report):
    """Figures of one kind per range of updates, and over the whole range."""
    names = ("sketch", "reference")
    exes = {"sketch": args.sketch, "reference": args.reference}
    slice_s = args.slice if SETUP[kind][1] else args.rate_slice
    rounds = min(args.rounds, ALLOC_ROUNDS) if kind == "allocs" else args.rounds
    programs = {}
    with tempfile.TemporaryDirectory(prefix="sketch-bench-") as tmp:
        try:
            for name in names:
                single = SETUP[kind][1]
                programs[name] = Program(name, exes[name], kind,
                                         cpus["single"] if single else cpus["all"],
                                         cpus["server"] if single else cpus["all"],
                                         args.preload, args.counter, tmp)
            for r in range(rounds):
                order = names if r % 2 == 0 else names[::-1]
                for name in order:
                    got = programs[name].slice(slice_s)
                    shown = fmt(kind, figure(kind, *got)) if got else "    (< 2 buffers)"
                    report(f"round {r + 1:2} {kind:6} {name:9} {shown}")
            for name in names:
                programs[name].finish()
            pairs = aligned(kind, programs["sketch"], programs["reference"], rounds)
            whole = aligned(kind, programs["sketch"], programs["reference"], 1)[0]
        finally:
            for p in programs.values():
                p.close()
    return {"sketch": [a for a, _ in pairs], "reference": [b for _, b in pairs],
            "whole": whole}


def fmt(kind, value):
    if kind == "rate":
        return f"{value:10.1f} /s"
    if kind == "cpu":
        return f"{value * 1e6:10.2f} us"
    return f"{value:10.3f}   "


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--bin", default=os.path.join(REPO, "build", "bin"),
                   help="folder with the built programs (default: %(default)s)")
    p.add_argument("--sketch", help="sketch program (default: BIN/triangle-sketch)")
    p.add_argument("--reference", help="reference program (default: BIN/reference-sketch)")
    p.add_argument("--counter", help="allocation counter (default: BIN/liballoc-counter.so)")
    p.add_argument("--seeder", help="seed pinning library (default: BIN/libfixed-seed.so)")
    p.add_argument("--random-seed", action="store_true",
                   help="let each run seed itself instead of pinning the seed")
    p.add_argument("--rounds", type=int, default=20,
                   help="rounds per kind; allocs, being exact, takes at most %d" % ALLOC_ROUNDS)
    p.add_argument("--slice", type=float, default=0.5,
                   help="seconds per slice at 8 x 8 (default: %(default)s)")
    p.add_argument("--rate-slice", type=float, default=3.0,
                   help="seconds per slice at 1024 x 768 (default: %(default)s)")
    p.add_argument("--kinds", default=",".join(KINDS),
                   help="comma-separated subset of " + ",".join(KINDS))
    p.add_argument("--no-pin", action="store_true",
                   help="leave the X servers and the programs to the scheduler")
    p.add_argument("--quiet", action="store_true", help="print only the medians")
    p.add_argument("--check", action="store_true",
                   help="exit with status 1 when a target is missed")
    args = p.parse_args()

    args.sketch = os.path.abspath(args.sketch or os.path.join(args.bin, "triangle-sketch"))
    args.reference = os.path.abspath(args.reference or os.path.join(args.bin, "reference-sketch"))
    args.counter = os.path.abspath(args.counter or os.path.join(args.bin, "liballoc-counter.so"))
    args.seeder = os.path.abspath(args.seeder or os.path.join(args.bin, "libfixed-seed.so"))
    args.preload = [] if args.random_seed else [args.seeder]
    kinds = [k for k in args.kinds.split(",") if k]
    for k in kinds:
        if k not in KINDS:
            p.error(f"unknown kind {k!r}")
    if args.rounds < 1 or args.slice <= 0 or args.rate_slice <= 0:
        p.error("need --rounds >= 1 and slices longer than 0")
    for path in (args.sketch, args.reference):
        if not os.access(path, os.X_OK):
            p.error(f"not found: {path}")
    if "allocs" in kinds and not os.access(args.counter, os.R_OK):
        p.error(f"not found: {args.counter}")
    for path in args.preload:
        if not os.access(path, os.R_OK):
            p.error(f"not found: {path}")
    for tool in ("Xvfb", "xdotool", "xwininfo"):
        if shutil.which(tool) is None:
            p.error(f"{tool} is not installed")

    cpus = dict.fromkeys(("server", "script", "single", "all")) if args.no_pin else placement()
    if cpus["script"]:
        os.sched_setaffinity(0, cpus["script"])
    # Ctrl-C and SIGTERM unwind through the clean-up of every program and server.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    def report(line):
        if not args.quiet:
            print(line, file=sys.stderr, flush=True)

    results = {k: run_kind(k, args, cpus, report) for k in kinds}

    slices = f"slices {args.rate_slice:g} s at 1024 x 768, {args.slice:g} s at 8 x 8"
    print(f"medians over {args.rounds} rounds ({ALLOC_ROUNDS} for allocs, taken over their whole "
          f"common range), {slices}")
    print(f"{'':32} {'sketch':>13} {'reference':>13} {'ratio':>7}  {'ratio IQR':>13}  target")
    labels = {"rate": "updates per second, 1024 x 768",
              "cpu": "CPU per update, 8 x 8",
              "allocs": "heap allocations per update"}
    missed = False
    for k in kinds:
        s_vals, r_vals = results[k]["sketch"], results[k]["reference"]
        s, ref = statistics.median(s_vals), statistics.median(r_vals)
        ratios = [a / b if b else (1.0 if a == b else float("inf"))
                  for a, b in zip(s_vals, r_vals)]
        ratio = statistics.median(ratios)
        if k == "allocs":
            # Counts are exact: the whole common range says it best.
            s, ref = results[k]["whole"]
            ratio = s / ref if ref else (1.0 if s == ref else float("inf"))
        q = statistics.quantiles(ratios, n=4) if len(ratios) > 1 else [ratio] * 3
        if k == "rate":
            ok, target = ratio >= RATE_MIN, f">= {RATE_MIN:.2f}"
        elif k == "cpu":
            ok, target = ratio <= CPU_MAX, f"<= {CPU_MAX:.2f}"
        else:
            ok, target = s <= ref + ALLOC_SLACK, "<= reference"
        missed |= not ok
        print(f"{labels[k]:32} {fmt(k, s)} {fmt(k, ref)} {ratio:7.3f}  "
              f"{q[0]:6.3f}-{q[2]:6.3f}  {target} {'met' if ok else 'MISSED'}")
    return 1 if (missed and args.check) else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (BenchError, subprocess.TimeoutExpired) as e:
        print(f"run.py: {e}", file=sys.stderr)
        sys.exit(2)
