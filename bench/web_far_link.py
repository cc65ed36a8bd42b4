# SPDX-License-Identifier: MIT
# How long the page takes to open a link at a far generation, against grow() of the same grid:
# the page's own window.vexilant.grow (the same wasm module, stepping every generation in one
# call) and the Python module's vexilant.grow (native, all threads). The link is timed from the
# navigation to the moment the page has the target on show, and so is the same link at generation 0
# (loading the page and its module, making and drawing the grid): their difference is what the way
# to the target costs. Each time is the best of ROUNDS.
#
# usage: /usr/bin/python3 bench/web_far_link.py WEB_DIR BUILD_DIR [SCRATCH_DIR] [ROUNDS]
# (BUILD_DIR holds vexilant-render and python/vexilant)
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import test_page  # noqa: E402  (the browser start and the static server)

CASES = [("12359", 4095, 2047), ("12359", 8191, 4095)]


def best(times):
    return min(times)


def link_seconds(driver, server, rule, n, gens):
    driver.get("about:blank")
    start = time.perf_counter()
    driver.get(server.url + "index.html" + test_page.link(rule, n, gens, False, None))
    deadline = time.monotonic() + 600
    while not driver.execute_script("return !!window.vexilant && window.vexilant.view.settled()"):
        if time.monotonic() > deadline:
            raise RuntimeError("the page did not reach generation %d within 600 s" % gens)
        time.sleep(0.01)
    return time.perf_counter() - start


def page_grow_seconds(driver, rule, n, gens):
    ms = driver.execute_script("const t0 = performance.now(); window.vexilant.grow(arguments[0], arguments[1], "
                               "arguments[2], false, null); return performance.now() - t0;", rule, n, gens)
    return ms / 1000


def main():
    web_dir, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    scratch = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="vexilant-far-link.")
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    os.makedirs(scratch, exist_ok=True)
    sys.path.insert(0, os.path.join(build, "python"))
    import vexilant

    test_page.SCRATCH = scratch
    server = test_page.Server(web_dir)
    driver = test_page.start_browser()
    driver.set_script_timeout(600)
    try:
        print("%-22s %9s %11s %9s %14s %15s %14s" % ("case", "link s", "link at 0 s", "way s", "page grow() s",
                                                      "python grow() s", "way/page grow"))
        for rule, n, gens in CASES:
            times = {"link": [], "opening": [], "page": [], "python": []}
            for _ in range(rounds):  # the three take turns, so a load on the machine falls on all
                times["link"].append(link_seconds(driver, server, rule, n, gens))
                times["opening"].append(link_seconds(driver, server, rule, n, 0))
                times["page"].append(page_grow_seconds(driver, rule, n, gens))
                start = time.perf_counter()
                vexilant.grow(rule, n, gens)
                times["python"].append(time.perf_counter() - start)
            link, opening, page, python = (best(times[k]) for k in ("link", "opening", "page", "python"))
            print("%-22s %9.2f %11.2f %9.2f %14.2f %15.2f %14.2f" % ("%s N=%d g=%d" % (rule, n, gens), link, opening,
                                                                   link - opening, page, python, (link - opening) / page))
    finally:
        driver.quit()
        server.stop()


if __name__ == "__main__":
    main()
