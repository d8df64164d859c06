"""Holds a POSIX record lock on a whole file for a while, then lets it go.

    hold_lock.py FILE SECONDS SEEN [flock]

Locks FILE (lockf, the lock of the process, which conflicts with an
open-file-description lock of another process; with "flock", a flock(2)
lock instead, which conflicts only with flock locks), prints "held", and after
SECONDS copies what FILE holds then to SEEN, prints "released" and the time
(nanoseconds since the epoch), and unlocks it.
"""
import fcntl
import os
import sys
import time

path, seconds, seen = sys.argv[1], float(sys.argv[2]), sys.argv[3]
lock = fcntl.flock if sys.argv[4:] == ["flock"] else fcntl.lockf
with open(path, "r+b") as f:
    try:
        lock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError as e:
        print("cannot lock:", e, flush=True)
        sys.exit(1)
    print("held", flush=True)
    time.sleep(seconds)
    f.seek(0)
    with open(seen, "wb") as out:
        out.write(f.read())
    print("released", time.time_ns(), flush=True)
    lock(f, fcntl.LOCK_UN)
