#!/usr/bin/python3
"""Drives the console's web view in headless Chromium (Debian's chromium and
chromedriver through Selenium) and checks what the page shows.

    web_page_check.py URL TOKEN SCREENSHOT   -- prints one line per step

Steps: the page's screen shows the main menu; the level grid is numbered
(rows by the cells before them, columns +1 ...) and shows levels as the
console does; a screenshot is saved; the key pad is absent until a token
is typed, stays absent for a wrong one, and shows for the right one; its F5
opens the run screen and F5 starts program 1; the level grid then shows DMX
channel 1 at 255 ("FF" in percent, "255" as 0-255).
"""
import sys
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select
from web_driver import screen_text, start_chromium, wait


def main():
    url, token, screenshot = sys.argv[1], sys.argv[2], sys.argv[3]
    driver = start_chromium()
    try:
        driver.get(url)
        screen = lambda: screen_text(driver)
        wait(driver, "main menu on the page", lambda: "編集メニュー" in screen() and "実行メニュー" in screen())
        # The F1 label of the menu bar sits in its own cells.
        wait(driver, "menu bar label", lambda: "ｼｰﾝ" in screen())
        headers = lambda: driver.execute_script(
            "return Array.from(document.querySelectorAll('#levels tr:first-child th'))"
            ".map(t => t.textContent)")
        rows = lambda: driver.execute_script(
            "return Array.from(document.querySelectorAll('#levels tr th:first-child'))"
            ".map(t => t.textContent)")
        wait(driver, "grid columns numbered +1 to +16",
             lambda: headers() == [""] + ["+%d" % c for c in range(1, 17)])
        wait(driver, "grid rows numbered 0, 16 ... 496",
             lambda: rows()[1:] == [str(r) for r in range(0, 512, 16)])
        cell = lambda ch: driver.find_element(By.CSS_SELECTOR, '#levels td[data-ch="%d"]' % ch)
        wait(driver, "a dark channel in the console's percent text", lambda: cell(1).text == "..")
        driver.save_screenshot(screenshot)
        print("ok: screenshot", screenshot, flush=True)
        pad = lambda: driver.find_element(By.ID, "pad").is_displayed()
        time.sleep(1)
        wait(driver, "no key pad without a token", lambda: not pad())
        box = driver.find_element(By.ID, "token")
        box.send_keys("wrong-token-0000000000" + Keys.ENTER)
        wait(driver, "a wrong token refused",
             lambda: driver.find_element(By.ID, "token-state").text == "token refused")
        if pad():
            print("FAIL: the key pad shows for a wrong token", flush=True)
            sys.exit(1)
        print("ok: no key pad for a wrong token", flush=True)
        box.clear()
        box.send_keys(token + Keys.ENTER)
        wait(driver, "key pad shown for the token", pad)
        driver.save_screenshot(screenshot.replace(".png", "-token.png"))
        driver.find_element(By.ID, "key-f5").click()
        wait(driver, "run screen opened from the page", lambda: "内部クロック実行" in screen())
        driver.find_element(By.ID, "key-f5").click()
        level = lambda: cell(1).get_attribute("data-level")
        wait(driver, "DMX 1 at 255 in the level grid", lambda: level() == "255", 15)
        wait(driver, "shown as FF in percent", lambda: cell(1).text == "FF")
        Select(driver.find_element(By.ID, "level-format")).select_by_value("steps")
        wait(driver, "shown as 255 when 0-255 is chosen", lambda: cell(1).text == "255")
        driver.save_screenshot(screenshot.replace(".png", "-run.png"))
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
