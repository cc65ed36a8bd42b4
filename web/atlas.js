// SPDX-License-Identifier: MIT
// The rule atlas panel: all 1024 rules as thumbnails, grown in a Web Worker and drawn as they
// arrive; a click opens the rule in the grid view.
(function (root) {
    "use strict";

    const RULE_COUNT = 1024;

    function loadScript(src) {
        return new Promise(function (resolve, reject) {
            const script = document.createElement("script");
            script.src = src;
            script.onload = resolve;
            script.onerror = function () { reject(new Error("cannot load " + src)); };
            document.head.appendChild(script);
        });
    }

    // container: the element the thumbnails go in; progress: a text element; onOpen(bits, request)
    // is called with the rule bits of a clicked thumbnail and the request it was grown for; engine
    // writes the rules' names.
    function Atlas(container, progress, flavour, onOpen, engine) {
        this.engine = engine;
        this.container = container;
        this.progress = progress;
        this.flavour = flavour;
        this.onOpen = onOpen;
        this.worker = null;
        this.request = null;
        this.done = 0;
        this.thumbnails = [];  // [index] -> canvas
    }

    // The worker's whole source, loaded once as a script that sets it on window.
    Atlas.prototype.workerSource = function () {
        const name = "VEXILANT_WORKER_SOURCE_" + this.flavour.toUpperCase();
        if (root[name]) return Promise.resolve(root[name]);
        return loadScript("worker_source_" + this.flavour + ".js").then(function () { return root[name]; });
    };

    // Grows the thumbnails of size N after `generations`, stopping any atlas still growing.
    Atlas.prototype.grow = function (size, generations, mirror) {
        this.stop();
        const atlas = this;
        const request = { flavour: this.flavour, size: size, generations: generations, mirror: mirror, first: 0,
            last: RULE_COUNT - 1 };
        this.request = request;
        this.done = 0;
        this.build(size);
        this.progress.textContent = "growing…";
        return this.workerSource().then(function (source) {
            if (atlas.request !== request) return;
            const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
            atlas.worker = new Worker(url);
            URL.revokeObjectURL(url);
            atlas.worker.onmessage = function (event) { atlas.received(request, event.data); };
            atlas.worker.onerror = function (event) {
                atlas.progress.textContent = "the atlas worker failed: " + (event.message || "unknown error");
            };
            atlas.worker.postMessage(request);
        }).catch(function (error) {
            atlas.progress.textContent = "the atlas cannot start: " + error.message;
        });
    };

    Atlas.prototype.stop = function () {
        if (this.worker) this.worker.terminate();
        this.worker = null;
        this.request = null;
    };

    Atlas.prototype.build = function (size) {
        const atlas = this, E = this.engine;
        this.container.textContent = "";
        this.thumbnails = [];
        const shown = Math.max(size, 63);
        for (let index = 0; index < RULE_COUNT; ++index) {
            const figure = document.createElement("figure");
            const canvas = document.createElement("canvas");
            canvas.width = size;
            canvas.height = size;
            canvas.style.width = canvas.style.height = shown + "px";
            canvas.dataset.rule = String(index);
            const caption = document.createElement("figcaption");
            caption.textContent = E.ruleDigits(index) || "none";
            figure.title = E.ruleDigits(index) + "  " + E.ruleBs(index);
            figure.appendChild(canvas);
            figure.appendChild(caption);
            figure.addEventListener("click", function () {
                if (atlas.shownRequest) atlas.onOpen(index, atlas.shownRequest);
            });
            this.container.appendChild(figure);
            this.thumbnails.push(canvas);
        }
    };

    Atlas.prototype.received = function (request, message) {
        if (request !== this.request) return;
        if (message.error) {
            this.progress.textContent = "the atlas failed: " + message.error;
            return;
        }
        this.shownRequest = request;
        if (message.done) {
            this.progress.textContent = RULE_COUNT + " rules";
            this.worker.terminate();
            this.worker = null;
            return;
        }
        const canvas = this.thumbnails[message.index], n = request.size;
        const context = canvas.getContext("2d");
        const image = context.createImageData(n, n);
        const words = new Uint32Array(image.data.buffer), cells = message.cells;
        for (let i = 0; i < cells.length; ++i) words[i] = cells[i] ? 0xffffffff : 0xff000000;
        context.putImageData(image, 0, 0);
        this.done++;
        if (this.done % 32 === 0) this.progress.textContent = this.done + " of " + RULE_COUNT;
    };

    // Whether every thumbnail of the latest request is drawn.
    Atlas.prototype.complete = function () {
        return this.request !== null && this.shownRequest === this.request && this.done === RULE_COUNT;
    };

    root.Atlas = Atlas;
})(window);
