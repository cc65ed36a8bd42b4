// SPDX-License-Identifier: MIT
// The explorer page: loads the engine module, keeps the grid on show and its start, runs it frame
// by frame, draws and undoes, steps back through the grid's history, and keeps the look, the
// share link, patterns, exports, the plot and the atlas tied to it. controls.js binds the page's
// controls and keys to the functions here.
//
// Invariant: the grid on show is always its start grown `generation` generations under the rule
// and boundary shown. A rule or mirror change regrows the same generation from the start; an
// edit of the cells (a drawing, I, E, X, D, a pattern) makes them the new start at generation 0,
// and can be undone. So the share link (rule, size, mirror, start, generation, look) always gives
// the same picture.
(function () {
    "use strict";
    const E = window.VexilantEngine, X = window.VexilantExports;
    const $ = (id) => document.getElementById(id);

    const query = new URLSearchParams(location.search);
    const flavour = query.get("engine") === "scalar" || (query.get("engine") !== "simd" && !E.simdSupported())
        ? "scalar" : "simd";

    // Stepping time per frame, so stepping and drawing together keep the display's rate (16.7 ms
    // at 60 Hz): what the drawing leaves of 12 ms, at least 2.
    const FRAME_MS = 12, MIN_STEP_MS = 2;
    const SHARE_RLE_LIMIT = 30000;  // longest pattern text a link carries
    const PLOT_POINTS = 2000;       // the plot keeps at most this many samples, thinned evenly
    const HISTORY_GENERATIONS = 100;  // generations kept for stepping back (fewer for a large grid)
    const GROW_SLICE_MS = 30;         // a slice of a growth to a far target
    const DRAW_ON_THE_WAY_MS = 250;   // the picture's pace while the grid grows to a target
    const UNDO_STEPS = 50;          // edits that can be undone
    const GIF_MOST_GENERATIONS = 1000;

    // The looks: the cells' colours (0xRRGGBB; dark is the renderer's black and white), the
    // colours trails fade to or from, and the view's surroundings. The page's own colours are in
    // style.css under the same names.
    const THEMES = {
        dark: { dead: 0x000000, live: 0xffffff, old: 0xff6a00, recent: 0x3d8bff, outside: "#303030",
            lines: "rgba(128, 128, 128, 0.55)", plot: "#8cf", plotText: "#bbb", plotBack: "#111" },
        light: { dead: 0xffffff, live: 0x000000, old: 0xc0392b, recent: 0x1f6fd1, outside: "#c8c8c8",
            lines: "rgba(96, 96, 96, 0.5)", plot: "#0b5cad", plotText: "#333", plotBack: "#fff" },
        contrast: { dead: 0x000000, live: 0xffff00, old: 0xff00ff, recent: 0x00ffff, outside: "#000000",
            lines: "rgba(255, 255, 255, 0.7)", plot: "#ffff00", plotText: "#fff", plotBack: "#000" },
    };
    const TRAILS = ["none", "age", "death"];
    // Generations a second of the speed control; "max" steps as many as a frame's time allows.
    const SPEEDS = ["1", "2", "5", "10", "30", "60", "240", "1000", "10000", "max"];

    const S = {
        engine: null,
        grid: null,
        size: 127,
        ruleBits: 0b1000101110,  // 12359
        mirror: false,
        start: { kind: "centre", seed: "1", rle: "", notes: null },
        target: 0n,        // the generation being grown to, exact (a BigInt); not used while running
        playing: false,
        speed: "max",
        credit: 0,         // generations owed at a set speed, carried from frame to frame
        lastFrame: 0,
        theme: "dark",
        trails: "none",
        undo: [],          // earlier starts, the latest last: {size, ruleBits, mirror, start, generation}
        stroke: null,      // the drawing under way: {value}
        msPerGeneration: 0.05,  // measured, for the adaptive speed
        msPerDraw: 1,      // measured: drawing the picture
        plot: [],          // [generation, population]
        drawnGeneration: -1,
        drawnAt: 0,        // when the picture was last drawn (performance.now)
        linkStale: true,   // the address and the share anchor may not say the grid on show
        framesShown: 0,    // pictures drawn since the page opened (for the frame-rate measurement)
        rateSince: 0, rateGenerations: 0,
    };
    let view = null, atlas = null, census = null;

    // ---- messages ----
    let messageTimer = 0;
    function showMessage(text, info) {
        const box = $("message");
        box.textContent = text;
        box.className = info ? "info" : "";
        box.hidden = false;
        clearTimeout(messageTimer);
        if (info) messageTimer = setTimeout(() => { box.hidden = true; }, 4000);
        // A dialog open above the grid says it too: the page behind it is out of reach.
        const dialog = document.querySelector("dialog[open] .said");
        if (dialog) dialog.textContent = info ? "" : text;
    }
    function clearMessage() {
        $("message").hidden = true;
        document.querySelectorAll("dialog .said").forEach((said) => { said.textContent = ""; });
    }

    // ---- the look ----

    function mix(a, b, t) {
        const channel = (shift) => Math.round(((a >> shift) & 255) * (1 - t) + ((b >> shift) & 255) * t);
        return (channel(16) << 16) | (channel(8) << 8) | channel(0);
    }

    // The palette of a theme with trails: dead, live, then the trail levels (age: from live towards
    // old, each level twice as old; death: from recent towards dead as the generations pass).
    function paletteOf(themeName, trails) {
        const t = THEMES[themeName], levels = E.TRAIL_LEVELS, colors = [t.dead, t.live];
        if (trails === "none") return colors;
        for (let k = 0; k < levels; ++k)
            colors.push(trails === "age" ? mix(t.live, t.old, Math.min(1, (k + 1) / (levels - 1)))
                : mix(t.recent, t.dead, k / levels));
        return colors;
    }

    function applyLook(grid) {
        grid.setLook(paletteOf(S.theme, S.trails), S.trails);
    }

    // A theme and trails by name: the page, the view and the grid take them, and the link says them.
    // Trails are counted from the start: new ones regrow the generation on show.
    function setLook(themeName, trails) {
        if (!THEMES[themeName] || TRAILS.indexOf(trails) < 0) return;
        const regrowing = trails !== S.trails && S.grid.size > 0;
        S.theme = themeName;
        S.trails = trails;
        document.documentElement.dataset.theme = themeName;
        const t = THEMES[themeName];
        view.setColors(t.outside, t.lines);
        S.linkStale = true;
        if (regrowing) {
            regrow(S.size, S.ruleBits, S.mirror, S.start, goingOn());
            return;
        }
        applyLook(S.grid);
        show();
    }

    // ---- the grid and its start ----

    // A new grid at generation 0 from start; throws with the reason, leaving nothing changed.
    function makeGrid(size, bits, mirror, start) {
        const grid = new S.engine.Grid();
        try {
            grid.start(size, bits, mirror, start.kind === "seed" ? start.seed : null);
            if (start.kind === "pattern") grid.loadRle(start.rle, false, true);
            grid.historyLimit = HISTORY_GENERATIONS;
            applyLook(grid);
            return grid;
        } catch (error) {
            grid.free();
            throw error;
        }
    }

    function adopt(grid) {
        if (S.grid) S.grid.free();
        S.grid = grid;
        S.plot = [];
        S.drawnGeneration = -1;
    }

    // Regrows from the start to generation `target` (a BigInt, or a number or decimal text BigInt
    // reads: exact to 2^64 - 1) under the settings shown. False, with the reason on the page and the
    // grid on show kept, when they are refused.
    // A target past the generation on show is grown in the orbit's own time (the cycle search runs
    // as it grows, and a closed cycle jumps the rest of the way) a slice a frame, its progress on
    // show, unless trails need every generation.
    function regrow(size, bits, mirror, start, target) {
        let grid;
        try {
            grid = makeGrid(size, bits, mirror, start);
        } catch (error) {
            showMessage("The grid was not made: " + error.message);
            syncControls();
            return false;
        }
        S.size = grid.size;
        S.ruleBits = bits;
        S.mirror = grid.mirror;
        S.start = start;
        // The start's cycle, within the engine's limit for the size (the renderer's and the
        // module's), searched a slice at a time between frames so the page never waits on it.
        S.cycleLimit = S.engine.defaultCycleLimit(grid.size);
        S.cycle = null;
        S.cycleSearching = grid.beginCycle(S.cycleLimit);
        adopt(grid);
        S.target = BigInt(target);
        // The last generations before the target are stepped, so the history can step back from it.
        const at = grid.generationBig, ahead = S.target > at ? S.target - at : 0n;
        const stepped = ahead < BigInt(HISTORY_GENERATIONS) ? ahead : BigInt(HISTORY_GENERATIONS);
        S.growing = S.target - stepped > at && grid.growTo(String(S.target - stepped));
        clearMessage();
        showNotes();
        show();
        return true;
    }

    // What undo goes back to: the start and the generation on show now.
    function remember() {
        S.undo.push({ size: S.size, ruleBits: S.ruleBits, mirror: S.mirror, start: S.start,
            generation: S.grid.generationBig });
        if (S.undo.length > UNDO_STEPS) S.undo.shift();
    }

    function undo() {
        const last = S.undo.pop();
        if (!last) return false;
        S.playing = false;
        if (!regrow(last.size, last.ruleBits, last.mirror, last.start, last.generation)) S.undo.push(last);
        return true;
    }

    function backToStart() {
        S.playing = false;
        regrow(S.size, S.ruleBits, S.mirror, S.start, 0);
    }

    function goingOn() {
        const at = S.grid.generationBig;
        return S.playing || at > S.target ? at : S.target;
    }
    function setRule(bits) {
        regrow(S.size, bits, S.mirror, S.start, goingOn());
    }
    function setMirror(on) {
        regrow(S.size, S.ruleBits, on, S.start, goingOn());
    }

    // A new start the user chose (a size, a seed, the centre cell): undoable, at generation 0.
    function newStart(size, start) {
        S.playing = false;
        remember();
        if (!regrow(size, S.ruleBits, S.mirror, start, 0)) S.undo.pop();
    }

    // An edit of the cells on show: 0 invert, 1 the centre cell, 2 dual, 3 a random fill (a new
    // seed). The cells become the start, at generation 0.
    function edit(kind) {
        if (kind === 3) {
            const seed = String(Math.floor(Math.random() * 4294967296) * 4096 + Math.floor(Math.random() * 4096));
            newStart(S.size, { kind: "seed", seed: seed, rle: "", notes: null });
            return;
        }
        S.playing = false;
        remember();
        S.grid.edit(kind);
        cellsBecomeStart();
    }

    // The cells on show as the start at generation 0, their pattern's notes kept.
    function cellsBecomeStart() {
        const notes = S.start.kind === "pattern" ? S.start.notes : null;
        regrow(S.size, S.ruleBits, S.mirror, { kind: "pattern", seed: S.start.seed, rle: S.grid.rleText(true), notes: notes }, 0);
    }

    // ---- drawing ----

    // A drawing press: its first cell sets the value every cell of it gets (the opposite of that
    // cell's), with the mirror images; the cells become the start when it ends.
    function stroke(phase, cell) {
        if (phase === "start") {
            S.playing = false;
            remember();
            // The cells on show become the start now, so the drawing is made at generation 0.
            if (S.grid.generation !== 0 || S.target !== 0n) cellsBecomeStart();
            S.stroke = { value: S.grid.cellAt(cell.column, cell.row) ? 0 : 1, changed: false };
        }
        if (!S.stroke) return;
        if (phase === "end") {
            const changed = S.stroke.changed;
            S.stroke = null;
            if (changed) cellsBecomeStart();
            else S.undo.pop();
            return;
        }
        if (S.grid.cellAt(cell.column, cell.row) !== S.stroke.value) {
            S.grid.setCell(cell.column, cell.row, S.stroke.value);
            S.stroke.changed = true;
            show();
        }
    }

    // The cell under the pointer, in coordinates about the centre cell (y upwards), and its state.
    function hover(cell) {
        if (!cell || !S.grid || cell.column >= S.grid.size || cell.row >= S.grid.size) {
            $("cell").textContent = "-";
            return;
        }
        const h = (S.grid.size - 1) / 2;
        $("cell").textContent = (cell.column - h) + ", " + (h - cell.row) + ": " +
            (S.grid.cellAt(cell.column, cell.row) ? "live" : "dead");
    }

    // Places pattern text as the new start, on the grid the file names (":P255,255", a torus
    // ":T40,40" as the mirror grid of 41) or else on the page's; its rule and torus are taken
    // unless keepRule. Its warnings are shown. A bad pattern leaves everything as it was and says why.
    function placePattern(text, symmetrize, keepRule) {
        const grid = new S.engine.Grid();
        let warnings;
        try {
            warnings = grid.placePattern(text, symmetrize, keepRule, { size: S.size, ruleBits: S.ruleBits, mirror: S.mirror });
        } catch (error) {
            grid.free();
            showMessage("The pattern was not placed: " + error.message);
            return false;
        }
        const start = { kind: "pattern", seed: S.start.seed, rle: grid.rleText(), notes: grid.patternNotes() };
        const size = grid.size, bits = grid.ruleBits, mirror = grid.mirror;
        grid.free();
        S.playing = false;
        remember();
        if (!regrow(size, bits, mirror, start, 0)) {
            S.undo.pop();
            return false;
        }
        if (warnings) showMessage("The pattern was placed, but " + warnings + ".", true);
        return true;
    }

    // The start pattern's name and comments, as text.
    function showNotes() {
        const notes = S.start.kind === "pattern" ? S.start.notes : null;
        const shown = !!notes && (notes.name !== "" || notes.comments.length > 0);
        $("notes").hidden = !shown;
        $("notename").textContent = shown ? notes.name || "(no name)" : "";
        const list = $("notecomments");
        list.textContent = "";
        if (!shown) return;
        for (const comment of notes.comments) {
            const item = document.createElement("li");
            item.textContent = comment;
            list.appendChild(item);
        }
    }

    // ---- running ----

    function stepBudget() {
        return Math.max(MIN_STEP_MS, FRAME_MS - S.msPerDraw);
    }

    function fastest() {
        return Math.max(1, Math.min(100000, Math.floor(stepBudget() / Math.max(S.msPerGeneration, 1e-4))));
    }

    // Generations this frame at the speed chosen: as many as the time allows at "max", else the
    // speed's share of the time since the last frame (at most a tenth of a second's).
    function generationsThisFrame(now) {
        const elapsed = Math.min(100, Math.max(0, now - S.lastFrame));
        if (S.speed === "max") return fastest();
        S.credit += Number(S.speed) * elapsed / 1000;
        const count = Math.min(Math.floor(S.credit), fastest() * 4);
        S.credit -= Math.floor(S.credit);
        return count;
    }

    // Runs the start's cycle search on for a slice of this frame's time.
    function searchCycle() {
        if (!S.cycleSearching) return;
        const steps = Math.max(16, Math.floor(MIN_STEP_MS / Math.max(S.msPerGeneration, 1e-4)));
        const found = S.grid.advanceCycle(steps);
        if (found === null) return;
        S.cycleSearching = false;
        S.cycle = found.found ? found : null;
        showCycle();
    }

    function showCycle() {
        $("cycle").textContent = S.cycleSearching ? "searching\u2026"
            : S.cycle ? "period " + S.cycle.period + " from generation " + S.cycle.preperiod
                : "none within " + S.cycleLimit;
    }

    function frame(now) {
        requestAnimationFrame(frame);
        if (!S.grid) return;
        view.resized();
        searchCycle();
        if (S.growing) {
            growOn();
        } else {
            stepOn(now);
        }
        S.lastFrame = now;
        if (now - S.rateSince > 1000) {
            $("rate").textContent = S.rateGenerations > 0
                ? Math.round(S.rateGenerations * 1000 / (now - S.rateSince)) + " gen/s" : "-";
            S.rateSince = now;
            S.rateGenerations = 0;
        }
        // On the way to a target the picture is drawn a few times a second, not every frame: at a
        // large size drawing costs more than the steps.
        const onTheWay = !S.playing && S.grid.generationBig < S.target && now - S.drawnAt < DRAW_ON_THE_WAY_MS;
        if (!S.growing && !onTheWay && S.grid.generation !== S.drawnGeneration) show();
        if (S.linkStale && settled()) updateLink();
    }

    // A slice of the growth to a far target: nothing is drawn on the way, so a slice takes most of
    // a frame at 30 Hz, and the page still answers between slices; the picture is drawn when it is
    // there, the way so far meanwhile.
    function growOn() {
        const steps = Math.max(1, Math.floor(GROW_SLICE_MS / Math.max(S.msPerGeneration, 1e-4)));
        const t0 = performance.now();
        const done = S.grid.growAdvance(steps);
        S.msPerGeneration = 0.7 * S.msPerGeneration + 0.3 * ((performance.now() - t0) / steps);
        if (done) {
            S.growing = false;
            return;
        }
        $("generation").textContent = "growing: " + Math.floor(S.grid.grown) + " of " + S.target + "\u2026";
    }

    // Steps toward the target, or runs at the chosen speed.
    function stepOn(now) {
        const left = S.playing ? Infinity : Number(S.target - S.grid.generationBig);
        if (left > 0) {
            // Stepping to a target without running takes a growth's slice a frame (the picture is
            // drawn only a few times a second on the way, so its cost does not cut the slice);
            // running takes the chosen speed.
            let count = S.playing ? generationsThisFrame(now)
                : Math.max(1, Math.floor(GROW_SLICE_MS / Math.max(S.msPerGeneration, 1e-4)));
            count = Math.min(count, left);
            if (count > 0) {
                const t0 = performance.now();
                S.grid.step(count);
                const spent = performance.now() - t0;
                S.msPerGeneration = 0.7 * S.msPerGeneration + 0.3 * (spent / count);
                S.rateGenerations += count;
            }
        }
    }

    // Draws the grid on show and its figures.
    function show() {
        const grid = S.grid, t0 = performance.now();
        if (grid.size === 0) return;  // the scratch grid before the first start
        view.setPixels(grid.pixelsView(), grid.size);
        S.msPerDraw = 0.8 * S.msPerDraw + 0.2 * (performance.now() - t0);
        S.drawnGeneration = grid.generation;
        S.drawnAt = performance.now();
        S.framesShown++;
        const population = grid.population;
        $("generation").textContent = grid.generationText;
        $("population").textContent = String(population);
        $("history").textContent = grid.history === 0 ? "none" : grid.history + " back";
        showCycle();
        record(grid.generation, population);
        syncControls();
        S.linkStale = true;
        if (settled()) updateLink();
    }

    function settled() {
        return S.grid !== null && !S.playing && S.grid.generationBig >= S.target;
    }

    function setPlaying(on) {
        S.playing = on;
        S.credit = 0;
        if (!on) S.target = S.grid.generationBig;
        S.linkStale = true;
        syncControls();
    }

    function step() {
        setPlaying(false);
        S.target = S.grid.generationBig + 1n;
        S.grid.step(1);
        show();
    }

    // One generation back, from the grid's history.
    function stepBack() {
        setPlaying(false);
        if (!S.grid.back()) {
            showMessage(S.grid.generation === 0 ? "This is the start: there is no generation before it."
                : "No generation before this one is kept (the history holds the last " + HISTORY_GENERATIONS + ").", true);
            return;
        }
        S.target = S.grid.generationBig;
        // The plot goes back too.
        while (S.plot.length && S.plot[S.plot.length - 1][0] > S.grid.generation) S.plot.pop();
        show();
    }

    function record(generation, population) {
        const plot = S.plot;
        if (plot.length && plot[plot.length - 1][0] >= generation) return;
        plot.push([generation, population]);
        if (plot.length > PLOT_POINTS) S.plot = plot.filter((_, i) => i % 2 === 0 || i === plot.length - 1);
        drawPlot();
    }

    function drawPlot() {
        const canvas = $("plot"), c = canvas.getContext("2d"), plot = S.plot, look = THEMES[S.theme];
        c.fillStyle = look.plotBack;
        c.fillRect(0, 0, canvas.width, canvas.height);
        if (plot.length < 2) return;
        const g0 = plot[0][0], g1 = plot[plot.length - 1][0];
        let top = 1;  // a loop, not a spread of a mapped copy: the plot is drawn every frame
        for (const p of plot) top = Math.max(top, p[1]);
        c.strokeStyle = look.plot;
        c.beginPath();
        plot.forEach(([g, p], i) => {
            const x = (g - g0) / Math.max(1, g1 - g0) * (canvas.width - 2) + 1;
            const y = canvas.height - 2 - p / top * (canvas.height - 4);
            if (i === 0) c.moveTo(x, y); else c.lineTo(x, y);
        });
        c.stroke();
        c.fillStyle = look.plotText;
        c.font = "10px monospace";
        c.fillText(String(top), 3, 11);
    }

    // The controls' states from the grid on show (controls.js draws them).
    function syncControls() {
        if (window.VexilantControls && window.VexilantControls.sync) window.VexilantControls.sync();
    }

    // ---- files ----

    function fileStem() {
        return "vexilant-" + (S.engine.ruleDigits(S.ruleBits) || "none") + (S.mirror ? "m" : "") + "-" + S.size + "-g" +
            S.grid.generationText;
    }

    // The picture at the scale chosen, in the look's colours, with the renderer's PNG text.
    function savePng(scale) {
        const n = S.grid.size;
        if (n * scale > X.PNG_MAX_SIDE) {
            showMessage("The picture would be " + n * scale + " pixels across; a PNG from the page is at most " +
                X.PNG_MAX_SIDE + ": choose a smaller scale.");
            return Promise.resolve(false);
        }
        const indexes = S.grid.indexesView().slice(), notes = S.grid.pictureNotes(), name = fileStem() + ".png";
        return X.pngBlob(indexes, n, scale, paletteOf(S.theme, S.trails), notes).then((blob) => {
            X.download(blob, name);
            return true;
        }, (error) => {
            showMessage("The picture could not be made into a PNG: " + error.message);
            return false;
        });
    }

    // The grid on show and the `generations` after it as an animated GIF (the renderer's frames).
    function saveGif(generationsText, scale, delayMs) {
        let generations;
        try {
            generations = S.grid.readGenerations(generationsText);
            if (generations > GIF_MOST_GENERATIONS)
                throw new Error("the animation takes at most " + GIF_MOST_GENERATIONS + " generations, not " + generations);
            if (S.grid.size * scale > X.GIF_MAX_SIDE)
                throw new Error("the animation would be " + S.grid.size * scale + " pixels across; a GIF from the page is at most " +
                    X.GIF_MAX_SIDE + ": choose a smaller scale");
            const bytes = S.grid.gif(generations, scale, delayMs);
            X.download(new Blob([bytes], { type: "image/gif" }), fileStem() + "-" + generations + ".gif");
            return true;
        } catch (error) {
            showMessage("The GIF was not made: " + error.message);
            return false;
        }
    }

    function saveRle() {
        X.download(new Blob([S.grid.rleText()], { type: "text/plain" }), fileStem() + ".rle");
    }

    // A file's text, inflated first when its bytes are gzip's (1f 8b), whatever its name; at
    // most the engine's cap of pattern text, so a small compressed file cannot fill the page's memory.
    async function patternText(file) {
        if (file.size > E.MAX_PATTERN_BYTES) throw E.patternTooLarge("it is", file.size, false);
        const head = new Uint8Array(await file.slice(0, 2).arrayBuffer());
        if (head.length < 2 || head[0] !== 0x1f || head[1] !== 0x8b) return file.text();
        const reader = file.stream().pipeThrough(new DecompressionStream("gzip")).getReader();
        const parts = [];
        let length = 0;
        for (;;) {
            const { done, value } = await reader.read();
            if (done) break;
            length += value.length;
            if (length > E.MAX_PATTERN_BYTES) {
                reader.cancel();
                throw E.patternTooLarge("it inflates to", E.MAX_PATTERN_BYTES, true);
            }
            parts.push(value);
        }
        return new Blob(parts).text();
    }

    function readPatternFile(file, symmetrize, keepRule) {
        return patternText(file).then((text) => placePattern(text, symmetrize, keepRule),
            (error) => { showMessage("cannot read " + file.name + ": " + error.message); return false; });
    }

    // ---- share link ----

    function linkHash() {
        const parts = ["rule=" + (S.engine.ruleDigits(S.ruleBits) || "none"), "size=" + S.size, "mirror=" + (S.mirror ? 1 : 0),
            "gen=" + S.grid.generationText];
        if (S.start.kind === "seed") parts.push("seed=" + S.start.seed);
        if (S.start.kind === "pattern") {
            const rle = encodeURIComponent(S.start.rle);
            if (rle.length <= SHARE_RLE_LIMIT) parts.push("rle=" + rle);
            else parts.push("rle=toolarge");
        }
        if (S.theme !== "dark") parts.push("theme=" + S.theme);
        if (S.trails !== "none") parts.push("trails=" + S.trails);
        return "#" + parts.join("&");
    }

    function updateLink() {
        const hash = linkHash();
        $("link").href = hash;
        if (location.hash !== hash) history.replaceState(null, "", hash);
        S.linkStale = false;
    }

    function shareLink() {
        updateLink();
        const url = location.href;
        if (S.start.kind === "pattern" && linkHash().includes("rle=toolarge")) {
            showMessage("The start pattern is too large for a link: the link gives rule, size and generation only.");
        }
        if (navigator.clipboard && navigator.clipboard.writeText)
            navigator.clipboard.writeText(url).then(() => showMessage("Link copied: " + url, true),
                () => showMessage("Link: " + url, true));
        else showMessage("Link: " + url, true);
    }

    // The parts a link has, each at most once.
    const LINK_PARTS = ["rule", "size", "mirror", "gen", "seed", "rle", "theme", "trails"];

    // The link's value of a part that names one of `names`, or `otherwise` when it is absent.
    function named(p, part, names, otherwise) {
        if (!p.has(part)) return otherwise;
        const value = p.get(part);
        if (names.indexOf(value) < 0)
            throw new Error("the " + part + " \u201c" + value + "\u201d is " +
                (names.length === 2 ? "neither " + names.join(" nor ") : "none of " + names.join(", ")));
        return value;
    }

    // Opens "#rule=R&size=N&mirror=0|1&gen=G[&seed=S][&rle=TEXT][&theme=T][&trails=K]"; a bad
    // link says why and keeps the grid on show.
    function openLink(hash) {
        if (!hash || hash.length < 2) return false;
        if (S.grid && hash === linkHash()) return true;
        const p = new URLSearchParams(hash.slice(1));
        try {
            for (const key of new Set(p.keys())) {
                if (LINK_PARTS.indexOf(key) < 0)
                    throw new Error("\u201c" + key + "\u201d is not a part of a link (" + LINK_PARTS.join(", ") + ")");
                if (p.getAll(key).length > 1) throw new Error("the link gives the " + key + " more than once");
            }
            // Each value is read by the engine as every front end reads it; the link's own
            // spellings are its mirror (0 or 1), "none" for the rule without block sums, and the
            // names of the looks.
            const mirrorText = named(p, "mirror", ["0", "1"], null);
            const ruleText = p.has("rule") ? p.get("rule") : S.engine.ruleDigits(S.ruleBits);
            const rule = S.grid.parseRule(ruleText, mirrorText === null ? null : mirrorText === "1");
            const size = p.has("size") ? S.grid.readSize(p.get("size")) : S.size;
            const generationText = p.has("gen") ? p.get("gen") : "0";
            const generation = S.grid.readGenerations(generationText);  // refuses a bad count
            const themeName = named(p, "theme", Object.keys(THEMES), "dark");
            const trails = named(p, "trails", TRAILS, "none");
            // Trails count every generation on the way, so only a growth without them goes far.
            if (trails !== "none" && generation > 1e15)
                throw new Error("trails count every generation: with trails a link goes up to generation 10^15, not " +
                    generationText);
            let start = { kind: "centre", seed: S.start.seed, rle: "", notes: null };
            if (p.has("seed")) start = { kind: "seed", seed: S.grid.readSeed(p.get("seed")), rle: "", notes: null };
            if (p.has("rle")) {
                if (p.has("seed")) throw new Error("the link gives both a seed and a pattern");
                if (p.get("rle") === "toolarge") throw new Error("the link's start pattern was too large to be in it");
                start = { kind: "pattern", seed: S.start.seed, rle: p.get("rle"), notes: null };
            }
            S.playing = false;
            // The grid is made with the link's look, which the page then takes.
            const look = [S.theme, S.trails];
            [S.theme, S.trails] = [themeName, trails];
            if (!regrow(size, rule.bits, rule.mirror, start, generationText)) {
                [S.theme, S.trails] = look;
                return false;
            }
            setLook(themeName, trails);
            return true;
        } catch (error) {
            showMessage("The link was not opened: " + error.message);
            return false;
        }
    }

    // ---- atlas ----

    function growAtlas(sizeText, generationsText, mirror) {
        const size = Number(sizeText), generations = Number(generationsText);
        if (!Number.isInteger(size) || size < 1 || size > 255 || size % 2 === 0)
            return "the thumbnail size is an odd number from 1 to 255";
        if (!Number.isInteger(generations) || generations < 0 || generations > 100000)
            return "the generations are a whole number from 0 to 100000";
        atlas.grow(size, generations, mirror);
        return "";
    }

    function openFromAtlas(bits, request) {
        window.VexilantControls.closeDialogs();
        S.playing = false;
        remember();
        regrow(request.size, bits, request.mirror, { kind: "centre", seed: S.start.seed, rle: "", notes: null },
            request.generations);
    }

    // ---- census ----

    // A census row in the view: its rule, size, boundary and start, at the first generation of
    // its cycle (the state its class names), or at its start when none was found. Undoable.
    function openCensusRow(row) {
        let rule, size;
        try {
            rule = S.grid.parseRule(row.rule, row.mirror);
            size = S.grid.readSize(String(row.size));
        } catch (error) {
            showMessage("The row was not opened: " + error.message);
            return false;
        }
        const start = row.seed === null ? { kind: "centre", seed: S.start.seed, rle: "", notes: null }
            : { kind: "seed", seed: String(row.seed), rle: "", notes: null };
        const generation = row.period === null ? "0" : String(row.preperiod);
        window.VexilantControls.closeDialogs();
        S.playing = false;
        remember();
        if (!regrow(size, rule.bits, rule.mirror, start, Number(generation), generation)) {
            S.undo.pop();
            return false;
        }
        return true;
    }

    // ---- start ----

    function init(engine) {
        S.engine = engine;
        $("engine").textContent = flavour === "simd" ? "wasm SIMD" : "wasm scalar";
        view = new window.CellView($("view"), () => {
            $("zoom").textContent = view.fitted ? "fit (" + view.cellPixels().toFixed(2) + " px a cell)"
                : view.cellPixels().toFixed(2) + " px a cell";
        }, { stroke: stroke, hover: hover });
        atlas = new window.Atlas($("atlas"), $("atlasprogress"), flavour, openFromAtlas, engine);
        // A scratch grid reads the link's rule before the first grid exists.
        S.grid = new engine.Grid();
        // The census table's columns and classes are the engine's, as the renderer writes them.
        census = new window.CensusExplorer(S.grid.censusSchema(), openCensusRow, showMessage);
        const app = {
            S: S, THEMES: THEMES, TRAILS: TRAILS, SPEEDS: SPEEDS, view: () => view, atlas: () => atlas, census: () => census,
            engine: engine, regrow: regrow, newStart: newStart, backToStart: backToStart, setRule: setRule,
            setMirror: setMirror, edit: edit, undo: undo, step: step, stepBack: stepBack, setPlaying: setPlaying,
            setLook: setLook, placePattern: placePattern, readPatternFile: readPatternFile, savePng: savePng,
            saveGif: saveGif, saveRle: saveRle, shareLink: shareLink, openLink: openLink, growAtlas: growAtlas,
            showMessage: showMessage, clearMessage: clearMessage,
        };
        window.VexilantControls.bind(app);
        setLook(S.theme, S.trails);
        // The viewer's start, then the link's grid when the address has one (a bad link leaves
        // the start on show and says why).
        const hash = location.hash;
        regrow(S.size, S.ruleBits, S.mirror, S.start, (S.size / 2) | 0);
        if (hash.length > 1) openLink(hash);
        requestAnimationFrame(frame);
        // The atlas worker's source once the page has shown itself, while it is reachable: the atlas
        // then starts offline too.
        const preload = () => atlas.workerSource().catch(() => {});
        if (window.requestIdleCallback) requestIdleCallback(preload, { timeout: 2000 });
        else setTimeout(preload, 500);
        window.vexilant = {
            engine: flavour,
            grow: engine.grow,
            view: {
                state: () => ({ rule: engine.ruleDigits(S.ruleBits), size: S.grid.size, mirror: S.grid.mirror,
                    start: S.start.kind, seed: S.start.kind === "seed" ? S.start.seed : null,
                    generation: S.grid.generation, population: S.grid.population, cycleSearching: S.cycleSearching,
                    growing: S.growing, generationText: S.grid.generationText,
                    cycleLimit: S.cycleLimit,
                    preperiod: S.cycle ? S.cycle.preperiod : null, period: S.cycle ? S.cycle.period : null,
                    panel: window.VexilantControls.dialogOpen(), speed: S.speed, history: S.grid.history,
                    theme: S.theme, trails: S.trails, tool: view.tool, undo: S.undo.length, playing: S.playing }),
                settled: settled,
                framesShown: () => S.framesShown,
                drawMs: () => S.msPerDraw,
                cells: () => S.grid.cells(),
                // Each cell's palette index and the palette (0xRRGGBB), as the view and the files show them.
                indexes: () => S.grid.indexesView().slice(),
                palette: () => paletteOf(S.theme, S.trails),
                cellCanvas: view.cellCanvas,
                view: view,
                rleText: () => S.grid.rleText(),
                link: () => location.href.split("#")[0] + linkHash(),
            },
            atlas: atlas,
            census: census,
        };
    }

    function loadEngine() {
        const script = document.createElement("script");
        script.src = "vexilant_" + flavour + ".js";
        script.onload = () => {
            const factory = flavour === "simd" ? window.VexilantSimd : window.VexilantScalar;
            factory().then((module) => init(E.wrap(module)), (error) => showMessage("The engine could not start: " + error));
        };
        script.onerror = () => showMessage("The engine module vexilant_" + flavour + ".js could not be loaded.");
        document.head.appendChild(script);
    }

    loadEngine();
})();
