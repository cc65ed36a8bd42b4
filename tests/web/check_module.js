// SPDX-License-Identifier: MIT
// The engine modules alone in node, against the renderer: the cells of grow() equal the renderer's
// BMP pixels for a table of rules, sizes, boundaries and seeds, in the SIMD and the scalar module;
// RLE out equals the renderer's, RLE in places what --pattern places, and bad input is refused.
//
// usage: node tests/web/check_module.js WEB_DIR VEXILANT_RENDER SCRATCH_DIR
// Prints "ok ..." / "FAILED ..." lines and a last line "web-node: P passed, F failed".
"use strict";
const fs = require("fs");
const path = require("path");
const { execFileSync } = require("child_process");

const [webDir, renderer, scratch] = process.argv.slice(2);
const engineApi = require(path.resolve(webDir, "engine.js"));

let passed = 0, failed = 0;
function check(name, ok, detail) {
    if (ok) {
        passed++;
        console.log("ok      " + name);
    } else {
        failed++;
        console.log("FAILED  " + name + (detail ? ": " + detail : ""));
    }
}

// The cells of a renderer BMP (8-bit, two-entry palette, bottom-up rows of stride (N + 3) & ~3),
// top row first.
function bmpCells(file) {
    const b = fs.readFileSync(file);
    const offset = b.readUInt32LE(10), width = b.readInt32LE(18), height = b.readInt32LE(22);
    const stride = (width + 3) & ~3;
    const cells = new Uint8Array(width * height);
    for (let row = 0; row < height; ++row)
        for (let x = 0; x < width; ++x) cells[row * width + x] = b[offset + (height - 1 - row) * stride + x];
    return { width: width, height: height, cells: cells };
}

function render(args, name) {
    const out = path.join(scratch, name);
    execFileSync(renderer, ["-q", ...args, "-o", out], { stdio: ["ignore", "ignore", "inherit"] });
    return out;
}

function firstDifference(a, b, n) {
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return "cell (" + (i % n) + ", " + Math.floor(i / n) + ")";
    return a.length === b.length ? "" : "lengths " + a.length + " and " + b.length;
}

// rule, size, generations, mirror, seed (and the renderer's digits of a B/S rule): small and large grids, grids below and above the
// vector path's first row, both boundaries, B0 rules, the largest seed.
const CASES = [
    ["12359", 127, 63, false, null],
    ["12359", 1023, 511, false, null],
    ["12359", 1, 3, false, null],
    ["0", 31, 15, false, null],
    ["0123456789", 33, 7, true, null],
    ["13579", 95, 200, true, null],
    ["B1357/S02468", 129, 64, false, "1", "13579"],
    ["2468", 255, 100, true, "18446744073709551615"],
    ["1257", 4095, 40, false, null],
    ["145", 63, 500, true, "4294967296"],
];

async function main() {
    fs.mkdirSync(scratch, { recursive: true });
    const references = CASES.map(([rule, size, gens, mirror, seed, digits], i) => {
        const args = ["-s", String(size), "-g", String(gens), "-r", digits || rule];
        if (mirror) args.push("-m");
        if (seed !== null) args.push("-x", seed);
        return bmpCells(render(args, "case" + i + ".bmp"));
    });

    for (const flavour of ["simd", "scalar"]) {
        const factory = require(path.resolve(webDir, "vexilant_" + flavour + ".js"));
        const engine = engineApi.wrap(await factory());
        check(flavour + ": step path", engine.stepPath === (flavour === "simd" ? "simd128" : "scalar"),
            "runs " + engine.stepPath);
        CASES.forEach(([rule, size, gens, mirror, seed], i) => {
            const cells = engine.grow(rule, size, gens, mirror, seed);
            const ref = references[i];
            const diff = ref.width === size ? firstDifference(cells, ref.cells, size) : "renderer size " + ref.width;
            check(flavour + ": grow(" + [rule, size, gens, mirror, seed].join(", ") + ") equals the renderer", !diff, diff);
        });
    }

    const engine = engineApi.wrap(await require(path.resolve(webDir, "vexilant_simd.js"))());
    const grid = new engine.Grid();

    // The SIMD path against the scalar one, generation by generation under a new random rule each:
    // every odd N to 129 (rows shorter than, as long as and past one vector, odd and even row
    // counts) and two large ones, from random fills, on both boundaries.
    {
        const scalar = engineApi.wrap(await require(path.resolve(webDir, "vexilant_scalar.js"))());
        const a = new engine.Grid(), b = new scalar.Grid();
        let state = 12345, mismatch = "";
        const random = () => (state = (state * 1103515245 + 12345) >>> 0) >>> 8;
        const sizes = [];
        for (let n = 1; n <= 129; n += 2) sizes.push(n);
        sizes.push(1023, 1025);
        for (const n of sizes) {
            for (const mirror of [false, true]) {
                const seed = String(random());
                a.start(n, 0, mirror, seed);
                b.start(n, 0, mirror, seed);
                for (let g = 0; g < 4 && !mismatch; ++g) {
                    a.ruleBits = b.ruleBits = random() & 1023;
                    a.step(1);
                    b.step(1);
                    const diff = firstDifference(a.cells(), b.cells(), n);
                    if (diff) mismatch = "N " + n + " mirror " + mirror + " generation " + (g + 1) + ": " + diff;
                }
            }
        }
        check("the SIMD module's steps equal the scalar module's, N = 1 .. 129, 1023, 1025", !mismatch, mismatch);
        a.free();
        b.free();
    }

    // RLE out: the renderer's bytes, comment lines and all.
    for (const [rule, size, gens, mirror] of [["12359", 63, 31, false], ["12359", 65, 40, true], ["0", 7, 3, false]]) {
        const args = ["-s", String(size), "-g", String(gens), "-r", rule];
        if (mirror) args.push("-m");
        const expected = fs.readFileSync(render(args, "out.rle"), "utf8");
        grid.start(size, rule, mirror, null);
        grid.step(gens);
        check("RLE text of " + [rule, size, gens, mirror].join(", ") + " is the renderer's", grid.rleText() === expected);
    }

    // The cycle: what the renderer's --cycle --json finds, for orbits that repeat and one that
    // does not within its limit.
    for (const [rule, size, mirror, limit] of [["12359", 9, false, 1000], ["135", 27, true, 5000],
                                              ["0234", 41, false, 1000], ["12359", 31, false, 300]]) {
        const args = ["-q", "-s", String(size), "-r", rule, "--cycle", "--json", "--cycle-limit", String(limit)];
        if (mirror) args.push("-m");
        const said = JSON.parse(execFileSync(renderer, args, { stdio: ["ignore", "pipe", "inherit"] }).toString());
        grid.start(size, rule, mirror, null);
        const found = grid.findCycle(limit);
        const same = found === null ? said.period === null
                                    : found.preperiod === said.preperiod && found.period === said.period;
        check("the cycle of " + [rule, size, mirror].join(", ") + " is the renderer's", same,
              JSON.stringify(found) + " against " + JSON.stringify(said));
    }

    // RLE in: a pattern of its own rule, grown, equals the renderer's --pattern; symmetrize joins.
    const pattern = "#C a cross\nx = 3, y = 3, rule = B12/S01\nbob$3o$bob!\n";
    const patternFile = path.join(scratch, "cross.rle");
    fs.writeFileSync(patternFile, pattern);
    const ref = bmpCells(render(["-s", "41", "-g", "20", "--pattern", patternFile], "cross.bmp"));
    grid.start(41, "0", false, null);
    grid.loadRle(pattern, false, false);
    grid.step(20);
    check("a pattern placed and grown equals the renderer's --pattern",
        !firstDifference(grid.cells(), ref.cells, 41) && grid.ruleBits === 0b110, "rule bits " + grid.ruleBits);
    const lopsided = "x = 2, y = 1\n2o!\n";
    grid.start(9, "12359", false, null);
    let message = "";
    try { grid.loadRle(lopsided, false, true); } catch (e) { message = e.message; }
    check("an asymmetric pattern is refused, saying why", /eight symmetries/.test(message), message);
    grid.loadRle(lopsided, true, true);
    // Two cells, the centre and its left neighbour: their eight images are the centre and its four neighbours.
    check("symmetrize joins the eight images", grid.population === 5, "population " + grid.population);

    // A pasted pattern, read once by placePattern: the grid it names when the page takes that
    // size (a torus as the mirror grid), else the page's size, with the named torus's mirror mode
    // or else the page's; placed as loadRle places it on that grid, with the same warnings.
    const page = { size: 41, ruleBits: 0b1000101110, mirror: false };
    const body = "o3bo$b3o$bobo$b3o$o3bo!\n";
    for (const [name, text, keepRule, size, mirror, warning] of [
        ["its own bounded grid", "x = 5, y = 5, rule = B23/S12:P21,21\n" + body, false, 21, false, /^$/],
        ["its own torus", "x = 5, y = 5, rule = B23/S12:T20,20\n" + body, false, 21, true, /^$/],
        ["a grid too large for the page", "x = 5, y = 5, rule = B23/S12:P9001,9001\n" + body, false, 41, false,
            /P9001,9001 is not the grid's of 41 cells/],
        ["a torus too large for the page", "x = 5, y = 5, rule = B23/S12:T9000,9000\n" + body, true, 41, true,
            /T9000,9000 is not the grid's/],
        ["no grid", "x = 5, y = 5, rule = B23/S12\n" + body, true, 41, false, /^$/],
    ]) {
        const placed = new engine.Grid(), loaded = new engine.Grid();
        const warned = placed.placePattern(text, false, keepRule, page);
        loaded.start(size, page.ruleBits, mirror, null);
        loaded.loadRle(text, false, keepRule);
        const loadedWarned = loaded.reason();  // before rleText, which takes its place
        const facts = [placed.size, placed.mirror, placed.ruleBits, placed.generation, placed.population];
        const expected = [size, mirror, keepRule ? page.ruleBits : 0b1100, 0, 12];
        check("a pattern naming " + name + " is placed on the grid of " + size,
            facts.join() === expected.join() && warning.test(warned), facts.join() + " warned \"" + warned + "\"");
        check("a pattern naming " + name + " is placed as loadRle places it",
            placed.rleText() === loaded.rleText() && warned === loadedWarned, warned + " / " + loadedWarned);
        placed.free();
        loaded.free();
    }
    for (const [name, text, words] of [["a text with no header", "hello", /header/i],
                                       ["a Klein bottle", "x = 1, y = 1, rule = B1/S0:K21,21\no!\n", /Klein bottle/],
                                       ["an asymmetric pattern", "x = 2, y = 1, rule = B1/S0\n2o!\n",
                                           /eight symmetries.*\u201csymmetrize\u201d joins/]]) {
        const placed = new engine.Grid();
        let text_ = "";
        try { placed.placePattern(text, false, false, page); } catch (e) { text_ = e.message; }
        check(name + " is not placed, saying why (" + text_ + ")", words.test(text_) && placed.population === 0);
        placed.free();
    }

    // A cell set at (column, row) shows at its eight mirror images, and the grid steps as the
    // renderer steps the same cells read back from their RLE.
    {
        const drawn = new engine.Grid();
        drawn.start(41, "12359", false, null);
        drawn.setCell(27, 16, 1);
        const images = [[27, 16], [13, 16], [27, 24], [13, 24], [24, 27], [16, 27], [24, 13], [16, 13]];
        const cells = drawn.cells();
        const live = [];
        cells.forEach((v, i) => { if (v) live.push([i % 41, Math.floor(i / 41)]); });
        const want = images.concat([[20, 20]]).map(String).sort();
        check("a set cell is live at its eight mirror images", live.map(String).sort().join() === want.join(),
            JSON.stringify(live));
        const file = path.join(scratch, "drawn.rle");
        fs.writeFileSync(file, drawn.rleText(true));
        drawn.step(9);
        const grown = bmpCells(render(["-g", "9", "--pattern", file], "drawn.bmp"));
        const diff = firstDifference(drawn.cells(), grown.cells, 41);
        check("the drawn grid steps as the renderer steps its RLE", !diff, diff);
        drawn.free();
    }

    // The history: back() gives the generations before, exactly, as many as the limit keeps.
    {
        const h = new engine.Grid();
        h.start(63, "12359", true, "5");
        h.historyLimit = 10;
        const seen = [h.cells()];
        for (let g = 0; g < 15; ++g) { h.step(1); seen.push(h.cells()); }
        h.step(4);  // one call of several generations keeps the last of them too
        for (let g = 0; g < 4; ++g) seen.push(null);
        let ok = h.history === 10, backs = 0;
        while (h.back()) {
            ++backs;
            const at = h.generation;
            if (seen[at] && firstDifference(h.cells(), seen[at], 63)) ok = false;
        }
        check("back() steps through the last 10 generations exactly", ok && backs === 10 && h.generation === 9,
            "backs " + backs + ", generation " + h.generation);
        h.free();
    }

    // The module's GIF is the renderer's file but for the comment block holding the picture's notes.
    for (const [rule, size, gens, mirror, scale, delay] of [["12359", 41, 12, false, 2, 50], ["1357", 31, 7, true, 1, 120]]) {
        const args = ["-s", String(size), "-g", String(gens), "-r", rule, "--scale", String(scale), "--delay", String(delay)];
        if (mirror) args.push("-m");
        const theirs = fs.readFileSync(render(args, "theirs.gif"));
        const g = new engine.Grid();
        g.start(size, rule, mirror, null);
        const ours = Buffer.from(g.gif(gens, scale, delay));
        // The comment extension (0x21 0xfe, sub-blocks to a 0) follows the loop extension.
        const at = ours.indexOf(Buffer.from([0x21, 0xfe]));
        let end = at + 2;
        while (at >= 0 && ours[end] !== 0) end += ours[end] + 1;
        const comment = at < 0 ? "" : ours.subarray(at + 3, end).toString("latin1");
        const stripped = at < 0 ? ours : Buffer.concat([ours.subarray(0, at), ours.subarray(end + 1)]);
        check("the module's GIF of " + args.join(" ") + " is the renderer's bytes with the notes",
            stripped.equals(theirs) && g.generation === 0 && /"Rule": "\d+", "Generations": "0 to \d+"/.test(comment),
            ours.length + " and " + theirs.length + " bytes; " + comment);
        g.free();
    }

    // A pattern's name and comments as they are written, the program's own #CXRLE left out.
    {
        const n = new engine.Grid();
        n.placePattern("#N cross <b>\r\n#C first\n#CXRLE Gen=0\n#c  second\nx = 3, y = 3, rule = B12/S01\nbob$3o$bob!\n",
            false, false, page);
        const notes = n.patternNotes();
        check("a pattern's name and comments are read", JSON.stringify(notes) ===
            JSON.stringify({ name: "cross <b>", comments: ["first", "second"] }), JSON.stringify(notes));
        n.free();
    }

    // The canvas words are the cells: opaque white where live, opaque black where dead.
    grid.start(63, "12359", true, "7");
    grid.step(9);
    const words = new Uint32Array(grid.pixelsView().slice().buffer), shown = grid.cells();
    check("the canvas pixels are the cells in black and white",
        shown.every((v, i) => words[i] === (v ? 0xffffffff : 0xff000000)) && words.length === 63 * 63);

    const refusals = [
        ["a text with no header", () => grid.loadRle("hello", false, true), /header/i],
        ["a pattern larger than the grid", () => { grid.start(3, "1", false, null); grid.loadRle("x = 5, y = 5\n5o!\n", true, true); }, /larger than the grid/],
        ["a size typed as letters", () => grid.start("abc", "1", false, null), /the size \u201cabc\u201d is not a whole number/],
        ["a size past the page's limit", () => grid.start(8193, "1", false, null), /the size 8193 is out of range: the grid is 1 to 8191/],
        ["a rule whose m is set off", () => grid.start(63, "135m", false, null), /the rule \u201c135m\u201d conflicts with the mirror setting/],
        ["a bad rule", () => grid.start(63, "B3/S2x", false, null), /./],
        ["a seed past 2^64 - 1", () => grid.start(63, "1", false, "18446744073709551616"), /seed/],
    ];
    for (const [name, act, pattern_] of refusals) {
        let text = "";
        try { act(); } catch (e) { text = e.message; }
        check(name + " is refused (" + text + ")", pattern_.test(text) && text.length > 0);
    }

    // A pattern larger than the page's grid gets the smallest grid that holds it.
    const wide = new engine.Grid();
    wide.placePattern("x = 43, y = 1, rule = B1/S0\n43o!\n", true, false, page);
    check("a pattern larger than the page's grid is placed on the smallest that holds it", wide.size === 43,
        "size " + wide.size);
    wide.free();
    // An even size is the next odd one, as every front end makes it.
    grid.start(64, "1", false, null);
    check("an even size is the next odd one", grid.size === 65, "size " + grid.size);

    // The rule's spellings the engine writes read back as the engine reads them, for every rule.
    let bad = -1;
    for (let bits = 0; bits < 1024 && bad < 0; ++bits) {
        if (grid.parseRule(engine.ruleBs(bits)).bits !== bits) bad = bits;
        if (grid.parseRule(engine.ruleDigits(bits)).bits !== bits) bad = bits;
    }
    check("B/S and digit texts of all 1024 rules read back as the engine reads them", bad < 0, "rule bits " + bad);
    grid.free();

    // The census files the renderer writes, read by the page's reader: the same rows from CSV,
    // JSON and SQLite, typed by the engine's columns, the largest seed exact; what is no census
    // is refused, saying why.
    {
        const censusFile = require(path.resolve(webDir, "census_file.js"));
        const SQL = await require(path.resolve(webDir, "sql-wasm.js"))();
        const schema = grid.censusSchema();
        const plan = ["--census", "--rules", "0-7,1357m", "-s", "15", "-x", "1,9223372036854775807", "--cycle-limit", "300"];
        const read = (bytes) => censusFile.readCensus(bytes, schema, () => SQL);
        const shown = (rows) => JSON.stringify(rows, (k, v) => typeof v === "bigint" ? v.toString() + "n" : v);
        const forms = {};
        for (const form of ["csv", "json", "sqlite"]) forms[form] = await read(fs.readFileSync(render(plan, "census." + form)));
        const rows = forms.csv.rows;
        check("census: the renderer's CSV, JSON and SQLite read as the same rows",
            rows.length === 18 && shown(forms.json.rows) === shown(rows) && shown(forms.sqlite.rows) === shown(rows) &&
            forms.sqlite.form === "sqlite" && forms.json.form === "json", shown(forms.json.rows).slice(0, 300));
        const big = rows.find((r) => typeof r.seed === "bigint");
        check("census: the largest seed stays exact, the values take the columns' types",
            big && big.seed === 9223372036854775807n && rows[0].mirror === false && rows[0].size === 15 &&
            typeof rows[0].class === "string" && rows.some((r) => r.period === null) === rows.some((r) => r.class === "no cycle"),
            shown(rows[1]));
        const empty = new SQL.Database();
        empty.run("CREATE TABLE other (x INTEGER)");
        const csv = fs.readFileSync(path.join(scratch, "census.csv"), "utf8");
        const refused = [
            [Buffer.from(csv.replace("rule,rule_bs", "rule,bs")), "its first line is not the census header"],
            [Buffer.from(csv.replace(/,dies out$/m, ",dies")), "line 2: the class \u201cdies\u201d is none of"],
            [Buffer.from(csv.replace(/^([^,\n]*,[^,\n]*,)15,/m, "$1fifteen,")), "size \u201cfifteen\u201d is not a whole number"],
            [Buffer.from('[{"rule": "1"}]'), "row 1 has no rule_bs"],
            [Buffer.from('{"rule": "1"}'), "it is not an array of census rows"],
            [Buffer.from('[{"rule": 1'), "it is not JSON"],
            [Buffer.from(empty.export()), "it holds no table census"],
        ];
        for (const [bytes, words] of refused) {
            let said = "";
            await read(new Uint8Array(bytes)).then(() => { said = "read"; }, (error) => { said = error.message; });
            check("census: refused, saying " + words, said.includes(words), said);
        }
    }

    console.log("web-node: " + passed + " passed, " + failed + " failed");
    process.exit(failed === 0 && passed > 0 ? 0 : 1);
}

main().catch((e) => {
    console.log("FAILED  " + e.stack);
    console.log("web-node: " + passed + " passed, " + (failed + 1) + " failed");
    process.exit(1);
});
