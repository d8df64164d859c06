"""Holds a read lease on a file until it is broken, then lets it go.

    hold_lease.py FILE

Prints "held" once the lease is taken and "released" when another process's
open for writing broke it (SIGIO) and the lease was given up. Gives up after
60 seconds.
"""
import fcntl
import os
import signal
import sys
import time

F_SETLEASE = getattr(fcntl, "F_SETLEASE", 1024)

fd = os.open(sys.argv[1], os.O_RDONLY)


def broken(_signum, _frame):
    fcntl.fcntl(fd, F_SETLEASE, fcntl.F_UNLCK)
    print("released", flush=True)
    sys.exit(0)


signal.signal(signal.SIGIO, broken)
try:
    fcntl.fcntl(fd, F_SETLEASE, fcntl.F_RDLCK)
except OSError as e:
    print("cannot take a lease:", e, flush=True)
    sys.exit(1)
print("held", flush=True)
time.sleep(60)
