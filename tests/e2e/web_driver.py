"""What the web view's Chromium checks share: headless Chromium (Debian's
chromium and chromedriver through Selenium), the console's screen as text,
and a bounded wait that prints one line per step."""
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service


def start_chromium():
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1400,900",
                "--no-first-run", "--disable-dev-shm-usage"):
        options.add_argument(arg)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def screen_text(driver):
    """The page's screen rows as text, one line each."""
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('#screen .r'))"
        ".map(r => r.textContent).join('\\n')")


def wait(driver, what, test, seconds=10):
    """Waits until test() holds; on time-out prints the screen and exits 1."""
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
    print(screen_text(driver), flush=True)
    sys.exit(1)
