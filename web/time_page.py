#!/usr/bin/env python3
"""Times the page's repair in headless Chromium (not a test).

    time_page.py PAGE DIR [RUNS]

Opens PAGE from disk, gives it DIR/scrambled.txt and DIR/reference.txt
(a workload of bench/generate.cpp) and repairs RUNS times (default 7) by
cardrestore's rules, as a user's clicks do: every repair in the page's one
worker, which makes each an engine of its own from the module it compiled
for the first. Prints the worker's time of each run (the lists copied into
the engine and repaired, the outputs made), the median, and the counts.
"""
import os
import shutil
import statistics
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

page, work = (os.path.abspath(a) for a in sys.argv[1:3])
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 7
profile = tempfile.mkdtemp(prefix="cardrestore-time-")
options = webdriver.ChromeOptions()
options.binary_location = shutil.which("chromium")
for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}"):
    options.add_argument(flag)
if os.geteuid() == 0:
    options.add_argument("--no-sandbox")
driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
try:
    driver.get("file://" + page)
    driver.find_element(By.ID, "card-file").send_keys(os.path.join(work, "scrambled.txt"))
    driver.find_element(By.ID, "reference-file").send_keys(os.path.join(work, "reference.txt"))
    times = []
    for _ in range(runs):
        driver.find_element(By.ID, "repair").click()
        WebDriverWait(driver, 3600, poll_frequency=0.05).until(
            lambda d: d.find_element(By.ID, "results").is_displayed() or d.find_element(By.ID, "message").text)
        message = driver.find_element(By.ID, "message").text
        if message:
            sys.exit(f"time_page.py: {message}")
        times.append(float(driver.find_element(By.ID, "progress-text").get_attribute("data-milliseconds")))
    counts = [driver.find_element(By.ID, f"count-{n}").text for n in ("scrambled", "repaired", "unmatched")]
    print("runs_ms=" + ",".join(f"{t:.0f}" for t in times), f"median_ms={statistics.median(times):.0f}",
          "counts=" + "/".join(counts))
finally:
    driver.quit()
    shutil.rmtree(profile, ignore_errors=True)
