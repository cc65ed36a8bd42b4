// SPDX-License-Identifier: MIT
// The page's side of the front ends' agreement test: each case of a JSON table made as the page
// makes it, through engine.js and the SIMD module, and answered as JSON: the grid's RLE text (its
// size, rule, boundary, generation and cells) or the kind of refusal.
//
// usage: node tests/web/agreement_driver.js WEB_DIR CASES.json
// A case: {size, rule, mirror (true, false or null), seed, generations, pattern, symmetrize,
//          keep_rule, limit_size}: a start from the centre cell or a seed, or a pattern placed as a
//          paste places it on a page of the default size; limit_size asks for the cycle limit of a
//          size instead. Prints one JSON array of {rle, warning} | {fault, field, high} | {limit}.
"use strict";
const fs = require("fs");
const path = require("path");

const [webDir, casesFile] = process.argv.slice(2);
const engineApi = require(path.resolve(webDir, "engine.js"));

const PAGE = { size: 127, ruleBits: 0b1000101110, mirror: false };  // the page as it opens

function answer(engine, c) {
    if (c.limit_size !== undefined && c.limit_size !== null) return { limit: engine.defaultCycleLimit(c.limit_size) };
    if (c.cycle) {
        const grid = new engine.Grid();
        try {
            grid.start(c.size, c.rule, c.mirror, c.seed);
            const found = grid.findCycle();
            return { cycle: found ? [found.preperiod, found.period] : null };
        } finally {
            grid.free();
        }
    }
    const grid = new engine.Grid();
    try {
        let warning = "";
        if (c.pattern !== null && c.pattern !== undefined) {
            const page = Object.assign({}, PAGE);
            if (c.rule !== null) {
                const rule = grid.parseRule(c.rule, c.mirror);
                page.ruleBits = rule.bits;
                page.mirror = rule.mirror;
            } else if (c.mirror !== null) {
                page.mirror = c.mirror;
            }
            warning = grid.placePattern(c.pattern, !!c.symmetrize, c.rule !== null, page);
        } else {
            grid.start(c.size, c.rule === null ? PAGE.ruleBits : c.rule, c.mirror, c.seed);
        }
        grid.step(Number(c.generations || 0));
        return { rle: grid.rleText(), warning: warning };
    } catch (error) {
        if (!(error instanceof engineApi.RefusedValue)) throw error;
        return { fault: error.fault, field: error.field, high: error.high, message: error.message };
    } finally {
        grid.free();
    }
}

async function main() {
    const engine = engineApi.wrap(await require(path.resolve(webDir, "vexilant_simd.js"))());
    const cases = JSON.parse(fs.readFileSync(casesFile, "utf8"));
    process.stdout.write(JSON.stringify(cases.map((c) => answer(engine, c))));
}

main().catch((error) => {
    process.stderr.write(String(error && error.stack ? error.stack : error) + "\n");
    process.exit(1);
});
