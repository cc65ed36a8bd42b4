# SPDX-License-Identifier: MIT
# The web page's rates against the native renderer's: generations per second of the wasm SIMD
# and scalar modules in headless Chromium and of vexilant-render on one thread (-j 1), at
# N = 127 and 1023, and the frames the grid view draws per second while it runs at N = 1023.
#
# usage: /usr/bin/python3 bench/web_rate.py WEB_DIR VEXILANT_RENDER [SCRATCH_DIR]
# Each rate is the best of several runs of the difference between two generation counts, so
# start-up, the picture's expansion and file writing cancel out.
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import test_page  # noqa: E402  (the browser start and the static server)

REPEATS = 5
# N -> (fewer, more) generations: the rate is (more - fewer) / (time(more) - time(fewer)).
COUNTS = {127: (1000, 41000), 1023: (100, 2100)}


def native_seconds(renderer, n, gens, scratch):
    start = time.perf_counter()
    subprocess.run([renderer, "-q", "-j", "1", "-s", str(n), "-g", str(gens), "-r", "12359", "-o",
                    os.path.join(scratch, "rate.bmp")], check=True)
    return time.perf_counter() - start


def native_rate(renderer, n, scratch):
    fewer, more = COUNTS[n]
    times = {g: min(native_seconds(renderer, n, g, scratch) for _ in range(REPEATS)) for g in (fewer, more)}
    return (more - fewer) / (times[more] - times[fewer])


# Milliseconds of grow() for each count, the best of REPEATS, measured in the page.
BROWSER_TIMES = """
const [n, counts, repeats] = arguments, out = [];
for (const g of counts) {
    let best = Infinity;
    for (let r = 0; r < repeats; ++r) {
        const t0 = performance.now();
        window.vexilant.grow('12359', n, g, false, null);
        best = Math.min(best, performance.now() - t0);
    }
    out.push(best);
}
return out;
"""


def main():
    web_dir, renderer = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    scratch = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="vexilant-web-rate.")
    os.makedirs(scratch, exist_ok=True)
    test_page.SCRATCH = scratch
    server = test_page.Server(web_dir)
    driver = test_page.start_browser()
    try:
        print("%-8s %6s %16s" % ("engine", "N", "generations/s"))
        rates = {}
        for n in COUNTS:
            rates[("native", n)] = native_rate(renderer, n, scratch)
        for flavour in ("simd", "scalar"):
            driver.get(server.url + "index.html?engine=%s#rule=12359&size=31&mirror=0&gen=0" % flavour)
            deadline = time.monotonic() + 60
            while not driver.execute_script("return !!window.vexilant") and time.monotonic() < deadline:
                time.sleep(0.05)
            for n, (fewer, more) in COUNTS.items():
                t_fewer, t_more = driver.execute_script(BROWSER_TIMES, n, [fewer, more], REPEATS)
                rates[(flavour, n)] = (more - fewer) * 1000 / (t_more - t_fewer)
        for (engine, n), rate in rates.items():
            print("%-8s %6d %16.0f" % (engine, n, rate))
        for n in COUNTS:
            print("wasm SIMD / native at N = %d: %.2f" % (n, rates[("simd", n)] / rates[("native", n)]))

        # The grid view at N = 1023, running at the adaptive speed: pictures drawn per second.
        driver.get(server.url + "index.html?engine=simd#rule=12359&size=1023&mirror=0&gen=0")
        deadline = time.monotonic() + 60
        while not driver.execute_script("return !!window.vexilant") and time.monotonic() < deadline:
            time.sleep(0.05)
        driver.find_element(test_page.By.ID, "view").send_keys(test_page.Keys.ENTER)
        time.sleep(1)  # let the adaptive speed settle before measuring
        f0, g0, t0 = driver.execute_script(
            "return [window.vexilant.view.framesShown(), window.vexilant.view.state().generation, performance.now()]")
        time.sleep(5)
        f1, g1, t1 = driver.execute_script(
            "return [window.vexilant.view.framesShown(), window.vexilant.view.state().generation, performance.now()]")
        seconds = (t1 - t0) / 1000
        print("grid view, N = 1023, running: %.1f frames/s, %.0f generations/s" %
              ((f1 - f0) / seconds, (g1 - g0) / seconds))
    finally:
        driver.quit()
        server.stop()


if __name__ == "__main__":
    main()
