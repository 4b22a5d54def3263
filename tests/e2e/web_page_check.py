#!/usr/bin/python3
"""Drives the console's web view in headless Chromium (Debian's chromium and
chromedriver through Selenium) and checks what the page shows.

    web_page_check.py URL TOKEN SCREENSHOT   -- prints one line per step

Steps: the page's screen shows the main menu; a screenshot is saved; with
the token typed, the key pad's F5 opens the run screen and F5 starts
program 1; the level grid then shows DMX channel 1 at 255.
"""
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By


def wait(driver, what, test, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            if test():
                print("ok:", what, flush=True)
                return
        except Exception:
            pass
        time.sleep(0.1)
    print("FAIL:", what, flush=True)
    print(driver.execute_script(
        "return Array.from(document.querySelectorAll('#screen .r')).map(r => r.textContent).join('\\n')"),
        flush=True)
    sys.exit(1)


def main():
    url, token, screenshot = sys.argv[1], sys.argv[2], sys.argv[3]
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1400,900",
                "--no-first-run", "--disable-dev-shm-usage"):
        options.add_argument(arg)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        driver.get(url)
        # The screen's rows as text, one line each.
        screen = lambda: driver.execute_script(
            "return Array.from(document.querySelectorAll('#screen .r'))"
            ".map(r => r.textContent).join('\\n')")
        wait(driver, "main menu on the page", lambda: "編集メニュー" in screen() and "実行メニュー" in screen())
        # The F1 label of the menu bar sits in its own cells.
        wait(driver, "menu bar label", lambda: "ｼｰﾝ" in screen())
        driver.save_screenshot(screenshot)
        print("ok: screenshot", screenshot, flush=True)
        wait(driver, "key pad shown", lambda: driver.find_element(By.ID, "key-f5").is_displayed())
        driver.find_element(By.ID, "token").send_keys(token)
        driver.find_element(By.ID, "key-f5").click()
        wait(driver, "run screen opened from the page", lambda: "内部クロック実行" in screen())
        driver.find_element(By.ID, "key-f5").click()
        level = lambda: driver.find_element(By.CSS_SELECTOR, "#levels div:first-child").get_attribute("data-level")
        wait(driver, "DMX 1 at 255 in the level grid", lambda: level() == "255", 15)
        driver.save_screenshot(screenshot.replace(".png", "-run.png"))
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
