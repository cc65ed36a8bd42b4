// SPDX-License-Identifier: MIT
// The atlas worker: grows every rule of the family from the centre cell and posts each
// thumbnail's cells as it is done, so the page draws them while the rest grow. Its blob holds an
// engine module and engine.js before this code.
"use strict";
self.onmessage = function (event) {
    const request = event.data;  // { flavour, size, generations, mirror, first, last }
    const factory = request.flavour === "simd" ? self.VexilantSimd : self.VexilantScalar;
    factory().then(function (module) {
        const engine = self.VexilantEngine.wrap(module);
        for (let index = request.first; index <= request.last; ++index) {
            const cells = engine.grow(index, request.size, request.generations, request.mirror, null);
            self.postMessage({ index: index, cells: cells }, [cells.buffer]);
        }
        self.postMessage({ done: true });
    }).catch(function (error) {
        self.postMessage({ error: String(error && error.message ? error.message : error) });
    });
};
