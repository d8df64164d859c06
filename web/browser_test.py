#!/usr/bin/env python3
"""Drives cardrestore.html in headless Chromium, opened from disk.

    browser_test.py [--console=PROGRAM] PAGE CASES_DIR SCREENSHOT_DIR [SMALL_PAGE]

Uses Debian's chromium and chromium-driver through Selenium; exits 77
(skipped) when one of them is missing. In one fresh browser profile it
checks that a missing reference list gives a hint and no download; the
table and its filter on the case changes-review, and its pages of 500
rows on generated lists; the warning of lists given the wrong way round
and its button that swaps them; the CR LF warning under Linux line ends and the
switch to Windows ones on the sample; that Cancel stops a long run; the
counts and the downloads of the sample, byte for byte what the console
program writes (the expected files of the case sample-card-list); that
another list, other rules or other line ends take the result and its
links away; that
every control has a label; names shown as they are (a control byte as a
visible mark); the count of cards already spelt right, the live region,
the search by name, the jump to a page and to a card's line, the review's
choices on each row and a table taken up into the review (the edited
table of the case apply-edited gives its repairedCards.txt, that of
apply-refused is refused), aligned columns, a dropped file
shown in its input, Cancel not shown as an error, the results brought
into view on a phone; the CR LF warning in the page's words, with what
Windows line ends give; dark mode; and that no request left the page.
It takes the screenshots of the sample's result: desktop.png, the
whole page, and phone.png, a phone's screen as the repair ends. A worker
that finds no WebAssembly SIMD must run the portable engine to the same
result, and a page without WebAssembly must say that
the browser is too old. SMALL_PAGE, a page whose engine may take only 64
MiB, must say that a large list is too large.

PROGRAM, a native cardrestore, is what the review in the page is compared
with: on cases of CASES_DIR and on a generated list of some thousands of
cards, the page's table, repairedCards.txt and echo are the console's
(--changes), and after a choice of each kind on many rows (the repair
kept, the name as read, the nearest name, names typed: with a tab, a quote
and a backslash, not ASCII, empty) its repairedCards.txt and echo are what
the console writes with --apply of the page's reviewed table, and that
table is the console's with the chosen new names. Each console run has a
scratch directory of its own. Without PROGRAM the test says that it skips
this comparison.

No request can leave unseen: the tab runs in a browser context whose only
way out is a proxy that the test listens on (start_browser), which sees
the requests of the page, its worker and any other context of the page,
and no host name can be resolved. A copy of the page without its
Content-Security-Policy, whose page and worker fetch an address, must show
both requests there.
"""
import base64
import json
import os
import random
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

try:
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
    # wsproto comes with python3-selenium (through python3-trio-websocket).
    from wsproto import ConnectionType, WSConnection
    from wsproto.events import AcceptConnection, Request, TextMessage
except ImportError as error:
    print(f"SKIP: python3-selenium is not installed ({error})")
    sys.exit(77)

CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver")
if not CHROMIUM or not DRIVER:
    print("SKIP: chromium or chromium-driver is not installed")
    sys.exit(77)

console = next((os.path.abspath(a.split("=", 1)[1]) for a in sys.argv[1:] if a.startswith("--console=")), None)
arguments = [a for a in sys.argv[1:] if not a.startswith("--console=")]
page, cases, shots = (os.path.abspath(a) for a in arguments[0:3])
small_page = os.path.abspath(arguments[3]) if len(arguments) > 3 else None
failures = []


def check(what, expected, actual):
    if expected != actual:
        failures.append(what)
        print(f"--- {what}\nexpected: {expected!r}\nactual:   {actual!r}")


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Watcher:
    """A proxy on 127.0.0.1 that forwards nothing: it records the first line
    of each connection ("GET http://host/path ..." or "CONNECT host:443
    ...") and refuses it."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.address = "http://127.0.0.1:%d" % self.listener.getsockname()[1]
        self.lock = threading.Lock()
        self.seen = []
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return  # closed
            with connection:
                connection.settimeout(5)
                received = b""
                try:
                    while b"\r\n" not in received and len(received) < 8192:
                        chunk = connection.recv(8192)
                        if not chunk:
                            break
                        received += chunk
                    connection.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                except OSError:
                    pass
            line = received.split(b"\r\n", 1)[0].decode("latin1") or "(a connection that sent nothing)"
            with self.lock:
                self.seen.append(line)

    def take(self):
        """What was seen since the last call."""
        with self.lock:
            seen, self.seen = self.seen, []
        return seen

    def close(self):
        self.listener.close()


class BrowserSession:
    """The browser's own DevTools session (ChromeDriver's commands go to a
    tab's), over the WebSocket of Chromium's debugging port."""

    def __init__(self, address):
        with urllib.request.urlopen(f"http://{address}/json/version") as reply:
            target = json.load(reply)["webSocketDebuggerUrl"].split(address, 1)[1]
        host, port = address.rsplit(":", 1)
        self.socket = socket.create_connection((host, int(port)), timeout=60)
        self.connection = WSConnection(ConnectionType.CLIENT)
        self.socket.sendall(self.connection.send(Request(host=address, target=target)))
        self.last_id = 0
        self.text = ""
        self.receive(lambda event: isinstance(event, AcceptConnection))

    def receive(self, wanted):
        while True:
            data = self.socket.recv(1 << 16)
            if not data:
                raise ConnectionError("the browser closed its DevTools connection")
            self.connection.receive_data(data)
            for event in self.connection.events():
                if isinstance(event, TextMessage):
                    self.text += event.data
                    if not event.message_finished:
                        continue
                    event, self.text = json.loads(self.text), ""
                if wanted(event):
                    return event

    def call(self, method, **params):
        self.last_id += 1
        self.socket.sendall(self.connection.send(TextMessage(
            data=json.dumps({"id": self.last_id, "method": method, "params": params}))))
        reply = self.receive(lambda event: isinstance(event, dict) and event.get("id") == self.last_id)
        if "error" in reply:
            raise RuntimeError(f"{method}: {reply['error']}")
        return reply["result"]

    def close(self):
        self.socket.close()


def start_browser(profile, downloads, browser_watcher, page_watcher):
    """Chromium with the test's tab in a browser context of its own, whose
    every request (the page's, its worker's, a prefetch's, a WebSocket's;
    loopback addresses too, by <-loopback>) goes to PAGE_WATCHER; the
    browser's own requests (its updates, clock, sign-in) go to
    BROWSER_WATCHER. No host name is resolved (each proxy is given by its
    address), and WebRTC may send nothing beside a proxy. Only file:, blob:
    and data: URLs are not sent to a proxy."""
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
                 "--window-size=1280,900", f"--proxy-server={browser_watcher.address}",
                 "--proxy-bypass-list=<-loopback>", "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
                 "--force-webrtc-ip-handling-policy=disable_non_proxied_udp"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    driver = webdriver.Chrome(service=Service(DRIVER), options=options)
    session = BrowserSession(driver.capabilities["goog:chromeOptions"]["debuggerAddress"])
    context = session.call("Target.createBrowserContext", proxyServer=page_watcher.address,
                           proxyBypassList="<-loopback>")["browserContextId"]
    session.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads, browserContextId=context)
    tab = session.call("Target.createTarget", url="about:blank", browserContextId=context)["targetId"]
    driver.switch_to.window(tab)
    # The new tab's own pages load before the test begins; their requests
    # are left out of the log that the test reads.
    driver.get("about:blank")
    driver.get_log("performance")
    return driver, session


work = tempfile.mkdtemp(prefix="cardrestore-browser-")
downloads = os.path.join(work, "downloads")
os.makedirs(downloads)
browser_watcher, page_watcher = Watcher(), Watcher()
driver, session = start_browser(os.path.join(work, "profile"), downloads, browser_watcher, page_watcher)
wait = WebDriverWait(driver, 120, poll_frequency=0.05)
url = "file://" + os.path.abspath(page)


def by_id(element_id):
    return driver.find_element(By.ID, element_id)


def give(card_path, reference_path):
    """Loads the page afresh and gives it the lists (None: no file)."""
    driver.get(url)
    if card_path:
        by_id("card-file").send_keys(card_path)
    if reference_path:
        by_id("reference-file").send_keys(reference_path)


def repair():
    by_id("repair").click()
    wait.until(lambda d: by_id("results").is_displayed() or by_id("message").text)


def counts():
    return [by_id(f"count-{n}").text for n in ("scrambled", "repaired", "unmatched")]


def table_rows():
    """The text of each cell of each row shown (in one call: a page of the
    table has hundreds of cells)."""
    return driver.execute_script(
        "return [...document.querySelectorAll('#changes tbody tr')].map((row) => [...row.cells]"
        ".filter((cell) => !cell.classList.contains('review')).map((cell) => cell.innerText))")


def table_pages():
    """From the table's first page shown, each page to the last by "Next":
    its note, its rows and whether "Previous" can be pressed."""
    pages = []
    while True:
        pages.append((by_id("table-note").text, table_rows(), by_id("page-previous").is_enabled()))
        if not by_id("page-next").is_enabled():
            return pages
        by_id("page-next").click()


def download(link_id, name):
    target = os.path.join(downloads, name)
    if os.path.exists(target):
        os.remove(target)
    by_id(link_id).click()
    deadline = time.time() + 20
    while time.time() < deadline:
        if os.path.exists(target) and not os.path.exists(target + ".crdownload"):
            return read(target)
        time.sleep(0.05)
    return None


def expected(case, item):
    """cardrestore's expected bytes of ITEM (stdout, files/NAME) in CASE: its
    own, or those the three programs share (tests/e2e/run_case.sh)."""
    for layer in ("expect-cardrestore", "expect"):
        path = os.path.join(case, layer, item)
        if os.path.exists(path):
            return read(path)
    raise FileNotFoundError(f"{case} expects no {item}")


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def full_page_screenshot(path, name, width, scale, mobile):
    """The whole page at WIDTH CSS pixels (SCALE device pixels each): the
    viewport is made as tall as the document, which must then lie in it
    from the header to the footer, no wider than it, and the picture must be
    that size."""
    metrics = {"width": width, "height": 800, "deviceScaleFactor": scale, "mobile": mobile}
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
    metrics["height"] = driver.execute_script("return document.documentElement.scrollHeight")
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
    driver.execute_script("window.scrollTo(0, 0)")
    seen = driver.execute_script("""
        const footer = document.querySelector('footer').getBoundingClientRect();
        return [window.innerWidth, window.innerHeight, document.documentElement.scrollWidth,
                document.documentElement.scrollHeight, Math.ceil(footer.bottom)];""")
    height = metrics["height"]
    check(f"{name}: the whole page in the viewport (width, height, page's width, page's height)",
          [width, height, width, height], seen[:4])
    check(f"{name}: the footer above the bottom", True, seen[4] <= height)
    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True})
    png = write(path, base64.b64decode(shot["data"]))
    check(f"{name}.png: its size in pixels", (width * scale, height * scale), struct.unpack(">II", read(png)[16:24]))


def console_run(inputs, *options):
    """The console program run with OPTIONS in a scratch directory of its
    own that holds INPUTS (name: bytes): its exit status, standard output,
    standard error and the files it wrote (name: bytes)."""
    scratch = tempfile.mkdtemp(prefix="console-", dir=work)
    for name, data in inputs.items():
        write(os.path.join(scratch, name), data)
    done = subprocess.run([console, *options], cwd=scratch, stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    written = {name: read(os.path.join(scratch, name)) for name in os.listdir(scratch) if name not in inputs}
    return done.returncode, done.stdout, done.stderr, written


def escaped(name):
    """NAME's bytes as the table of changes writes a name."""
    out = bytearray()
    for b in name:
        if b in (9, 13):
            out += b"\\t" if b == 9 else b"\\r"
        elif b in (0x5C, 0x22):
            out += bytes((0x5C, b))
        elif b < 0x20 or b == 0x7F:
            out += b"\\x%02X" % b
        else:
            out.append(b)
    return bytes(out)


def take_up(table):
    """Gives the page the table of changes TABLE (a path) to go on with."""
    driver.execute_script("document.getElementById('review-loaded').textContent = ''")
    by_id("review-file").send_keys(table)
    wait.until(lambda d: by_id("review-loaded").text)
    return by_id("review-loaded").text


def review_against_console(what, cards, references):
    """The lists (bytes) repaired in the page and by the console; then a
    choice of each kind made in the page, row by row through the table's
    pages, and the page's reviewed downloads compared with what the console
    writes when it applies the page's reviewed table."""
    inputs = {"scrambled.txt": cards, "reference.txt": references}
    status, table, _, run = console_run(inputs, "--changes")
    check(f"{what}: the console's --changes run", 0, status)
    give(write(os.path.join(work, "review-cards.txt"), cards), write(os.path.join(work, "review-names.txt"), references))
    repair()
    for link, name, bytes_ in (("download-changes", "changes.tsv", table),
                               ("download-repaired", "repairedCards.txt", run.get("repairedCards.txt")),
                               ("download-echo", "scrambledList.txt", run.get("scrambledList.txt"))):
        check(f"{what}: the page's {name} before the review as the console's", bytes_, download(link, name))
    # Row by row the choices in turn; names typed with a tab, a quote and a
    # backslash, not ASCII, and empty (the card left out).
    typed = ['Tab\tQuote"Back\\slash', "Ünïcødé Drágon ✓", "", "Imp"]
    rows = [line.split(b"\t") for line in table.split(b"\n")[1:] if line]
    plan, want = {}, {}
    nearer = names = 0
    for i, fields in enumerate(rows):
        kind = ("repair", "asread", "typed", "typed")[i % 4]
        if fields[6]:  # every other row with a nearest name takes it
            kind = "nearest" if nearer % 2 == 0 else kind
            nearer += 1
        name = typed[names % len(typed)] if kind == "typed" else ""
        names += kind == "typed"
        plan[fields[0].decode()] = [kind, name]
        want[fields[0]] = {"repair": fields[3], "asread": fields[2], "nearest": fields[6],
                           "typed": escaped(name.encode())}[kind]
    made = []
    while True:
        made += driver.execute_script("""
            const plan = arguments[0];
            const made = [];
            for (const select of document.querySelectorAll('#changes select[data-line]')) {
              const [kind, typed] = plan[select.dataset.line];
              select.value = kind;
              select.dispatchEvent(new Event('change', { bubbles: true }));
              if (kind === 'typed') {
                const input = select.parentElement.querySelector('input');
                input.value = typed;
                input.dispatchEvent(new Event('input', { bubbles: true }));
              }
              made.push(select.dataset.line);
            }
            return made;""", plan)
        if not by_id("page-next").is_displayed() or not by_id("page-next").is_enabled():
            break
        by_id("page-next").click()
    check(f"{what}: a choice made on every row", sorted(plan), sorted(made))
    reviewed = download("download-reviewed", "changes-reviewed.tsv")
    repaired = download("download-repaired", "repairedCards.txt")
    echo = download("download-echo", "scrambledList.txt")
    header, *lines = table.split(b"\n")
    check(f"{what}: changes-reviewed.tsv, the console's table with the chosen new names", b"\n".join(
        [header] + [b"\t".join(f[:3] + [want[f[0]]] + f[4:]) if f[0] in want else line
                    for line, f in ((line, line.split(b"\t")) for line in lines)]), reviewed)
    status, _, errors, applied = console_run(dict(inputs, **{"changes-reviewed.tsv": reviewed or b""}),
                                             "--apply", "changes-reviewed.tsv")
    check(f"{what}: the console applies the page's reviewed table (status, anything but warnings on stderr)",
          (0, []), (status, [line for line in errors.decode(errors="replace").splitlines() if ": warning: " not in line]))
    check(f"{what}: repairedCards.txt as the console's --apply", applied.get("repairedCards.txt"), repaired)
    check(f"{what}: the echo as the console's --apply", applied.get("scrambledList.txt"), echo)
    # The review taken up again in a fresh page from its reviewed table.
    give(write(os.path.join(work, "review-cards.txt"), cards), write(os.path.join(work, "review-names.txt"), references))
    repair()
    take_up(write(os.path.join(work, "changes-reviewed.tsv"), reviewed or b""))
    check(f"{what}: the reviewed table taken up again, its downloads", [reviewed, repaired], [
        download("download-reviewed", "changes-reviewed.tsv"), download("download-repaired", "repairedCards.txt")])
    return {tuple(choice) for choice in plan.values()}


try:
    sample = os.path.join(cases, "sample-card-list")
    sample_cards = os.path.join(sample, "input", "scrambled.txt")
    sample_references = os.path.join(sample, "input", "reference.txt")

    # 1. A missing second list: a hint, no result, no download.
    give(sample_cards, None)
    repair()
    check("hint without a reference list", True, "reference list" in by_id("message").text)
    check("no result without a reference list", False, by_id("results").is_displayed())
    check("no download without a reference list", [], os.listdir(downloads))

    # 2. The table and its filter, against cardrestore --changes.
    review = os.path.join(cases, "changes-review")
    give(os.path.join(review, "input", "scrambled.txt"), os.path.join(review, "input", "reference.txt"))
    repair()
    expected_rows = [line.split("\t") for line in
                     expected(review, "stdout").decode().splitlines()[1:]]
    check("table rows", expected_rows, table_rows())
    Select(by_id("filter")).select_by_value("unmatched")
    check("unmatched rows", [r for r in expected_rows if r[1] == "unmatched"], table_rows())
    Select(by_id("filter")).select_by_value("repaired")
    check("repaired rows", [r for r in expected_rows if r[1] == "repaired"], table_rows())
    check("changes.tsv", expected(review, "stdout"),
          download("download-changes", "changes.tsv"))

    # 2b. A table of more than one page (1,100 cards repaired, 200 that
    # match nothing, 100 spelt right): every row reachable, 500 at a time.
    rng = random.Random(500)
    letters = "abcdefghijklmnopqrstuvwxyz"
    names = ["".join(rng.choice(letters) for _ in range(12)) for _ in range(1200)]

    def misspelt(name):
        at = rng.randrange(len(name))
        return name[:at] + ("a" if name[at] != "a" else "b") + name[at + 1:]

    many = ([misspelt(n) for n in names[:1100]] + ["".join(rng.choice("0123456789") for _ in range(12)) for _ in range(200)]
            + names[1100:])
    rng.shuffle(many)
    give(write(os.path.join(work, "cards-1400.txt"), "".join(f"{n}|{{1}}|1|Creature|1\n" for n in many).encode()),
         write(os.path.join(work, "names-1200.txt"), ("\n".join(names) + "\n").encode()))
    repair()
    check("counts of 1,400 cards", ["1,400", "1,200", "200"], counts())
    tsv_rows = [line.split("\t") for line in download("download-changes", "changes.tsv").decode().splitlines()[1:]]
    for kind, total in (("rows", "1,300"), ("repaired rows", "1,100")):
        if kind != "rows":
            Select(by_id("filter")).select_by_value("repaired")
        pages = table_pages()
        note = f"of {total} {kind}; changes.tsv has them all)"
        check(f"pages of {kind}: notes", [f"(rows 1 to 500 {note}", f"(rows 501 to 1,000 {note}", f"(rows 1,001 to {total} {note}"],
              [p[0] for p in pages])
        check(f"pages of {kind}: every row once, in order", [r for r in tsv_rows if kind == "rows" or r[1] == "repaired"],
              [row for p in pages for row in p[1]])
        check(f"pages of {kind}: Previous", [False, True, True], [p[2] for p in pages])
        check(f"pages of {kind}: Next on the last page", "Next rows", by_id("page-next").text)
    by_id("page-previous").click()
    check("Previous from the last page", f"(rows 501 to 1,000 {note}", by_id("table-note").text)
    check("Previous from the last page: its rows", [r for r in tsv_rows if r[1] == "repaired"][500:1000], table_rows())
    Select(by_id("filter")).select_by_value("unmatched")
    check("one page of unmatched rows", ("(200 unmatched rows)", [r for r in tsv_rows if r[1] == "unmatched"]),
          (by_id("table-note").text, table_rows()))
    check("no page buttons for one page", False, by_id("table-pages").is_displayed())

    # 3. CR LF under Linux rules: the warning, then the switch.
    crlf_cards = write(os.path.join(work, "cards-crlf.txt"), read(sample_cards).replace(b"\n", b"\r\n"))
    crlf_references = write(os.path.join(work, "names-crlf.txt"), read(sample_references).replace(b"\n", b"\r\n"))
    give(crlf_cards, crlf_references)
    repair()
    warnings = [li.text for li in driver.find_elements(By.CSS_SELECTOR, "#warnings li")]
    crlf_words = ("has Windows line ends (CR LF), but Linux line ends are chosen, so each of its lines ends in an "
                  "invisible CR character that counts as part of the name, and fewer names match. Here 29 cards were "
                  "repaired; with Windows line ends 31 would be. Choose Windows line ends if the file was made on Windows.")
    check("CR LF warnings, in the page's words", [f"Warning: cards-crlf.txt {crlf_words}",
                                                  f"Warning: names-crlf.txt {crlf_words}"], warnings)
    check("counts with each CR kept", ["34", "29", "5"], counts())
    by_id("switch-windows").click()
    wait.until(lambda d: by_id("results").is_displayed() and not by_id("switch-box").is_displayed())
    check("Windows line ends chosen", True, by_id("lineends-windows").is_selected())
    check("counts by Windows rules", ["34", "31", "3"], counts())
    check("no warning by Windows rules", [], driver.find_elements(By.CSS_SELECTOR, "#warnings li"))
    check("repairedCards.txt by Windows rules",
          expected(sample, "files/repairedCards.txt").replace(b"\n", b"\r\n"),
          download("download-repaired", "repairedCards.txt"))

    # 3b. Lists given the wrong way round: a warning beside the counts, and
    # its button repairs them the right way round.
    give(sample_references, sample_cards)
    repair()
    check("swapped lists: nothing repaired", "0", counts()[1])
    check("swapped lists: the warning", (True, True),
          (by_id("swapped").is_displayed(), "the two lists look swapped" in by_id("swapped-text").text))
    by_id("swap-lists").click()
    wait.until(lambda d: by_id("results").is_displayed() and not by_id("swapped").is_displayed())
    check("swapped back: counts", ["34", "31", "3"], counts())
    check("swapped back: the file inputs", ["scrambled.txt", "reference.txt"], driver.execute_script(
        "return ['card-file', 'reference-file'].map((id) => document.getElementById(id).files[0].name)"))

    # 4. Cancel a long run: 1,000,000 cards against 30,000 names.
    rng = random.Random(19)
    names = ["".join(rng.choice(letters) for _ in range(rng.randint(6, 24))) for _ in range(30000)]
    big_references = write(os.path.join(work, "names-30000.txt"), ("\n".join(names) + "\n").encode())
    big_cards = write(os.path.join(work, "cards-1000000.txt"), "".join(
        f"{rng.choice(names)}{rng.choice(letters)}|{{1}}|1|Creature|1\n" for _ in range(1000000)).encode())
    give(big_cards, big_references)
    by_id("repair").click()
    wait.until(lambda d: float(by_id("progress").get_attribute("value")) > 0)
    by_id("cancel").click()
    check("cancelled", True, by_id("message").text.startswith("Cancelled"))
    time.sleep(0.5)
    check("no result after Cancel", False, by_id("results").is_displayed())
    check("Repair again after Cancel", True, by_id("repair").is_enabled())

    # 5. The sample: counts, downloads, labels, screenshots.
    give(sample_cards, sample_references)
    repair()
    check("sample counts", ["34", "31", "3"], counts())
    check("engine with SIMD", "simd", by_id("progress-text").get_attribute("data-engine"))
    for link, name in (("download-repaired", "repairedCards.txt"), ("download-echo", "scrambledList.txt")):
        check(f"sample {name}", expected(sample, f"files/{name}"), download(link, name))
    unlabelled = driver.execute_script("""
        return [...document.querySelectorAll('input, select, button')].filter((e) =>
            !(e.labels && e.labels.length) && !e.getAttribute('aria-label') && !e.textContent.trim()).map((e) => e.id);""")
    check("controls without a label", [], unlabelled)
    full_page_screenshot(os.path.join(shots, "desktop.png"), "desktop", 1280, 1, False)
    check("desktop: the table as wide as its box, the review column included", True, driver.execute_script(
        "const box = document.querySelector('.table-box'); return box.scrollWidth <= box.clientWidth"))
    # On a phone the whole page must fit its width too; the README's picture
    # is what the phone's screen shows as the repair ends: the results,
    # brought into view by the page.
    full_page_screenshot(os.path.join(work, "phone-whole.png"), "phone", 390, 2, True)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {"width": 390, "height": 844, "deviceScaleFactor": 2,
                                                                   "mobile": True})
    give(sample_cards, sample_references)
    repair()
    in_view = driver.execute_script("""
        const top = document.getElementById('results').getBoundingClientRect().top;
        return [window.scrollY > 0, top >= 0 && top < window.innerHeight / 4];""")
    check("phone: the results scrolled into view at the top of the screen", [True, True], in_view)
    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png"})
    phone_png = write(os.path.join(shots, "phone.png"), base64.b64decode(shot["data"]))
    check("phone.png: its size in pixels", (780, 1688), struct.unpack(">II", read(phone_png)[16:24]))
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})
    background = driver.execute_script("return getComputedStyle(document.body).backgroundColor")
    check("dark background in dark mode", "rgb(21, 23, 27)", background)
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

    # 5b. Another list, other rules or other line ends take the result
    # away, counts, table and links, until the next repair.
    review_cards = os.path.join(review, "input", "scrambled.txt")
    for what, change in (("another card list", lambda: by_id("card-file").send_keys(review_cards)),
                         ("another reference list", lambda: by_id("reference-file").send_keys(crlf_references)),
                         ("other rules", lambda: by_id("rules-double").click()),
                         ("other line ends", lambda: by_id("lineends-windows").click())):
        give(sample_cards, sample_references)
        repair()
        change()
        left = driver.execute_script("""
            return [document.getElementById('results').hidden,
                    [...document.querySelectorAll('.counts dd')].map((d) => d.textContent),
                    document.querySelectorAll('#changes tbody tr').length,
                    [...document.querySelectorAll('a')].filter((a) => a.href.startsWith('blob:')).length,
                    document.getElementById('progress').value, document.getElementById('progress-text').textContent];""")
        check(f"{what}: no result left (hidden, counts, rows, blob links, progress bar and its text)",
              [True, ["", "", "", ""], 0, 0, 0, ""], left)

    # 5c. Names as they are: a quote as a quote, a backslash as itself, a
    # control byte as its visible mark (Unicode's control pictures); the
    # download keeps the table's bytes.
    escapes = os.path.join(cases, "changes-escapes")
    give(os.path.join(escapes, "input", "scrambled.txt"), os.path.join(escapes, "input", "reference.txt"))
    repair()

    def shown(field):
        return re.sub(r"\\(t|r|\\|\"|x[0-9A-F]{2})", lambda m: {"t": "\u2409", "r": "\u240d"}.get(m.group(1)) or (
            m.group(1) if len(m.group(1)) == 1 else chr(0x2421 if m.group(1) == "x7F" else 0x2400 + int(m.group(1)[1:], 16))),
            field)
    tsv = expected(escapes, "stdout")
    check("names shown as they are", [[shown(f) if i in (2, 3, 6) else f for i, f in enumerate(line.split("\t"))]
                                      for line in tsv.decode().splitlines()[1:]], table_rows())
    check("a backslash, a quote, a tab and a bell as shown", True, all(
        any(mark in cell for row in table_rows() for cell in row) for mark in ("Back\\slash", "\u2409", "\u2407")))
    check("changes.tsv keeps the escapes", tsv, download("download-changes", "changes.tsv"))
    quotes = os.path.join(cases, "changes-quotes")
    give(os.path.join(quotes, "input", "scrambled.txt"), os.path.join(quotes, "input", "reference.txt"))
    repair()
    check("a quote shown as a quote", ["1", "repaired", '"Quoted" Lanterm', '"Quoted" Lantern', "1", "4", "", "-"],
          table_rows()[0])

    # 5c'. The review: a choice on each row of the lists of the case that
    # --apply applies an edited table to. The page's repairedCards.txt is
    # the console's of that case (the table there deletes line 1's row,
    # which keeps the name as read as "keep the name as read" does), and
    # its reviewed table has the new names that give it; the echo is the
    # run's. A choice outlives a filter and a page turned.
    edited = os.path.join(cases, "apply-edited")
    give(os.path.join(edited, "input", "scrambled.txt"), os.path.join(edited, "input", "reference.txt"))
    repair()

    def choose_review(line, value, typed=None):
        Select(driver.find_element(By.CSS_SELECTOR, f'select[data-line="{line}"]')).select_by_value(value)
        if typed is not None:
            field = driver.find_element(By.CSS_SELECTOR, f'input[data-line="{line}"]')
            check(f"line {line}: the text input shown and focused for a name typed", [True, True],
                  [field.is_displayed(), driver.switch_to.active_element == field])
            field.send_keys(typed)

    def review_values():
        return driver.execute_script(
            "return [...document.querySelectorAll('#changes select[data-line]')].map((s) => [s.dataset.line, s.value])")

    options = driver.execute_script("""
        return [...document.querySelectorAll('#changes select[data-line]')].map((s) => [s.dataset.line,
            s.getAttribute('aria-label'), [...s.options].map((o) => o.value)])""")
    check("the review's choices, labelled, the nearest name only where there is one", [
        ["1", "Review of line 1", ["repair", "asread", "typed"]],
        ["2", "Review of line 2", ["repair", "asread", "nearest", "typed"]],
        ["3", "Review of line 3", ["repair", "asread", "typed"]],
        ["5", "Review of line 5", ["repair", "asread", "typed"]],
        ["6", "Review of line 6", ["repair", "asread", "typed"]]], options)
    choose_review("1", "asread")
    choose_review("2", "nearest")
    choose_review("3", "typed", "Imp")
    choose_review("6", "asread")
    Select(by_id("filter")).select_by_value("unmatched")
    check("choices kept under a filter", [["3", "typed"], ["5", "repair"], ["6", "asread"]], review_values())
    Select(by_id("filter")).select_by_value("all")
    check("choices kept when the filter is taken away",
          [["1", "asread"], ["2", "nearest"], ["3", "typed"], ["5", "repair"], ["6", "asread"]], review_values())
    check("the rows reviewed marked", ["1", "2", "3", "6"], driver.execute_script(
        "return [...document.querySelectorAll('#changes select.reviewed')].map((s) => s.dataset.line)"))
    check("the name typed kept", "Imp",
          driver.find_element(By.CSS_SELECTOR, 'input[data-line="3"]').get_attribute("value"))
    check("reviewed repairedCards.txt as the console's --apply of the edited table",
          expected(edited, "files/repairedCards.txt"), download("download-repaired", "repairedCards.txt"))
    check("the echo as the run's", expected(edited, "files/scrambledList.txt"),
          download("download-echo", "scrambledList.txt"))
    reviewed = download("download-reviewed", "changes-reviewed.tsv")
    run_table = download("download-changes", "changes.tsv").decode().split("\n")
    want = [run_table[0]] + [
        "\t".join(f[:3] + [{"1": f[2], "2": f[6], "3": "Imp", "6": f[2]}.get(f[0], f[3])] + f[4:])
        for f in (line.split("\t") for line in run_table[1:] if line)]
    check("changes-reviewed.tsv: the run's table with the chosen new names", "".join(l + "\n" for l in want).encode(),
          reviewed)
    # A name typed with the table's escapes, and one left empty (the card
    # left out).
    field = driver.find_element(By.CSS_SELECTOR, 'input[data-line="3"]')
    field.send_keys(Keys.BACKSPACE * 3, 'Imp\\"x')
    choose_review("2", "typed", "")
    reviewed = [line.split("\t") for line in download("download-reviewed", "changes-reviewed.tsv").decode().split("\n")]
    check("a name typed escaped as the table escapes names, and an empty one",
          [["2", ""], ["3", 'Imp\\\\\\"x']], [[reviewed[2][0], reviewed[2][3]], [reviewed[3][0], reviewed[3][3]]])
    lines = expected(edited, "files/repairedCards.txt").decode().split("\n")
    check("the card of an empty name left out, the name typed applied",
          "\n".join([lines[0], 'Imp\\"x|{B}|1|Instant|1'] + lines[3:]).encode(),
          download("download-repaired", "repairedCards.txt"))

    # 5c''. The review against the console: cases of names with escapes and
    # not ASCII, with a nearest name, the sample; and a generated list of
    # 3,000 cards over six pages of the table, with nearer names later in
    # the reference list and unmatched cards.
    if console:
        if not os.access(console, os.X_OK):
            check(f"the console program {console} (--console) can be run", True, False)
        else:
            chosen = set()
            for case in ("changes-escapes", "apply-edited", "sample-card-list"):
                chosen |= review_against_console(case, read(os.path.join(cases, case, "input", "scrambled.txt")),
                                                 read(os.path.join(cases, case, "input", "reference.txt")))
            rng = random.Random(28)
            alphabet = "abcdefghijklmnopqrstuvwxyzéß"
            bases = ["".join(rng.choice(alphabet) for _ in range(rng.randint(8, 18))) for _ in range(1500)]

            def misspelt_by(name, edits):
                for _ in range(edits):
                    at = rng.randrange(len(name))
                    name = name[:at] + rng.choice(alphabet) + name[at + 1:]
                return name
            # A decoy two edits from a name, before it: a card one edit from
            # the name may be repaired to the decoy, with the name nearer.
            listed = []
            for base in bases:
                if rng.random() < 0.3:
                    listed.append(misspelt_by(base, 2))
                listed.append(base)
            generated = [misspelt_by(rng.choice(bases), rng.choice((0, 1, 1, 2, 4, 6))) for _ in range(3000)]
            chosen |= review_against_console("3,000 generated cards", "".join(
                f"{n}|{{1}}|1|Creature|1\n" for n in generated).encode(), ("\n".join(listed) + "\n").encode())
            check("the review against the console: every kind of choice and of name typed made", [
                ("asread", ""), ("nearest", ""), ("repair", ""), ("typed", ""), ("typed", "Imp"),
                ("typed", 'Tab\tQuote"Back\\slash'), ("typed", "Ünïcødé Drágon ✓")], sorted(chosen))
    else:
        print("SKIP of the review against the console: no native cardrestore given "
              "(--console=PROGRAM; the CMake cache variable CARDRESTORE_NATIVE_PROGRAM)")

    # 5c'''. A review begun on the console taken up in the page: the
    # table that the case apply-edited applies gives the console's
    # repairedCards.txt of that case; the table that apply-refused refuses
    # is refused here too, naming its line, and changes nothing.
    give(os.path.join(edited, "input", "scrambled.txt"), os.path.join(edited, "input", "reference.txt"))
    repair()
    check("an edited table taken up: what the page says", "changes.tsv: 4 rows with a choice other than the run's.",
          take_up(os.path.join(edited, "input", "changes.tsv")))
    check("an edited table taken up: repairedCards.txt as the console's --apply of it",
          expected(edited, "files/repairedCards.txt"), download("download-repaired", "repairedCards.txt"))
    check("an edited table taken up: the choices shown", [["1", "asread"], ["2", "asread"], ["3", "typed"],
                                                          ["5", "repair"], ["6", "asread"]], review_values())
    refused = os.path.join(cases, "apply-refused")
    give(os.path.join(refused, "input", "scrambled.txt"), os.path.join(refused, "input", "reference.txt"))
    repair()
    before = download("download-reviewed", "changes-reviewed.tsv")
    check("a table that does not fit refused, naming its line", True,
          take_up(os.path.join(refused, "input", "changes.tsv")).startswith(
              "changes.tsv does not fit this result, so nothing changed: line 3: "))
    check("a table refused changes nothing", before, download("download-reviewed", "changes-reviewed.tsv"))

    # 5d. The sample again: the cards already spelt right counted, the live
    # region's summary, a search by name, aligned columns; a dropped file
    # shown in its file input; Cancel said as no error.
    give(sample_cards, sample_references)
    repair()
    check("cards already spelt right", "2", by_id("count-own").text)
    check("the live region's summary", ("status", True), (by_id("progress-text").get_attribute("role"),
                                                          "31 of 34 cards repaired, 3 matched no name" in by_id("progress-text").text))
    aligned = driver.execute_script("""
        const cells = (tag) => [...document.querySelectorAll(`#changes ${tag}`)].slice(0, 6).map((c) => getComputedStyle(c).textAlign);
        return [cells('thead th'), cells('tbody tr:first-child td')];""")
    check("each header aligned as its column", aligned[1], aligned[0])
    by_id("search").send_keys("lantern")
    found = table_rows()
    check("a search by name", (True, True), (len(found) > 0, all("lantern" in (r[2] + r[3]).lower() for r in found)))
    driver.execute_script("""
        const file = new File(['Lantern\\n'], 'dropped names.txt', { type: 'text/plain' });
        const data = new DataTransfer();
        data.items.add(file);
        document.getElementById('reference-drop').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));""")
    check("a dropped file in its file input and below it", ("dropped names.txt", True), (
        driver.execute_script("return document.getElementById('reference-file').files[0].name"),
        by_id("reference-chosen").text.startswith("dropped names.txt")))
    give(big_cards, big_references)
    by_id("repair").click()
    wait.until(lambda d: float(by_id("progress").get_attribute("value")) > 0)
    by_id("cancel").click()
    colours = driver.execute_script("""
        const probe = document.createElement('span');
        probe.style.color = 'var(--bad)';
        document.body.append(probe);
        return [getComputedStyle(document.getElementById('message')).borderLeftColor, getComputedStyle(probe).color];""")
    check("Cancel not shown as an error", True, colours[0] != colours[1])

    # 5e. On a phone the results come into view, their heading focused;
    # and any page of a long table can be reached at once.
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {"width": 390, "height": 700, "deviceScaleFactor": 2,
                                                                   "mobile": True})
    give(os.path.join(work, "cards-1400.txt"), os.path.join(work, "names-1200.txt"))
    repair()
    seen = driver.execute_script("""
        const top = document.getElementById('results').getBoundingClientRect().top;
        return [top >= 0 && top < window.innerHeight, document.activeElement.id];""")
    check("results in view on a phone, heading focused", [True, "results-heading"], seen)
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    first_line = driver.find_element(By.CSS_SELECTOR, "#changes select[data-line]").get_attribute("data-line")
    choose_review(first_line, "asread")
    page_number = by_id("page-number")
    page_number.clear()
    page_number.send_keys("3\n")
    driver.execute_script("document.getElementById('page-number').dispatchEvent(new Event('change'))")
    check("a jump to page 3", ("(rows 1,001 to 1,300 of 1,300 rows; changes.tsv has them all)", "of 3"),
          (by_id("table-note").text, by_id("page-count").text))
    by_id("page-previous").click()
    by_id("page-previous").click()
    check("a choice kept when its page is left and shown again", [first_line, "asread"], review_values()[0])
    # A jump to the row of a card's line: its page, its review focused; a
    # line without a row said so.
    far_line = tsv_rows[1100][0]
    for typed in (far_line, str(int(tsv_rows[-1][0]) + 1)):
        by_id("line-number").clear()
        by_id("line-number").send_keys(typed)
        driver.execute_script("document.getElementById('line-number').dispatchEvent(new Event('change'))")
    check("a jump to a line without a row", f"(line {int(tsv_rows[-1][0]) + 1:,} has no row among the rows shown)",
          by_id("table-note").text)
    by_id("line-number").clear()
    by_id("line-number").send_keys(far_line)
    driver.execute_script("document.getElementById('line-number').dispatchEvent(new Event('change'))")
    check("a jump to the row of a line: its page, its review focused", (
        "(rows 1,001 to 1,300 of 1,300 rows; changes.tsv has them all)", far_line),
        (by_id("table-note").text, driver.switch_to.active_element.get_attribute("data-line")))

    # 6. A browser without WebAssembly SIMD, as the worker sees it: the
    # portable engine, the same result. Then one without WebAssembly.
    give(sample_cards, sample_references)
    driver.execute_script("""
        const source = 'WebAssembly.validate = () => false;\\n' + document.getElementById('worker-source').textContent;
        const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
        const PageWorker = Worker;
        window.Worker = function () { return new PageWorker(url); };""")
    repair()
    check("portable engine", "portable", by_id("progress-text").get_attribute("data-engine"))
    check("sample counts, portable engine", ["34", "31", "3"], counts())
    check("sample repairedCards.txt, portable engine", expected(sample, "files/repairedCards.txt"),
          download("download-repaired", "repairedCards.txt"))
    give(sample_cards, sample_references)
    driver.execute_script("delete window.WebAssembly")
    repair()
    check("no WebAssembly", True, by_id("message").text.startswith("This browser is too old for this page"))
    check("no result without WebAssembly", False, by_id("results").is_displayed())

    # 7. Exhausted memory: a clear message, no result.
    if small_page:
        driver.get("file://" + os.path.abspath(small_page))
        card = "Emberclaw Drkae|{3}{R}{R}|5|Creature — Dragon|2\n".encode()
        by_id("card-file").send_keys(write(os.path.join(work, "cards-48m.txt"), card * ((48 << 20) // len(card))))
        by_id("reference-file").send_keys(sample_references)
        repair()
        check("out of memory", True, "too large" in by_id("message").text)
        check("no result when out of memory", False, by_id("results").is_displayed())

    # 8. Nothing left the computer: no connection reached the page's proxy, and
    # every request that the page's log shows was for the page itself, a
    # blob: or a data: URL; and the console holds no error.
    check("connections through the page's proxy", [], page_watcher.take())
    own = sorted(set(line.split()[1].split("?")[0] for line in browser_watcher.take() if " " in line))
    print(f"(the browser's own connections, refused, not the page's: {', '.join(own) or 'none'})")
    requested = set()
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        # The browser's own pages (a new tab page that Chromium may open
        # in the background, chrome://...) load their parts there too; they
        # are none of the page's.
        if message["method"] == "Network.requestWillBeSent" and not message["params"].get(
                "documentURL", "").startswith(("chrome://", "chrome-untrusted://")):
            requested.add(message["params"]["request"]["url"])
    check("the page's own request in the log", True, url in requested)
    foreign = sorted(u for u in requested if not u.startswith(("file://", "blob:", "data:")))
    local_files = sorted(u for u in requested if u.startswith("file://") and u not in (url, "file://" + os.path.abspath(small_page or page)))
    check("requests beyond the page", [], foreign + local_files)
    errors = [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]
    check("console errors", [], errors)

    # 9. The watcher sees what it must: a copy of the page without its
    # Content-Security-Policy, whose worker and page each fetch an address,
    # must show both requests at the proxy.
    html = read(page).decode()
    html, csp_removed = re.subn(r'<meta http-equiv="Content-Security-Policy"[^>]*>', "", html)
    html = html.replace('<script type="text/plain" id="worker-source">', '<script type="text/plain" id="worker-source">'
                        'fetch("http://worker.cardrestore-watch.invalid/w").catch(() => {});\n', 1)
    at = html.rindex("<script>") + len("<script>")  # the page's own script, the last one
    html = html[:at] + 'fetch("http://page.cardrestore-watch.invalid/p").catch(() => {});\n' + html[at:]
    driver.get("file://" + write(os.path.join(work, "leaky.html"), html.encode()))
    by_id("card-file").send_keys(sample_cards)
    by_id("reference-file").send_keys(sample_references)
    repair()
    wanted = {"http://worker.cardrestore-watch.invalid/w", "http://page.cardrestore-watch.invalid/p"}
    deadline = time.time() + 20
    seen = []
    while time.time() < deadline and not all(any(w in line for line in seen) for w in wanted):
        time.sleep(0.05)
        seen += page_watcher.take()
    check("the copy without a Content-Security-Policy", 1, csp_removed)
    check("the leaky copy's requests seen at the proxy", sorted(wanted),
          sorted(w for w in wanted if any(w in line for line in seen)))
except WebDriverException as error:
    failures.append("browser")
    print(f"--- browser: {error.msg}")
finally:
    session.close()
    driver.quit()
    browser_watcher.close()
    page_watcher.close()
    shutil.rmtree(work, ignore_errors=True)

print("passed" if not failures else f"{len(failures)} failed: {', '.join(failures)}")
sys.exit(1 if failures else 0)
