# SPDX-License-Identifier: MIT
# The web page's rates against the native renderer's: generations per second of the wasm SIMD
# and scalar modules in headless Chromium and of vexilant-render on one thread (-j 1), at
# N = 127 and 1023, and how often the grid view draws while it runs at N = 1023. With
# vexilant_bench beside the renderer, the native step alone (BM_StepPath on the widest path) too.
#
# usage: /usr/bin/python3 bench/web_rate.py WEB_DIR VEXILANT_RENDER [SCRATCH_DIR] [ROUNDS] [OTHER_WEB_DIR]
# With OTHER_WEB_DIR (another build's page, say main's), its wasm SIMD module takes its turn in
# every round too, and the table gives this SIMD module's rate over that one's.
# Each rate is the difference between two generation counts over the difference of their times
# (the best of 3 each), so start-up, the picture's expansion and file writing cancel out. The
# engines take turns within every round, so a load on the machine falls on all of them alike;
# the table gives the median and the range over the rounds (the highest being the least
# disturbed), and the SIMD / native ratios of the medians and of the highest rates. The renderer is given a cycle limit of its whole count, so that it steps every
# generation as the page does instead of finding the orbit's cycle and jumping.
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import test_page  # noqa: E402  (the browser start and the static server)

BEST_OF = 3
# N -> (fewer, more) generations: the rate is (more - fewer) / (time(more) - time(fewer)).
COUNTS = {127: (1000, 201000), 1023: (100, 8100)}
RULE = "12359"
FLAVOURS = ("simd", "scalar")


def native_seconds(renderer, n, gens, scratch):
    start = time.perf_counter()
    subprocess.run([renderer, "-q", "-j", "1", "-s", str(n), "-g", str(gens), "--cycle-limit", str(gens),
                    "-r", RULE, "-o", os.path.join(scratch, "rate.bmp")], check=True)
    return time.perf_counter() - start


def native_rate(renderer, n, scratch):
    fewer, more = COUNTS[n]
    times = {g: min(native_seconds(renderer, n, g, scratch) for _ in range(BEST_OF)) for g in (fewer, more)}
    return (more - fewer) / (times[more] - times[fewer])


def engine_step_rates(bench):
    """N -> generations per second of the native step on its widest path, from vexilant_bench."""
    out = subprocess.run([bench, "--benchmark_filter=BM_PackedPath/[a-z0-9]+/(127|1023)$", "--benchmark_min_time=0.2",
                          "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    scale = {"ns": 1e9, "us": 1e6, "ms": 1e3, "s": 1}
    rates = {}
    # The paths are listed narrowest first: the last one of each size is the widest.
    for b in json.loads(out)["benchmarks"]:
        rates[int(b["name"].rsplit("/", 1)[1])] = (b["name"].split("/")[1], scale[b["time_unit"]] / b["real_time"])
    return rates


# Milliseconds of grow() for each count, the best of `best_of`, measured in the page.
BROWSER_TIMES = """
const [rule, n, counts, bestOf] = arguments, out = [];
for (const g of counts) {
    let best = Infinity;
    for (let r = 0; r < bestOf; ++r) {
        const t0 = performance.now();
        window.vexilant.grow(rule, n, g, false, null);
        best = Math.min(best, performance.now() - t0);
    }
    out.push(best);
}
return out;
"""

# Frames the display offered (requestAnimationFrame callbacks), pictures the view drew and
# generations it stepped, counted from now for `ms` milliseconds.
FRAME_COUNT = """
const [ms, done] = arguments;
const v = window.vexilant.view, f0 = v.framesShown(), g0 = v.state().generation, t0 = performance.now();
let callbacks = 0;
function tick(now) {
    if (now - t0 < ms) {
        ++callbacks;
        requestAnimationFrame(tick);
        return;
    }
    const seconds = (performance.now() - t0) / 1000;
    done([callbacks / seconds, (v.framesShown() - f0) / seconds, (v.state().generation - g0) / seconds,
          v.drawMs()]);
}
requestAnimationFrame(tick);
"""


def open_page(driver, server, flavour, size):
    driver.get(server.url + "index.html?engine=%s#rule=%s&size=%d&mirror=0&gen=0" % (flavour, RULE, size))
    deadline = time.monotonic() + 60
    while not driver.execute_script("return !!window.vexilant"):
        if time.monotonic() > deadline:
            raise RuntimeError("the page did not load its engine within 60 s")
        time.sleep(0.05)


def browser_rate(driver, n):
    fewer, more = COUNTS[n]
    t_fewer, t_more = driver.execute_script(BROWSER_TIMES, RULE, n, [fewer, more], BEST_OF)
    return (more - fewer) * 1000 / (t_more - t_fewer)


def spread(values):
    return "%9.0f  (%.0f to %.0f)" % (statistics.median(values), min(values), max(values))


def main():
    web_dir, renderer = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    scratch = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="vexilant-web-rate.")
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    other_dir = os.path.abspath(sys.argv[5]) if len(sys.argv) > 5 else None
    os.makedirs(scratch, exist_ok=True)
    bench = os.path.join(os.path.dirname(renderer), "vexilant_bench")
    if not os.access(bench, os.X_OK):
        bench = None
    test_page.SCRATCH = scratch
    server = test_page.Server(web_dir)
    other_server = test_page.Server(other_dir) if other_dir else None
    driver = test_page.start_browser()
    try:
        # One tab per module, each kept open for every round.
        tabs = {}
        for i, flavour in enumerate(FLAVOURS):
            if i > 0:
                driver.switch_to.new_window("tab")
            open_page(driver, server, flavour, 31)
            tabs[flavour] = driver.current_window_handle
        if other_server:
            driver.switch_to.new_window("tab")
            open_page(driver, other_server, "simd", 31)
            tabs["other"] = driver.current_window_handle
        rates = {}
        for _ in range(rounds):
            if bench:
                for n, (path, rate) in engine_step_rates(bench).items():
                    rates.setdefault(("step", n), []).append(rate)
                    step_path = path
            for n in COUNTS:
                rates.setdefault(("native", n), []).append(native_rate(renderer, n, scratch))
                for flavour in tabs:
                    driver.switch_to.window(tabs[flavour])
                    rates.setdefault((flavour, n), []).append(browser_rate(driver, n))
        print("generations per second, rule %s, one thread, %d rounds: median (range)" % (RULE, rounds))
        print("%-26s %-30s %-30s" % ("", "N = 127", "N = 1023"))
        rows = [("native", "vexilant-render -j 1"), ("simd", "wasm SIMD in Chromium"),
                ("scalar", "wasm scalar in Chromium")]
        if bench:
            rows.insert(1, ("step", "native step alone, " + step_path))
        if other_server:
            rows.append(("other", "other build's wasm SIMD"))
        for engine, label in rows:
            print("%-26s %-30s %-30s" % (label, spread(rates[(engine, 127)]), spread(rates[(engine, 1023)])))
        for native, label in rows[:2 if bench else 1]:
            for n in COUNTS:
                simd, other = rates[("simd", n)], rates[(native, n)]
                print("wasm SIMD / %s at N = %d: %.2f of the medians, %.2f of the highest" %
                      (label, n, statistics.median(simd) / statistics.median(other), max(simd) / max(other)))

        if other_server:
            for n in COUNTS:
                simd, other = rates[("simd", n)], rates[("other", n)]
                print("wasm SIMD / other build's wasm SIMD at N = %d: %.2f of the medians, %.2f of the highest" %
                      (n, statistics.median(simd) / statistics.median(other), max(simd) / max(other)))

        # The grid view at N = 1023, running at the adaptive speed.
        driver.switch_to.window(tabs["simd"])
        open_page(driver, server, "simd", 1023)
        driver.find_element(test_page.By.ID, "view").send_keys(test_page.Keys.ENTER)
        driver.execute_async_script(FRAME_COUNT, 1000)  # the adaptive speed settles
        driver.set_script_timeout(30)
        for _ in range(3):
            offered, drawn, generations, draw_ms = driver.execute_async_script(FRAME_COUNT, 5000)
            print("grid view, N = 1023, running: %.1f frames/s offered, %.1f drawn (%.1f ms a picture), "
                  "%.0f generations/s" % (offered, drawn, draw_ms, generations))
    finally:
        driver.quit()
        server.stop()
        if other_server:
            other_server.stop()


if __name__ == "__main__":
    main()
