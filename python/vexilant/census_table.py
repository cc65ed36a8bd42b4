# The census table in the renderer's forms: its SQLite table (made, read and added to) and its
# CSV and JSON texts, byte for byte as vexilant-render --census writes them.
# SPDX-License-Identifier: MIT
import sqlite3

from . import _vexilant

# The renderer's own statements: a database either program made is the same table, keyed by the case.
CREATE_TABLE = _vexilant.CENSUS_TABLE_SQL
INSERT = _vexilant.CENSUS_INSERT_SQL

# The classes of an orbit, in the order a census sorts them.
CLASSES = ("dies out", "fills", "still", "oscillates", "no cycle")


def case_key(rule_text, size, mirror, seed, limit):
    """The table's key of a case: rule digits, size, mirror 0/1, seed text ("centre"), limit text."""
    return (rule_text, int(size), 1 if mirror else 0, "centre" if seed is None else str(seed), str(limit))


def row_values(row):
    """A row of vexilant._census as the table's values, in column order (seed and limit as text)."""
    seed = row["seed"]
    return (row["rule"], row["rule_bs"], row["size"], 1 if row["mirror"] else 0,
            seed if isinstance(seed, str) else str(seed), str(row["cycle_limit"]), row["preperiod"],
            row["period"], row["population"], row["population_min"], row["population_max"],
            row["searched"], row["class"])


class CensusDatabase:
    """The SQLite file of a census: the cases it holds already, and one transaction per batch."""

    def __init__(self, path):
        self.path = path
        try:
            # No implicit transactions: store() opens and commits its own.
            self.db = sqlite3.connect(path, timeout=5.0, isolation_level=None)
            # WAL: each batch's commit survives the process being killed right after it, without
            # an fsync per batch (as the renderer writes the file).
            self.db.execute("PRAGMA journal_mode=WAL")
            self.db.execute("PRAGMA synchronous=NORMAL")
            self.db.execute(CREATE_TABLE)
        except sqlite3.Error as error:
            raise OSError(f"Cannot write {path}: {error}") from None

    def classes_by_key(self):
        """{case key: class} of every row already in the table."""
        try:
            found = self.db.execute("SELECT rule, size, mirror, seed, cycle_limit, class FROM census")
            return {tuple(row[:5]): row[5] for row in found}
        except sqlite3.Error as error:
            raise OSError(f"Cannot read {self.path}: {error}") from None

    def store(self, values):
        """Adds the rows (table values) in one transaction: a kill leaves the batch whole or absent."""
        try:
            self.db.execute("BEGIN")
            self.db.executemany(INSERT, values)
            self.db.execute("COMMIT")
        except sqlite3.Error as error:
            if self.db.in_transaction:
                self.db.execute("ROLLBACK")
            raise OSError(f"Cannot write {self.path}: {error}") from None

    def close(self):
        self.db.close()


def census_csv(values):
    """The rows (table values) as the renderer's CSV text: a header line, then a line per row."""
    return _vexilant._census_table_text(values, json=False)


def census_json(values):
    """The rows (table values) as the renderer's JSON text: an array, one object a line."""
    return _vexilant._census_table_text(values, json=True)
