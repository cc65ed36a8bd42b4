# The census table in the renderer's forms: its SQLite database (made, checked, upgraded, read and
# added to by the renderer's own code, through the module) and its CSV and JSON texts, byte for
# byte as vexilant-render --census writes them. The columns, their types, the key, the classes
# and the statements are the engine's.
# SPDX-License-Identifier: MIT
from . import _vexilant

# The statements that make the table and its indexes, as sqlite_master keeps them.
SCHEMA = _vexilant.CENSUS_SCHEMA_SQL

# The classes of an orbit, in the order a census sorts them.
CLASSES = _vexilant.CENSUS_CLASSES

# The key columns, in column order.
KEY_COLUMNS = tuple(name for name, _type, _nullable, key in _vexilant.CENSUS_COLUMNS if key)


def case_key(case):
    """The table's key of a case (entries, mirror, size, seed or None, limit): its key columns' values."""
    return _vexilant._census_key(case)


class CensusDatabase:
    """The SQLite file of a census, as vexilant-render opens it: a new one made whole or not at
    all, an existing one checked (its integrity, that its table is the census table) and upgraded
    from the untyped table of earlier versions; one transaction per batch. Every refusal is an
    OSError with the renderer's message, and leaves the file as it was."""

    def __init__(self, path, writable=True):
        self.path = path
        self._db = _vexilant._CensusDatabase(path, writable)

    @property
    def upgraded(self):
        """Whether opening it upgraded the untyped table of an earlier version."""
        return self._db.upgraded

    def rows(self, columns):
        """The values of the named columns of every row, each row a list."""
        return self._db.rows(list(columns))

    def classes_by_key(self):
        """{case key: class} of every row already in the table."""
        return {tuple(row[:-1]): row[-1] for row in self._db.rows([*KEY_COLUMNS, "class"])}

    def store(self, rows):
        """Adds the rows (as vexilant._census gives them) in one transaction: a kill leaves the
        batch whole or absent."""
        self._db.store(rows)

    def close(self):
        self._db.close()


def census_csv(rows):
    """The rows (as vexilant._census gives them) as the renderer's CSV text: a header, a line a row."""
    return _vexilant._census_table_text(rows, json=False)


def census_json(rows):
    """The rows as the renderer's JSON text: an array, one object a line."""
    return _vexilant._census_table_text(rows, json=True)
