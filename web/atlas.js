// SPDX-License-Identifier: MIT
// The rule atlas panel: all 1024 rules as thumbnails, grown in a Web Worker and drawn as they
// arrive; a click, or Enter on the thumbnail with the focus, opens the rule in the grid view. The
// thumbnails are one stop of the Tab key: the arrows, Home and End move the focus among them.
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
        this.source = null;    // the worker's source, once loaded
        this.bindKeys();
    }

    // The worker's whole source, loaded once as a script that sets it on window. The page asks
    // for it as soon as it runs, so an atlas grown after the network went away still starts.
    Atlas.prototype.workerSource = function () {
        const name = "VEXILANT_WORKER_SOURCE_" + this.flavour.toUpperCase();
        if (!this.source)
            this.source = root[name] ? Promise.resolve(root[name])
                : loadScript("worker_source_" + this.flavour + ".js").then(function () { return root[name]; });
        const atlas = this;
        return this.source.catch(function (error) {
            atlas.source = null;  // asked again next time
            throw error;
        });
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
            const button = document.createElement("button");
            button.type = "button";
            button.tabIndex = index === 0 ? 0 : -1;
            const canvas = document.createElement("canvas");
            canvas.width = size;
            canvas.height = size;
            canvas.style.width = canvas.style.height = shown + "px";
            canvas.dataset.rule = String(index);
            const caption = document.createElement("span");
            caption.textContent = E.ruleDigits(index) || "none";
            button.title = E.ruleDigits(index) + "  " + E.ruleBs(index);
            button.setAttribute("aria-label", "rule " + (E.ruleDigits(index) || "none") + ", " + E.ruleBs(index));
            button.appendChild(canvas);
            button.appendChild(caption);
            button.addEventListener("click", function () {
                if (atlas.shownRequest) atlas.onOpen(index, atlas.shownRequest);
            });
            this.container.appendChild(button);
            this.thumbnails.push(canvas);
        }
    };

    // Moves the focus among the thumbnails: one Tab stop, the arrows by one and by a row.
    Atlas.prototype.bindKeys = function () {
        const container = this.container;
        container.addEventListener("keydown", function (event) {
            const buttons = Array.from(container.children), at = buttons.indexOf(document.activeElement);
            if (at < 0) return;
            let across = 1;
            while (across < buttons.length && buttons[across].offsetTop === buttons[0].offsetTop) ++across;
            const to = { ArrowRight: at + 1, ArrowLeft: at - 1, ArrowDown: at + across, ArrowUp: at - across,
                Home: 0, End: buttons.length - 1 }[event.key];
            if (to === undefined) return;
            event.preventDefault();
            const next = buttons[Math.min(buttons.length - 1, Math.max(0, to))];
            buttons[at].tabIndex = -1;
            next.tabIndex = 0;
            next.focus();
        });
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
