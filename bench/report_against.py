#!/usr/bin/env python3
"""Times this build's ventrelle-report against an earlier build, run by run.

    python3 bench/report_against.py EARLIER_REPORT [runs]

Uses build-bench/ as bench/report.sh leaves it. Each build has its own
folder holding the month at one observation a minute; the two builds take
turns, in alternating order, so that a change of the machine's load weighs on
both alike. Two cases, each with and without --csv: the month touched before
every run (all read and written, as report.sh times it), and the usual run,
one more line in the month before every run. Gives each build's median and
mean wall time and its mean user and system time, in ms.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
earlier = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 100
now = os.path.join(root, "build-bench", "ventrelle-report")
month_file = os.path.join(root, "build-bench", "tools", "month-file")

# December 2026 from its first minute, French time.
month = subprocess.run([month_file, "1796079600", "44640", "60"],
                       check=True, capture_output=True).stdout
lines = month.split(b"\n")
# The usual run's month lacks its last lines, added one a run.
kept = len(lines) - runs - 2
base = b"\n".join(lines[:kept]) + b"\n"
to_add = lines[kept:]

null = os.open(os.devnull, os.O_WRONLY)


def timed(args):
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        try:
            os.dup2(null, 1)
            os.execv(args[0], args)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{args} ended with {status}")
    return wall * 1000, usage.ru_utime * 1000, usage.ru_stime * 1000


work = tempfile.mkdtemp()
try:
    for case in ("touched", "one more line"):
        for options in ([], ["--csv"]):
            builds = {"earlier": earlier, "now": now}
            folders = {}
            for name, program in builds.items():
                folder = os.path.join(work, name)
                shutil.rmtree(folder, ignore_errors=True)
                os.makedirs(folder)
                path = os.path.join(folder, "WLL_2026-12.txt")
                with open(path, "wb") as f:
                    f.write(month if case == "touched" else base)
                timed([program] + options + [path])
                folders[name] = path
            times = {name: [] for name in builds}
            for run in range(runs):
                order = list(builds) if run % 2 == 0 else list(builds)[::-1]
                for name in order:
                    path = folders[name]
                    if case == "touched":
                        os.utime(path)
                    else:
                        with open(path, "ab") as f:
                            f.write(to_add[run] + b"\n")
                    times[name].append(timed([builds[name]] + options + [path]))
            print(f"{case}, {' '.join(options) or 'page'}:")
            for name, seen in times.items():
                wall = [t[0] for t in seen]
                print(f"  {name:8} median {statistics.median(wall):6.2f}"
                      f"  mean {statistics.mean(wall):6.2f}"
                      f"  user {statistics.mean(t[1] for t in seen):6.2f}"
                      f"  system {statistics.mean(t[2] for t in seen):6.2f}")
finally:
    shutil.rmtree(work)
