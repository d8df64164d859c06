#!/usr/bin/env python3
"""Types a command line into an interactive bash with a completion loaded,
presses Tab once, and prints the line as readline then shows it:

    complete_typed.py COMPLETION DIRECTORY TEXT...

one output line per TEXT, each typed in a fresh bash started in DIRECTORY.
Exits 77 where there is no pty or no bash."""
import os
import pty
import select
import shutil
import sys
import time

PROMPT = b"typed> "


def read_until(fd, done, limit=10.0):
    """What fd gives until done(received) holds, or LIMIT seconds."""
    received = b""
    deadline = time.time() + limit
    while time.time() < deadline and not done(received):
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            received += chunk
    return received


def complete(completion, directory, text):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(directory)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "dumb", "HOME": directory,
               "PS1": PROMPT.decode(), "INPUTRC": "/dev/null"}
        os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], env)
    try:
        read_until(fd, lambda r: r.endswith(PROMPT))
        os.write(fd, f"source '{completion}'\n".encode())
        read_until(fd, lambda r: r.endswith(PROMPT))
        os.write(fd, text.encode() + b"\t")
        # The echo of the text, then what the completion adds, then quiet.
        line = b""
        last = time.time()
        deadline = time.time() + 10
        while time.time() < deadline and time.time() - last < 0.5:
            ready, _, _ = select.select([fd], [], [], 0.05)
            if ready:
                line += os.read(fd, 4096)
                last = time.time()
        os.write(fd, b"\x15exit\n")
        return line.decode(errors="replace").replace("\r", "").replace("\x07", "")
    finally:
        os.waitpid(pid, 0)
        os.close(fd)


if not shutil.which("bash"):
    print("SKIP: no bash")
    sys.exit(77)
completion, directory = sys.argv[1:3]
for text in sys.argv[3:]:
    print(f"{text!r} -> {complete(completion, directory, text)!r}")
