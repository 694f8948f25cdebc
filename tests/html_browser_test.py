#!/usr/bin/env python3
"""Opens the -html page in headless Chromium, as a person would from a CI
job's artefacts, and checks it there: the example tree's page and a tree
whose names try to run script or break the page.

Usage: html_browser_test.py PROGRAM MAKE_EXAMPLE_TREE CATALOGUE OUT
Screenshots of each page, at 1280 and 390 pixels and dark, go to OUT for a
person to look at; the example tree's at 1280 pixels is docs/html-report.png.
Needs Debian's chromium, chromium-driver and python3-selenium, so the
system's own python3 runs it.
"""
import base64
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from trx_image import write_image  # noqa: E402

MAX = 16384000
# Each tries to run script, close an element or an attribute, or turn the
# text around; the page shows each as the bytes it has.
HOSTILE_NAMES = [
    "<img src=x onerror=alert(1)>.trx",
    "<svg onload=document.title='pwned'>.trx",
    '"onmouseover=alert(1) x=".trx',
    "x|y `c` *b* _i_ [l](http:u) @you #1 www.e.com\n.trx",
    "fw\u202egpj.trx",
    "&lt;amp&amp;.trx",
]
HOSTILE_PRODUCT = "</script>\"<"  # as long as the header takes
HOSTILE_CATALOGUE = (
    '[{"ProductId":"DEMO-1","FlashSize":"1000000","Bootloader":"30000",'
    '"Config":"10000","Factory":"10000","Storage":"10000"},\n'
    ' {"ProductId":"\\"onmouseover=alert(1) </style>","FlashSize":"800000","Confg":"1"}]')
HOSTILE_EXCLUDE = "</script><script>document.title='pwned'</script>"
VISIBLE = {"\n": "\u27e8U+000A\u27e9", "\u202e": "\u27e8U+202E\u27e9"}


def shown(name):
    return "".join(VISIBLE.get(character, character) for character in name)


def browser():
    options = Options()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--disable-dev-shm-usage", "--hide-scrollbars"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    return webdriver.Chrome(service=service, options=options)


def run(program, work, *arguments):
    subprocess.run([program, *arguments], cwd=work, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)


def viewport(driver, width, height, dark=False):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1,
                            "mobile": width < 600})
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [
        {"name": "prefers-color-scheme", "value": "dark" if dark else "light"}]})


def screenshots(driver, out, stem):
    """Each width whole, and dark at the wide one; yes when no width makes
    the page itself scroll sideways."""
    problems = []
    for width, dark in ((1280, False), (390, False), (1280, True)):
        viewport(driver, width, 800, dark)
        overflow = driver.execute_script(
            "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
        if overflow > 0:
            problems.append(f"the page scrolls sideways by {overflow} pixels at {width}")
        height = driver.execute_script("return document.documentElement.scrollHeight")
        viewport(driver, width, min(height, 6000), dark)
        driver.save_screenshot(os.path.join(out, f"{stem}-{width}{'-dark' if dark else ''}.png"))
    viewport(driver, 1280, 800)
    return problems


def policy_problems(page):
    """The policy allows the page's own style sheet and script by their
    hashes: a change to either without its hash would leave the page bare."""
    policy = re.search(r'http-equiv="Content-Security-Policy" content="([^"]*)"', page).group(1)
    problems = []
    for tag, directive in (("style", "style-src"), ("script", "script-src")):
        bodies = re.findall(rf"<{tag}>(.*?)</{tag}>", page, re.S)
        if len(bodies) != 1:
            problems.append(f"{len(bodies)} {tag} elements")
            continue
        digest = base64.b64encode(hashlib.sha256(bodies[0].encode()).digest()).decode()
        if f"{directive} 'sha256-{digest}'" not in policy:
            problems.append(f"the policy lacks {directive} 'sha256-{digest}'")
    return problems


def console_errors(driver):
    return [entry["message"] for entry in driver.get_log("browser")
            if entry["level"] in ("SEVERE", "WARNING")]


def table(driver):
    """The rows as the table shows them: the row's class, then each cell's
    text and its data-v, which the script sorts by; hidden rows left out."""
    return driver.execute_script("""
      return [...document.querySelectorAll('#images tbody tr')].filter((row) => !row.hidden)
        .map((row) => [row.className, ...[...row.cells].map((cell) =>
          [cell.textContent, cell.dataset.v === undefined ? null : Number(cell.dataset.v)])]);""")


def load(driver, path):
    driver.get("file://" + os.path.abspath(path))
    return open(path, encoding="utf-8").read()


def example_page(driver, program, make_tree, catalogue, out):
    """The example tree, against a baseline a little smaller, with -min-free."""
    work = os.path.join(out, "example")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    subprocess.run([make_tree, os.path.join(work, "tree")], check=True)
    shutil.copy(catalogue, os.path.join(work, "products.json"))
    run(program, work, "-c", "products.json", "-d", "tree", "-json", "before.json")
    with open(os.path.join(work, "before.json")) as report:
        before = json.load(report)
    for image in before["images"]:
        image["size"] = image["size"] * 97 // 100
    with open(os.path.join(work, "before.json"), "w") as report:
        json.dump(before, report)
    run(program, work, "-c", "products.json", "-d", "tree", "-baseline", "before.json",
        "-min-free", "5%", "-json", "after.json", "-html", "example.html")
    with open(os.path.join(work, "after.json")) as report:
        expected = json.load(report)
    page = load(driver, os.path.join(work, "example.html"))
    problems = policy_problems(page) + console_errors(driver)
    rows = table(driver)
    images = {image["relativePath"]: image for image in expected["images"]}
    names = [row[2][0] for row in rows]
    if sorted(names) != sorted(images):
        problems.append(f"rows {names}, not the images {sorted(images)}")
    for row in rows:
        image = images.get(row[2][0], {})
        numbers = [row[4][1], row[5][1], row[6][1], row[8][1]]
        wanted = [image.get("size"), image.get("maxRomSize"), image.get("freeSize"),
                  image.get("change")]
        if numbers != wanted:
            problems.append(f"{row[2][0]}: numbers {numbers}, not {wanted}")
        if str(image.get("size")) + " bytes" not in row[4][0]:
            problems.append(f"{row[2][0]}: no exact size in {row[4][0]!r}")
    classes = [row[0] for row in rows]
    failing = sum(image["outcome"] != "fits" for image in expected["images"])
    if classes != ["bad"] * failing + ["ok"] * (len(rows) - failing) or failing == 0:
        problems.append(f"not the {failing} failing rows first: {classes}")
    if any(not row[1][0].startswith("\u2717 ") for row in rows if row[0] == "bad"):
        problems.append("a failing row without its mark")
    problems += screenshots(driver, out, "html-example")
    # Sorting by size, up then down, and filtering by product.
    sizes = [row[4][1] for row in rows]
    driver.find_element(By.XPATH, "//th[4]/button").click()
    if [row[4][1] for row in table(driver)] != sorted(sizes):
        problems.append(f"sorted up by size: {[row[4][1] for row in table(driver)]}")
    driver.find_element(By.XPATH, "//th[4]/button").click()
    if [row[4][1] for row in table(driver)] != sorted(sizes, reverse=True):
        problems.append(f"sorted down by size: {[row[4][1] for row in table(driver)]}")
    search = driver.find_element(By.CSS_SELECTOR, "input[type=search]")
    search.send_keys("demo-1")
    filtered = sorted(row[2][0] for row in table(driver))
    if filtered != sorted(path for path, image in images.items() if image["productId"] == "DEMO-1"):
        problems.append(f"filtered by demo-1: {filtered}")
    search.send_keys(Keys.BACKSPACE * len("demo-1"))
    if len(table(driver)) != len(images):
        problems.append("the filter emptied does not show every row again")
    maps = driver.execute_script(
        "return [...document.querySelectorAll('#maps svg')].map((svg) => "
        "[svg.getAttribute('role'), svg.getAttribute('aria-label')])")
    products = {image["productId"] for image in expected["images"]}
    if len(maps) != len(products) + len(images) or any(
            role != "img" or not label for role, label in maps):
        problems.append(f"maps: {maps}")
    # Without script, everything but sorting and filtering reads the same.
    driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": True})
    driver.refresh()
    if len(table(driver)) != len(images) or driver.find_elements(By.CSS_SELECTOR, "input"):
        problems.append("without script, the rows are not all there")
    driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": False})
    return ["example: " + problem for problem in problems]


def hostile_page(driver, program, out):
    work = os.path.join(out, "hostile")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with open(os.path.join(work, "products.json"), "w") as catalogue:
        catalogue.write(HOSTILE_CATALOGUE)
    for name in HOSTILE_NAMES:
        write_image(os.path.join(work, "tree", "a", name), "DEMO-1", MAX + 10)
    write_image(os.path.join(work, "tree", "b", "fw.trx"), HOSTILE_PRODUCT, 100)
    write_image(os.path.join(work, "tree", "c", "ok.trx"), "DEMO-1", MAX // 2)
    run(program, work, "-c", "products.json", "-lint", "-d", "tree", "-exclude", HOSTILE_EXCLUDE,
        "-html", "hostile.html")
    page = load(driver, os.path.join(work, "hostile.html"))
    problems = policy_problems(page) + console_errors(driver)
    driver.execute_script("document.querySelectorAll('*').forEach((element) => "
                          "element.dispatchEvent(new MouseEvent('mouseover', {bubbles: true})))")
    try:
        problems.append("an alert: " + driver.switch_to.alert.text)
    except NoAlertPresentException:
        pass
    if driver.title != "rom-size-validator: Error":
        problems.append(f"the title is {driver.title!r}")
    own = driver.execute_script("""
      const handlers = [...document.querySelectorAll('*')].flatMap((element) =>
        [...element.attributes].filter((a) => a.name.startsWith('on')).map((a) => a.name));
      const tags = new Set([...document.querySelectorAll('*')].map((e) => e.localName));
      return [handlers, [...tags].sort(), document.scripts.length];""")
    allowed = {"html", "head", "meta", "title", "link", "style", "body", "header", "h1", "h2",
               "h3", "b", "p", "dl", "dt", "dd", "code", "main", "section", "svg", "rect",
               "line", "ul", "li", "i", "span", "div", "table", "caption", "colgroup", "col",
               "thead", "tbody", "tr", "th", "td", "small", "button", "input", "script"}
    if own[0] or not set(own[1]) <= allowed or own[2] != 1:
        problems.append(f"elements or handlers a name made: {own}")
    names = sorted(row[2][0] for row in table(driver))
    wanted = sorted(["a/" + shown(name) for name in HOSTILE_NAMES] + ["b/fw.trx", "c/ok.trx"])
    if names != wanted:
        problems.append(f"names shown {names}, not {wanted}")
    text = driver.find_element(By.TAG_NAME, "body").text
    for expected in (HOSTILE_PRODUCT, "</script><script>document.title=",
                     '"onmouseover=alert(1) </style>'):
        if expected not in text:
            problems.append(f"{expected!r} is not shown as it is")
    problems += screenshots(driver, out, "html-hostile")
    return ["hostile: " + problem for problem in problems]


def large_page(driver, program, out):
    """More rows than a page shows: the script shows them a page at a time,
    failing ones first, and sorts and filters them all."""
    work = os.path.join(out, "large")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with open(os.path.join(work, "products.json"), "w") as catalogue:
        catalogue.write(HOSTILE_CATALOGUE)
    count = 1201
    for number in range(count):
        size = MAX + number if number % 400 == 399 else 1000 * (number + 1)
        write_image(os.path.join(work, "tree", "%02d" % (number // 100), "fw-%04d.trx" % number),
                    "DEMO-1", size)
    run(program, work, "-c", "products.json", "-d", "tree", "-html", "large.html")
    load(driver, os.path.join(work, "large.html"))
    problems = console_errors(driver)
    pager = driver.find_element(By.CSS_SELECTOR, ".pager")
    rows = table(driver)
    names = [row[2][0] for row in rows]
    if len(rows) != 500 or names[:4] != ["03/fw-0399.trx", "07/fw-0799.trx", "11/fw-1199.trx",
                                         "00/fw-0000.trx"]:
        problems.append(f"the first page: {len(rows)} rows, {names[:4]}")
    if not pager.text.endswith("images 1 to 500 of 1201"):
        problems.append(f"the pager says {pager.text!r}")
    for _ in range(2):
        driver.find_element(By.XPATH, "//p[@class='pager']/button[2]").click()
    names = [row[2][0] for row in table(driver)]
    if len(names) != 201 or names[-1] != "12/fw-1200.trx" or \
            not pager.text.endswith("images 1001 to 1201 of 1201"):
        problems.append(f"the last page: {len(names)} rows, {names[-1:]}, {pager.text!r}")
    driver.find_element(By.XPATH, "//th[4]/button").click()
    driver.find_element(By.XPATH, "//th[4]/button").click()
    sizes = [row[4][1] for row in table(driver)]
    if sizes[:2] != [MAX + 1199, MAX + 799] or len(sizes) != 500:
        problems.append(f"sorted down by size, the first page: {sizes[:2]}, {len(sizes)} rows")
    driver.find_element(By.CSS_SELECTOR, "input[type=search]").send_keys("fw-11")
    names = [row[2][0] for row in table(driver)]
    if names[:2] != ["11/fw-1199.trx", "11/fw-1198.trx"] or len(names) != 100 or \
            not pager.text.endswith("images 1 to 100 of 100 (1201 in all)"):
        problems.append(f"filtered by fw-11: {names[:2]}, {len(names)} rows, {pager.text!r}")
    return ["large: " + problem for problem in problems]


def main():
    program, make_tree, catalogue, out = (os.path.abspath(argument) for argument in sys.argv[1:5])
    os.makedirs(out, exist_ok=True)
    driver = browser()
    try:
        problems = example_page(driver, program, make_tree, catalogue, out)
        problems += hostile_page(driver, program, out)
        problems += large_page(driver, program, out)
    finally:
        driver.quit()
    print(*problems, sep="\n")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
