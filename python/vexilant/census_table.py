# The census table in the renderer's forms: its SQLite table (made, read and added to) and its
# CSV and JSON texts, byte for byte as vexilant-render --census writes them. The columns, their
# types, the key, the classes and the statements are the engine's, through the module.
# SPDX-License-Identifier: MIT
import sqlite3

from . import _vexilant

# The renderer's own statements: a database either program made is the same table, keyed by the case.
CREATE_TABLE = _vexilant.CENSUS_TABLE_SQL
INSERT = _vexilant.CENSUS_INSERT_SQL

# The classes of an orbit, in the order a census sorts them.
CLASSES = _vexilant.CENSUS_CLASSES

# The key columns, in column order.
KEY_COLUMNS = tuple(name for name, _type, _nullable, key in _vexilant.CENSUS_COLUMNS if key)


def case_key(case):
    """The table's key of a case (entries, mirror, size, seed or None, limit): its key columns' values."""
    return _vexilant._census_key(case)


def row_values(row):
    """A row of vexilant._census as the table's SQL values, in column order."""
    return _vexilant._census_sql_values(row)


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
            found = self.db.execute(f"SELECT {', '.join(KEY_COLUMNS)}, class FROM census")
            return {tuple(row[:-1]): row[-1] for row in found}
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


def census_csv(rows):
    """The rows (as vexilant._census gives them) as the renderer's CSV text: a header, a line a row."""
    return _vexilant._census_table_text(rows, json=False)


def census_json(rows):
    """The rows as the renderer's JSON text: an array, one object a line."""
    return _vexilant._census_table_text(rows, json=True)
