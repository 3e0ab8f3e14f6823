#!/usr/bin/python3
"""Benchmark the triangle sketch against the bare-GLUT reference program.

Neither program takes options, so both are driven from outside. For each kind
of figure the sketch and the reference are started once each, every one on a
private Xvfb of its own, shrunk with `xdotool windowsize` where the kind asks
for it, and then run alternately in slices: one is continued (SIGCONT) while
the other stands stopped (SIGSTOP). A round is one slice of each, in an order
that alternates from round to round. At the end both are ended with Escape and
must exit with status 0.

Updates are counted as the lines the programs print. Their standard output is
a pipe, which the C library fills in whole buffers, so the line count is exact
at the moment a buffer arrives: every figure is taken between the first and
the last buffer that arrive within a slice, together with the CPU time
(/proc/PID/task/*/schedstat, nanoseconds) and the allocation count read at
those moments. Start-up and exit fall outside every slice and so cancel.

  rate    updates per second at 1024 x 768 (llvmpipe with its default threads)
  cpu     CPU time per update with the window shrunk to 8 x 8 and llvmpipe
          rendering in the calling thread (LP_NUM_THREADS=0), so what is left
          is the per-update overhead
  allocs  heap allocations per update, counted by the preloaded
          liballoc-counter.so (8 x 8, LP_NUM_THREADS=0)

The X servers, the programs and this script each keep to CPUs of their own:
on a virtual machine the speed of a process that wanders between CPUs varies
by a third, which would drown a difference of a few per cent. The medians over
the rounds are printed, with the median of the rounds' ratios sketch /
reference.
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
    """CPUs for the X servers, this script, single- and multi-threaded runs."""
    cpus = sorted(os.sched_getaffinity(0))
    if len(cpus) < 3:
        return {"server": None, "script": None, "single": None, "multi": None}
    return {"server": {cpus[-1]}, "script": {cpus[-2]}, "single": {cpus[-3]},
            "multi": set(cpus[:-2][:int(os.environ.get("EXP_CORES", "99"))])}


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
        self.size, single_thread, counted = SETUP[kind]
        self.lines = 0
        self.proc = None
        self.xvfb = Xvfb(server_cpus)
        self.xenv = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
        self.xenv["DISPLAY"] = self.xvfb.display
        env = dict(self.xenv)
        env.pop("LP_NUM_THREADS", None)
        if single_thread:
            env["LP_NUM_THREADS"] = "0"
        elif os.environ.get("EXP_LP"):
            env["LP_NUM_THREADS"] = os.environ["EXP_LP"]
        self.count_file = None
        preload = list(preload)
        if counted:
            self.count_file = os.path.join(tmp, f"{name}.allocs")
            preload.append(counter)
            env["ALLOC_COUNTER_FILE"] = self.count_file
        if preload:
            env["LD_PRELOAD"] = ":".join(preload)
        self.err_path = os.path.join(tmp, f"{name}.stderr")
        read_fd, write_fd = os.pipe()
        try:
            with open(self.err_path, "wb") as err:
                self.proc = subprocess.Popen([exe], stdin=subprocess.DEVNULL, stdout=write_fd,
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

    def _await_window(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            self.drain()
            if self.proc.poll() is not None:
                raise BenchError(f"{self.exe}: exited early with {self.proc.returncode}")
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
        """Runs one slice; returns (updates, wall, cpu, allocs) in it."""
        self.drain()
        self.proc.send_signal(signal.SIGCONT)
        marks = []
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([self.out], [], [], left)
            if ready and self.drain():
                # Read at once, while the buffer that just came is the last one.
                marks.append((self.lines, time.monotonic(), self.cpu(), self.allocs()))
        self.pause()
        if self.proc.poll() is not None:
            raise BenchError(f"{self.exe}: exited during the run")
        if len(marks) < 2:
            raise BenchError(f"{self.exe}: fewer than two output buffers in a "
                             f"{seconds:g} s slice; make the slices longer")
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
            raise BenchError(f"{self.exe}: exit status {self.proc.returncode}")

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


def run_kind(kind, args, cpus, report):
    """Per-round figures of one kind: {name: [figure per round]}."""
    names = ("sketch", "reference")
    exes = {"sketch": args.sketch, "reference": args.reference}
    slice_s = args.slice if SETUP[kind][1] else args.rate_slice
    programs = {}
    results = {name: [] for name in names}
    with tempfile.TemporaryDirectory(prefix="sketch-bench-") as tmp:
        try:
            for name in names:
                programs[name] = Program(name, exes[name], kind,
                                         cpus["single" if SETUP[kind][1] else "multi"],
                                         cpus["server"], args.preload, args.counter, tmp)
            for r in range(args.rounds):
                order = names if r % 2 == 0 else names[::-1]
                for name in order:
                    value = figure(kind, *programs[name].slice(slice_s))
                    results[name].append(value)
                    report(f"round {r + 1:2} {kind:6} {name:9} {fmt(kind, value)}")
            for name in names:
                programs[name].finish()
        finally:
            for p in programs.values():
                p.close()
    return results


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
    p.add_argument("--rounds", type=int, default=15)
    p.add_argument("--slice", type=float, default=1.0,
                   help="seconds per slice for cpu and allocs (default: %(default)s)")
    p.add_argument("--rate-slice", type=float, default=4.0,
                   help="seconds per slice for rate (default: %(default)s)")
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

    cpus = dict.fromkeys(("server", "script", "single", "multi")) if args.no_pin else placement()
    if cpus["script"]:
        os.sched_setaffinity(0, cpus["script"])
    # Ctrl-C and SIGTERM unwind through the clean-up of every program and server.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    def report(line):
        if not args.quiet:
            print(line, file=sys.stderr, flush=True)

    results = {k: run_kind(k, args, cpus, report) for k in kinds}

    slices = f"slices {args.rate_slice:g} s (rate), {args.slice:g} s (cpu, allocs)"
    print(f"medians over {args.rounds} rounds, {slices}")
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
        q = statistics.quantiles(ratios, n=4) if len(ratios) > 1 else [ratio] * 3
        if k == "rate":
            ok, target = ratio >= RATE_MIN, f">= {RATE_MIN:.2f}"
        elif k == "cpu":
            ok, target = ratio <= CPU_MAX, f"<= {CPU_MAX:.2f}"
        else:
            ok, target = s <= ref, "<= reference"
        missed |= not ok
        print(f"{labels[k]:32} {fmt(k, s)} {fmt(k, ref)} {ratio:7.3f}  "
              f"{q[0]:6.3f}-{q[2]:6.3f}  {target} {'met' if ok else 'MISSED'}")
    return 1 if (missed and args.check) else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except BenchError as e:
        print(f"run.py: {e}", file=sys.stderr)
        sys.exit(2)
