#!/usr/bin/env python3
"""Runs the examples of the README and the man pages.

    doc_examples.py SOURCE_DIR BIN_DIR VERSION [--tree]

Every code block of README.md (fenced, or indented by four spaces) and
every .nf block of man/*.1.in must be told what it is by a comment just
before it: "<!-- example: WHAT -->" in Markdown, '.\\" example: WHAT' in a
man page (any lines may come between the comment and its block, but no
other block). WHAT is one or more steps separated by " ; ", run in order in
a scratch directory that a "session" starts; the last step that takes the
block takes it:

  session [KIND [NAME]]  a new, empty scratch directory; KIND "sample"
                         copies the sample lists into it, "tree" the source
                         tree (its files that git knows; only with --tree);
                         NAME lets a later block come back to it
  resume NAME            back in the scratch directory of session NAME
  subst FROM=TO          FROM in the block is read as TO ("TO" may be
                         "{dir}", the scratch directory)
  setup COMMAND          runs COMMAND there first; it must succeed
  file PATH              the block is written to PATH
  expect PATH            PATH must hold the block, byte for byte
  output COMMAND         COMMAND's standard output and error together must
                         be the block, byte for byte
  quiet COMMAND          COMMAND must print nothing
  transcript             the block is "$ COMMAND" lines, each followed by
                         what it prints (output and error together): each
                         command is run and its output compared
  sh                     the block is a shell script ("$ " before a line is
                         dropped); it must exit with status 0
  tested                 each line of the block is a message that a test
                         compares byte for byte: it must appear, as it is,
                         in a file under tests/
  ci                     each command of the block (a comment after "  # "
                         dropped) is one that .ci/run runs, as it is there
  apt                    each "apt-get install" line names packages that
                         apt-get -s (a simulation) can install
  heavy                  "sh", but run only with --tree (a build from a
                         fresh copy of the source); without it, not at all
  by TEST                the block is what the CTest test TEST runs, which
                         a CMakeLists.txt must name

It also checks that every option of the build that a message of the
build names is in the README. Commands run with bash in the scratch
directory, BIN_DIR first on PATH (so
"cardrestore" is the built program), HOME in the scratch directory and
SOURCE the source directory.
@PROJECT_VERSION@ in a man page is VERSION. A block of a session that uses
"tree" is skipped without --tree. Exits 1 when any example failed, or a
block has no comment saying what it is.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

source, bindir, version = sys.argv[1:4]
with_tree = "--tree" in sys.argv[4:]
failures = []


def markdown_blocks(path):
    """(line number, annotation or None, text) of each code block."""
    lines = open(path, encoding="utf-8").read().split("\n")
    blocks, note, i = [], None, 0
    previous_blank = True
    while i < len(lines):
        line = lines[i]
        found = re.fullmatch(r"<!-- example: (.*) -->", line.strip())
        if found:
            note = found.group(1)
            i += 1
            previous_blank = True
            continue
        if line.startswith("```"):
            body, i = [], i + 1
            while not lines[i].startswith("```"):
                body.append(lines[i])
                i += 1
            blocks.append((i - len(body), note, "\n".join(body) + "\n"))
            note, i, previous_blank = None, i + 1, False
            continue
        if line.startswith("    ") and previous_blank and line.strip():
            start, body = i + 1, []
            while i < len(lines) and (lines[i].startswith("    ") or (not lines[i].strip() and i + 1 < len(lines)
                                                                    and lines[i + 1].startswith("    "))):
                body.append(lines[i][4:])
                i += 1
            blocks.append((start, note, "\n".join(body) + "\n"))
            note, previous_blank = None, False
            continue
        # A table row, list item or paragraph line: an indented line after
        # it continues it rather than starting a block.
        previous_blank = not line.strip()
        i += 1
    return blocks


def unroff(text):
    text = text.replace("@PROJECT_VERSION@", version)
    for escape, plain in (("\\-", "-"), ("\\(dq", '"'), ("\\&", ""), ("\\fB", ""), ("\\fI", ""), ("\\fR", ""),
                          ("\\fP", "")):
        text = text.replace(escape, plain)
    return text.replace("\\e", "\\")


def man_blocks(path):
    lines = open(path, encoding="utf-8").read().split("\n")
    blocks, note, i = [], None, 0
    while i < len(lines):
        found = re.fullmatch(r'\.\\" example: (.*)', lines[i])
        if found:
            note = found.group(1)
        elif lines[i] == ".nf":
            start, body, i = i + 2, [], i + 1
            while lines[i] != ".fi":
                body.append(unroff(lines[i]))
                i += 1
            blocks.append((start, note, "\n".join(body) + "\n"))
            note = None
        i += 1
    return blocks


sessions = []


class Session:
    def __init__(self, kind):
        self.dir = tempfile.mkdtemp(prefix="cardrestore-doc-")
        sessions.append(self)
        self.tree = kind == "tree"
        if kind == "sample":
            for name in ("scrambled.txt", "reference.txt"):
                shutil.copy(os.path.join(source, "sample", name), self.dir)
        elif kind == "tree":
            files = subprocess.run(["git", "-C", source, "ls-files", "-z"], capture_output=True, check=True).stdout
            for name in files.decode().split("\0"):
                if name and os.path.isfile(os.path.join(source, name)):
                    os.makedirs(os.path.join(self.dir, os.path.dirname(name)), exist_ok=True)
                    shutil.copy2(os.path.join(source, name), os.path.join(self.dir, name))

    def run(self, command):
        env = dict(os.environ, HOME=self.dir, SOURCE=os.path.abspath(source), PATH=os.path.abspath(bindir) + os.pathsep + os.environ["PATH"],
                   LC_ALL="C.UTF-8")
        done = subprocess.run(["bash", "-c", command], cwd=self.dir, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=1800)
        return done.returncode, done.stdout


def check(where, what, expected, actual):
    if expected != actual:
        failures.append(where)
        print(f"--- {where}: {what}\nexpected: {expected!r}\nactual:   {actual!r}")


def commands_of(text):
    return [line.split("  # ")[0].strip() for line in text.split("\n") if line.strip()]


named = {}


def run_block(where, note, text, session):
    steps = [step.strip() for step in note.split(" ; ")]
    for step in steps:
        word, _, rest = step.partition(" ")
        if word == "session":
            kind, _, name = rest.partition(" ")
            if kind == "tree" and not with_tree:  # its blocks are skipped
                session = Session("")
                session.tree = True
            else:
                session = Session(kind)
            if name:
                named[name] = session
            continue
        if word == "resume":
            session = named[rest]
            continue
        if word == "by":
            cmake = []
            for root, dirs, names in os.walk(source):
                dirs[:] = [d for d in dirs if d not in ("build", ".git")]
                cmake += [open(os.path.join(root, n), encoding="utf-8").read() for n in names if n == "CMakeLists.txt"]
            check(where, f"a test {rest}", True, any(rest in c for c in cmake))
            continue
        if session is None:
            session = Session("")
        if session.tree and not with_tree:
            return session
        if word == "subst":
            frm, _, to = rest.partition("=")
            text = text.replace(frm, to.replace("{dir}", session.dir))
        elif word == "setup":
            status, out = session.run(rest)
            if status != 0:
                print(out.decode(errors="replace"))
            check(where, f"exit status of the setup {rest!r}", 0, status)
        elif word == "file":
            path = os.path.join(session.dir, rest)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(text.encode())
        elif word == "expect":
            path = os.path.join(session.dir, rest)
            actual = open(path, "rb").read() if os.path.exists(path) else None
            check(where, rest, text.encode(), actual)
        elif word == "quiet":
            _, out = session.run(rest)
            check(where, f"output of {rest!r}", b"", out)
        elif word == "output":
            _, out = session.run(rest)
            check(where, f"output of {rest!r}", text.encode(), out)
        elif word == "transcript":
            for part in re.split(r"^\$ ", text, flags=re.M)[1:]:
                command, _, shown = part.partition("\n")
                _, out = session.run(command)
                check(where, f"output of {command!r}", shown.encode(), out)
        elif word in ("sh", "heavy"):
            if word == "heavy" and not with_tree:
                continue
            script = re.sub(r"^\$ ", "", text, flags=re.M)
            status, out = session.run("set -e\n" + script)
            if status != 0:
                print(out.decode(errors="replace")[-3000:])
            check(where, "exit status of the script", 0, status)
        elif word == "tested":
            corpus = []
            for root, _, names in os.walk(os.path.join(source, "tests")):
                for name in names:
                    try:
                        corpus.append(open(os.path.join(root, name), encoding="utf-8").read())
                    except (UnicodeDecodeError, OSError):
                        pass
            names = r"repairedCards\.txt|scrambledList\.txt|cardOutput\.txt|scrambled\.txt|reference\.txt"
            variable = r"(?:\$\{?\w+\}?|%s)"
            for line in text.rstrip("\n").split("\n"):
                # The test may give the program's name, a file's name or the
                # system's reason as a variable, the reason then in the same
                # file.
                body = line.split(": ", 1)[1] if ": " in line else line
                message, _, reason = body.rpartition(": ")
                pattern = "".join(f"(?:{re.escape(part)}|{variable})" if re.fullmatch(names, part) else re.escape(part)
                                  for part in re.split(f"({names})", message or body))
                found = any(re.search(pattern + (re.escape(": " + reason) if message else ""), c) or
                            (message and re.search(pattern + ": " + variable, c) and reason in c) for c in corpus)
                check(where, f"a test that checks {line!r}", True, bool(found))
        elif word == "ci":
            ci = open(os.path.join(source, ".ci", "run"), encoding="utf-8").read()
            for command in [c for c in commands_of(text) if not c.startswith("apt-get install")]:
                check(where, f".ci/run runs {command!r}", True, re.search(rf"^\s*{re.escape(command)}\s*$", ci, re.M)
                      is not None)
        elif word == "apt":
            if not shutil.which("apt-get"):
                continue
            for command in [c for c in commands_of(text) if c.startswith("apt-get install")]:
                packages = command.split("apt-get install", 1)[1].split()
                status, out = session.run("apt-get -s -q install " + " ".join(packages) + " >/dev/null")
                check(where, f"apt-get -s install {' '.join(packages)}", (0, b""), (status, out))
        else:
            failures.append(where)
            print(f"--- {where}: unknown step {step!r}")
    return session


for name in ["README.md"] + sorted(f"man/{f}" for f in os.listdir(os.path.join(source, "man")) if f.endswith(".1.in")):
    path = os.path.join(source, name)
    session = None
    for line, note, text in (markdown_blocks(path) if name.endswith(".md") else man_blocks(path)):
        where = f"{name}:{line}"
        if note is None:
            failures.append(where)
            print(f"--- {where}: a block without an example comment:\n{text}")
            continue
        session = run_block(where, note, text, session)



def cmake_messages(text):
    """The arguments of each message() call of a CMake file."""
    for found in re.finditer(r"\bmessage\(", text):
        i, depth, quoted = found.end(), 1, False
        while depth and i < len(text):
            c = text[i]
            if c == "\\":
                i += 2
                continue
            if c == '"':
                quoted = not quoted
            elif not quoted and c in "()":
                depth += 1 if c == "(" else -1
            i += 1
        yield text[found.end():i - 1]


# Every option of the build that a message of the build names (a value,
# ${CARDRESTORE_X}, is no name) is one that the README explains.
readme = open(os.path.join(source, "README.md"), encoding="utf-8").read()
for root, dirs, names in os.walk(source):
    dirs[:] = [d for d in dirs if d not in ("build", ".git")]
    for name in names:
        if name == "CMakeLists.txt" or name.endswith(".cmake"):
            path = os.path.join(root, name)
            for text in cmake_messages(open(path, encoding="utf-8").read()):
                if text.split()[0] in ("STATUS", "VERBOSE", "DEBUG", "TRACE"):
                    continue
                for option in re.findall(r"(?<!\$\{)\bCARDRESTORE_[A-Z0-9_]+", text):
                    check(os.path.relpath(path, source), f"README.md names the option {option}", True, option in readme)

for session in sessions:
    shutil.rmtree(session.dir, ignore_errors=True)
print("passed" if not failures else f"{len(failures)} failed: {', '.join(failures)}")
sys.exit(1 if failures else 0)
