#!/usr/bin/env python3
"""Runs a command and appends its wall time and the CPU time of everything it ran (user plus
system) to a figures file: timed.py <figures file> <label> <command...>. Exits with the command's
status."""
import resource
import subprocess
import sys
import time

figures, label, cmd = sys.argv[1], sys.argv[2], sys.argv[3:]
before = resource.getrusage(resource.RUSAGE_CHILDREN)
start = time.monotonic()
rc = subprocess.call(cmd)
wall = time.monotonic() - start
after = resource.getrusage(resource.RUSAGE_CHILDREN)
cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
with open(figures, "a") as f:
    f.write(f"{label}\t{cpu:.1f}\t{wall:.1f}\n")
sys.exit(rc)
