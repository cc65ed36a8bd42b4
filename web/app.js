// SPDX-License-Identifier: MIT
// The explorer page: loads the engine module, keeps the grid on show and its start, runs it frame
// by frame, and ties the controls, keys, share link, patterns, plot and atlas to it.
//
// Invariant: the grid on show is always its start grown `generation` generations under the rule
// and boundary shown. A rule or mirror change regrows the same generation from the start; an
// edit of the cells makes them the new start at generation 0. So the share link (rule, size,
// mirror, start, generation) always gives the same picture.
(function () {
    "use strict";
    const E = window.VexilantEngine;
    const $ = (id) => document.getElementById(id);

    const query = new URLSearchParams(location.search);
    const flavour = query.get("engine") === "scalar" || (query.get("engine") !== "simd" && !E.simdSupported())
        ? "scalar" : "simd";

    // Stepping time per frame, so stepping and drawing together keep the display's rate (16.7 ms
    // at 60 Hz): what the drawing leaves of 12 ms, at least 2.
    const FRAME_MS = 12, MIN_STEP_MS = 2;
    const SHARE_RLE_LIMIT = 30000;  // longest pattern text a link carries
    const PLOT_POINTS = 2000;       // the plot keeps at most this many samples, thinned evenly

    const S = {
        engine: null,
        grid: null,
        size: 127,
        ruleBits: 0b1000101110,  // 12359
        mirror: false,
        start: { kind: "centre", seed: "1", rle: "" },
        target: 0,         // the generation being grown to (Infinity while running)
        playing: false,
        msPerGeneration: 0.05,  // measured, for the adaptive speed
        msPerDraw: 1,      // measured: drawing the picture
        plot: [],          // [generation, population]
        drawnGeneration: -1,
        framesShown: 0,    // pictures drawn since the page opened (for the frame-rate measurement)
        rateSince: 0, rateGenerations: 0,
    };
    let view = null, atlas = null;

    // ---- messages ----
    let messageTimer = 0;
    function showMessage(text, info) {
        const box = $("message");
        box.textContent = text;
        box.className = info ? "info" : "";
        box.hidden = false;
        clearTimeout(messageTimer);
        if (info) messageTimer = setTimeout(() => { box.hidden = true; }, 4000);
    }
    function clearMessage() { $("message").hidden = true; }

    // ---- the grid and its start ----

    // A new grid at generation 0 from start; throws with the reason, leaving nothing changed.
    function makeGrid(size, bits, mirror, start) {
        const grid = new S.engine.Grid();
        try {
            grid.start(size, bits, mirror, start.kind === "seed" ? start.seed : null);
            if (start.kind === "pattern") grid.loadRle(start.rle, false, true);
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

    // Regrows from the start to generation `target` under the settings shown. False, with the
    // reason on the page and the grid on show kept, when they are refused.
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
        S.target = target;
        clearMessage();
        show();
        return true;
    }

    function backToStart() {
        S.playing = false;
        regrow(S.size, S.ruleBits, S.mirror, S.start, 0);
    }

    function setRule(bits) {
        regrow(S.size, bits, S.mirror, S.start, S.playing ? S.grid.generation : Math.max(S.target, S.grid.generation));
    }
    function setMirror(on) {
        regrow(S.size, S.ruleBits, on, S.start, S.playing ? S.grid.generation : Math.max(S.target, S.grid.generation));
    }

    // An edit of the cells on show: they become the start, at generation 0.
    function edit(kind) {
        S.playing = false;
        let seed = null;
        if (kind === 3) {
            seed = String(Math.floor(Math.random() * 4294967296) * 4096 + Math.floor(Math.random() * 4096));
            regrow(S.size, S.ruleBits, S.mirror, { kind: "seed", seed: seed, rle: "" }, 0);
            return;
        }
        S.grid.edit(kind);
        cellsBecomeStart();
    }

    function cellsBecomeStart() {
        S.start = { kind: "pattern", seed: S.start.seed, rle: S.grid.rleText() };
        regrow(S.size, S.ruleBits, S.mirror, S.start, 0);
    }

    // Places pattern text as the new start, on the grid the file names (":P255,255", a torus
    // ":T40,40" as the mirror grid of 41) or else on the page's; its rule and torus are taken
    // unless keepRule. A bad pattern leaves everything as it was and says why.
    function placePattern(text, symmetrize, keepRule) {
        const grid = new S.engine.Grid();
        try {
            grid.placePattern(text, symmetrize, keepRule, { size: S.size, ruleBits: S.ruleBits, mirror: S.mirror });
        } catch (error) {
            grid.free();
            showMessage("The pattern was not placed: " + error.message);
            return false;
        }
        const start = { kind: "pattern", seed: S.start.seed, rle: grid.rleText() };
        const size = grid.size, bits = grid.ruleBits, mirror = grid.mirror;
        grid.free();
        S.playing = false;
        return regrow(size, bits, mirror, start, 0);
    }

    // ---- running ----

    function stepBudget() {
        return Math.max(MIN_STEP_MS, FRAME_MS - S.msPerDraw);
    }

    function generationsThisFrame() {
        const chosen = $("speed").value;
        if (chosen !== "auto") return Number(chosen);
        return Math.max(1, Math.min(100000, Math.floor(stepBudget() / Math.max(S.msPerGeneration, 1e-4))));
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
        const wanted = S.playing ? Infinity : S.target;
        const left = wanted - S.grid.generation;
        if (left > 0) {
            // Growing to a target without running goes as fast as the budget allows; running
            // takes the chosen speed.
            let count = S.playing ? generationsThisFrame()
                : Math.max(1, Math.floor(stepBudget() * 2 / Math.max(S.msPerGeneration, 1e-4)));
            count = Math.min(count, left);
            const t0 = performance.now();
            S.grid.step(count);
            const spent = performance.now() - t0;
            S.msPerGeneration = 0.7 * S.msPerGeneration + 0.3 * (spent / count);
            S.rateGenerations += count;
        }
        if (now - S.rateSince > 1000) {
            $("rate").textContent = S.rateGenerations > 0
                ? Math.round(S.rateGenerations * 1000 / (now - S.rateSince)) + " gen/s" : "-";
            S.rateSince = now;
            S.rateGenerations = 0;
        }
        if (S.grid.generation !== S.drawnGeneration) show();
    }

    // Draws the grid on show and its figures.
    function show() {
        const grid = S.grid, t0 = performance.now();
        view.setPixels(grid.pixelsView(), grid.size);
        S.msPerDraw = 0.8 * S.msPerDraw + 0.2 * (performance.now() - t0);
        S.drawnGeneration = grid.generation;
        S.framesShown++;
        const population = grid.population;
        $("generation").textContent = String(grid.generation);
        $("population").textContent = String(population);
        showCycle();
        record(grid.generation, population);
        syncControls();
        if (settled()) updateLink();
    }

    function settled() {
        return S.grid !== null && !S.playing && S.grid.generation >= S.target;
    }

    function record(generation, population) {
        const plot = S.plot;
        if (plot.length && plot[plot.length - 1][0] >= generation) return;
        plot.push([generation, population]);
        if (plot.length > PLOT_POINTS) S.plot = plot.filter((_, i) => i % 2 === 0 || i === plot.length - 1);
        drawPlot();
    }

    function drawPlot() {
        const canvas = $("plot"), c = canvas.getContext("2d"), plot = S.plot;
        c.fillStyle = "#111";
        c.fillRect(0, 0, canvas.width, canvas.height);
        if (plot.length < 2) return;
        const g0 = plot[0][0], g1 = plot[plot.length - 1][0];
        let top = 1;  // a loop, not a spread of a mapped copy: the plot is drawn every frame
        for (const p of plot) top = Math.max(top, p[1]);
        c.strokeStyle = "#8cf";
        c.beginPath();
        plot.forEach(([g, p], i) => {
            const x = (g - g0) / Math.max(1, g1 - g0) * (canvas.width - 2) + 1;
            const y = canvas.height - 2 - p / top * (canvas.height - 4);
            if (i === 0) c.moveTo(x, y); else c.lineTo(x, y);
        });
        c.stroke();
        c.fillStyle = "#999";
        c.font = "10px monospace";
        c.fillText(String(top), 3, 11);
    }

    // ---- controls ----

    function syncControls() {
        const rule = $("rule");
        if (document.activeElement !== rule) rule.value = S.engine.ruleDigits(S.ruleBits);
        $("rulebs").textContent = S.engine.ruleBs(S.ruleBits);
        $("rulebar").querySelectorAll("span").forEach((span) => {
            const entry = span.dataset.entry;
            span.classList.toggle("on", entry === "m" ? S.mirror : (S.ruleBits >> Number(entry)) & 1);
        });
        if (document.activeElement !== $("size")) $("size").value = String(S.size);
        $("start").value = S.start.kind;
        $("seedlabel").hidden = S.start.kind !== "seed";
        if (S.start.kind === "seed" && document.activeElement !== $("seed")) $("seed").value = S.start.seed;
        $("play").textContent = S.playing ? "Pause" : "Run";
    }

    function buildRuleBar() {
        const bar = $("rulebar");
        for (const entry of ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "m"]) {
            const span = document.createElement("span");
            span.dataset.entry = entry;
            span.textContent = entry === "m" ? "M" : entry;
            span.title = entry === "m" ? "mirror boundary" : "block sum " + entry;
            span.addEventListener("click", () => {
                if (entry === "m") setMirror(!S.mirror);
                else setRule(S.ruleBits ^ (1 << Number(entry)));
            });
            bar.appendChild(span);
        }
    }

    // The rule field's text: its m turns mirror mode on; without one the mirror stays as it is.
    function readRule(text) {
        const parsed = S.grid.parseRule(text.trim(), null);
        return { bits: parsed.bits, mirror: parsed.mirror || S.mirror };
    }

    function bindControls() {
        buildRuleBar();
        $("play").onclick = () => { S.playing = !S.playing; if (!S.playing) S.target = S.grid.generation; syncControls(); };
        $("step").onclick = step;
        $("restart").onclick = backToStart;
        $("rule").addEventListener("change", () => {
            try {
                const rule = readRule($("rule").value);
                regrow(S.size, rule.bits, rule.mirror, S.start, S.playing ? S.grid.generation : S.target);
            } catch (error) {
                showMessage("The rule was not changed: " + error.message);
                $("rule").value = S.engine.ruleDigits(S.ruleBits);
            }
        });
        $("size").addEventListener("change", () => {
            // A pattern start is re-placed on the new grid where the link's RLE puts it: centred.
            // The engine reads the size as typed (an even one is the next odd one).
            S.playing = false;
            regrow($("size").value, S.ruleBits, S.mirror, S.start, 0);
        });
        $("start").addEventListener("change", () => {
            const kind = $("start").value;
            if (kind === "pattern") {
                if (S.start.kind !== "pattern") openPastePanel();
                syncControls();
                return;
            }
            S.playing = false;
            regrow(S.size, S.ruleBits, S.mirror, { kind: kind, seed: $("seed").value.trim() || "1", rle: "" }, 0);
        });
        $("seed").addEventListener("change", () => {
            S.playing = false;
            regrow(S.size, S.ruleBits, S.mirror, { kind: "seed", seed: $("seed").value.trim(), rle: "" }, 0);
        });
        $("open").onclick = () => $("file").click();
        $("file").addEventListener("change", () => {
            const file = $("file").files[0];
            if (file) readPatternFile(file);
            $("file").value = "";
        });
        $("paste").onclick = openPastePanel;
        $("place").onclick = () => {
            if (placePattern($("rletext").value, $("symmetrize").checked, $("keeprule").checked))
                $("pastepanel").hidden = true;
        };
        $("savepng").onclick = savePng;
        $("saverle").onclick = () => download(new Blob([S.grid.rleText()], { type: "text/plain" }), fileStem() + ".rle");
        $("share").onclick = shareLink;
        $("atlasbutton").onclick = openAtlas;
        $("atlasgo").onclick = growAtlas;
        $("helpbutton").onclick = () => { $("helppanel").hidden = !$("helppanel").hidden; };
        document.querySelectorAll(".panel .close").forEach((b) => {
            b.onclick = () => { b.closest(".panel").hidden = true; };
        });
        $("message").onclick = clearMessage;
        // A file or RLE text dropped anywhere on the page is placed; a drop the page did not
        // take would make the browser open the file instead of the page.
        // Text dropped into a text box goes into the box, as usual.
        const intoTextBox = (event) => !!event.target.closest && !!event.target.closest("textarea, input") &&
            !Array.from(event.dataTransfer.types).includes("Files");
        document.addEventListener("dragover", (event) => {
            if (!intoTextBox(event)) event.preventDefault();
        });
        document.addEventListener("drop", (event) => {
            if (intoTextBox(event)) return;
            event.preventDefault();
            const file = event.dataTransfer.files[0];
            const text = file ? "" : event.dataTransfer.getData("text/plain");
            if (file) readPatternFile(file);
            else if (text) placePattern(text, $("symmetrize").checked, $("keeprule").checked);
        });
        window.addEventListener("resize", () => view.resized());
        window.addEventListener("hashchange", () => openLink(location.hash));
        document.addEventListener("keydown", onKey);
    }

    function step() {
        S.playing = false;
        S.target = S.grid.generation + 1;
        S.grid.step(1);
        show();
    }

    function openPastePanel() {
        $("pastepanel").hidden = false;
        $("rletext").focus();
    }

    const PATTERN_BYTES = 64 * 1024 * 1024;

    // A file's text, inflated first when its bytes are gzip's (1f 8b), whatever its name; at
    // most PATTERN_BYTES of text, so a small compressed file cannot fill the page's memory.
    async function patternText(file) {
        if (file.size > PATTERN_BYTES)
            throw new Error("it is " + file.size + " bytes, larger than any pattern the page opens (64 MiB)");
        const head = new Uint8Array(await file.slice(0, 2).arrayBuffer());
        if (head.length < 2 || head[0] !== 0x1f || head[1] !== 0x8b) return file.text();
        const reader = file.stream().pipeThrough(new DecompressionStream("gzip")).getReader();
        const parts = [];
        let length = 0;
        for (;;) {
            const { done, value } = await reader.read();
            if (done) break;
            length += value.length;
            if (length > PATTERN_BYTES) {
                reader.cancel();
                throw new Error("it inflates to more than 64 MiB, larger than any pattern the page opens");
            }
            parts.push(value);
        }
        return new Blob(parts).text();
    }

    function readPatternFile(file) {
        patternText(file).then((text) => placePattern(text, $("symmetrize").checked, $("keeprule").checked),
            (error) => showMessage("cannot read " + file.name + ": " + error.message));
    }

    function fileStem() {
        return "vexilant-" + (S.engine.ruleDigits(S.ruleBits) || "none") + (S.mirror ? "m" : "") + "-" + S.size + "-g" +
            S.grid.generation;
    }

    function download(blob, name) {
        const url = URL.createObjectURL(blob);
        const a = document.createElement("a");
        a.href = url;
        a.download = name;
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(url), 10000);
    }

    function savePng() {
        view.cellCanvas.toBlob((blob) => {
            if (blob) download(blob, fileStem() + ".png");
            else showMessage("the picture could not be made into a PNG");
        }, "image/png");
    }

    // ---- keys ----

    function onKey(event) {
        const target = event.target;
        if (target && (target.tagName === "INPUT" || target.tagName === "TEXTAREA" || target.tagName === "SELECT")) {
            if (event.key === "Escape") target.blur();
            return;
        }
        if (event.ctrlKey || event.metaKey || event.altKey) return;
        const key = event.key;
        const w = view.canvas.width, h = view.canvas.height, pan = Math.max(w, h) / 10;
        let done = true;
        if (key >= "0" && key <= "9" && key.length === 1) setRule(S.ruleBits ^ (1 << Number(key)));
        else if (key === "m" || key === "M") setMirror(!S.mirror);
        else if (key === "i" || key === "I") edit(0);
        else if (key === "e" || key === "E") edit(1);
        else if (key === "d" || key === "D") edit(2);
        else if (key === "x" || key === "X") edit(3);
        else if (key === " ") step();
        else if (key === "Enter") $("play").click();
        else if (key === "Home") backToStart();
        else if (key === "+" || key === "=") view.zoomAt(1.5, w / 2, h / 2);
        else if (key === "-" || key === "_") view.zoomAt(1 / 1.5, w / 2, h / 2);
        else if (key === "f" || key === "F") view.fit();
        else if (key === "ArrowLeft") view.panBy(pan, 0);
        else if (key === "ArrowRight") view.panBy(-pan, 0);
        else if (key === "ArrowUp") view.panBy(0, pan);
        else if (key === "ArrowDown") view.panBy(0, -pan);
        else if (key === "a" || key === "A") openAtlas();
        else if (key === "?" || key === "h" || key === "H") $("helppanel").hidden = !$("helppanel").hidden;
        else if (key === "Escape") document.querySelectorAll(".panel").forEach((p) => { p.hidden = true; });
        else done = false;
        if (done) event.preventDefault();
    }

    // ---- share link ----

    function linkHash() {
        const parts = ["rule=" + (S.engine.ruleDigits(S.ruleBits) || "none"), "size=" + S.size, "mirror=" + (S.mirror ? 1 : 0),
            "gen=" + S.grid.generation];
        if (S.start.kind === "seed") parts.push("seed=" + S.start.seed);
        if (S.start.kind === "pattern") {
            const rle = encodeURIComponent(S.start.rle);
            if (rle.length <= SHARE_RLE_LIMIT) parts.push("rle=" + rle);
            else parts.push("rle=toolarge");
        }
        return "#" + parts.join("&");
    }

    function updateLink() {
        const hash = linkHash();
        $("link").href = hash;
        if (location.hash !== hash) history.replaceState(null, "", hash);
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

    // Opens "#rule=R&size=N&mirror=0|1&gen=G[&seed=S][&rle=TEXT]"; a bad link says why and
    // keeps the grid on show.
    function openLink(hash) {
        if (!hash || hash.length < 2) return false;
        if (S.grid && hash === linkHash()) return true;
        const p = new URLSearchParams(hash.slice(1));
        try {
            // Each value is read by the engine as every front end reads it ("none", the rule
            // without block sums, too); the link's own spelling is its mirror (0 or 1).
            const mirrorText = p.get("mirror");
            if (mirrorText !== null && mirrorText !== "0" && mirrorText !== "1")
                throw new Error("the mirror \u201c" + mirrorText + "\u201d is neither 0 nor 1");
            const ruleText = p.has("rule") ? p.get("rule") : S.engine.ruleDigits(S.ruleBits);
            const rule = S.grid.parseRule(ruleText, mirrorText === null ? null : mirrorText === "1");
            const size = p.has("size") ? S.grid.readSize(p.get("size")) : S.size;
            const mirror = rule.mirror;
            const generation = S.grid.readGenerations(p.get("gen") || "0");
            // The page steps every generation on the way: it grows at most 10^15 of them.
            if (generation > 1e15) throw new Error("the generation " + p.get("gen") + " is more than the page grows (10^15)");
            let start = { kind: "centre", seed: S.start.seed, rle: "" };
            if (p.has("seed")) start = { kind: "seed", seed: p.get("seed"), rle: "" };
            if (p.has("rle")) {
                if (p.get("rle") === "toolarge") throw new Error("the link's start pattern was too large to be in it");
                start = { kind: "pattern", seed: S.start.seed, rle: p.get("rle") };
            }
            S.playing = false;
            return regrow(size, rule.bits, mirror, start, generation);
        } catch (error) {
            showMessage("The link was not opened: " + error.message);
            return false;
        }
    }

    // ---- atlas ----

    function openAtlas() {
        $("atlaspanel").hidden = false;
        if (!atlas.request) growAtlas();
    }

    function growAtlas() {
        const size = Number($("atlassize").value), generations = Number($("atlasgens").value);
        if (!Number.isInteger(size) || size < 1 || size > 255 || size % 2 === 0) {
            $("atlasprogress").textContent = "the thumbnail size is an odd number from 1 to 255";
            return;
        }
        if (!Number.isInteger(generations) || generations < 0) {
            $("atlasprogress").textContent = "the generations are a whole number from 0";
            return;
        }
        atlas.grow(size, generations, $("atlasmirror").checked);
    }

    function openFromAtlas(bits, request) {
        $("atlaspanel").hidden = true;
        S.playing = false;
        regrow(request.size, bits, request.mirror, { kind: "centre", seed: S.start.seed, rle: "" }, request.generations);
    }

    // ---- start ----

    function init(engine) {
        S.engine = engine;
        $("engine").textContent = flavour === "simd" ? "wasm SIMD" : "wasm scalar";
        view = new window.CellView($("view"), () => {});
        atlas = new window.Atlas($("atlas"), $("atlasprogress"), flavour, openFromAtlas, engine);
        bindControls();
        // A scratch grid reads the link's rule before the first grid exists.
        S.grid = new engine.Grid();
        // The viewer's start, then the link's grid when the address has one (a bad link leaves
        // the start on show and says why).
        const hash = location.hash;
        regrow(S.size, S.ruleBits, S.mirror, S.start, (S.size / 2) | 0);
        if (hash.length > 1) openLink(hash);
        requestAnimationFrame(frame);
        window.vexilant = {
            engine: flavour,
            grow: engine.grow,
            view: {
                state: () => ({ rule: engine.ruleDigits(S.ruleBits), size: S.grid.size, mirror: S.grid.mirror,
                    generation: S.grid.generation, population: S.grid.population, cycleSearching: S.cycleSearching,
                    cycleLimit: S.cycleLimit,
                    preperiod: S.cycle ? S.cycle.preperiod : null, period: S.cycle ? S.cycle.period : null }),
                settled: settled,
                framesShown: () => S.framesShown,
                drawMs: () => S.msPerDraw,
                cells: () => S.grid.cells(),
                cellCanvas: view.cellCanvas,
                view: view,
                rleText: () => S.grid.rleText(),
                link: () => location.href.split("#")[0] + linkHash(),
            },
            atlas: atlas,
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
