#!/usr/bin/python3
"""Runs a show by hand from the console's web view in headless Chromium
(Debian's chromium and chromedriver through Selenium).

    web_go_check.py URL TOKEN SCREENSHOT   -- prints one line per step

Steps: with the token typed, the key pad's F5 opens the run screen, Down
selects program 2 (in called run), F5 starts it; GO lights DMX 21, GO
again DMX 22, BACK goes back to DMX 21; the master slider at 50 % halves
it and the header shows "GM 50%".
"""
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from web_driver import screen_text, start_chromium, wait


def main():
    url, token, screenshot = sys.argv[1], sys.argv[2], sys.argv[3]
    driver = start_chromium()
    try:
        driver.get(url)
        screen = lambda: screen_text(driver)
        dmx = lambda channel: driver.find_element(
            By.CSS_SELECTOR, f'#levels td[data-ch="{channel}"]').get_attribute("data-level")
        press = lambda key: driver.find_element(By.ID, key).click()
        wait(driver, "main menu on the page", lambda: "編集メニュー" in screen())
        driver.find_element(By.ID, "token").send_keys(token + Keys.ENTER)
        wait(driver, "key pad shown", lambda: driver.find_element(By.ID, "key-go").is_displayed())
        press("key-f5")
        wait(driver, "run screen opened from the page", lambda: "内部クロック実行" in screen())
        press("key-\u2193")
        wait(driver, "program 2 in called run", lambda: "手動" in screen())
        press("key-f5")
        press("key-go")
        wait(driver, "GO: DMX 21 at 255", lambda: dmx(21) == "255" and dmx(22) == "0")
        press("key-go")
        wait(driver, "GO: DMX 22 at 255, DMX 21 dark", lambda: dmx(22) == "255" and dmx(21) == "0")
        press("key-back")
        wait(driver, "BACK: DMX 21 at 255 again", lambda: dmx(21) == "255" and dmx(22) == "0")
        driver.execute_script(
            "const s = document.getElementById('master'); s.value = 50;"
            "s.dispatchEvent(new Event('change'));")
        wait(driver, "master 50 %: DMX 21 at 128",
             lambda: dmx(21) == "128" and driver.find_element(By.ID, "gm").text == "GM 50%")
        wait(driver, "the console shows the master", lambda: "GM: 50%" in screen())
        driver.save_screenshot(screenshot)
        print("ok: screenshot", screenshot, flush=True)
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
