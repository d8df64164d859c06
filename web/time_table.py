#!/usr/bin/env python3
"""Times the page's table of changes at 100,000 rows in headless Chromium
(not a test).

    time_table.py PAGE [ROUNDS [ROWS]]

Opens PAGE from disk with a generated card list whose table of changes has
ROWS rows (default 100,000: 90% of them cards one letter off one of 30,000
reference names, 10% that match none; a fixed seed), repairs it, and then
times what a
user does with the table, ROUNDS times each (default 5): the filter
changed, a search by name typed a letter at a time, a jump to a page and to
a card's line, and a review choice. Each time runs from the event given to
the control to the next frame the browser draws after it, so it includes
the page's drawing of its 500 rows; for a review choice it is also given
until the downloads hold it. Prints the median and the slowest of each.
"""
import os
import random
import shutil
import statistics
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

page = os.path.abspath(sys.argv[1])
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
rows = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
work = tempfile.mkdtemp(prefix="cardrestore-table-")
rng = random.Random(100000)
letters = "abcdefghijklmnopqrstuvwxyz"
names = ["".join(rng.choice(letters) for _ in range(rng.randint(10, 20))) for _ in range(30000)]


def misspelt(name):
    at = rng.randrange(len(name))
    return name[:at] + ("a" if name[at] != "a" else "b") + name[at + 1:]


cards = [misspelt(rng.choice(names)) for _ in range(rows - rows // 10)] + [
    "".join(rng.choice("0123456789") for _ in range(12)) for _ in range(rows // 10)]
rng.shuffle(cards)
with open(os.path.join(work, "scrambled.txt"), "w") as f:
    f.write("".join(f"{n}|{{1}}|1|Creature|1\n" for n in cards))
with open(os.path.join(work, "reference.txt"), "w") as f:
    f.write("\n".join(names) + "\n")

options = webdriver.ChromeOptions()
options.binary_location = shutil.which("chromium")
for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", f"--user-data-dir={work}/profile", "--window-size=1280,900"):
    options.add_argument(flag)
if os.geteuid() == 0:
    options.add_argument("--no-sandbox")
driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
driver.set_script_timeout(600)

# ACTION (JavaScript) run, then the time to the next frame drawn; with
# DOWNLOADS, until the reviewed table's link has changed too.
TIMED = """
const [action, downloads, done] = arguments;
const link = document.getElementById('download-reviewed');
const before = link.href;
const start = performance.now();
new Function(action)();
const frame = () => requestAnimationFrame(() => setTimeout(() => {
  if (downloads && link.href === before) { frame(); return; }
  done(performance.now() - start);
}, 0));
frame();
"""


def timed(action, downloads=False):
    return driver.execute_async_script(TIMED, action, downloads)


def event(element_id, value, kind):
    return (f"const e = document.getElementById('{element_id}'); e.value = {value!r}; "
            f"e.dispatchEvent(new Event('{kind}', {{ bubbles: true }}));")


try:
    driver.get("file://" + page)
    driver.find_element(By.ID, "card-file").send_keys(os.path.join(work, "scrambled.txt"))
    driver.find_element(By.ID, "reference-file").send_keys(os.path.join(work, "reference.txt"))
    shown = []
    for _ in range(rounds):
        shown.append(driver.execute_async_script("""
            const done = arguments[0];
            const start = performance.now();
            const results = document.getElementById('results');
            document.getElementById('repair').click();
            const wait = () => requestAnimationFrame(() => setTimeout(() => {
              if (results.hidden) { wait(); return; }
              const worker = Number(document.getElementById('progress-text').dataset.milliseconds);
              done([performance.now() - start, worker]);
            }, 0));
            wait();"""))
    print("table note:", driver.find_element(By.ID, "table-note").text)
    figures = {"repair to table shown, less the worker's repair": [t - w for t, w in shown]}
    # (what, the steps that set the state it starts from, the step timed,
    # the steps that take it back)
    for name, before, action, after in (
            ("filter: unmatched", [], event("filter", "unmatched", "change"), [event("filter", "all", "change")]),
            ("filter: repaired", [], event("filter", "repaired", "change"), [event("filter", "all", "change")]),
            ("filter: all again", [event("filter", "repaired", "change")], event("filter", "all", "change"), []),
            ("search: 1st letter", [], event("search", "q", "input"), [event("search", "", "input")]),
            ("search: 2nd letter", [event("search", "q", "input")], event("search", "qu", "input"),
             [event("search", "", "input")]),
            ("search: 3rd letter", [event("search", "qu", "input")], event("search", "qui", "input"),
             [event("search", "", "input")]),
            ("search: taken away", [event("search", "qui", "input")], event("search", "", "input"), []),
            ("jump to the last page", [], event("page-number", str((rows + 499) // 500), "change"),
             [event("page-number", "1", "change")]),
            ("jump to the last line", [], event("line-number", str(len(cards)), "change"),
             [event("page-number", "1", "change")])):
        if "line-number" in action and not driver.find_elements(By.ID, "line-number"):
            continue
        times = []
        for _ in range(rounds):
            for step in before:
                timed(step)
            times.append(timed(action))
            for step in after:
                timed(step)
        figures[name] = times
    choice = """
        const select = document.querySelectorAll('#changes select[data-line]')[%d];
        select.value = select.value === 'asread' ? 'repair' : 'asread';
        select.dispatchEvent(new Event('change', { bubbles: true }));"""
    figures["review choice, to the next frame"] = [timed(choice % i) for i in range(rounds)]
    figures["review choice, to the downloads made"] = [timed(choice % i, downloads=True) for i in range(rounds)]
    made = driver.find_element(By.ID, "download-reviewed").get_attribute("data-milliseconds")
    if made:
        figures["review choice: the downloads made (the page's own time)"] = [float(made)]
    for name, times in figures.items():
        print(f"{name:58} median {statistics.median(times):8.1f} ms   slowest {max(times):8.1f} ms")
finally:
    driver.quit()
    shutil.rmtree(work, ignore_errors=True)
