// SPDX-License-Identifier: MIT
// The engine module's JavaScript face: grids over the module's C functions, grow(), and the
// choice between the wasm SIMD and the scalar module. Loads in the page, in a worker and in node.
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

    const SEED_LIMIT = (1n << 64n) - 1n;
    // Largest N the page takes: its picture, as the module's RGBA words and the canvas's copy,
    // is 2 x 4 N^2 bytes (540 MB here); a larger grid could exhaust the module's memory, which
    // ends the module instead of failing one call.
    const MAX_SIZE = 8191;

    // [seeded, low 32 bits, high 32 bits] of a seed given as a number, a decimal text or a BigInt;
    // null, undefined and "" are the centre-cell start. A bad seed throws, saying why.
    function seedParts(seed) {
        if (seed === null || seed === undefined || seed === "") return [0, 0, 0];
        const text = String(seed).trim();
        if (!/^[0-9]{1,20}$/.test(text) || BigInt(text) > SEED_LIMIT)
            throw new Error('invalid seed "' + text + '": a seed is a whole number from 0 to ' + SEED_LIMIT);
        const value = BigInt(text);
        return [1, Number(value & 0xffffffffn), Number(value >> 32n)];
    }

    // Throws, saying why, for a size the page does not take; the engine refuses the rest.
    function checkSize(size) {
        if (!Number.isInteger(size)) throw new Error("invalid size " + size + ": a size is a whole odd number");
        if (size > MAX_SIZE)
            throw new Error("the grid size " + size + " is larger than the page takes: " + MAX_SIZE + " at most");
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
            // Rule bits (0 .. 1023) and mirror flag of a rule given as bits or as text: digits
            // ("12359", "m" for mirror) or B/S ("B1235/S01248"). Throws for a bad rule.
            parseRule(rule) {
                if (typeof rule === "number") {
                    if (!Number.isInteger(rule) || rule < 0 || rule > 1023)
                        throw new Error("invalid rule " + rule + ": rule bits are a number from 0 to 1023");
                    return { bits: rule, mirror: false };
                }
                const bits = withText(String(rule), (p) => M._vx_parse_rule(this.handle, p));
                if (bits < 0) throw new Error(this.reason());
                return { bits: bits, mirror: this.reason() === "m" };
            }
            // Generation 0 of an N x N grid: the centre cell, or the random fill of seed.
            start(size, rule, mirror, seed) {
                const parsed = this.parseRule(rule);
                const parts = seedParts(seed);
                checkSize(size);
                const on = mirror === undefined || mirror === null ? parsed.mirror : !!mirror;
                if (M._vx_start(this.handle, size, parsed.bits, on ? 1 : 0, parts[0], parts[1], parts[2]) !== 0)
                    throw new Error(this.reason());
            }
            // Places RLE text on the grid (all dead first); throws with the reason for a bad one,
            // leaving every cell dead.
            loadRle(text, symmetrize, keepRule) {
                const status = withText(String(text), (p) =>
                    M._vx_load_rle(this.handle, p, symmetrize ? 1 : 0, keepRule ? 1 : 0));
                if (status !== 0) throw new Error(this.reason());
            }
            // A pasted or dropped pattern, its text read once, as a new grid at generation 0: on
            // the grid the file names (":P255,255", a torus ":T40,40" as the mirror grid of 41)
            // when the page takes its size, else on page.size with page.mirror; under page.ruleBits
            // unless the file's rule is taken (not keepRule). Returns the warnings ("" for none);
            // throws with the reason for a bad pattern, the grid then holding no pattern.
            placePattern(text, symmetrize, keepRule, page) {
                checkSize(page.size);
                const status = withText(String(text), (p) => M._vx_place_pattern(this.handle, p, symmetrize ? 1 : 0,
                    keepRule ? 1 : 0, page.size, page.ruleBits, page.mirror ? 1 : 0, MAX_SIZE));
                if (status !== 0) throw new Error(this.reason());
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
            // now, or null when none is found within limit generations.
            findCycle(limit) {
                if (M._vx_find_cycle(this.handle, limit) === 0) return null;
                return { preperiod: M._vx_cycle_preperiod(this.handle), period: M._vx_cycle_period(this.handle) };
            }
            get generation() { return M._vx_generation(this.handle); }
            get population() { return M._vx_population(this.handle); }
            get size() { return M._vx_size(this.handle); }
            get mirror() { return M._vx_mirror(this.handle) !== 0; }
            set mirror(on) { M._vx_set_mirror(this.handle, on ? 1 : 0); }
            get ruleBits() { return M._vx_rule_bits(this.handle); }
            set ruleBits(bits) { M._vx_set_rule_bits(this.handle, bits); }
            // 0 invert, 1 centre cell, 2 dual, 3 random fill of seed.
            edit(kind, seed) {
                const parts = seedParts(kind === 3 ? seed : null);
                M._vx_edit(this.handle, kind, parts[1], parts[2]);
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
            rleText() { return M.UTF8ToString(M._vx_rle_text(this.handle)); }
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

        return { Grid: Grid, grow: grow, stepPath: M.UTF8ToString(M._vx_step_path()) };
    }

    // Rule bits as digits: "12359" for the bits of 1, 2, 3, 5 and 9.
    function ruleDigits(bits) {
        let text = "";
        for (let b = 0; b < 10; ++b) if (bits & (1 << b)) text += b;
        return text;
    }

    // Golly's B/S notation of rule bits: born on n when bit n is set, survives on n when bit n + 1 is.
    function ruleBs(bits) {
        let born = "", survive = "";
        for (let n = 0; n <= 8; ++n) {
            if (bits & (1 << n)) born += n;
            if (bits & (1 << (n + 1))) survive += n;
        }
        return "B" + born + "/S" + survive;
    }

    const api = { wrap: wrap, simdSupported: simdSupported, seedParts: seedParts, ruleDigits: ruleDigits,
        ruleBs: ruleBs, MAX_SIZE: MAX_SIZE };
    root.VexilantEngine = api;
    if (typeof module === "object" && module.exports) module.exports = api;
})(typeof self !== "undefined" ? self : globalThis);
