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
        screen = lambda: driver.execute_script(
            "return Array.from(document.querySelectorAll('#screen .r'))"
            ".map(r => r.textContent).join('\\n')")
        dmx = lambda channel: driver.find_element(
            By.CSS_SELECTOR, f"#levels div:nth-child({channel})").get_attribute("data-level")
        press = lambda key: driver.find_element(By.ID, key).click()
        wait(driver, "main menu on the page", lambda: "編集メニュー" in screen())
        wait(driver, "key pad shown", lambda: driver.find_element(By.ID, "key-go").is_displayed())
        driver.find_element(By.ID, "token").send_keys(token)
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
