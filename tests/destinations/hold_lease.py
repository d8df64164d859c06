"""Holds a lease on a file until it is broken, then lets it go.

    hold_lease.py FILE [read|write] [SECONDS]

Takes a read lease (broken by another process's open for writing), or a
write lease (broken by any other open, for reading too). Prints "held" once
the lease is taken and "released" when it was broken (SIGIO) and given up,
SECONDS (0 unless given) after the break began. Gives up after 60 seconds.
"""
import fcntl
import os
import signal
import sys
import time

F_SETLEASE = getattr(fcntl, "F_SETLEASE", 1024)

kind = sys.argv[2] if len(sys.argv) > 2 else "read"
delay = float(sys.argv[3]) if len(sys.argv) > 3 else 0.0
fd = os.open(sys.argv[1], os.O_RDONLY)


def broken(_signum, _frame):
    time.sleep(delay)
    fcntl.fcntl(fd, F_SETLEASE, fcntl.F_UNLCK)
    print("released", flush=True)
    sys.exit(0)


signal.signal(signal.SIGIO, broken)
try:
    fcntl.fcntl(fd, F_SETLEASE, fcntl.F_WRLCK if kind == "write" else fcntl.F_RDLCK)
except OSError as e:
    print("cannot take a lease:", e, flush=True)
    sys.exit(1)
print("held", flush=True)
time.sleep(60)
