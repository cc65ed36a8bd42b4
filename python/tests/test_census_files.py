# The census table in both programs: typed rows in Python's list and DataFrame forms, databases of
# earlier versions upgraded and resumed, tables that are not the census's and damaged files
# refused alike by the renderer and the Python census, and the README's queries.
# SPDX-License-Identifier: MIT
import re
import sqlite3
import subprocess
import sys
from pathlib import Path

import pytest

import vexilant
from dask_processes import isolated_env

README = Path(__file__).resolve().parents[2] / "README.md"

# The table as every earlier version made it: seed and cycle_limit TEXT, the centre's seed
# 'centre', the rule with none ''.
UNTYPED_TABLE = (
    "CREATE TABLE IF NOT EXISTS census (rule TEXT NOT NULL, rule_bs TEXT NOT NULL, size INTEGER NOT NULL, "
    "mirror INTEGER NOT NULL, seed TEXT NOT NULL, cycle_limit TEXT NOT NULL, preperiod INTEGER, period INTEGER, "
    "population INTEGER NOT NULL, population_min INTEGER NOT NULL, population_max INTEGER NOT NULL, "
    "searched INTEGER NOT NULL, class TEXT NOT NULL, PRIMARY KEY (rule, size, mirror, seed, cycle_limit)) "
    "WITHOUT ROWID")


def table(path):
    db = sqlite3.connect(path)
    try:
        schema = [row[0] for row in db.execute("SELECT sql FROM sqlite_master ORDER BY name")]
        columns = [row[1] for row in db.execute("PRAGMA table_info(census)")]
        typed = ", ".join(f"{c}, typeof({c})" for c in columns)
        return schema, db.execute(f"SELECT {typed} FROM census ORDER BY rule, size, mirror, seed, cycle_limit").fetchall()
    finally:
        db.close()


PROGRAMS = ["renderer", "python"]


def run_census(which, args, cwd, renderer_path):
    if which == "renderer":
        command = [str(renderer_path), "--census", "-v", *args]
    else:
        command = [sys.executable, "-m", "vexilant", "census", "-j", "1", *args]
    return subprocess.run(command, capture_output=True, text=True, cwd=cwd, env=isolated_env(cwd), timeout=180)


def test_rows_are_typed_as_a_list_and_as_a_data_frame():
    asked = dict(rules=["none", "1357", "12359"], sizes=(9, 15), seeds=(None, 3), cycle_limit=40)
    rows = vexilant.census(**asked)
    assert isinstance(rows, list) and len(rows) == 12
    first = rows[0]
    assert (first["rule"], first["seed"], first["mirror"], first["cycle_limit"]) == ("none", None, False, 40)
    assert {type(row["seed"]) for row in rows} == {type(None), int}
    assert any(row["period"] is None for row in rows) and any(row["period"] is not None for row in rows)
    # The rule column reads back as the rule in every reader: a grid, the census, the atlas.
    assert vexilant.Grid(size=9, rule=first["rule"]).rule_bs == "B/S"
    assert vexilant.census(rules=[row["rule"] for row in rows[:6:2]], sizes=(9, 15), seeds=(None, 3),
                           cycle_limit=40) == rows
    vexilant.atlas(rules=[first["rule"]], size=9)

    pandas = pytest.importorskip("pandas")
    frame = vexilant.census(**asked, as_frame=True)
    assert isinstance(frame, pandas.DataFrame)
    dtypes = {name: str(dtype) for name, dtype in frame.dtypes.items()}
    assert dtypes == {"rule": "object", "rule_bs": "object", "size": "Int64", "mirror": "bool", "seed": "Int64",
                      "cycle_limit": "Int64", "preperiod": "Int64", "period": "Int64", "population": "Int64",
                      "population_min": "Int64", "population_max": "Int64", "searched": "Int64", "class": "object"}
    # The same rows: pd.NA where the list has None, and 1 stays 1, not 1.0.
    back = [{k: (None if v is pandas.NA else v) for k, v in record.items()} for record in frame.to_dict("records")]
    assert back == rows
    assert frame["seed"].isna().sum() == 6


def test_without_pandas_the_list_is_the_rows_and_a_frame_is_refused(monkeypatch):
    monkeypatch.setitem(sys.modules, "pandas", None)  # import pandas fails
    assert isinstance(vexilant.census(rules=[1], sizes=9), list)
    with pytest.raises(ImportError, match=r"as_frame=True\) needs pandas"):
        vexilant.census(rules=[1], sizes=9, as_frame=True)


def untyped_copy(source, target, leave_out):
    """The rows of a typed census database as an earlier version wrote them, less the last few."""
    rows = sqlite3.connect(source).execute("SELECT * FROM census ORDER BY rowid").fetchall()
    db = sqlite3.connect(target)
    db.execute("PRAGMA journal_mode=WAL")
    db.execute(UNTYPED_TABLE)
    old = [("" if r[0] == "none" else r[0], *r[1:4], "centre" if r[4] is None else str(r[4]), str(r[5]), *r[6:])
           for r in rows[:-leave_out]]
    db.executemany("INSERT INTO census VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)", old)
    db.commit()
    db.close()


@pytest.mark.parametrize("which", PROGRAMS)
def test_a_database_of_an_earlier_version_is_upgraded_and_resumed(which, renderer, renderer_path, tmp_path):
    args = ["--rules", "0-40", "-s", "9,11", "--cycle-limit", "3000"]
    renderer("--census", *args, "-o", tmp_path / "whole.sqlite")
    untyped_copy(tmp_path / "whole.sqlite", tmp_path / "old.sqlite", leave_out=3)
    result = run_census(which, [*args, "-o", "old.sqlite"], tmp_path, renderer_path)
    assert result.returncode == 0, result.stderr
    assert "82 cases (3 run, 79 already there)" in result.stderr
    assert table(tmp_path / "old.sqlite") == table(tmp_path / "whole.sqlite")
    # The report reads a database of either version, unchanged.
    untyped_copy(tmp_path / "whole.sqlite", tmp_path / "report.sqlite", leave_out=1)
    before = (tmp_path / "report.sqlite").read_bytes()
    report = subprocess.run([sys.executable, "-m", "vexilant", "report", "report.sqlite", "--count", "1"],
                            capture_output=True, text=True, cwd=tmp_path, env=isolated_env(tmp_path), timeout=120)
    assert report.returncode == 0, report.stderr
    assert report.stdout.startswith("81 cases\n")
    assert (tmp_path / "report.sqlite").read_bytes() == before


def foreign_table(path):
    """A table census with the census's column names and no key (a data frame's to_sql)."""
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE census (rule TEXT, rule_bs TEXT, size INTEGER, mirror INTEGER, seed INTEGER, "
               "cycle_limit INTEGER, preperiod INTEGER, period INTEGER, population INTEGER, population_min INTEGER, "
               "population_max INTEGER, searched INTEGER, class TEXT)")
    db.execute("INSERT INTO census VALUES ('1', 'B1/S0', 9, 0, NULL, 1000, 1, 1, 0, 0, 1, 2, 'dies out')")
    db.commit()
    db.close()


def damaged_census(path, renderer):
    renderer("--census", "-s", "9,11,13", "--cycle-limit", "100", "-o", path)
    data = bytearray(path.read_bytes())
    data[5 * 4096:6 * 4096] = b"\x5a" * 4096  # a page of the table's b-tree
    path.write_bytes(bytes(data))


@pytest.mark.parametrize("which", PROGRAMS)
@pytest.mark.parametrize("make, message", [
    (lambda path, renderer: foreign_table(path),
     "its table census is not Vexilant's census table: its column rule is TEXT, not TEXT NOT NULL; "
     "write the census to another file"),
    (damaged_census, "the database is damaged (quick_check: "),
    (lambda path, renderer: path.write_text("rule,size\n1,9\n" * 500),
     "it is not an SQLite database; the file is left as it is"),
], ids=["not the census table", "damaged", "no database"])
def test_a_database_that_cannot_be_trusted_is_refused_untouched(which, make, message, renderer, renderer_path,
                                                                tmp_path):
    path = tmp_path / "census.sqlite"
    make(path, renderer)
    before = path.read_bytes()
    result = run_census(which, ["--rules", "0-3", "-s", "9", "-o", "census.sqlite"], tmp_path, renderer_path)
    assert result.returncode == 1
    program = "vexilant-render" if which == "renderer" else "vexilant census"
    assert result.stderr.startswith(f"{program}: Cannot write census.sqlite: "), result.stderr
    assert message in result.stderr and "Traceback" not in result.stderr
    assert path.read_bytes() == before
    assert sorted(p.name for p in tmp_path.iterdir() if p.is_file()) == ["census.sqlite"]


def test_two_censuses_at_once_on_a_new_file_make_one_table(renderer_path, tmp_path):
    args = [renderer_path, "--census", "--rules", "0-1023", "-s", "9", "-j", "1", "-q", "-o", "both.sqlite"]
    runs = [subprocess.Popen(args, cwd=tmp_path, stderr=subprocess.PIPE, text=True) for _ in range(2)]
    for run in runs:
        _, err = run.communicate(timeout=120)
        assert run.returncode == 0, err
    db = sqlite3.connect(tmp_path / "both.sqlite")
    assert db.execute("SELECT count(*), count(DISTINCT rule) FROM census").fetchone() == (1024, 1024)
    db.close()
    assert sorted(p.name for p in tmp_path.iterdir() if p.is_file()) == ["both.sqlite"]


def readme_queries():
    """The statements of the README's census schema and of its example queries, in order."""
    text = README.read_text()
    section = text[text.index("### The census table"):text.index("### The census on a Dask cluster")]
    blocks = re.findall(r"```sql\n(.*?)```", section, re.S)
    statements = [[s.strip() for s in re.sub(r"--[^\n]*", "", block).split(";") if s.strip()] for block in blocks]
    return statements[0], statements[1]


def test_the_readme_gives_the_schema_and_queries_that_answer(renderer, tmp_path):
    schema, queries = readme_queries()
    assert tuple(schema) == vexilant._vexilant.CENSUS_SCHEMA_SQL
    path = tmp_path / "census.sqlite"
    renderer("--census", "--rules", "0-63", "-s", "9", "-x", "1-8", "--cycle-limit", "200000", "-o", path)
    renderer("--census", "--rules", "0-63", "-s", "9,11", "--cycle-limit", "3000", "-o", path)
    rows = vexilant.census(rules=range(64), sizes=9, seeds=range(1, 9), cycle_limit=200000)
    rows += vexilant.census(rules=range(64), sizes=(9, 11), cycle_limit=3000)
    classes = {}
    for row in rows:
        classes[row["class"]] = classes.get(row["class"], 0) + 1
    # What each query of the README answers, from the rows in Python.
    centre = {}
    for row in rows:
        if row["seed"] is None:
            centre[(row["size"], row["class"])] = centre.get((row["size"], row["class"]), 0) + 1
    expected = [
        sorted(classes.items()),
        sorted(((r["rule"], r["seed"], r["period"]) for r in rows if r["size"] == 9 and r["class"] == "oscillates"),
               key=lambda t: (-t[2], t[0], -1 if t[1] is None else t[1]))[:10],
        sorted((r["rule"], r["seed"], r["class"]) for r in rows if r["seed"] is not None and r["seed"] > 5
               and r["cycle_limit"] > 100000),
        sorted((size, kind, count) for (size, kind), count in centre.items()),
    ]
    db = sqlite3.connect(path)
    try:
        answers = [db.execute(query).fetchall() for query in queries]
        plans = [" ".join(str(step[-1]) for step in db.execute("EXPLAIN QUERY PLAN " + q)) for q in queries]
    finally:
        db.close()
    assert answers == expected
    assert len(answers[2]) == 3 * 64  # seeds 6, 7 and 8 of every rule: numbers compare as numbers
    assert "USING COVERING INDEX census_class" in plans[0]
