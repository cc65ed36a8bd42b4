// SPDX-License-Identifier: MIT
// The engine module's JavaScript face: grids over the module's C functions, grow(), and the
// choice between the wasm SIMD and the scalar module. Loads in the page, in a worker and in node.
//
// Every value the page takes from its user (a size, a rule and the mirror setting, a seed, a
// generation count, a pattern) is read by the engine, as the renderer and the Python module read
// it; a refusal comes back as data and is worded here for the page (RefusedValue).
(function (root) {
    "use strict";

    // The smallest module with a v128 instruction: an engine that validates it runs wasm SIMD.
    const SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1,
        8, 0, 65, 0, 253, 15, 253, 98, 11]);

    function simdSupported() {
        try {
            return typeof WebAssembly === "object" && WebAssembly.validate(SIMD_PROBE);
        } catch (e) {
            return false;
        }
    }

    // Largest N the page takes: its picture, as the module's RGBA words and the canvas's copy,
    // is 2 x 4 N^2 bytes (540 MB here); a larger grid could exhaust the module's memory, which
    // ends the module instead of failing one call.
    const MAX_SIZE = 8191;

    // The most text of a pattern the page takes, by every route (a file, its inflated bytes, a
    // paste, a drop, a link): 64 MiB as UTF-8. A longer one is refused before the engine reads it.
    const MAX_PATTERN_BYTES = 64 * 1024 * 1024;

    // The refusal of a pattern of `bytes` bytes (or more: at least) past MAX_PATTERN_BYTES, as the
    // page words it; what is "the file", "the text" or "it inflates to".
    function patternTooLarge(what, bytes, atLeast) {
        return new RefusedValue("pattern", { fault: "unusable", value: String(bytes), low: 0, high: MAX_PATTERN_BYTES,
            forms: "", remedy: "", detail: what + " " + (atLeast ? "more than " : "") + bytes + " bytes, larger than any " +
                "pattern the page opens (64 MiB)" });
    }

    // The palette's trail levels after the dead and the live colour (the module's TRAIL_LEVELS).
    const TRAIL_LEVELS = 8;
    const TRAILS = { none: 0, age: 1, death: 2 };

    // The page's words for the setting that would mend a refusal of a pattern.
    const REMEDY_HINTS = {
        "larger size": " (choose a larger size)",
        "size": " (choose the grid's size)",
        "rule": " (\u201ckeep the current rule\u201d uses the page's rule instead)",
        "symmetrize": " (\u201csymmetrize\u201d joins the eight mirror images)",
    };

    // The page's sentence for a refusal of the value the page calls field ("size", "rule", ...).
    function pageWords(field, r) {
        switch (r.fault) {
            case "out of range": return "the " + field + " " + r.value + " is out of range: " + r.detail;
            case "not a number": return "the " + field + " \u201c" + r.value + "\u201d is not a whole number";
            case "empty": return "the " + field + " is empty" + (r.detail ? ": " + r.detail : "");
            case "conflict": return "the " + field + " \u201c" + r.value + "\u201d conflicts with the mirror setting: " + r.detail;
            case "unusable": return r.detail + (REMEDY_HINTS[r.remedy] || "");
            default: return "the " + field + " \u201c" + r.value + "\u201d is not valid: " + r.detail;
        }
    }

    // A value the engine refused: fault, value, low, high, forms, detail and remedy as the engine
    // decided them, field the page's name for the value.
    class RefusedValue extends Error {
        constructor(field, refusal) {
            super(pageWords(field, refusal));
            this.name = "RefusedValue";
            this.field = field;
            Object.assign(this, refusal);
        }
    }

    // The page's mirror setting for the engine: none (the rule's m decides), off, on.
    function mirrorSetting(mirror) {
        return mirror === undefined || mirror === null ? 0 : mirror ? 2 : 1;
    }

    // The engine on one instantiated module M.
    function wrap(M) {
        function withText(text, use) {
            const bytes = M.lengthBytesUTF8(text) + 1;
            const pointer = M._malloc(bytes);
            M.stringToUTF8(text, pointer, bytes);
            try {
                return use(pointer);
            } finally {
                M._free(pointer);
            }
        }

        // A pattern's text as the engine takes it: refused past MAX_PATTERN_BYTES, first by its
        // length (each UTF-16 unit is at least one byte), then by its bytes.
        function withPattern(text, use) {
            text = String(text);
            if (text.length > MAX_PATTERN_BYTES) throw patternTooLarge("the text is", MAX_PATTERN_BYTES, true);
            const bytes = M.lengthBytesUTF8(text);
            if (bytes > MAX_PATTERN_BYTES) throw patternTooLarge("the text is", bytes, false);
            return withText(text, use);
        }

        function withWords(words, use) {
            const pointer = M._malloc(Math.max(4, words.length * 4));
            new Uint32Array(M.HEAPU8.buffer, pointer, words.length).set(words);
            try {
                return use(pointer);
            } finally {
                M._free(pointer);
            }
        }

        class Grid {
            constructor() {
                this.handle = M._vx_new();
            }
            free() {
                if (this.handle) M._vx_free(this.handle);
                this.handle = 0;
            }
            reason() {
                return M.UTF8ToString(M._vx_text(this.handle));
            }
            // The refusal the last call left, as the page words it for field.
            refused(field) {
                return new RefusedValue(field, JSON.parse(this.reason()));
            }
            // A size as typed ("127"; an even size is the next odd one), up to the page's largest.
            readSize(text) {
                const size = withText(String(text), (p) => M._vx_read_size(this.handle, p, MAX_SIZE));
                if (size === 0) throw this.refused("size");
                return size;
            }
            // Rule bits (0 .. 1023) and mirror flag of a rule given as bits or as text: digits
            // ("12359", "m" for mirror) or B/S ("B1235/S01248"), beside the page's mirror setting
            // (true, false, or null for none). Throws a RefusedValue for a bad rule or a rule
            // whose m is set off.
            parseRule(rule, mirror) {
                if (typeof rule === "number") {
                    if (!Number.isInteger(rule) || rule < 0 || rule > 1023)
                        throw new RangeError("rule bits are a whole number from 0 to 1023, not " + rule);
                    return { bits: rule, mirror: mirror === true };
                }
                const read = withText(String(rule), (p) => M._vx_read_rule(this.handle, p, mirrorSetting(mirror)));
                if (read < 0) throw this.refused("rule");
                return { bits: read & 1023, mirror: (read & 1024) !== 0 };
            }
            // A seed as typed: the text, once the engine takes it.
            readSeed(text) {
                if (withText(String(text), (p) => M._vx_read_seed(this.handle, p)) === 0) throw this.refused("seed");
                return String(text);
            }
            // A count of generations as typed.
            readGenerations(text) {
                const count = withText(String(text), (p) => M._vx_read_generations(this.handle, p));
                if (count < 0) throw this.refused("generation");
                return count;
            }
            // Generation 0 of an N x N grid: the centre cell, or the random fill of seed (a decimal
            // text or number; null, undefined and "" are the centre cell). size as readSize takes
            // it, rule and mirror as parseRule.
            start(size, rule, mirror, seed) {
                const n = this.readSize(size);
                const parsed = this.parseRule(rule, mirror);
                const seeded = !(seed === null || seed === undefined || seed === "");
                const status = seeded
                    ? withText(String(seed), (p) => M._vx_read_seed(this.handle, p) === 0 ? -1
                        : M._vx_start(this.handle, n, parsed.bits, parsed.mirror ? 1 : 0, p))
                    : M._vx_start(this.handle, n, parsed.bits, parsed.mirror ? 1 : 0, 0);
                if (status !== 0) throw this.refused(status < 0 ? "seed" : "grid");
            }
            // Places RLE text on the grid (all dead first); throws with the reason for a bad one,
            // leaving every cell dead.
            loadRle(text, symmetrize, keepRule) {
                const status = withPattern(text, (p) =>
                    M._vx_load_rle(this.handle, p, symmetrize ? 1 : 0, keepRule ? 1 : 0));
                if (status !== 0) throw this.refused("pattern");
            }
            // A pasted or dropped pattern, its text read once, as a new grid at generation 0 on the
            // grid every front end chooses for it: the file's own (":P255,255", a torus ":T40,40"
            // as the mirror grid of 41), else page.size, or the smallest that holds it; mirror mode
            // a torus file's, else page.mirror; under page.ruleBits unless the file's rule is taken
            // (not keepRule). Returns the warnings ("" for none); throws a RefusedValue for a bad
            // pattern.
            placePattern(text, symmetrize, keepRule, page) {
                const status = withPattern(text, (p) => M._vx_place_pattern(this.handle, p, symmetrize ? 1 : 0,
                    keepRule ? 1 : 0, page.size, page.ruleBits, page.mirror ? 1 : 0, MAX_SIZE));
                if (status !== 0) throw this.refused("pattern");
                return this.reason();
            }
            step(count) {
                let left = Math.max(0, Math.floor(count));
                // The C side counts in 32 bits.
                while (left > 0) {
                    const now = Math.min(left, 0x40000000);
                    M._vx_step(this.handle, now);
                    left -= now;
                }
                return this.generation;
            }
            // The exact cycle of the orbit from the grid as it is: {preperiod, period} counted from
            // now, or null when none is found within limit generations (default: the engine's
            // limit for the grid's size, the renderer's and the module's).
            findCycle(limit) {
                const most = limit === undefined ? defaultCycleLimit(this.size) : limit;
                if (M._vx_find_cycle(this.handle, most) === 0) return null;
                return this.cycleFound();
            }
            // The same search a slice at a time, for a page that must not wait: beginCycle, then
            // advanceCycle(steps) until it returns the answer ({found, preperiod, period,
            // searched}); it returns null while the search goes on.
            beginCycle(limit) {
                const most = limit === undefined ? defaultCycleLimit(this.size) : limit;
                return M._vx_cycle_begin(this.handle, most) !== 0;
            }
            advanceCycle(steps) {
                if (M._vx_cycle_advance(this.handle, steps) === 0) return null;
                return { found: M._vx_cycle_found(this.handle) !== 0, searched: M._vx_cycle_searched(this.handle),
                    preperiod: M._vx_cycle_preperiod(this.handle), period: M._vx_cycle_period(this.handle) };
            }
            cycleFound() {
                return { preperiod: M._vx_cycle_preperiod(this.handle), period: M._vx_cycle_period(this.handle) };
            }
            // The generation count exactly, as decimal text (the number above is exact to 2^53).
            get generationText() { return M.UTF8ToString(M._vx_generation_text(this.handle)); }
            // The same count as a BigInt, to compare and count with exactly.
            get generationBig() { return BigInt(this.generationText); }
            // Begins growing to generation `target` (a count as text, exact to 2^64 - 1) in the
            // orbit's own time: true when growAdvance is to run it, false when the page must step
            // (trails on, or no memory for the search). Throws a RefusedValue for a bad count.
            growTo(target) {
                const begun = withText(String(target), (p) => M._vx_grow_begin(this.handle, p));
                if (begun < 0) throw this.refused("generation");
                return begun === 1;
            }
            // Runs the growth on by about `steps` generations: true once the grid is at its target.
            growAdvance(steps) { return M._vx_grow_advance(this.handle, steps) !== 0; }
            // The generations grown so far on the way, for the progress.
            get grown() { return M._vx_grow_grown(this.handle); }
            get generation() { return M._vx_generation(this.handle); }
            get population() { return M._vx_population(this.handle); }
            get size() { return M._vx_size(this.handle); }
            get mirror() { return M._vx_mirror(this.handle) !== 0; }
            set mirror(on) { M._vx_set_mirror(this.handle, on ? 1 : 0); }
            get ruleBits() { return M._vx_rule_bits(this.handle); }
            set ruleBits(bits) { M._vx_set_rule_bits(this.handle, bits); }
            // 0 invert, 1 centre cell, 2 dual.
            edit(kind) {
                M._vx_edit(this.handle, kind);
            }
            // The N x N cells, top row first, 0/1 each: a view into the module's memory, valid
            // until the next call on the module (copy it to keep it).
            cellsView() {
                const n = this.size;
                const pointer = M._vx_cells(this.handle);
                return new Uint8Array(M.HEAPU8.buffer, pointer, n * n);
            }
            cells() { return this.cellsView().slice(); }
            // The cells as canvas RGBA bytes (black dead, white live), a view valid as cellsView's.
            pixelsView() {
                const n = this.size;
                const pointer = M._vx_pixels(this.handle);
                return new Uint8ClampedArray(M.HEAPU8.buffer, pointer, n * n * 4);
            }
            // The cells as the renderer's RLE, at their generation, or with asStart at generation 0.
            rleText(asStart) { return M.UTF8ToString(M._vx_rle_text(this.handle, asStart ? 1 : 0)); }
            // The look: colours as 0xRRGGBB numbers (dead, live, then TRAIL_LEVELS trail levels) and
            // trails "none", "age" or "death". A change of trails counts them anew from the cells.
            setLook(colors, trails) {
                withWords(Uint32Array.from(colors), (p) => M._vx_set_look(this.handle, p, colors.length, TRAILS[trails] || 0));
            }
            // Sets column, row (row 0 at the top) live or dead, with its eight mirror images.
            setCell(column, row, live) { M._vx_set_cell(this.handle, column, row, live ? 1 : 0); }
            cellAt(column, row) { return this.cellsView()[row * this.size + column]; }
            // How many generations back the grid keeps (within the module's memory bound), and how
            // many it holds now; back() steps to the one before (false when it holds none).
            set historyLimit(count) { M._vx_set_history(this.handle, count); }
            get history() { return M._vx_history(this.handle); }
            back() { return M._vx_back(this.handle) !== 0; }
            // The placed pattern's {name, comments}: its own texts, to show as text.
            patternNotes() { return JSON.parse(M.UTF8ToString(M._vx_pattern_notes(this.handle))); }
            // The renderer's PNG text of the grid on show: {Software, Rule, Generations, Size, Mirror}.
            pictureNotes() { return JSON.parse(M.UTF8ToString(M._vx_picture_notes(this.handle))); }
            // Each cell's palette index (N x N, top row first) in the look's colours: a view valid
            // as cellsView's.
            indexesView() {
                const n = this.size;
                return new Uint8Array(M.HEAPU8.buffer, M._vx_indexes(this.handle), n * n);
            }
            // The animated GIF of the grid on show and the `generations` after it, each cell scale x
            // scale pixels, delayMs a frame: the renderer's frames, in the look's colours. The grid on
            // show stays. A copy of the bytes; throws a RefusedValue ("animation") when it cannot be made.
            gif(generations, scale, delayMs) {
                const pointer = M._vx_gif(this.handle, generations, scale, delayMs);
                if (pointer === 0) throw this.refused("animation");
                return new Uint8Array(M.HEAPU8.buffer, pointer, M._vx_bytes_length(this.handle)).slice();
            }
            // The census table's columns and classes, as the renderer and the module write them.
            censusSchema() { return JSON.parse(M.UTF8ToString(M._vx_census_schema(this.handle))); }
        }

        function defaultCycleLimit(size) { return M._vx_default_cycle_limit(size); }

        // The rule's spellings, as the engine writes them: "12359" (digits, "" for none) and
        // "B1235/S01248".
        const scratch = new Grid();
        function ruleDigits(bits) {
            scratch.ruleBits = bits;
            return M.UTF8ToString(M._vx_rule_text(scratch.handle, 0));
        }
        function ruleBs(bits) {
            scratch.ruleBits = bits;
            return M.UTF8ToString(M._vx_rule_text(scratch.handle, 1));
        }

        // The N x N cells after `generations` from the centre cell (seed null) or a seed's fill.
        function grow(rule, size, generations, mirror, seed) {
            const grid = new Grid();
            try {
                grid.start(size, rule, mirror, seed);
                grid.step(generations);
                return grid.cells();
            } finally {
                grid.free();
            }
        }

        return { Grid: Grid, grow: grow, stepPath: M.UTF8ToString(M._vx_step_path()), defaultCycleLimit: defaultCycleLimit,
            ruleDigits: ruleDigits, ruleBs: ruleBs };
    }

    const api = { wrap: wrap, simdSupported: simdSupported, RefusedValue: RefusedValue, MAX_SIZE: MAX_SIZE,
        MAX_PATTERN_BYTES: MAX_PATTERN_BYTES, patternTooLarge: patternTooLarge, TRAIL_LEVELS: TRAIL_LEVELS };
    root.VexilantEngine = api;
    if (typeof module === "object" && module.exports) module.exports = api;
})(typeof self !== "undefined" ? self : globalThis);
