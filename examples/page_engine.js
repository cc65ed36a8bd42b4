// The page's engine in a script: grow a rule, read its population, find its cycle and take its
// cells as RLE, with the same calls the page makes. The page itself offers grow() to scripts as
// window.vexilant.grow (docs/page.md); here the module runs in node.
//
// usage: node examples/page_engine.js WEB_DIR [RULE [SIZE [GENERATIONS]]]
// WEB_DIR is the folder scripts/build-web.sh wrote (or /usr/share/vexilant/web).
// SPDX-License-Identifier: MIT
"use strict";
const path = require("path");

const [webDir, rule = "12359", size = "127", generations = "63"] = process.argv.slice(2);
if (!webDir) {
    console.error("usage: node examples/page_engine.js WEB_DIR [RULE [SIZE [GENERATIONS]]]");
    process.exit(2);
}
const VexilantEngine = require(path.resolve(webDir, "engine.js"));
const flavour = VexilantEngine.simdSupported() ? "simd" : "scalar";
const factory = require(path.resolve(webDir, "vexilant_" + flavour + ".js"));

factory().then((module) => {
    const engine = VexilantEngine.wrap(module);
    const grid = new engine.Grid();
    try {
        // Every value is read by the engine, as the page's fields and the renderer's options are:
        // a bad one throws a RefusedValue whose message the page would show.
        grid.start(size, rule, null, null);
        grid.step(Number(generations));
        console.log(`rule ${engine.ruleDigits(grid.ruleBits)} (${engine.ruleBs(grid.ruleBits)}) on ${grid.size} x ${grid.size}` +
            `, generation ${grid.generation}: ${grid.population} live cells (${engine.stepPath})`);
        const cycle = grid.findCycle();
        console.log(cycle ? `from here: preperiod ${cycle.preperiod}, period ${cycle.period}` : "no cycle within the limit");
        console.log(grid.rleText().split("\n").filter((line) => line.startsWith("x = "))[0]);
    } catch (error) {
        console.error("page_engine: " + error.message);
        process.exitCode = 1;
    } finally {
        grid.free();
    }
});
