#!/usr/bin/env python3
"""Drives cardrestore.html in headless Chromium, opened from disk.

    browser_test.py PAGE CASES_DIR SCREENSHOT_DIR [SMALL_PAGE]

Uses Debian's chromium and chromium-driver through Selenium; exits 77
(skipped) when one of them is missing. In one fresh browser profile it
checks that a missing reference list gives a hint and no download; the
table and its filter on the case changes-review; the CR LF warning under
Linux line ends and the switch to Windows ones on the sample; that Cancel
stops a long run; the counts and the downloads of the sample, byte for
byte what the console program writes (the expected files of the case
sample-card-list); that every control has a label; dark mode; and that no
request left the page. It takes the screenshots desktop.png and phone.png
of the sample's result. A worker that finds no WebAssembly SIMD must run
the portable engine to the same result, and a page without WebAssembly
must say that the browser is too old. SMALL_PAGE, a page whose engine may take only
64 MiB, must say that a large list is too large.
"""
import json
import os
import random
import shutil
import sys
import tempfile
import time

try:
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    print("SKIP: python3-selenium is not installed")
    sys.exit(77)

CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver")
if not CHROMIUM or not DRIVER:
    print("SKIP: chromium or chromium-driver is not installed")
    sys.exit(77)

page, cases, shots = (os.path.abspath(a) for a in sys.argv[1:4])
small_page = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else None
failures = []


def check(what, expected, actual):
    if expected != actual:
        failures.append(what)
        print(f"--- {what}\nexpected: {expected!r}\nactual:   {actual!r}")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def start_browser(profile, downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
                 "--window-size=1280,900"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    driver = webdriver.Chrome(service=Service(DRIVER), options=options)
    driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    # The new tab's own pages load before the test begins; their requests
    # are left out of the log that the test reads.
    driver.get("about:blank")
    driver.get_log("performance")
    return driver


work = tempfile.mkdtemp(prefix="cardrestore-browser-")
downloads = os.path.join(work, "downloads")
os.makedirs(downloads)
driver = start_browser(os.path.join(work, "profile"), downloads)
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
    return [[cell.text for cell in row.find_elements(By.TAG_NAME, "td")]
            for row in driver.find_elements(By.CSS_SELECTOR, "#changes tbody tr")]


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

    # 3. CR LF under Linux rules: the warning, then the switch.
    crlf_cards = write(os.path.join(work, "cards-crlf.txt"), read(sample_cards).replace(b"\n", b"\r\n"))
    crlf_references = write(os.path.join(work, "names-crlf.txt"), read(sample_references).replace(b"\n", b"\r\n"))
    give(crlf_cards, crlf_references)
    repair()
    warnings = [li.text for li in driver.find_elements(By.CSS_SELECTOR, "#warnings li")]
    check("CR LF warnings", ["Warning: cards-crlf.txt has Windows (CR LF) line ends; each CR is kept as part of its "
                             "line (README: \"Line ends\")",
                             "Warning: names-crlf.txt has Windows (CR LF) line ends; each CR is kept as part of its "
                             "line (README: \"Line ends\")"], warnings)
    check("counts with each CR kept", ["34", "29", "5"], counts())
    by_id("switch-windows").click()
    wait.until(lambda d: by_id("results").is_displayed() and not by_id("switch-box").is_displayed())
    check("Windows line ends chosen", True, by_id("lineends-windows").is_selected())
    check("counts by Windows rules", ["34", "31", "3"], counts())
    check("no warning by Windows rules", [], driver.find_elements(By.CSS_SELECTOR, "#warnings li"))
    check("repairedCards.txt by Windows rules",
          expected(sample, "files/repairedCards.txt").replace(b"\n", b"\r\n"),
          download("download-repaired", "repairedCards.txt"))

    # 4. Cancel a long run: 1,000,000 cards against 30,000 names.
    rng = random.Random(19)
    letters = "abcdefghijklmnopqrstuvwxyz"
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
    height = driver.execute_script("return document.documentElement.scrollHeight")
    driver.set_window_size(1280, height + 40)
    driver.save_screenshot(os.path.join(shots, "desktop.png"))
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
    overflow = driver.execute_script("return document.documentElement.scrollWidth - window.innerWidth")
    check("nothing wider than a phone", True, overflow <= 0)
    # The phone's screen at the result.
    driver.execute_script("document.getElementById('results').scrollIntoView()")
    driver.save_screenshot(os.path.join(shots, "phone.png"))
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})
    background = driver.execute_script("return getComputedStyle(document.body).backgroundColor")
    check("dark background in dark mode", "rgb(21, 23, 27)", background)
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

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

    # 8. Nothing left the computer: every request was for the page itself,
    # a blob: or a data: URL; and the console holds no error.
    requested = set()
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            requested.add(message["params"]["request"]["url"])
    foreign = sorted(u for u in requested if not u.startswith(("file://", "blob:", "data:")))
    local_files = sorted(u for u in requested if u.startswith("file://") and u not in (url, "file://" + os.path.abspath(small_page or page)))
    check("requests beyond the page", [], foreign + local_files)
    errors = [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]
    check("console errors", [], errors)
except WebDriverException as error:
    failures.append("browser")
    print(f"--- browser: {error.msg}")
finally:
    driver.quit()
    shutil.rmtree(work, ignore_errors=True)

print("passed" if not failures else f"{len(failures)} failed: {', '.join(failures)}")
sys.exit(1 if failures else 0)
