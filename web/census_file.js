// SPDX-License-Identifier: MIT
// A census file as the renderer and the Python census write it, read into rows: CSV, JSON or a
// SQLite database (through sql.js), each value typed by the engine's one table of columns
// (engine.censusSchema()). Integers beyond 2^53 (seeds, limits) stay exact as BigInt. Loads in
// the page and in node.
(function (root) {
    "use strict";

    const SQLITE_MAGIC = "SQLite format 3\0";

    class CensusFileError extends Error {
        constructor(message) {
            super(message);
            this.name = "CensusFileError";
        }
    }

    // The form of a file from its first bytes: a SQLite database, a JSON array, else CSV text.
    function formOf(bytes) {
        const head = String.fromCharCode.apply(null, Array.from(bytes.subarray(0, 16)));
        if (head === SQLITE_MAGIC) return "sqlite";
        let i = 0;
        if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) i = 3;  // a UTF-8 mark
        while (i < bytes.length && (bytes[i] === 0x20 || bytes[i] === 0x0a || bytes[i] === 0x0d || bytes[i] === 0x09)) ++i;
        return bytes[i] === 0x5b || bytes[i] === 0x7b ? "json" : "csv";
    }

    // A whole decimal number, exact: a Number while it is safe, else a BigInt.
    function integerOf(text) {
        if (!/^-?[0-9]+$/.test(text)) return undefined;
        const number = Number(text);
        return Number.isSafeInteger(number) ? number : BigInt(text);
    }

    // A JSON number of 16 digits or more, which JSON.parse would round, is read as this mark and
    // its digits: no census file holds a string that starts with a NUL.
    const DIGITS_MARK = "\u0000digits:";

    // One value of column (as the schema gives it) from its text (CSV, SQLite) or JSON value;
    // throws with where.
    function valueOf(column, value, where, json) {
        const missing = value === null || value === undefined || value === "";
        if (missing) {
            if (column.nullable) return null;
            throw new CensusFileError(where + ": " + column.name + " is missing, and every row has it");
        }
        const marked = typeof value === "string" && value.startsWith(DIGITS_MARK);
        if (column.type === "text") {
            if (typeof value !== "string" || marked) throw new CensusFileError(where + ": " + column.name + " is no text");
            return value;
        }
        if (column.type === "flag") {
            if (value === true || value === 1 || value === "1") return true;
            if (value === false || value === 0 || value === "0") return false;
            throw new CensusFileError(where + ": " + column.name + " \u201c" + value + "\u201d is neither 0 nor 1");
        }
        const text = marked ? value.slice(DIGITS_MARK.length) : String(value);
        const number = json && typeof value !== "number" && !marked ? undefined : integerOf(text);
        if (number === undefined)
            throw new CensusFileError(where + ": " + column.name + " \u201c" + text + "\u201d is not a whole number");
        return number;
    }

    function rowOf(schema, get, where, json) {
        const row = {};
        for (const column of schema.columns) row[column.name] = valueOf(column, get(column.name), where, json);
        if (schema.classes.indexOf(row.class) < 0)
            throw new CensusFileError(where + ": the class \u201c" + row.class + "\u201d is none of " + schema.classes.join(", "));
        return row;
    }

    // CSV: the header of the column names in their order, then one line a row.
    function fromCsv(text, schema) {
        const lines = text.replace(/^\ufeff/, "").split(/\r?\n/);
        while (lines.length && lines[lines.length - 1] === "") lines.pop();
        const names = schema.columns.map((c) => c.name);
        if (!lines.length || lines[0] !== names.join(","))
            throw new CensusFileError("its first line is not the census header " + names.join(","));
        const rows = [];
        for (let i = 1; i < lines.length; ++i) {
            const fields = lines[i].split(",");
            if (fields.length !== names.length)
                throw new CensusFileError("line " + (i + 1) + " has " + fields.length + " fields, not " + names.length);
            rows.push(rowOf(schema, (name) => fields[names.indexOf(name)], "line " + (i + 1)));
        }
        return rows;
    }

    // JSON: an array of objects of the columns; long integers read from their own digits.
    function fromJson(text, schema) {
        let data;
        try {
            // Strings are passed over whole, so digits inside one are never taken for a number.
            const marked = text.replace(/("(?:[^"\\]|\\.)*")|(-?[0-9]{16,})(?![0-9.eE])/g,
                (all, string, digits) => string !== undefined ? string : JSON.stringify(DIGITS_MARK + digits));
            data = JSON.parse(marked);
        } catch (error) {
            throw new CensusFileError("it is not JSON: " + error.message);
        }
        if (!Array.isArray(data)) throw new CensusFileError("it is not an array of census rows");
        return data.map((object, i) => {
            if (object === null || typeof object !== "object" || Array.isArray(object))
                throw new CensusFileError("row " + (i + 1) + " is not an object");
            for (const column of schema.columns)
                if (!(column.name in object)) throw new CensusFileError("row " + (i + 1) + " has no " + column.name);
            return rowOf(schema, (name) => object[name], "row " + (i + 1), true);
        });
    }

    // SQLite: the table census, its integers read as text so that none is rounded.
    function fromSqlite(bytes, schema, SQL) {
        let db;
        try {
            db = new SQL.Database(bytes);
        } catch (error) {
            throw new CensusFileError("SQLite cannot open it: " + error.message);
        }
        try {
            let have;
            try {
                const info = db.exec("PRAGMA table_info(census)");
                have = info.length ? info[0].values.map((r) => r[1]) : [];
            } catch (error) {
                throw new CensusFileError("SQLite cannot read it: " + error.message);
            }
            if (!have.length) throw new CensusFileError("it holds no table census");
            for (const column of schema.columns)
                if (have.indexOf(column.name) < 0)
                    throw new CensusFileError("its table census has no column " + column.name + ": it is not a census table");
            const select = schema.columns.map((c) => c.type === "integer" ? "CAST(" + c.name + " AS TEXT)" : c.name);
            const statement = db.prepare("SELECT " + select.join(", ") + " FROM census");
            const rows = [];
            try {
                while (statement.step()) {
                    const values = statement.get();
                    rows.push(rowOf(schema, (name) => {
                        const v = values[schema.columns.findIndex((c) => c.name === name)];
                        return v === null ? null : v;
                    }, "row " + (rows.length + 1)));
                }
            } finally {
                statement.free();
            }
            return rows;
        } finally {
            db.close();
        }
    }

    // The rows of a census file's bytes (a Uint8Array), by its form; loadSql() gives sql.js's
    // module (a promise) when a database needs it. A promise of {form, rows}; a file that is no
    // census is refused with a CensusFileError saying why.
    function readCensus(bytes, schema, loadSql) {
        const form = formOf(bytes);
        if (form === "sqlite")
            return Promise.resolve(loadSql()).then((SQL) => ({ form: form, rows: fromSqlite(bytes, schema, SQL) }));
        return Promise.resolve().then(() => {
            const text = new TextDecoder("utf-8", { fatal: false }).decode(bytes);
            return { form: form, rows: form === "json" ? fromJson(text, schema) : fromCsv(text, schema) };
        });
    }

    const api = { readCensus: readCensus, CensusFileError: CensusFileError, formOf: formOf };
    root.VexilantCensusFile = api;
    if (typeof module === "object" && module.exports) module.exports = api;
})(typeof self !== "undefined" ? self : globalThis);
