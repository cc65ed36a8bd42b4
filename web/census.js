// SPDX-License-Identifier: MIT
// The census explorer: a census file (CSV, JSON or SQLite, as the renderer and the Python census
// write it) opened, its rows filtered by class, boundary, size, period, preperiod and population
// and sorted, a histogram of their periods, and a row opened in the grid view.
(function (root) {
    "use strict";
    const $ = (id) => document.getElementById(id);
    const PAGE_ROWS = 100;  // rows listed at a time: a census may hold a million
    // Filters on numbers: the field's id and the column it bounds.
    const RANGES = [["censusperiod", "period"], ["censuspreperiod", "preperiod"], ["censuspopulation", "population"]];

    let sqlPromise = null;

    // sql.js (SQLite compiled to WebAssembly, its wasm inside the script), loaded the first time a
    // database is opened.
    function loadSql() {
        if (!sqlPromise) {
            sqlPromise = new Promise((resolve, reject) => {
                const script = document.createElement("script");
                script.src = "sql-wasm.js";
                script.onload = () => root.initSqlJs().then(resolve, reject);
                script.onerror = () => reject(new Error("the page's SQLite module sql-wasm.js could not be loaded"));
                document.head.appendChild(script);
            });
            sqlPromise.catch(() => { sqlPromise = null; });
        }
        return sqlPromise;
    }

    // Numbers and BigInts compare alike; missing values sort last either way.
    function compare(a, b, descending) {
        if (a === b) return 0;
        if (a === null) return 1;
        if (b === null) return -1;
        return (a < b ? -1 : 1) * (descending ? -1 : 1);
    }

    // The explorer of the panel's elements; open(row) opens a row in the grid view and says
    // whether it was opened; say(text) shows a refusal.
    function CensusExplorer(schema, open, say) {
        this.schema = schema;
        this.openRow = open;
        this.say = say;
        this.name = "";
        this.form = "";
        this.rows = [];
        this.shown = [];   // the rows that pass the filters, in the order chosen
        this.first = 0;    // the first of them listed
        const classes = $("censusclass");
        for (const name of schema.classes) classes.appendChild(new Option(name, name));
        const bind = (id, event) => $(id).addEventListener(event, () => this.refresh());
        for (const id of ["censusclass", "censusboundary", "censussize", "censussort", "censusorder"]) bind(id, "change");
        for (const [id] of RANGES) for (const end of ["min", "max"]) bind(id + end, "input");
        $("censusprev").addEventListener("click", () => this.page(-1));
        $("censusnext").addEventListener("click", () => this.page(1));
        $("censusbody").addEventListener("click", (event) => {
            const button = event.target.closest && event.target.closest("button[data-row]");
            if (button) this.openRow(this.shown[Number(button.dataset.row)]);
        });
    }

    // Reads a file (a File or Blob with a name) and shows its rows; a file that is no census is
    // refused, the rows shown before kept. A promise of whether it was read.
    CensusExplorer.prototype.load = function (file) {
        $("censusname").textContent = "reading " + file.name + "\u2026";
        return file.arrayBuffer().then((buffer) =>
            root.VexilantCensusFile.readCensus(new Uint8Array(buffer), this.schema, loadSql)).then((read) => {
            this.name = file.name;
            this.form = read.form;
            this.rows = read.rows;
            this.fillSizes();
            this.refresh();
            return true;
        }, (error) => {
            this.say("The census " + file.name + " was not opened: " + error.message);
            this.showName();
            return false;
        });
    };

    CensusExplorer.prototype.showName = function () {
        $("censusname").textContent = this.name ? this.name + ": " + this.rows.length + " rows (" +
            { csv: "CSV", json: "JSON", sqlite: "SQLite" }[this.form] + ")" : "no census open";
    };

    CensusExplorer.prototype.fillSizes = function () {
        const select = $("censussize");
        const sizes = Array.from(new Set(this.rows.map((r) => r.size))).sort((a, b) => a - b);
        select.textContent = "";
        select.appendChild(new Option("any", ""));
        for (const n of sizes) select.appendChild(new Option(String(n), String(n)));
    };

    // The filters as the fields say them: {class, mirror, size, ranges: [[column, low, high]]}.
    CensusExplorer.prototype.filters = function () {
        const number = (id) => $(id).value.trim() === "" ? null : Number($(id).value);
        const boundary = $("censusboundary").value;
        return {
            kind: $("censusclass").value,
            mirror: boundary === "" ? null : boundary === "mirror",
            size: $("censussize").value === "" ? null : Number($("censussize").value),
            ranges: RANGES.map(([id, column]) => [column, number(id + "min"), number(id + "max")])
                .filter(([, low, high]) => low !== null || high !== null),
        };
    };

    CensusExplorer.prototype.refresh = function () {
        const f = this.filters();
        const passes = (row) => (f.kind === "" || row.class === f.kind) && (f.mirror === null || row.mirror === f.mirror) &&
            (f.size === null || row.size === f.size) &&
            f.ranges.every(([column, low, high]) => row[column] !== null && (low === null || row[column] >= low) &&
                (high === null || row[column] <= high));
        const shown = this.rows.filter(passes);
        const key = $("censussort").value, descending = $("censusorder").value === "desc";
        if (key === "class") {
            const order = this.schema.classes;
            shown.sort((a, b) => compare(order.indexOf(a.class), order.indexOf(b.class), descending));
        } else if (key !== "") {
            shown.sort((a, b) => compare(a[key], b[key], descending));
        }
        this.shown = shown;
        this.first = 0;
        this.showName();
        this.drawHistogram();
        this.list();
    };

    CensusExplorer.prototype.page = function (by) {
        const first = this.first + by * PAGE_ROWS;
        if (first < 0 || first >= this.shown.length) return;
        this.first = first;
        this.list();
    };

    CensusExplorer.prototype.list = function () {
        const body = $("censusbody"), last = Math.min(this.shown.length, this.first + PAGE_ROWS);
        body.textContent = "";
        for (let i = this.first; i < last; ++i) {
            const row = this.shown[i], tr = document.createElement("tr");
            const open = document.createElement("button");
            open.type = "button";
            open.dataset.row = String(i);
            open.textContent = row.rule + (row.mirror ? "m" : "");
            open.title = "Open rule " + row.rule_bs + " on " + row.size + " x " + row.size + " cells" +
                (row.seed === null ? " from the centre cell" : " from seed " + row.seed);
            const first = document.createElement("td");
            first.appendChild(open);
            tr.appendChild(first);
            const cells = [row.size, row.mirror ? "mirror" : "dead", row.seed === null ? "centre" : row.seed, row.class,
                row.preperiod, row.period, row.population];
            for (const value of cells) {
                const td = document.createElement("td");
                td.textContent = value === null ? "-" : String(value);
                tr.appendChild(td);
            }
            body.appendChild(tr);
        }
        $("censustable").hidden = this.shown.length === 0;
        const without = this.shown.filter((r) => r.period === null).length;
        $("censuscount").textContent = this.rows.length === 0 ? "" :
            (this.shown.length === 0 ? "no row matches" : "rows " + (this.first + 1) + " to " + last + " of " +
                this.shown.length + " matching") + " (of " + this.rows.length + ")" +
            (without ? "; " + without + " with no cycle within their limit, not in the histogram" : "");
        $("censusprev").disabled = this.first === 0;
        $("censusnext").disabled = last >= this.shown.length;
    };

    // The periods of the rows shown: a bar per period (or per power of two past 64), the dead
    // boundary's and the mirror boundary's side by side, on a log scale of rows.
    CensusExplorer.prototype.drawHistogram = function () {
        const canvas = $("censushistogram"), c = canvas.getContext("2d"), style = getComputedStyle(canvas);
        const ink = style.getPropertyValue("--text").trim() || "#ddd";
        const colours = [style.getPropertyValue("--series-dead").trim() || "#0072b2",
            style.getPropertyValue("--series-mirror").trim() || "#e69f00"];
        c.clearRect(0, 0, canvas.width, canvas.height);
        const periods = this.shown.filter((r) => r.period !== null).map((r) => [Number(r.period), r.mirror ? 1 : 0]);
        c.fillStyle = ink;
        c.font = "11px sans-serif";
        if (!periods.length) {
            c.fillText(this.rows.length ? "no period among the rows shown" : "open a census file", 8, 20);
            canvas.setAttribute("aria-label", "no period among the rows shown");
            return;
        }
        const top = Math.max(...periods.map((p) => p[0]));
        const logarithmic = top > 64;
        const binOf = (p) => logarithmic ? Math.floor(Math.log2(p)) : p - 1;
        const bins = binOf(top) + 1;
        const counts = Array.from({ length: bins }, () => [0, 0]);
        for (const [p, mirror] of periods) counts[binOf(p)][mirror]++;
        const most = Math.max(...counts.map((k) => Math.max(k[0], k[1])));
        const left = 36, bottom = canvas.height - 30, height = bottom - 22, width = canvas.width - left - 8;
        const step = width / bins, bar = Math.max(1, step / 2 - 1);
        const y = (n) => bottom - height * Math.log10(n + 1) / Math.log10(most + 1);
        for (let k = 0; k < bins; ++k)
            for (const m of [0, 1]) {
                if (!counts[k][m]) continue;
                c.fillStyle = colours[m];
                c.fillRect(left + k * step + m * bar, y(counts[k][m]), bar, bottom - y(counts[k][m]));
            }
        c.fillStyle = ink;
        c.fillRect(left, bottom, width, 1);
        c.fillText(String(most), 4, y(most) + 4);
        c.fillText("1", 4, y(1) + 4);
        c.fillText(logarithmic ? "period (powers of two)" : "period", left + width / 2 - 30, canvas.height - 4);
        for (let k = 0; k < bins; k += Math.max(1, Math.ceil(bins / 12)))
            c.fillText(String(logarithmic ? 2 ** k : k + 1), left + k * step, bottom + 13);
        c.fillStyle = colours[0];
        c.fillText("\u25a0 dead boundary", left + 6, 12);
        c.fillStyle = colours[1];
        c.fillText("\u25a0 mirror boundary", left + 116, 12);
        canvas.setAttribute("aria-label", "periods of " + periods.length + " rows, from 1 to " + top +
            ", rows on a log scale");
    };

    root.CensusExplorer = CensusExplorer;
})(window);
