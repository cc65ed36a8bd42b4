# SPDX-License-Identifier: MIT
# The explorer page's tools in headless Chromium, run by test_page.py with its browser, server and
# renderer: drawing with the mirror images and undo, stepping back, the speeds, themes and trails
# (in the view, the link and the files), the PNG and GIF against the renderer's, the pattern's
# notes and warnings, a census file (SQLite, CSV, JSON) filtered and a row opened, keyboard use
# and dialogs, the link kept on pause and read strictly, the input cap, the page's policy and the
# atlas offline, the phone layout with touch, and the launcher's links.
import json
import os
import pathlib
import shutil
import sqlite3
import subprocess
import time

from PIL import Image
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import test_page as T

STATE = "return window.vexilant.view.state()"
MESSAGE = "const m = document.getElementById('message'); return !m.hidden && m.textContent"


def rows_text(rows):
    return "".join("".join("1" if v else "0" for v in row) for row in rows)


def gif_frames(path):
    """[(RGB bytes, duration ms)] of every frame of a GIF, as a viewer shows them."""
    with Image.open(path) as image:
        frames = []
        for i in range(image.n_frames):
            image.seek(i)
            frames.append((image.convert("RGB").tobytes(), image.info.get("duration")))
        return frames


def gif_comment(path):
    with Image.open(path) as image:
        return image.info.get("comment", b"").decode("latin-1")


class Features(T.Page):
    def downloaded(self, button, name):
        """Clicks a save button and waits for the file `name` in the downloads."""
        downloads = pathlib.Path(T.SCRATCH, "downloads")
        target = downloads / name
        if target.exists():
            target.unlink()
        self.driver.find_element(By.ID, button).click()
        deadline = time.monotonic() + T.WAIT_SECONDS
        while not target.exists() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertTrue(target.exists(), "saved: %s" % sorted(p.name for p in downloads.glob("*")))
        return target

    def choose(self, select, value):
        self.js("const s = document.getElementById(arguments[0]); s.value = arguments[1];"
                "s.dispatchEvent(new Event('change'))", select, value)

    def client_point(self, column, row):
        """The viewport point (CSS pixels) at the centre of a cell."""
        return self.js("""const v = window.vexilant.view.view, b = v.canvas.getBoundingClientRect(), r = v.ratio();
            return [b.left + (v.originX + (arguments[0] + 0.5) * v.scale) / r,
                    b.top + (v.originY + (arguments[1] + 0.5) * v.scale) / r];""", column, row)

    def press(self, cells, shift=False):
        """A press on the first cell dragged through the others (a click for one), with Shift held."""
        canvas = self.driver.find_element(By.ID, "view")
        box = self.js("const b = arguments[0].getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2]",
                      canvas)
        chain = ActionChains(self.driver)
        if shift:
            chain.key_down(Keys.SHIFT)
        x, y = self.client_point(*cells[0])
        chain.move_to_element_with_offset(canvas, int(x - box[0]), int(y - box[1])).click_and_hold()
        for column, row in cells[1:]:
            nx, ny = self.client_point(column, row)
            chain.move_by_offset(int(nx - x), int(ny - y))
            x, y = x + int(nx - x), y + int(ny - y)
        chain.release()
        if shift:
            chain.key_up(Keys.SHIFT)
        chain.perform()

    def cells(self):
        return self.js("return Array.from(window.vexilant.view.cells()).join('')")


class Drawing(Features):
    def test_drawn_cells_take_their_mirror_images_undo_and_step_back(self):
        self.open(self.server.url + "index.html" + T.link("12359", 41, 10, False, None))
        grown = self.cells()
        self.key("p")
        self.assertEqual(self.state()["tool"], "draw")
        # A cell off the axes and diagonals: it and its seven other images become live, at generation 0.
        self.press([(23, 14)])
        self.settle()
        drawn = self.cells()
        state = self.state()
        self.assertEqual((state["generation"], state["undo"]), (0, 1))
        h = 20
        images = {(h + dx, h + dy) for dx, dy in ((3, -6), (-3, -6), (3, 6), (-3, 6), (6, 3), (-6, 3), (6, -3), (-6, -3))}
        for column, row in images:
            self.assertEqual(drawn[row * 41 + column], "1" if grown[14 * 41 + 23] == "0" else "0", (column, row))
        changed = {(i % 41, i // 41) for i in range(41 * 41) if drawn[i] != grown[i]}
        self.assertEqual(changed, images)
        # The drawn cells are the start: the renderer grows its RLE as the page does.
        rle = pathlib.Path(T.SCRATCH, "drawn.rle")
        rle.write_text(self.js("return window.vexilant.view.rleText()"))
        for _ in range(3):
            self.key(Keys.SPACE)
        self.settle()
        _, _, rows = T.bmp_cells(T.render("drawn.bmp", "-g", "3", "--pattern", str(rle)))
        self.assertEqual(self.cells(), rows_text(rows))
        self.assertEqual(self.state()["history"], 3)
        self.assertEqual(self.js("return document.getElementById('history').textContent"), "3 back")
        # Back three times: the drawn state again; a fourth says there is no earlier one.
        for _ in range(3):
            self.key("b")
        self.assertEqual((self.state()["generation"], self.state()["history"]), (0, 0))
        self.assertEqual(self.cells(), drawn)
        self.key("b")
        self.assertIn("start", self.wait_for(MESSAGE, "the message"))
        # A drag gives every cell it crosses the value its first cell did not have; undo takes the
        # drag and then the click back.
        self.press([(22, 8), (25, 8), (25, 10)])
        self.settle()
        after_drag, value = self.cells(), "0" if drawn[8 * 41 + 22] == "1" else "1"
        for column, row in ((22, 8), (23, 8), (24, 8), (25, 8), (25, 9), (25, 10)):
            self.assertEqual(after_drag[row * 41 + column], value, (column, row))
        self.key("u")
        self.settle()
        self.assertEqual(self.cells(), drawn)
        self.key("u")
        self.settle()
        self.assertEqual((self.state()["generation"], self.cells()), (10, grown))
        # With the pan tool, Shift and a press draws too.
        self.key("p")
        self.press([(30, 30)], shift=True)
        self.settle()
        self.assertEqual(self.state()["generation"], 0)
        self.assertNotEqual(self.cells()[30 * 41 + 30], grown[30 * 41 + 30])

    def test_edits_restart_at_generation_0_and_history_is_bounded(self):
        self.open(self.server.url + "index.html" + T.link("12359", 31, 12, False, None))
        for key in "ied":
            with self.subTest(key=key):
                self.key(Keys.SPACE)
                self.settle()
                self.key(key)
                self.settle()
                self.assertEqual(self.state()["generation"], 0)
                self.key(Keys.SPACE)
                self.settle()
                self.assertEqual(self.state()["generation"], 1)
        # Running keeps the last 100 generations at most.
        self.open(self.server.url + "index.html" + T.link("12359", 31, 250, False, None))
        self.assertEqual(self.state()["history"], 100)

    def test_speed_from_one_a_second_to_the_fastest(self):
        self.open(self.server.url + "index.html" + T.link("12359", 63, 0, False, None))
        self.choose("speed", "1")
        self.key(Keys.ENTER)
        self.wait_for("return window.vexilant.view.state().generation >= 1", "the first generation")
        # One a second: the next is most of a second away.
        self.assertEqual(self.state()["generation"], 1)
        self.assertEqual(self.state()["speed"], "1")
        self.key("]")
        self.key("]")
        self.assertEqual(self.state()["speed"], "5")
        self.choose("speed", "max")
        self.wait_for("return window.vexilant.view.state().generation > 200", "the fastest run")
        self.key(Keys.ENTER)
        self.settle()


class Look(Features):
    def test_themes_and_trails_in_the_view_the_link_and_the_png(self):
        case = ("12359", 31, 20, False, None)
        self.open(self.server.url + "index.html" + T.link(*case))
        self.choose("theme", "light")
        self.choose("trails", "age")
        self.settle()
        state = self.state()
        self.assertEqual((state["theme"], state["trails"]), ("light", "age"))
        self.assertIn("&theme=light&trails=age", self.js("return location.hash"))
        # The link, opened anew, grows the trails from the start: each live cell's colour is its
        # age's level (born now: live's colour; 2 to 3 generations: the first level; ...).
        self.open(self.js("return window.vexilant.view.link()"))
        self.assertEqual((self.state()["theme"], self.state()["trails"]), ("light", "age"))
        frames = gif_frames(T.render("trail.gif", "-s", "31", "-g", "20"))
        age = [0] * (31 * 31)
        for pixels, _ in frames:
            for i in range(31 * 31):
                age[i] = age[i] + 1 if pixels[3 * i] > 127 else 0
        expected = [0 if a == 0 else min(8, a.bit_length()) for a in age]
        self.assertEqual(self.js("return Array.from(window.vexilant.view.indexes())"), expected)
        palette = self.js("return window.vexilant.view.palette()")
        self.assertEqual(palette[:2], [0xffffff, 0x000000])  # light: white dead, black live
        # The view shows the palette's colours; so does the PNG, with the renderer's notes.
        view = self.js("""const c = window.vexilant.view.cellCanvas, d = c.getContext('2d').getImageData(0, 0, 31, 31).data;
            const out = []; for (let i = 0; i < 31 * 31; ++i) out.push((d[4 * i] << 16) | (d[4 * i + 1] << 8) | d[4 * i + 2]);
            return out;""")
        self.assertEqual(view, [palette[i] for i in expected])
        png = self.downloaded("savepng", "vexilant-12359-31-g20.png")
        _, _, rows, texts = T.png_picture(png)
        self.assertEqual([(r << 16) | (g << 8) | b for row in rows for r, g, b in row], view)
        self.assertEqual(texts["Rule"], "12359")
        self.assertEqual(texts["Generations"], "20")
        # Death trails, counted from the start too: a cell that died g generations ago (g = 0 for one
        # live the generation before) is level g, dead's colour again from level 8.
        self.choose("trails", "death")
        self.settle()
        for _ in range(3):
            self.key(Keys.SPACE)
        self.settle()
        self.assertEqual((self.state()["trails"], self.state()["generation"]), ("death", 23))
        frames = [pixels for pixels, _ in gif_frames(T.render("death.gif", "-s", "31", "-g", "23"))]
        expected = []
        for i in range(31 * 31):
            alive = [frame[3 * i] > 127 for frame in frames]
            if alive[23]:
                expected.append(1)
                continue
            last = max((g for g in range(23) if alive[g]), default=None)
            level = None if last is None else 23 - last - 1
            expected.append(2 + level if level is not None and level < 8 else 0)
        self.assertEqual(self.js("return Array.from(window.vexilant.view.indexes())"), expected)
        self.assertGreater(len(set(expected)), 4)  # the case holds several levels

    def test_grid_lines_zoom_and_cell_readouts(self):
        self.open(self.server.url + "index.html" + T.link("12359", 255, 0, False, None))
        self.key("i")  # every cell live but the centre
        self.settle()
        # A pixel on the left edge of a cell near the centre, between two live cells.
        line_pixel = """const v = window.vexilant.view.view, c = v.canvas, x = Math.floor(v.originX + 120 * v.scale),
            y = Math.floor(v.originY + 120.5 * v.scale), d = c.getContext('2d').getImageData(x, y, 1, 1).data;
            return [d[0], d[1], d[2]];"""
        self.assertLess(self.js("return window.vexilant.view.view.cellPixels()"), 6)
        self.assertEqual(self.js(line_pixel), [255, 255, 255])  # no lines at the fit
        self.assertIn("fit", self.js("return document.getElementById('zoom').textContent"))
        while self.js("return window.vexilant.view.view.cellPixels()") < 6:
            self.key("+")
        self.assertNotEqual(self.js(line_pixel), [255, 255, 255])
        self.assertRegex(self.js("return document.getElementById('zoom').textContent"), r"^[0-9.]+ px a cell$")
        hover = ("document.getElementById('view').dispatchEvent(new PointerEvent('pointermove', "
                 "{clientX: arguments[0], clientY: arguments[1], bubbles: true}))")
        for (column, row), said in (((127, 127), "0, 0: dead"), ((128, 124), "1, 3: live")):
            self.js(hover, *self.client_point(column, row))
            self.assertEqual(self.js("return document.getElementById('cell').textContent"), said)


class Exports(Features):
    def check_gif(self, page_link, scale, delay, generations, renderer_args, name):
        self.open(self.server.url + "index.html" + page_link)
        self.choose("scale", str(scale))
        self.choose("gifdelay", str(delay))
        self.js("document.getElementById('gifgens').value = arguments[0]", str(generations))
        state = self.state()
        gif = self.downloaded("savegif", "vexilant-%s-%d-g%d-%d.gif" % (state["rule"] + ("m" if state["mirror"] else ""),
                                                                         state["size"], state["generation"], generations))
        theirs = T.render(name, "-g", str(generations), "--scale", str(scale), "--delay", str(delay), *renderer_args)
        ours_frames, their_frames = gif_frames(gif), gif_frames(theirs)
        self.assertEqual(len(ours_frames), generations + 1)
        self.assertEqual(len(ours_frames), len(their_frames))
        for i, (ours, theirs_) in enumerate(zip(ours_frames, their_frames)):
            self.assertEqual(ours, theirs_, "frame %d" % i)
        comment = gif_comment(gif)
        self.assertIn('"Rule": "%s"' % state["rule"], comment)
        self.assertIn('"Generations": "%d to %d"' % (state["generation"], state["generation"] + generations), comment)
        return gif

    def test_gif_equals_the_renderer_s_frame_for_frame(self):
        self.check_gif(T.link("12359", 41, 0, False, None), 2, 50, 12, ["-s", "41", "-r", "12359"], "a.gif")
        self.check_gif(T.link("13579", 31, 0, True, "7"), 1, 100, 9, ["-s", "31", "-r", "13579", "-m", "-x", "7"], "b.gif")
        # From a later generation: the renderer goes on from the page's RLE of it; in the light theme
        # its colours are the renderer's -0 and -1.
        self.open(self.server.url + "index.html" + T.link("12359", 41, 17, False, None) + "&theme=light")
        rle = pathlib.Path(T.SCRATCH, "at17.rle")
        rle.write_text(self.js("return window.vexilant.view.rleText()"))
        self.check_gif(T.link("12359", 41, 17, False, None) + "&theme=light", 3, 200, 6,
                       ["--pattern", str(rle), "-0", "#fff", "-1", "#000"], "c.gif")

    def test_png_at_a_scale_equals_the_renderer_s(self):
        self.open(self.server.url + "index.html" + T.link("1257", 63, 40, True, None))
        self.choose("scale", "3")
        png = self.downloaded("savepng", "vexilant-1257m-63-g40.png")
        theirs = T.render("scaled.png", "-s", "63", "-g", "40", "-r", "1257", "-m", "--scale", "3")
        width, _, rows, texts = T.png_picture(png)
        their_width, _, their_rows, their_texts = T.png_picture(theirs)
        self.assertEqual((width, rows), (their_width, their_rows))
        self.assertEqual(texts, their_texts)
        self.assertEqual(list(texts), ["Software", "Rule", "Generations", "Size", "Mirror"])
        # A picture past the largest a PNG from the page has is refused, saying so.
        self.open(self.server.url + "index.html" + T.link("1257", 4095, 0, False, None))
        self.choose("scale", "8")
        self.driver.find_element(By.ID, "savepng").click()
        self.assertIn("choose a smaller scale", self.wait_for(MESSAGE, "the message"))


class Patterns(Features):
    def test_name_comments_and_warnings_are_shown_as_text(self):
        self.open(self.server.url + "index.html" + T.link("12359", 41, 0, False, None))
        pattern = ("#N <b>cross</b> & co\n#C made <img src=x onerror=\"window.injected = 1\">\n#c second\n"
                   "#O someone\nx = 3, y = 3, rule = B12/S01:T9000,9000\nbob$3o$bob!\n")
        self.driver.find_element(By.ID, "paste").click()
        self.js("document.getElementById('rletext').value = arguments[0]", pattern)
        self.driver.find_element(By.ID, "place").click()
        message = self.wait_for(MESSAGE, "the warning")
        self.assertIn("The pattern was placed, but the pattern's torus T9000,9000 is not the grid's", message)
        for words in ("-s ", "--", "symmetrize"):
            self.assertNotIn(words, message)
        self.assertEqual(self.js("return document.getElementById('notename').textContent"), "<b>cross</b> & co")
        self.assertEqual(self.js("return Array.from(document.querySelectorAll('#notecomments li'), (l) => l.textContent)"),
                         ['made <img src=x onerror="window.injected = 1">', "second", "by someone"])
        self.assertEqual(self.js("return document.querySelectorAll('#notes b, #notes img').length"), 0)
        self.assertFalse(self.js("return !!window.injected"))
        # The notes stay with the pattern through an edit, and go with a new start.
        self.key("e")
        self.settle()
        self.assertFalse(self.js("return document.getElementById('notes').hidden"))
        self.key("x")
        self.settle()
        self.assertTrue(self.js("return document.getElementById('notes').hidden"))

    def test_one_size_cap_for_every_route(self):
        self.open(self.server.url + "index.html" + T.link("12359", 41, 5, False, None))
        before = self.cells()
        # Dropped text, pasted text and a link's pattern one byte past 64 MiB: refused before the engine reads it.
        self.js("""const text = 'o'.repeat(64 * 1024 * 1024 + 1), data = new DataTransfer();
            data.setData('text/plain', text);
            document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));""")
        self.assertIn("larger than any pattern the page opens (64 MiB)", self.wait_for(MESSAGE, "the refusal"))
        self.assertEqual(self.cells(), before)
        self.js("document.getElementById('message').hidden = true")
        self.js("""const big = new Uint8Array(64 * 1024 * 1024 + 1).fill(111), data = new DataTransfer();
            data.items.add(new File([big], 'big.rle'));
            document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));""")
        self.assertIn("67108865 bytes, larger than any pattern the page opens", self.wait_for(MESSAGE, "the refusal"))
        self.assertEqual(self.cells(), before)


    def open_census(self, path, form):
        """Opens a census file in the census panel, as a user chooses one."""
        if not self.js("return document.getElementById('censuspanel').open"):
            self.driver.find_element(By.ID, "censusbutton").click()
        self.driver.find_element(By.ID, "censusfile").send_keys(str(path))
        return self.wait_for("const t = document.getElementById('censusname').textContent; "
                             "return t.includes('(%s)') && t" % form, "the census to be read")

    def test_a_census_filtered_to_one_class_opens_a_row_in_the_view(self):
        database = pathlib.Path(T.SCRATCH, "census.sqlite")
        database.unlink(missing_ok=True)
        plan = ["--census", "--rules", "0-63", "-s", "15,21", "--cycle-limit", "2000"]
        for start in ([], ["-x", "2-3", "-m"]):
            subprocess.run([T.RENDERER, "-q", *plan, *start, "-o", str(database)], check=True)
        db = sqlite3.connect(database)
        oscillating = db.execute("SELECT count(*) FROM census WHERE class = 'oscillates' AND size = 21").fetchone()[0]
        total = db.execute("SELECT count(*) FROM census").fetchone()[0]
        db.close()
        self.open(self.server.url + "index.html" + T.link("12359", 41, 5, False, None))
        self.assertIn("%d rows (SQLite)" % total, self.open_census(database, "SQLite"))
        self.choose("censusclass", "oscillates")
        self.choose("censussize", "21")
        self.choose("censussort", "period")
        self.choose("censusorder", "desc")
        listed = self.js("return window.vexilant.census.shown.map((r) => [r.class, r.size, Number(r.period)])")
        self.assertEqual(len(listed), oscillating)
        self.assertEqual({(c, n) for c, n, _ in listed}, {("oscillates", 21)})
        self.assertEqual([p for _, _, p in listed], sorted((p for _, _, p in listed), reverse=True))
        self.assertIn("of %d matching" % oscillating, self.js("return document.getElementById('censuscount').textContent"))
        # The period histogram says what it shows.
        self.assertIn("periods of %d rows" % oscillating,
                      self.js("return document.getElementById('censushistogram').getAttribute('aria-label')"))
        # A row with a seed, clicked, is the view's grid: its rule, size, boundary and start, at the
        # first generation of its cycle, the renderer's cells there.
        index = self.js("return window.vexilant.census.shown.findIndex((r) => r.seed !== null)")
        row = self.js("const r = window.vexilant.census.shown[arguments[0]]; return [r.rule, r.size, r.mirror, "
                      "String(r.seed), Number(r.preperiod)]", index)
        self.driver.find_element(By.CSS_SELECTOR, "#censusbody button[data-row='%d']" % index).click()
        self.settle()
        state = self.state()
        self.assertEqual((state["rule"], state["size"], state["mirror"], state["start"], state["seed"], state["generation"]),
                         (row[0], row[1], row[2], "seed", row[3], row[4]))
        self.assertIsNone(state["panel"])
        self.assertEqual(self.cells(), T.reference(row[0], row[1], row[4], row[2], row[3]))
        # The same renderer's CSV and JSON: a centre start that died out opens at its empty grid.
        for form, name in (("CSV", "census.csv"), ("JSON", "census.json")):
            path = pathlib.Path(T.SCRATCH, name)
            subprocess.run([T.RENDERER, "-q", *plan, "-o", str(path)], check=True)
            self.assertIn("rows (%s)" % form, self.open_census(path, form))
            self.choose("censusclass", "dies out")
            row = self.js("const r = window.vexilant.census.shown[0]; return [r.rule, r.size, r.seed, Number(r.preperiod)]")
            self.driver.find_element(By.CSS_SELECTOR, "#censusbody button[data-row='0']").click()
            self.settle()
            state = self.state()
            # The table spells the rule with none as a word, the view's state as no digits.
            self.assertEqual((state["rule"] or "none", state["size"], state["mirror"], state["start"], state["seed"],
                              state["generation"], state["population"]), (row[0], row[1], False, "centre", None, row[3], 0))
        # What is no census is refused in the panel, and the rows shown stay.
        bad = pathlib.Path(T.SCRATCH, "not-a-census.csv")
        bad.write_text("generation,population\n0,1\n")
        self.driver.find_element(By.ID, "censusbutton").click()
        self.driver.find_element(By.ID, "censusfile").send_keys(str(bad))
        said = self.wait_for("return document.querySelector('#censuspanel .said').textContent", "the refusal")
        self.assertIn("The census not-a-census.csv was not opened: its first line is not the census header", said)
        self.assertIn("(JSON)", self.js("return document.getElementById('censusname').textContent"))


class Keyboard(Features):
    def focused(self):
        return self.js("const a = document.activeElement; return a.id || a.dataset.entry || a.tagName")

    def test_enter_and_space_press_the_focused_control(self):
        self.open(self.server.url + "index.html" + T.link("12359", 63, 8, False, None))
        help_button = self.driver.find_element(By.ID, "helpbutton")
        help_button.send_keys(Keys.ENTER)
        self.wait_for("return window.vexilant.view.state().panel === 'help'", "the help")
        state = self.state()
        self.assertFalse(state["playing"])
        self.assertEqual(state["generation"], 8)
        # The dialog took the focus; Escape closes it and gives the focus back.
        self.assertTrue(self.js("return document.getElementById('helppanel').contains(document.activeElement)"))
        self.assertTrue(self.js("return document.getElementById('helppanel').open"))
        self.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        self.wait_for("return window.vexilant.view.state().panel === null", "the help to close")
        self.assertEqual(self.focused(), "helpbutton")
        # Space on Step steps once; Enter on a rule entry toggles it, its state announced.
        self.driver.find_element(By.ID, "step").send_keys(Keys.SPACE)
        self.settle()
        self.assertEqual((self.state()["generation"], self.state()["playing"]), (9, False))
        four = self.driver.find_element(By.CSS_SELECTOR, "#rulebar button[data-entry='4']")
        self.assertEqual(four.get_attribute("aria-pressed"), "false")
        four.send_keys(Keys.ENTER)
        self.settle()
        self.assertEqual(self.state()["rule"], "123459")
        self.assertEqual(four.get_attribute("aria-pressed"), "true")
        self.assertEqual(self.js("return document.getElementById('rulebar').getAttribute('role')"), "group")

    def test_tab_reaches_every_control_with_a_visible_focus(self):
        self.open(self.server.url + "index.html" + T.link("12359", 31, 3, False, None))
        self.js("document.getElementById('play').focus()")
        self.driver.switch_to.active_element.send_keys(Keys.TAB)
        seen = set()
        for _ in range(80):
            element = self.driver.switch_to.active_element
            name = element.get_attribute("id") or element.get_attribute("data-entry") or element.tag_name
            if name == "step" and seen:
                break  # round again
            if name.lower() != "body":
                seen.add(name)
                outline = self.js("const s = getComputedStyle(document.activeElement); return [s.outlineStyle, s.outlineWidth]")
                self.assertNotEqual(outline[0], "none", "no visible focus on %s" % element.get_attribute("outerHTML")[:80])
                self.assertGreaterEqual(float(outline[1].rstrip("px")), 2)
            element.send_keys(Keys.TAB)
        wanted = {"play", "step", "back", "restart", "speed", "rule", "size", "start", "draw", "invert", "centre",
                  "dual", "random", "zoomin", "zoomout", "fit", "fullscreen", "theme", "trails", "open", "paste",
                  "savepng", "savegif", "saverle", "share", "atlasbutton", "helpbutton", "view", "scale", "gifgens",
                  "gifdelay", "link", "0", "9", "m"} - {"play"}
        self.assertTrue(wanted <= seen, "not reached by Tab: %s" % sorted(wanted - seen))

    def test_dialogs_take_and_return_focus_and_the_atlas_by_keys(self):
        self.open(self.server.url + "index.html" + T.link("12359", 31, 0, False, None))
        for button, name, inside in (("paste", "paste", "rletext"), ("atlasbutton", "atlas", None),
                                     ("helpbutton", "help", None)):
            with self.subTest(panel=name):
                self.driver.find_element(By.ID, button).click()
                self.wait_for("return window.vexilant.view.state().panel === '%s'" % name, "the panel")
                dialog = "document.getElementById('%spanel')" % name
                self.assertTrue(self.js("return %s.matches(':modal') && %s.contains(document.activeElement)" % (dialog, dialog)))
                if inside:
                    self.assertEqual(self.focused(), inside)
                self.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
                # The close event, which hides the dialog again, comes a moment after it closes.
                self.wait_for("return window.vexilant.view.state().panel === null && %s.hidden" % dialog,
                              "the panel to close")
                self.assertEqual(self.focused(), button)
        # The atlas's thumbnails: one Tab stop, the arrows move, Enter opens the rule.
        self.key("a")
        self.wait_for("return window.vexilant.atlas.complete()", "the atlas")
        first = self.driver.find_element(By.CSS_SELECTOR, "#atlas button")
        self.assertEqual(self.js("return document.querySelectorAll('#atlas button[tabindex=\"0\"]').length"), 1)
        first.send_keys(Keys.ARROW_RIGHT)
        first_row = self.js("const b = document.querySelectorAll('#atlas button'); let n = 1; "
                            "while (b[n].offsetTop === b[0].offsetTop) ++n; return n;")
        self.driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
        self.assertEqual(self.js("return Array.from(document.querySelectorAll('#atlas button')).indexOf(document.activeElement)"),
                         1 + first_row)
        self.driver.switch_to.active_element.send_keys(Keys.ENTER)
        self.settle()
        self.assertEqual(self.state()["rule"], self.js("return window.vexilant.atlas.engine.ruleDigits(arguments[0])",
                                                       1 + first_row))
        self.assertIsNone(self.state()["panel"])


class Links(Features):
    def test_pause_updates_the_link_and_a_reload_keeps_the_generation(self):
        self.open(self.server.url + "index.html" + T.link("12359", 63, 0, False, None))
        self.key(Keys.ENTER)
        self.wait_for("return window.vexilant.view.state().generation > 40", "the run")
        self.driver.find_element(By.ID, "play").click()
        self.settle()
        paused = self.state()["generation"]
        self.wait_for("return location.hash.includes('&gen=%d')" % paused, "the address to say the generation")
        self.assertIn("&gen=%d" % paused, self.js("return document.getElementById('link').getAttribute('href')"))
        self.driver.refresh()
        self.wait_for("return !!window.vexilant && window.vexilant.view.settled()", "the reload")
        self.assertEqual(self.state()["generation"], paused)

    def test_a_far_link_grows_in_the_orbit_s_time_with_its_progress_shown(self):
        # Every text the generation readout shows, from the page's first moment on.
        watch = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
            window.shownGenerations = [];
            document.addEventListener('DOMContentLoaded', () => {
                const readout = document.getElementById('generation');
                new MutationObserver(() => window.shownGenerations.push(readout.textContent))
                    .observe(readout, { childList: true, characterData: true, subtree: true });
            });"""})
        try:
            self.driver.get("about:blank")
            self.driver.get(self.server.url + "index.html" + T.link("12359", 4095, 2047, False, None))
            self.wait_for("return !!window.vexilant && window.vexilant.view.settled()", "generation 2047",
                          timeout=300)
        finally:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": watch["identifier"]})
        shown = self.js("return window.shownGenerations")
        # The way there is shown, counting up, and the readout ends at the target.
        grown = [int(text.split()[1]) for text in shown if text.startswith("growing: ") and text.endswith(" of 2047\u2026")]
        self.assertTrue(grown, shown)
        self.assertEqual(grown, sorted(grown))
        self.assertEqual(shown[-1], "2047")
        self.assertEqual(self.state()["generation"], 2047)
        theirs = pathlib.Path(T.render("far.rle", "-s", "4095", "-g", "2047", "-r", "12359"))
        self.assertEqual(self.js("return window.vexilant.view.rleText()"), theirs.read_text())

    def test_counts_past_2_to_the_53_are_exact_in_the_link_the_readout_and_the_rle(self):
        # Rule 1357 from seed 2 at N = 25 closes its orbit soon, so the far generations are found.
        for count in ("9007199254740993", "9223372036854775808", "18446744073709551615"):
            with self.subTest(count=count):
                self.open(self.server.url + "index.html" + T.link("1357", 25, 0, False, "2").replace("gen=0", "gen=" + count))
                self.assertEqual(self.js("return document.getElementById('generation').textContent"), count)
                self.wait_for("return location.hash.includes('&gen=%s&')" % count, "the link to keep the count")
                theirs = pathlib.Path(T.render("exact.rle", "-s", "25", "-r", "1357", "-x", "2", "-g", count))
                self.assertEqual(self.js("return window.vexilant.view.rleText()"), theirs.read_text())

    def test_links_are_read_strictly(self):
        for hash_, words in (("#rule=12359&size=9&gen=3&colour=red", "\u201ccolour\u201d is not a part of a link"),
                             ("#rule=12359&size=9&size=11&gen=3", "the link gives the size more than once"),
                             ("#rule=12359&size=9&gen=3&theme=blue", "the theme \u201cblue\u201d is none of dark, light, contrast"),
                             ("#rule=12359&size=9&gen=3&trails=yes", "the trails \u201cyes\u201d is none of none, age, death"),
                             ("#rule=12359&size=9&gen=3&seed=0x10", "the seed \u201c0x10\u201d is not a whole number"),
                             ("#rule=12359&size=9&gen=1e3", "the generation \u201c1e3\u201d is not a whole number")):
            with self.subTest(hash_=hash_):
                self.open(self.server.url + "index.html" + hash_)
                message = self.wait_for(MESSAGE, "the message")
                self.assertIn("The link was not opened: " + words, message)
                self.assertEqual(self.state()["size"], 127)

    def test_page_policy_icon_and_console(self):
        for url in (self.server.url + "index.html", pathlib.Path(T.WEB_DIR, "index.html").resolve().as_uri()):
            with self.subTest(url=url):
                self.driver.get_log("browser")  # what went before
                self.open(url)
                errors = [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]
                self.assertEqual(errors, [])
                head = self.js("""return [document.querySelector('meta[name=description]').content,
                    document.querySelector('link[rel=icon]').href.slice(0, 19),
                    document.querySelector('meta[http-equiv=Content-Security-Policy]').content];""")
                self.assertTrue(head[0])
                self.assertEqual(head[1], "data:image/svg+xml,")
                # The policy runs only the page's own scripts: an injected handler does not run.
                self.js("document.body.insertAdjacentHTML('beforeend', '<img id=\"probe\" src=\"data:,x\" "
                        "onerror=\"window.ran = 1\">');"
                        "document.getElementById('probe').addEventListener('error', () => { window.failed = true; });")
                self.wait_for("return window.failed === true", "the injected picture to fail")
                self.assertFalse(self.js("return !!window.ran"))

    def test_the_atlas_starts_offline_once_the_page_has_loaded(self):
        self.open(self.server.url + "index.html" + T.link("12359", 31, 0, False, None))
        self.wait_for("return !!(window.VEXILANT_WORKER_SOURCE_SIMD || window.VEXILANT_WORKER_SOURCE_SCALAR)",
                      "the worker's source")
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {"offline": True, "latency": 0,
                                                                         "downloadThroughput": -1, "uploadThroughput": -1})
        try:
            self.key("a")
            self.wait_for("return window.vexilant.atlas.complete()", "the atlas offline")
        finally:
            self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {"offline": False, "latency": 0,
                                                                             "downloadThroughput": -1, "uploadThroughput": -1})

    def test_fullscreen(self):
        self.open(self.server.url + "index.html" + T.link("12359", 31, 0, False, None))
        self.driver.find_element(By.ID, "fullscreen").click()
        self.wait_for("return document.fullscreenElement && document.fullscreenElement.id === 'stage'", "fullscreen")
        self.js("document.exitFullscreen()")
        self.wait_for("return document.fullscreenElement === null", "the end of fullscreen")


class Launcher(Features):
    """vexilant-web from an installed tree, with a stand-in xdg-open that records its address."""

    def test_links_with_patterns_reach_the_page_through_the_opener(self):
        prefix = pathlib.Path(T.SCRATCH, "prefix")
        shutil.rmtree(prefix, ignore_errors=True)
        (prefix / "bin").mkdir(parents=True)
        (prefix / "share" / "vexilant").mkdir(parents=True)
        os.symlink(os.path.abspath(T.WEB_DIR), prefix / "share" / "vexilant" / "web")
        launcher = prefix / "bin" / "vexilant-web"
        shutil.copy(pathlib.Path(__file__).resolve().parents[2] / "web" / "vexilant-web", launcher)
        opener = pathlib.Path(T.SCRATCH, "opener")
        opener.mkdir(exist_ok=True)
        opened = pathlib.Path(T.SCRATCH, "opened.txt")
        (opener / "xdg-open").write_text('#!/bin/sh\nprintf "%%s\\n" "$@" >"%s"\n' % opened)
        (opener / "xdg-open").chmod(0o755)
        run = pathlib.Path(T.SCRATCH, "run")
        run.mkdir(exist_ok=True)
        env = dict(os.environ, PATH="%s:%s" % (opener, os.environ["PATH"]), XDG_RUNTIME_DIR=str(run))
        # A pasted pattern's share link, as the page writes it (its RLE ends in "!").
        self.open(self.server.url + "index.html" + T.link("12359", 41, 0, False, None))
        self.driver.find_element(By.ID, "paste").click()
        self.js("document.getElementById('rletext').value = arguments[0]", "x = 3, y = 3, rule = B12/S01\nbob$3o$bob!\n")
        self.driver.find_element(By.ID, "place").click()
        self.wait_for("return window.vexilant.view.state().rule === '12'", "the pattern")
        self.key(Keys.SPACE)
        self.settle()
        hash_ = self.js("return location.hash")
        self.assertIn("!", hash_)
        expected = self.cells()
        subprocess.run(["sh", str(launcher), hash_], check=True, env=env)
        address = opened.read_text().strip()
        self.assertTrue(address.startswith("file://" + str(run / "vexilant-web") + "/link-"), address)
        self.driver.get("about:blank")
        self.driver.get(address)
        self.wait_for("return !!window.vexilant && window.vexilant.view.settled() && "
                      "window.vexilant.view.state().generation === 1", "the page through the redirect")
        self.assertEqual(self.js("return location.hash"), hash_)
        self.assertEqual(self.cells(), expected)
        # Text that is no share link is refused, and nothing is opened.
        opened.unlink()
        refused = subprocess.run(["sh", str(launcher), "rule=1;touch x"], env=env, capture_output=True, text=True)
        self.assertEqual(refused.returncode, 2)
        self.assertIn("not a share link", refused.stderr)
        self.assertFalse(opened.exists())


class Phone(Features):
    """A 390 x 844 touch screen: the grid as wide as the screen, every edit a control to tap."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                   {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
        cls.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def tap(self, x, y):
        for kind, points in (("touchStart", [{"x": x, "y": y}]), ("touchEnd", [])):
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def tap_element(self, element_id):
        x, y = self.js("const e = document.getElementById(arguments[0]); e.scrollIntoView({block: 'center'});"
                       "const b = e.getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2]", element_id)
        self.tap(x, y)

    def test_the_grid_takes_the_width_and_every_edit_is_a_tap(self):
        self.open(self.server.url + "index.html" + T.link("12359", 41, 6, False, None))
        width, scroll, grid = self.js("return [window.innerWidth, document.documentElement.scrollWidth, "
                                      "document.getElementById('view').getBoundingClientRect().width]")
        self.assertEqual(width, 390)
        self.assertLessEqual(scroll, width)
        self.assertGreaterEqual(grid, 0.9 * width)
        for element_id in ("helpbutton", "rule", "rulebar", "play", "savegif"):
            right = self.js("return document.getElementById(arguments[0]).getBoundingClientRect().right", element_id)
            self.assertLessEqual(right, width, element_id)
        population = self.state()["population"]
        self.tap_element("invert")
        self.wait_for("return window.vexilant.view.state().generation === 0", "the inverted start")
        self.assertEqual(self.state()["population"], 41 * 41 - population)
        self.tap_element("undo")
        self.wait_for("return window.vexilant.view.state().generation === 6", "the undo")
        for element_id, what in (("centre", "the centre cell"), ("dual", "the dual"), ("random", "a random fill")):
            with self.subTest(edit=element_id):
                self.tap_element("step")
                self.wait_for("return window.vexilant.view.state().generation > 0", "a step")
                self.tap_element(element_id)
                self.wait_for("return window.vexilant.view.state().generation === 0", what)
        self.assertEqual(self.state()["trails"], "none")
        # Draw with a finger: the tapped cell and its mirror images change.
        self.tap_element("draw")
        self.assertEqual(self.state()["tool"], "draw")
        before = self.cells()
        self.js("document.getElementById('view').scrollIntoView({block: 'center'})")
        x, y = self.client_point(25, 10)
        self.tap(x, y)
        self.wait_for("return window.vexilant.view.state().undo > 0 && window.vexilant.view.settled()", "the drawing")
        after = self.cells()
        changed = sorted(i for i in range(41 * 41) if after[i] != before[i])
        self.assertEqual(len(changed), 8)
        self.assertIn(10 * 41 + 25, changed)


def audit_tools():
    """The folder of node_modules with axe-core and Lighthouse, installed once per run from the lock in
    tests/web/audits with npm ci (each package checked against the lock's hash, no install scripts run)."""
    folder = pathlib.Path(T.SCRATCH, "audits")
    if not (folder / "node_modules" / "lighthouse").is_dir():
        folder.mkdir(parents=True, exist_ok=True)
        source = pathlib.Path(__file__).resolve().parent / "audits"
        for name in ("package.json", "package-lock.json"):
            shutil.copy(source / name, folder / name)
        env = dict(os.environ, HOME=str(pathlib.Path(T.SCRATCH, "home")), npm_config_cache=str(folder / "cache"),
                   npm_config_update_notifier="false")
        subprocess.run(["npm", "ci", "--ignore-scripts", "--no-audit", "--no-fund", "--loglevel=error"], cwd=folder,
                       env=env, check=True, stdout=subprocess.DEVNULL)
    return folder / "node_modules"


class Audits(Features):
    """axe-core finds no violation with each panel open, in each theme and on a phone; Lighthouse scores
    the served page at least 95 in every category, on a phone and on a desktop."""

    AXE = """const done = arguments[arguments.length - 1];
        axe.run(document).then((r) => done(r.violations.map((v) => v.id + ": " + v.help + " at " +
            v.nodes.slice(0, 3).map((n) => n.target.join(" ")).join(", "))), (e) => done(["axe failed: " + e]));"""

    def axe(self):
        if not self.js("return !!window.axe"):
            self.js((audit_tools() / "axe-core" / "axe.min.js").read_text())
        return self.driver.execute_async_script(self.AXE)

    def test_axe_finds_no_violation(self):
        self.driver.set_script_timeout(T.WAIT_SECONDS)
        self.open(self.server.url + "index.html" + T.link("12359", 63, 20, False, None))
        self.assertEqual(self.axe(), [])
        census = pathlib.Path(T.SCRATCH, "audit.sqlite")
        census.unlink(missing_ok=True)
        subprocess.run([T.RENDERER, "-q", "--census", "--rules", "0-31", "-s", "15", "-o", str(census)], check=True)
        for button, panel in (("paste", "paste"), ("atlasbutton", "atlas"), ("censusbutton", "census"),
                              ("helpbutton", "help")):
            with self.subTest(panel=panel):
                self.driver.find_element(By.ID, button).click()
                self.wait_for("return window.vexilant.view.state().panel === '%s'" % panel, "the panel")
                if panel == "atlas":
                    self.wait_for("return window.vexilant.atlas.complete()", "the atlas")
                if panel == "census":  # with a census's rows, filters and histogram on show
                    self.driver.find_element(By.ID, "censusfile").send_keys(str(census))
                    self.wait_for("return document.getElementById('censusname').textContent.includes('(SQLite)')",
                                  "the census")
                self.assertEqual(self.axe(), [])
                self.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
                self.wait_for("return window.vexilant.view.state().panel === null", "the panel to close")
        for theme in ("light", "contrast"):
            with self.subTest(theme=theme):
                self.choose("theme", theme)
                self.assertEqual(self.axe(), [])
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
        try:
            self.open(self.server.url + "index.html" + T.link("12359", 63, 20, False, None))
            self.assertEqual(self.axe(), [])
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_lighthouse_scores_every_category_at_least_95(self):
        lighthouse = audit_tools() / "lighthouse" / "cli" / "index.js"
        home = pathlib.Path(T.SCRATCH, "lighthouse")
        home.mkdir(exist_ok=True)
        flags = "--headless=new --disable-gpu --disable-quic --no-first-run --disable-background-networking " \
                "--disable-component-update --disable-sync" + (" --no-sandbox" if os.geteuid() == 0 else "")
        env = dict(os.environ, HOME=str(home), TMPDIR=str(home), CHROME_PATH="/usr/bin/chromium")
        for preset in ("mobile", "desktop"):
            with self.subTest(preset=preset):
                report = home / (preset + ".json")
                subprocess.run(["node", str(lighthouse), self.server.url + "index.html", "--quiet", "--output=json",
                                "--output-path=" + str(report), "--chrome-flags=" + flags,
                                *(["--preset=desktop"] if preset == "desktop" else [])],
                               env=env, check=True, timeout=300, stdout=subprocess.DEVNULL)
                result = json.loads(report.read_text())
                scores = {name: category["score"] for name, category in result["categories"].items()}
                self.assertEqual(set(scores), {"performance", "accessibility", "best-practices", "seo"})
                low = {name: score for name, score in scores.items() if score is None or score < 0.95}
                failing = [a["id"] for a in result["audits"].values()
                           if a.get("score") is not None and a["score"] < 1 and a.get("scoreDisplayMode") != "informative"]
                self.assertEqual(low, {}, "audits below 1: %s" % failing)
                print("lighthouse %s: %s" % (preset, ", ".join("%s %d" % (k, round(v * 100)) for k, v in sorted(scores.items()))))
