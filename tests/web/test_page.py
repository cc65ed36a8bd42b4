# SPDX-License-Identifier: MIT
# The explorer page in headless Chromium: the pictures read back from its canvases equal the
# renderer's bytes (both modules, file:// and a local server), the atlas equals --atlas, and the
# keys, zoom, pan, patterns and share link do what the help says.
#
# usage: /usr/bin/python3 tests/web/test_page.py WEB_DIR VEXILANT_RENDER SCRATCH_DIR [NAME_PART ...]
# The browser's profile, HOME and every file written live under SCRATCH_DIR. The last line is
# "web-browser: P passed, F failed".
import gzip
import functools
import http.server
import os
import pathlib
import struct
import json
import re
import subprocess
import sys
import threading
import time
import unittest
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

WEB_DIR = RENDERER = SCRATCH = None
WAIT_SECONDS = 30


def bmp_cells(path):
    """(width, height, rows of bytes top row first) of an 8-bit BMP: palette indexes."""
    data = pathlib.Path(path).read_bytes()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width + 3) & ~3
    rows = [data[offset + (height - 1 - r) * stride: offset + (height - 1 - r) * stride + width]
            for r in range(height)]
    return width, height, rows


def png_picture(path):
    """(width, height, rows of (r, g, b) pixels top row first, {tEXt keyword: text}) of an 8-bit RGB or
    RGBA PNG, or of a palette PNG of 1, 2, 4 or 8 bits a pixel."""
    data = pathlib.Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, palette, texts = 8, b"", [], {}
    while pos < len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8: pos + 8 + length]
        assert zlib.crc32(data[pos + 4: pos + 8 + length]) == struct.unpack_from(">I", data, pos + 8 + length)[0], \
            "bad CRC of %s" % kind
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack_from(">IIBB", body)
            assert (colour, depth) in ((2, 8), (6, 8), (3, 1), (3, 2), (3, 4), (3, 8)), \
                "PNG of depth %d, colour type %d" % (depth, colour)
        elif kind == b"PLTE":
            palette = [tuple(body[i: i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tEXt":
            key, _, text = body.partition(b"\0")
            texts[key.decode("latin-1")] = text.decode("latin-1")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    channels = {2: 3, 6: 4, 3: 1}[colour]
    bpp = max(1, channels * depth // 8)  # bytes a pixel for the filters, at least one
    stride = (width * channels * depth + 7) // 8
    rows, previous = [], bytearray(stride)
    for r in range(height):
        kind, line = raw[r * (stride + 1)], bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
        for i in range(stride):  # undo the row's filter (PNG's five kinds)
            a = line[i - bpp] if i >= bpp else 0
            b, c = previous[i], previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        if colour == 3:
            per = 8 // depth
            indexes = [(line[x // per] >> (8 - depth * (x % per + 1))) & ((1 << depth) - 1) for x in range(width)]
            rows.append([palette[i] for i in indexes])
        else:
            rows.append([tuple(line[x * channels: x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows, texts


def png_cells(path):
    """The cells of a PNG as a text of 0 and 1 (red above 127 is live), top row first."""
    _, _, rows, _ = png_picture(path)
    return "".join("".join("1" if p[0] > 127 else "0" for p in row) for row in rows)


def render(name, *args):
    out = os.path.join(SCRATCH, name)
    subprocess.run([RENDERER, "-q", *args, "-o", out], check=True)
    return out


def reference(rule, size, gens, mirror, seed):
    """The renderer's cells as a text of 0 and 1, top row first."""
    args = ["-s", str(size), "-g", str(gens), "-r", rule] + (["-m"] if mirror else []) + \
        (["-x", seed] if seed is not None else [])
    _, _, rows = bmp_cells(render("ref.bmp", *args))
    return "".join("".join("1" if v else "0" for v in row) for row in rows)


# The cell canvas (one pixel a cell, as shown scaled on the view) as a text of 0 and 1.
READ_CELLS = """
const c = window.vexilant.view.cellCanvas, d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
const out = new Array(c.width * c.height);
for (let i = 0; i < out.length; ++i) out[i] = d[4 * i] > 127 ? '1' : '0';
return out.join('');
"""

# The view canvas itself, sampled at the centre of every cell.
READ_VIEW = """
const v = window.vexilant.view.view, c = v.canvas, n = v.n;
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
const out = [];
for (let row = 0; row < n; ++row) for (let col = 0; col < n; ++col) {
    const x = Math.floor(v.originX + (col + 0.5) * v.scale), y = Math.floor(v.originY + (row + 0.5) * v.scale);
    out.push(d[4 * (y * c.width + x)] > 127 ? '1' : '0');
}
return out.join('');
"""


class Server:
    """A static server of a folder on 127.0.0.1, on a free port, until stop(): text files gzip-compressed
    when the browser takes it, and kept for an hour, as a web server of static files serves them."""

    def __init__(self, folder):
        compressed = {}

        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def end_headers(self):
                self.send_header("Cache-Control", "max-age=3600")
                super().end_headers()

            def do_GET(self):
                path = self.translate_path(self.path)
                if not (path.endswith((".html", ".js", ".css", ".txt")) and os.path.isfile(path) and
                        "gzip" in self.headers.get("Accept-Encoding", "")):
                    return super().do_GET()
                if path not in compressed:
                    compressed[path] = gzip.compress(pathlib.Path(path).read_bytes())
                body = compressed[path]
                self.send_response(200)
                self.send_header("Content-Type", self.guess_type(path))
                self.send_header("Content-Encoding", "gzip")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
        handler = functools.partial(Quiet, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def start_browser():
    profile = os.path.join(SCRATCH, "profile")
    home = os.path.join(SCRATCH, "home")
    os.makedirs(home, exist_ok=True)
    os.environ["HOME"] = home
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                 "--window-size=1200,900"]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    downloads = os.path.join(SCRATCH, "downloads")
    os.makedirs(downloads, exist_ok=True)
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    service = Service("/usr/bin/chromedriver", log_path=os.path.join(SCRATCH, "chromedriver.log"))
    driver = webdriver.Chrome(service=service, options=options)
    driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return driver


class Page(unittest.TestCase):
    driver = None
    server = None

    @classmethod
    def setUpClass(cls):
        cls.server = Server(WEB_DIR)
        cls.driver = start_browser()

    @classmethod
    def tearDownClass(cls):
        if cls.driver:
            cls.driver.quit()
        if cls.server:
            cls.server.stop()

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait_for(self, script, what, timeout=WAIT_SECONDS):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.js(script)
            if value:
                return value
            time.sleep(0.05)
        self.fail("timed out after %d s waiting for %s" % (timeout, what))

    def open(self, url):
        # From another page, so that an address differing only in its hash loads anew.
        self.driver.get("about:blank")
        self.driver.get(url)
        self.wait_for("return !!window.vexilant", "the engine to load")
        self.settle()

    def settle(self):
        self.wait_for("return window.vexilant.view.settled()", "the grid to reach its generation")

    def state(self):
        return self.js("return window.vexilant.view.state()")

    def go(self, hash_):
        self.js("location.hash = arguments[0]", hash_)
        self.wait_for("const s = window.vexilant.view.state(); return window.vexilant.view.settled() && "
                      "('#' + location.hash.slice(1)).startsWith('#rule=') && s.generation == %d" %
                      int(hash_.split("gen=")[1].split("&")[0]), "the link's grid")

    def key(self, keys):
        self.driver.find_element(By.ID, "view").send_keys(keys)

    def assertCells(self, expected, read=READ_CELLS, what="the cell canvas"):
        got = self.js(read)
        if got != expected:
            n = int(len(expected) ** 0.5)
            first = next((i for i in range(min(len(got), len(expected))) if got[i] != expected[i]), -1)
            self.fail("%s differs from the renderer: %d and %d cells, first difference at column %d, row %d" %
                      (what, len(got), len(expected), first % n, first // n))


PICTURES = [  # rule, size, generations, mirror, seed
    ("12359", 127, 63, False, None),
    ("13579", 95, 200, True, None),
    ("2468", 255, 100, True, "18446744073709551615"),
    ("0", 31, 15, False, None),
    ("1257", 1023, 511, False, None),
    ("145", 63, 300, True, "4294967296"),
]


def link(rule, size, gens, mirror, seed):
    return "#rule=%s&size=%d&mirror=%d&gen=%d%s" % (rule, size, 1 if mirror else 0, gens,
                                                   "&seed=" + seed if seed is not None else "")


class Pictures(Page):
    def check_table(self, base):
        self.open(base + link(*PICTURES[0]))
        for case in PICTURES:
            with self.subTest(base=base, case=case):
                self.go(link(*case))
                state = self.state()
                self.assertEqual((state["rule"], state["size"], state["generation"], state["mirror"]),
                                 case[:4])
                self.assertCells(reference(*case))

    def test_simd_module_from_a_file_url(self):
        self.check_table(pathlib.Path(WEB_DIR, "index.html").resolve().as_uri() + "?engine=simd")
        self.assertEqual(self.js("return window.vexilant.engine"), "simd")

    def test_scalar_module_from_a_local_server(self):
        self.check_table(self.server.url + "index.html?engine=scalar")
        self.assertEqual(self.js("return window.vexilant.engine"), "scalar")

    def test_view_canvas_and_grow(self):
        # The scaled view shows every cell of the cell canvas; grow() gives the same cells.
        case = ("12359", 127, 63, False, None)
        self.open(self.server.url + "index.html" + link(*case))
        expected = reference(*case)
        self.assertCells(expected, READ_VIEW, "the view canvas")
        grown = self.js("return Array.from(window.vexilant.grow('12359', 127, 63, false, null)).join('')")
        self.assertEqual(grown, expected)
        seeded = ("2468", 65, 30, True, "7")
        grown = self.js("return Array.from(window.vexilant.grow('2468', 65, 30, true, '7')).join('')")
        self.assertEqual(grown, reference(*seeded))

    def test_the_interface_for_scripts_is_the_documented_one(self):
        # docs/page.md lists every name of window.vexilant, of its view and of view.state().
        doc = pathlib.Path(__file__).resolve().parents[2].joinpath("docs", "page.md").read_text()

        def documented(heading):
            section = doc.split("\n## " + heading + "\n", 1)[1].split("\n## ", 1)[0]
            return sorted(re.findall(r"^\| `(\w+)` \|", section, re.M))

        self.open(self.server.url + "index.html" + link("12359", 9, 4, False, None))
        got = self.js("const v = window.vexilant; return [Object.keys(v), Object.keys(v.view), "
                      "Object.keys(v.view.state())].map((keys) => keys.sort());")
        self.assertEqual(got, [documented("window.vexilant"), documented("window.vexilant.view"),
                               documented("view.state()")])

    def test_the_start_s_cycle_is_the_renderer_s(self):
        # A start whose orbit repeats soon: the page shows the renderer's preperiod and period.
        self.open(self.server.url + "index.html" + link("12359", 9, 40, False, None))
        self.wait_for("return !window.vexilant.view.state().cycleSearching", "the cycle search to end")
        said = json.loads(subprocess.run([RENDERER, "-q", "-s", "9", "--cycle", "--json"], check=True,
                                         capture_output=True, text=True).stdout)
        state = self.state()
        self.assertEqual((state["preperiod"], state["period"]), (said["preperiod"], said["period"]))
        self.assertEqual(self.js("return document.getElementById('cycle').textContent"),
                         "period %d from generation %d" % (said["period"], said["preperiod"]))


class AtlasAndKeys(Page):
    def test_atlas_thumbnails_equal_the_renderer_and_open_on_click(self):
        self.open(pathlib.Path(WEB_DIR, "index.html").resolve().as_uri())
        self.key("a")
        self.wait_for("return window.vexilant.atlas.request !== null", "the atlas to start")
        for field, value in (("atlassize", "31"), ("atlasgens", "15")):
            box = self.driver.find_element(By.ID, field)
            box.clear()
            box.send_keys(value)
        self.driver.find_element(By.ID, "atlasgo").click()
        self.wait_for("const a = window.vexilant.atlas; return a.complete() && a.request.size === 31", "the atlas")
        width, _, rows = bmp_cells(render("atlas.bmp", "--atlas", "-s", "31", "-g", "15"))
        self.assertEqual(width, 4 + 32 * 35)
        thumbnails = self.js("""
            return window.vexilant.atlas.thumbnails.map((c) => {
                const d = c.getContext('2d').getImageData(0, 0, 31, 31).data, out = [];
                for (let i = 0; i < 31 * 31; ++i) out.push(d[4 * i] > 127 ? '1' : '0');
                return out.join('');
            });""")
        self.assertEqual(len(thumbnails), 1024)
        for index in range(1024):
            x, y = 4 + (index % 32) * 35, 4 + (index // 32) * (31 + 16 + 4)
            expected = "".join("".join("1" if rows[y + r][x + c] == 1 else "0" for c in range(31)) for r in range(31))
            self.assertEqual(thumbnails[index], expected, "thumbnail %d" % index)
        # Clicking rule 12359 opens it at the thumbnail's size and generation.
        self.driver.find_element(By.CSS_SELECTOR, "#atlas canvas[data-rule='558']").click()
        self.settle()
        self.assertEqual(self.state()["rule"], "12359")
        self.assertEqual((self.state()["size"], self.state()["generation"]), (31, 15))
        self.assertTrue(self.js("return document.getElementById('atlaspanel').hidden"))
        self.assertCells(reference("12359", 31, 15, False, None))

    def test_keys_step_run_and_back_to_start(self):
        self.open(self.server.url + "index.html" + link("12359", 63, 20, False, None))
        self.key("4")  # the entry for block sum 4 on: the same generation regrown under 123459
        self.settle()
        self.assertEqual(self.state()["rule"], "123459")
        self.assertEqual(self.state()["generation"], 20)
        self.assertCells(reference("123459", 63, 20, False, None))
        self.key("m")
        self.settle()
        self.assertTrue(self.state()["mirror"])
        self.assertCells(reference("123459", 63, 20, True, None))
        self.key(Keys.SPACE)
        self.key(Keys.SPACE)
        self.settle()
        self.assertEqual(self.state()["generation"], 22)
        self.assertCells(reference("123459", 63, 22, True, None))
        self.key(Keys.ENTER)
        self.wait_for("return window.vexilant.view.state().generation > 60", "the run to go on")
        self.key(Keys.ENTER)
        self.settle()
        paused = self.state()["generation"]
        self.wait_for("return document.getElementById('play').textContent === 'Run'", "the button to say Run")
        self.assertEqual(self.state()["generation"], paused)
        self.key(Keys.HOME)
        self.settle()
        self.assertEqual((self.state()["generation"], self.state()["population"]), (0, 1))
        # I inverts: the inverted cells are the new start, at generation 0.
        self.key("i")
        self.settle()
        self.assertEqual(self.state()["population"], 63 * 63 - 1)
        self.key("?")
        self.assertFalse(self.js("return document.getElementById('helppanel').hidden"))
        self.assertIn("Enter", self.driver.find_element(By.ID, "helppanel").text)

    def test_zoom_keeps_the_cell_under_the_pointer_and_drag_pans(self):
        self.open(self.server.url + "index.html" + link("12359", 255, 127, False, None))
        canvas = self.driver.find_element(By.ID, "view")
        box = self.js("const b = arguments[0].getBoundingClientRect(); return [b.left, b.top, b.width, b.height]", canvas)
        # A point off the centre, in the grid.
        px, py = box[0] + box[2] / 2 + 90, box[1] + box[3] / 2 - 60
        under = "return window.vexilant.view.view.cellAt(%f, %f)"
        before = self.js(under % (px, py))
        scale = self.js("return window.vexilant.view.view.scale")
        ActionChains(self.driver).scroll_from_origin(
            ScrollOrigin.from_element(canvas, int(px - box[0] - box[2] / 2), int(py - box[1] - box[3] / 2)),
            0, -300).perform()
        self.wait_for("return window.vexilant.view.view.scale > %f" % scale, "the zoom")
        self.assertEqual(self.js(under % (px, py)), before)
        # Zoomed in all the way: a cell is 32 CSS pixels.
        for _ in range(10):
            self.key("+")
        ratio = self.js("return window.devicePixelRatio")
        self.assertAlmostEqual(self.js("return window.vexilant.view.view.scale") / ratio, 32)
        # A drag by (dx, dy) moves the picture with the pointer.
        cell = self.js(under % (px, py))
        ActionChains(self.driver).move_to_element_with_offset(canvas, int(px - box[0] - box[2] / 2),
                                                              int(py - box[1] - box[3] / 2)) \
            .click_and_hold().move_by_offset(64, 96).release().perform()
        self.assertEqual(self.js(under % (px + 64, py + 96)), cell)
        self.key("f")
        self.assertAlmostEqual(self.js("const v = window.vexilant.view.view; return v.scale * v.n"),
                               self.js("const c = window.vexilant.view.view.canvas; return Math.min(c.width, c.height)"))


    # The continuous grid position (in cells) under a CSS pixel of the viewport.
    GRID_POINT = ("const v = window.vexilant.view.view, p = v.devicePoint(arguments[0], arguments[1]); "
                  "return [(p.x - v.originX) / v.scale, (p.y - v.originY) / v.scale, v.scale];")

    def touch(self, kind, points):
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)]})

    def test_pinch_zooms_about_its_centre_and_carries_the_grid_with_it(self):
        self.open(self.server.url + "index.html" + link("12359", 255, 127, False, None))
        canvas = self.driver.find_element(By.ID, "view")
        box = self.js("const b = arguments[0].getBoundingClientRect(); return [b.left, b.top, b.width, b.height]", canvas)
        cx, cy = box[0] + box[2] / 2 + 70, box[1] + box[3] / 2 - 40  # off the grid's centre
        # Fingers 40 px apart spread to 160 px in steps, their centre kept, then the pair moves.
        gx, gy, scale = self.js(self.GRID_POINT, cx, cy)
        self.touch("touchStart", [(cx - 20, cy), (cx + 20, cy)])
        for half in range(30, 90, 10):
            self.touch("touchMove", [(cx - half, cy), (cx + half, cy)])
        self.wait_for("return window.vexilant.view.view.scale > %f" % (scale * 3.9), "the pinch's zoom")
        hx, hy, zoomed = self.js(self.GRID_POINT, cx, cy)
        self.assertAlmostEqual(zoomed / scale, 4, places=6)
        self.assertAlmostEqual(hx, gx, places=3)
        self.assertAlmostEqual(hy, gy, places=3)
        # Both fingers move by (30, 25): the grid goes along, the same point under their centre.
        self.touch("touchMove", [(cx - 80 + 30, cy + 25), (cx + 80 + 30, cy + 25)])
        self.touch("touchEnd", [])
        hx, hy, after = self.js(self.GRID_POINT, cx + 30, cy + 25)
        self.assertAlmostEqual(after, zoomed)
        self.assertAlmostEqual(hx, gx, places=3)
        self.assertAlmostEqual(hy, gy, places=3)


class Patterns(Page):
    CROSS = "#C a cross\nx = 3, y = 3, rule = B12/S01\nbob$3o$bob!\n"

    def paste(self, text, symmetrize=False):
        self.driver.find_element(By.ID, "paste").click()
        area = self.driver.find_element(By.ID, "rletext")
        area.clear()
        self.js("arguments[0].value = arguments[1]", area, text)
        if self.driver.find_element(By.ID, "symmetrize").is_selected() != symmetrize:
            self.driver.find_element(By.ID, "symmetrize").click()
        self.driver.find_element(By.ID, "place").click()

    def test_pasted_pattern_share_link_and_rle_out(self):
        self.open(self.server.url + "index.html" + link("12359", 41, 0, False, None))
        self.paste(self.CROSS)
        self.settle()
        self.assertEqual(self.state()["rule"], "12")  # the pattern's rule B12/S01
        self.key(Keys.ENTER)
        self.wait_for("return window.vexilant.view.state().generation >= 20", "the run")
        self.key(Keys.ENTER)
        self.settle()
        gens = self.state()["generation"]
        pattern = os.path.join(SCRATCH, "cross.rle")
        pathlib.Path(pattern).write_text(self.CROSS)
        _, _, rows = bmp_cells(render("cross.bmp", "-s", "41", "-g", str(gens), "--pattern", pattern))
        expected = "".join("".join("1" if v else "0" for v in row) for row in rows)
        self.assertCells(expected)
        # The cells as RLE are the renderer's bytes.
        rle = render("cross.rle", "-s", "41", "-g", str(gens), "--pattern", pattern)
        self.assertEqual(self.js("return window.vexilant.view.rleText()"), pathlib.Path(rle).read_text())
        # The link, opened in a fresh page, shows the same picture.
        address = self.js("return window.vexilant.view.link()")
        self.open(address)
        self.assertEqual(self.state()["generation"], gens)
        self.assertCells(expected)

    def test_opened_file_then_saved_png_and_rle(self):
        self.open(self.server.url + "index.html" + link("12359", 41, 0, False, None))
        pattern = os.path.join(SCRATCH, "opened.rle")
        pathlib.Path(pattern).write_text(self.CROSS)
        # The file input is hidden behind the Open button; WebDriver types into it once shown.
        chooser = self.driver.find_element(By.ID, "file")
        self.js("arguments[0].hidden = false", chooser)
        chooser.send_keys(pattern)
        self.wait_for("return window.vexilant.view.state().rule === '12'", "the opened pattern")
        for _ in range(5):
            self.key(Keys.SPACE)
        self.settle()
        self.assertEqual(self.state()["generation"], 5)
        downloads = pathlib.Path(SCRATCH, "downloads")
        for old in downloads.glob("*"):
            old.unlink()
        self.driver.find_element(By.ID, "savepng").click()
        self.driver.find_element(By.ID, "saverle").click()
        png, rle = downloads / "vexilant-12-41-g5.png", downloads / "vexilant-12-41-g5.rle"
        deadline = time.monotonic() + WAIT_SECONDS
        while not (png.exists() and rle.exists()) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertTrue(png.exists() and rle.exists(), "saved: %s" % sorted(p.name for p in downloads.glob("*")))
        _, _, rows = bmp_cells(render("opened.bmp", "-s", "41", "-g", "5", "--pattern", pattern))
        self.assertEqual(png_cells(png), "".join("".join("1" if v else "0" for v in row) for row in rows))
        expected_rle = pathlib.Path(render("opened-out.rle", "-s", "41", "-g", "5", "--pattern", pattern))
        self.assertEqual(rle.read_bytes(), expected_rle.read_bytes())

    # A DragEvent carrying a File of the text, dispatched on the element, as a drop from a file
    # manager gives it.
    DROP = """
const [target, text, name] = arguments, data = new DataTransfer();
// Text, or the bytes of a file as a list of numbers.
data.items.add(new File([typeof text === "string" ? text : new Uint8Array(text)], name, { type: "text/plain" }));
for (const type of ["dragenter", "dragover", "drop"])
    target.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
"""

    def test_dropped_file_places_what_pasting_places(self):
        # A pattern of its own rule with cells off the axes, so a misplaced drop shows.
        pattern = "#C dropped\nx = 5, y = 5, rule = B23/S12\no3bo$b3o$bobo$b3o$o3bo!\n"
        self.open(self.server.url + "index.html" + link("12359", 41, 0, False, None))
        self.paste(pattern)
        self.wait_for("return window.vexilant.view.state().rule === '23'", "the pasted pattern")
        facts = "const s = window.vexilant.view.state(); return [s.rule, s.size, s.mirror, s.generation, s.population];"
        pasted, pasted_facts = self.js(READ_CELLS), self.js(facts)
        self.assertEqual(pasted_facts, ["23", 41, False, 0, 12])
        # Dropped on the grid, and on the page beside it: the same cells and rule.
        for target in ((By.ID, "view"), (By.TAG_NAME, "body")):
            with self.subTest(target=target):
                self.open(self.server.url + "index.html" + link("12359", 41, 0, False, None))
                self.js(self.DROP, self.driver.find_element(*target), pattern, "dropped.rle")
                self.wait_for("return window.vexilant.view.state().rule === '23'", "the dropped pattern")
                self.assertEqual(self.js(facts), pasted_facts)
                self.assertEqual(self.js(READ_CELLS), pasted)
        # A bad file says why and keeps the grid.
        self.js(self.DROP, self.driver.find_element(By.ID, "view"), "x = 3, y = what\nooo!", "bad.rle")
        message = self.wait_for("const m = document.getElementById('message'); return !m.hidden && m.textContent",
                                "the message")
        self.assertIn("not a size", message)
        self.assertEqual(self.js(READ_CELLS), pasted)

    def test_a_pattern_s_own_grid_and_gzip_bytes(self):
        # The file names its bounded grid: the page takes that size, as the renderer does without -s.
        pattern = "x = 5, y = 5, rule = B23/S12:P21,21\no3bo$b3o$bobo$b3o$o3bo!\n"
        facts = "const s = window.vexilant.view.state(); return [s.rule, s.size, s.mirror, s.generation, s.population];"
        self.open(self.server.url + "index.html" + link("12359", 41, 0, False, None))
        self.paste(pattern)
        self.wait_for("return window.vexilant.view.state().size === 21", "the pattern's grid")
        pasted, pasted_facts = self.js(READ_CELLS), self.js(facts)
        self.assertEqual(pasted_facts, ["23", 21, False, 0, 12])
        # The same file gzip-compressed, under a name that does not say so, is inflated by its bytes.
        self.open(self.server.url + "index.html" + link("12359", 41, 0, False, None))
        self.js(self.DROP, self.driver.find_element(By.ID, "view"), list(gzip.compress(pattern.encode())), "p.rle")
        self.wait_for("return window.vexilant.view.state().size === 21", "the dropped gzip pattern")
        self.assertEqual(self.js(facts), pasted_facts)
        self.assertEqual(self.js(READ_CELLS), pasted)
        # A torus is the mirror grid; one larger than the page takes leaves the page's size but
        # still turns mirror mode on.
        for suffix, size in ((":T20,20", 21), (":T9000,9000", 41)):
            with self.subTest(suffix=suffix):
                self.open(self.server.url + "index.html" + link("12359", 41, 0, False, None))
                self.paste(pattern.replace(":P21,21", suffix))
                self.wait_for("return window.vexilant.view.state().rule === '23'", "the torus pattern")
                self.assertEqual(self.js(facts), ["23", size, True, 0, 12])

    def test_bad_and_asymmetric_patterns_say_why_and_keep_the_grid(self):
        self.open(self.server.url + "index.html" + link("12359", 41, 10, False, None))
        before = self.js(READ_CELLS)
        rule = ", rule = B1235/S01248"
        for text, words in (("x = 3, y = what\nooo!", "not a size"), ("x = 2, y = 1" + rule + "\n2z!", "line"),
                            ("x = 2, y = 1" + rule + "\n2o!", "eight symmetries"),
                            ("x = 8193, y = 1" + rule + "\n8193o!", "more than a grid of 8191 cells across holds"),
                            # No rule is Golly's B3/S23, which no block-sum rule is.
                            ("x = 1, y = 1\no!", "keep the current rule")):
            with self.subTest(text=text):
                self.paste(text)
                message = self.wait_for("const m = document.getElementById('message'); "
                                        "return !m.hidden && m.textContent", "the message")
                self.assertIn("not placed", message)
                self.assertIn(words, message)
                self.assertEqual(self.js(READ_CELLS), before)
                self.driver.find_element(By.CSS_SELECTOR, "#pastepanel .close").click()
        # The page still answers: a step goes on from the same grid.
        self.key(Keys.SPACE)
        self.settle()
        self.assertEqual(self.state()["generation"], 11)
        # Symmetrized, the same two cells are placed as their eight images.
        self.paste("x = 2, y = 1" + rule + "\n2o!", symmetrize=True)
        self.settle()
        self.assertEqual((self.state()["generation"], self.state()["population"]), (0, 5))

    def test_bad_link_says_why(self):
        # The link's values are read as every front end reads them: strictly.
        for hash_, words in (("#rule=12359&size=0x7f&mirror=0&gen=3", "the size \u201c0x7f\u201d is not a whole number"),
                             ("#rule=12359&size=127.0&mirror=0&gen=3", "is not a whole number"),
                             ("#rule=12359&size=9&mirror=2&gen=3", "the mirror \u201c2\u201d is neither 0 nor 1"),
                             ("#rule=135m&size=9&mirror=0&gen=3", "the rule \u201c135m\u201d conflicts with the mirror setting")):
            with self.subTest(hash_=hash_):
                self.open(self.server.url + "index.html" + hash_)
                message = self.wait_for("const m = document.getElementById('message'); "
                                        "return !m.hidden && m.textContent", "the message")
                self.assertIn("The link was not opened", message)
                self.assertIn(words, message)
                self.assertEqual(self.state()["size"], 127)
        # An even size is the next odd one, as on the command line and in Python.
        self.open(self.server.url + "index.html#rule=12359&size=64&mirror=0&gen=3")
        self.assertEqual(self.state()["size"], 65)


def main():
    global WEB_DIR, RENDERER, SCRATCH
    WEB_DIR, RENDERER, SCRATCH = (os.path.abspath(a) for a in sys.argv[1:4])
    os.makedirs(SCRATCH, exist_ok=True)
    # The page's tools are tested in a module of their own, on the helpers here.
    sys.modules.setdefault("test_page", sys.modules[__name__])
    import page_features
    loader = unittest.defaultTestLoader
    # Further arguments choose tests by a part of their names, as unittest's -k does.
    loader.testNamePatterns = ["*%s*" % part for part in sys.argv[4:]] or None
    suite = unittest.TestSuite([loader.loadTestsFromModule(sys.modules[__name__]), loader.loadTestsFromModule(page_features)])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    # A test with failing subtests counts once.
    failed = len({getattr(test, "test_case", test).id() for test, _ in result.failures + result.errors})
    print("web-browser: %d passed, %d failed" % (result.testsRun - failed, failed))
    sys.exit(0 if failed == 0 and result.testsRun > 0 else 1)


if __name__ == "__main__":
    main()
