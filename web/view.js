// SPDX-License-Identifier: MIT
// The grid view's canvas: the cells drawn one pixel each on a cell canvas, shown scaled with no
// smoothing, zoomed (wheel, pinch, keys) from the whole-grid fit to 32 pixels a cell and panned,
// with grid lines once cells are large; with the draw tool (or Shift held) a press or a drag
// draws cells instead of panning.
(function (root) {
    "use strict";

    const MAX_CELL_PIXELS = 32;  // CSS pixels of a cell at the closest zoom
    const GRID_LINE_PIXELS = 6;  // CSS pixels of a cell from which the grid lines are drawn
    const DEAD = 0xff000000, LIVE = 0xffffffff;  // RGBA as little-endian words: black, white

    // A view over the <canvas> element `canvas`; onChange() is called after every zoom or pan.
    // hooks.stroke(phase, cell) is called as a drawing press goes: "start" with the cell pressed,
    // "move" with each cell the pointer crosses (every cell on the way, in order), "end" (cell
    // null); hooks.hover(cell) with the cell under the pointer, null when it leaves the grid.
    function CellView(canvas, onChange, hooks) {
        this.canvas = canvas;
        this.context = canvas.getContext("2d");
        this.cellCanvas = document.createElement("canvas");
        this.cellContext = this.cellCanvas.getContext("2d");
        this.n = 0;
        this.scale = 1;  // device pixels per cell
        this.originX = 0;  // device pixel of the grid's left edge
        this.originY = 0;
        this.fitted = true;  // follows the canvas's size until the user zooms or pans
        this.onChange = onChange || function () {};
        this.image = null;
        this.words = null;
        this.pointers = new Map();  // pointer id -> last position, for drags and pinches
        this.hooks = hooks || {};
        this.tool = "pan";          // "pan" or "draw": what one pointer's press and drag do
        this.stroke = null;         // the last cell of the drawing press under way
        this.outside = "#303030";   // the canvas around the grid
        this.lines = "rgba(128, 128, 128, 0.45)";  // the grid lines
        this.bindInput();
    }

    // The colours around the grid and of its lines; the view is drawn again.
    CellView.prototype.setColors = function (outside, lines) {
        this.outside = outside;
        this.lines = lines;
        this.draw();
    };

    // CSS pixels of a cell at the zoom shown.
    CellView.prototype.cellPixels = function () {
        return this.scale / this.ratio();
    };

    CellView.prototype.ratio = function () {
        return root.devicePixelRatio || 1;
    };

    // Matches the canvas's backing store to its size on the page; true when that changed.
    CellView.prototype.fitBacking = function () {
        const r = this.ratio();
        const width = Math.max(1, Math.round(this.canvas.clientWidth * r));
        const height = Math.max(1, Math.round(this.canvas.clientHeight * r));
        if (this.canvas.width === width && this.canvas.height === height) return false;
        this.canvas.width = width;
        this.canvas.height = height;
        return true;
    };

    CellView.prototype.fitScale = function () {
        return this.n > 0 ? Math.min(this.canvas.width, this.canvas.height) / this.n : 1;
    };
    CellView.prototype.maxScale = function () {
        return Math.max(this.fitScale(), MAX_CELL_PIXELS * this.ratio());
    };

    // The whole grid, centred.
    CellView.prototype.fit = function () {
        this.scale = this.fitScale();
        this.originX = (this.canvas.width - this.n * this.scale) / 2;
        this.originY = (this.canvas.height - this.n * this.scale) / 2;
        this.fitted = true;
        this.draw();
        this.onChange();
    };

    // Keeps the grid from leaving the canvas altogether: a cell row or column stays in sight.
    CellView.prototype.clampOrigin = function () {
        const size = this.n * this.scale, w = this.canvas.width, h = this.canvas.height;
        const keep = Math.min(size, Math.max(w, h) / 4);
        this.originX = Math.min(w - keep, Math.max(keep - size, this.originX));
        this.originY = Math.min(h - keep, Math.max(keep - size, this.originY));
    };

    // Zooms by factor about the device pixel (px, py): the point of the grid under it stays under
    // it, or with (qx, qy) given moves there (a pinch whose centre moves carries the grid along).
    CellView.prototype.zoomAt = function (factor, px, py, qx, qy) {
        if (qx === undefined) {
            qx = px;
            qy = py;
        }
        const wanted = Math.min(this.maxScale(), Math.max(this.fitScale(), this.scale * factor));
        if (wanted === this.scale && qx === px && qy === py) return;
        const cellX = (px - this.originX) / this.scale, cellY = (py - this.originY) / this.scale;
        this.scale = wanted;
        this.originX = qx - cellX * wanted;
        this.originY = qy - cellY * wanted;
        this.fitted = false;
        if (wanted === this.fitScale()) {
            this.fit();
            return;
        }
        this.clampOrigin();
        this.draw();
        this.onChange();
    };

    CellView.prototype.panBy = function (dx, dy) {
        this.originX += dx;
        this.originY += dy;
        this.fitted = false;
        this.clampOrigin();
        this.draw();
        this.onChange();
    };

    // The cell (column, row) under a CSS pixel of the page's viewport, or null off the grid.
    CellView.prototype.cellAt = function (clientX, clientY) {
        const p = this.devicePoint(clientX, clientY);
        const column = Math.floor((p.x - this.originX) / this.scale);
        const row = Math.floor((p.y - this.originY) / this.scale);
        return column >= 0 && row >= 0 && column < this.n && row < this.n ? { column: column, row: row } : null;
    };

    CellView.prototype.devicePoint = function (clientX, clientY) {
        const box = this.canvas.getBoundingClientRect(), r = this.ratio();
        return { x: (clientX - box.left) * r, y: (clientY - box.top) * r };
    };

    // New cells as RGBA bytes (N x N, top row first): the cell canvas is redrawn and shown. The
    // bytes go to the canvas from where they are (an ImageData over them copies nothing), so a
    // large grid is copied once per picture, by the canvas.
    CellView.prototype.setPixels = function (pixels, n) {
        this.resize(n);
        this.cellContext.putImageData(new ImageData(pixels, n, n), 0, 0);
        this.draw();
    };

    CellView.prototype.resize = function (n) {
        if (n === this.n) return;
        this.n = n;
        this.cellCanvas.width = n;
        this.cellCanvas.height = n;
        this.image = this.cellContext.createImageData(n, n);
        this.words = new Uint32Array(this.image.data.buffer);
        this.fitBacking();
        this.fit();
    };

    // New cells (N x N, 0/1, top row first): the cell canvas is redrawn and shown.
    CellView.prototype.setCells = function (cells, n) {
        this.resize(n);
        const words = this.words;
        for (let i = 0; i < cells.length; ++i) words[i] = cells[i] ? LIVE : DEAD;
        this.cellContext.putImageData(this.image, 0, 0);
        this.draw();
    };

    CellView.prototype.draw = function () {
        const c = this.context;
        c.setTransform(1, 0, 0, 1, 0, 0);
        c.fillStyle = this.outside;
        c.fillRect(0, 0, this.canvas.width, this.canvas.height);
        if (this.n === 0) return;
        // Nearest-neighbour scaling: every cell a block of one colour, at any zoom.
        c.imageSmoothingEnabled = false;
        c.drawImage(this.cellCanvas, this.originX, this.originY, this.n * this.scale, this.n * this.scale);
        if (this.gridLinesShown()) this.drawGridLines();
    };

    CellView.prototype.gridLinesShown = function () {
        return this.cellPixels() >= GRID_LINE_PIXELS;
    };

    // One device pixel wide, on the cells' left and top edges, over the cells in sight only.
    CellView.prototype.drawGridLines = function () {
        const c = this.context, s = this.scale, w = this.canvas.width, h = this.canvas.height;
        const first = (origin) => Math.max(0, Math.ceil(-origin / s));
        const last = (origin, extent) => Math.min(this.n, Math.floor((extent - origin) / s));
        const top = Math.max(0, this.originY), bottom = Math.min(h, this.originY + this.n * s);
        const left = Math.max(0, this.originX), right = Math.min(w, this.originX + this.n * s);
        c.fillStyle = this.lines;
        for (let i = first(this.originX); i <= last(this.originX, w); ++i)
            c.fillRect(Math.floor(this.originX + i * s), top, 1, bottom - top);
        for (let i = first(this.originY); i <= last(this.originY, h); ++i)
            c.fillRect(left, Math.floor(this.originY + i * s), right - left, 1);
    };

    // The cells from a to b (both {column, row}) on a line, a left out, in order (Bresenham).
    function cellsBetween(a, b) {
        const out = [], dx = Math.abs(b.column - a.column), dy = -Math.abs(b.row - a.row);
        const sx = a.column < b.column ? 1 : -1, sy = a.row < b.row ? 1 : -1;
        let x = a.column, y = a.row, error = dx + dy;
        while (x !== b.column || y !== b.row) {
            const twice = 2 * error;
            if (twice >= dy) { error += dy; x += sx; }
            if (twice <= dx) { error += dx; y += sy; }
            out.push({ column: x, row: y });
        }
        return out;
    }

    // The cell under a point, kept inside the grid (a drag that leaves it draws along the edge).
    CellView.prototype.cellClamped = function (clientX, clientY) {
        const p = this.devicePoint(clientX, clientY), last = this.n - 1;
        return { column: Math.min(last, Math.max(0, Math.floor((p.x - this.originX) / this.scale))),
            row: Math.min(last, Math.max(0, Math.floor((p.y - this.originY) / this.scale))) };
    };

    CellView.prototype.endStroke = function () {
        if (!this.stroke) return;
        this.stroke = null;
        if (this.hooks.stroke) this.hooks.stroke("end", null);
    };

    // Called when the page's layout may have changed the canvas's size.
    CellView.prototype.resized = function () {
        if (!this.fitBacking()) return;
        if (this.fitted) this.fit();
        else {
            this.clampOrigin();
            this.draw();
        }
    };

    CellView.prototype.bindInput = function () {
        const canvas = this.canvas, view = this;
        canvas.addEventListener("wheel", function (event) {
            event.preventDefault();
            const p = view.devicePoint(event.clientX, event.clientY);
            // A wheel notch (about 100 in deltaY) zooms by 1.25; trackpads send smaller steps.
            view.zoomAt(Math.pow(1.25, -event.deltaY / 100), p.x, p.y);
        }, { passive: false });
        canvas.addEventListener("pointerdown", function (event) {
            canvas.setPointerCapture(event.pointerId);
            view.pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
            if (view.pointers.size > 1) {
                view.endStroke();  // a second finger: a pinch, not a drawing
                return;
            }
            const cell = view.cellAt(event.clientX, event.clientY);
            if ((view.tool === "draw" || event.shiftKey) && cell && view.hooks.stroke && event.button === 0) {
                view.stroke = cell;
                view.hooks.stroke("start", cell);
            }
        });
        // The midpoint (device pixels) and distance of the first two pointers.
        const pinchOf = function () {
            const p = Array.from(view.pointers.values());
            return { mid: view.devicePoint((p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2),
                distance: Math.hypot(p[0].x - p[1].x, p[0].y - p[1].y) };
        };
        canvas.addEventListener("pointermove", function (event) {
            if (view.hooks.hover) view.hooks.hover(view.cellAt(event.clientX, event.clientY));
            const last = view.pointers.get(event.pointerId);
            if (!last) return;
            const r = view.ratio();
            if (view.stroke) {
                view.pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
                const cell = view.cellClamped(event.clientX, event.clientY);
                for (const next of cellsBetween(view.stroke, cell)) view.hooks.stroke("move", next);
                view.stroke = cell;
                return;
            }
            if (view.pointers.size === 1) {
                view.pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
                view.panBy((event.clientX - last.x) * r, (event.clientY - last.y) * r);
                return;
            }
            // Two fingers: zoom by the change of their distance, and the point of the grid that
            // was under their midpoint goes where the midpoint now is. A browser reports the
            // fingers' moves one at a time; taken so, each step keeps that point under them.
            const before = pinchOf();
            view.pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
            const after = pinchOf();
            if (before.distance > 0 && after.distance > 0)
                view.zoomAt(after.distance / before.distance, before.mid.x, before.mid.y, after.mid.x, after.mid.y);
        });
        const end = function (event) {
            view.pointers.delete(event.pointerId);
            if (view.pointers.size === 0) view.endStroke();
        };
        canvas.addEventListener("pointerup", end);
        canvas.addEventListener("pointercancel", end);
        canvas.addEventListener("pointerleave", function () {
            if (view.hooks.hover) view.hooks.hover(null);
        });
    };

    root.CellView = CellView;
})(window);
