# The three front ends fed the same inputs: vexilant-render, this module and the page's engine (in
# node) make the same grid, cells and kind of refusal, because one reader below them decides each
# value. A grid is compared as its RLE text, which holds its size, rule, boundary, generation and
# cells; a refusal by its kind (the renderer's by the words it uses for that kind).
#
# The page takes sizes up to 8191 (its largest; 32767 is refused there as out of range), places a
# pattern on its current size unless the file names a grid (the page's size field is its default,
# not a request), and has no colour setting: those cases leave it out, as the renderer's cases with
# mirror mode set off (it has -m, and no way to say off).
# SPDX-License-Identifier: MIT
import json
import os
import subprocess
import warnings
from dataclasses import dataclass, field
from pathlib import Path

import pytest

import vexilant

WEB_DIR = os.environ.get("VEXILANT_WEB_DIR")
DRIVER = Path(__file__).resolve().parents[2] / "tests" / "web" / "agreement_driver.js"

CROSS = "x = 3, y = 3, rule = B1357/S02468\nbob$3o$bob!\n"
BODY = "o3bo$b3o$bobo$b3o$o3bo!\n"


@dataclass
class Case:
    name: str
    size: int = None
    rule: str = None
    mirror: bool = None
    seed: str = None
    generations: int = 0
    pattern: str = None
    symmetrize: bool = False
    fault: str = None            # None: a grid is made; else the kind of refusal
    renderer_says: str = ""      # the renderer's words for that kind
    fronts: tuple = ("renderer", "python", "page")
    page_fault: str = None       # the page's own limit refuses what the others take
    facts: dict = field(default_factory=dict)  # what the grid must be: size, mirror


CASES = [
    # Sizes: an even size is the next odd one everywhere; 0 and -1 are out of range.
    Case("size 1", size=1, generations=2, facts={"size": 1}),
    Case("size 2", size=2, generations=1, facts={"size": 3}),
    Case("size 128", size=128, generations=9, facts={"size": 129}),
    Case("size 0", size=0, fault="out of range", renderer_says="size '0' out of range: the grid is 1 to 32767"),
    Case("size -1", size=-1, fault="out of range", renderer_says="size '-1' out of range"),
    Case("size 32767", size=32767, facts={"size": 32767}, page_fault="out of range"),
    Case("size 32768", size=32768, fault="out of range", renderer_says="size '32768' out of range"),
    # Rules in every spelling, with and without m, with and without a mirror setting.
    Case("digits", size=31, rule="12359", generations=12),
    Case("digits in any order", size=31, rule="95321", generations=12),
    Case("m turns mirror mode on", size=31, rule="1357m", generations=12, facts={"mirror": True}),
    Case("mirror on", size=31, rule="1357", mirror=True, generations=12, facts={"mirror": True}),
    Case("m and mirror on", size=31, rule="1357m", mirror=True, generations=12, facts={"mirror": True}),
    Case("B/S", size=31, rule="B1357/S0246", generations=12),
    Case("b/s lower case", size=31, rule="b1357s0246", generations=12),
    Case("survival/birth", size=31, rule="0246/1357", generations=12),
    Case("B/S with mirror on", size=31, rule="B1357/S0246", mirror=True, generations=12, facts={"mirror": True}),
    Case("no block sums", size=31, rule="", generations=3),
    Case("no block sums as the census writes it", size=31, rule="none", generations=3),
    Case("no block sums in capitals, mirror on", size=31, rule="NONE", mirror=True, generations=3,
         facts={"mirror": True}),
    Case("m alone", size=31, rule="m", mirror=None, generations=3, facts={"mirror": True}),
    Case("mirror off", size=31, rule="1357", mirror=False, generations=12, fronts=("python", "page")),
    Case("m beside mirror off", size=31, rule="1357m", mirror=False, fault="conflict", fronts=("python", "page")),
    Case("m twice", size=31, rule="13m5m", fault="bad form", renderer_says="the m of mirror mode is given more than once"),
    Case("neither spelling", size=31, rule="12a", fault="bad form", renderer_says="invalid rule '12a': a rule is"),
    Case("Life", size=31, rule="B3/S23", fault="unusable", renderer_says="no block-sum rule"),
    # Seeds.
    Case("seed 0", size=33, seed="0", generations=5),
    Case("the largest seed", size=33, seed="18446744073709551615", generations=5),
    Case("seed past 2^64 - 1", size=33, seed="18446744073709551616", fault="out of range",
         renderer_says="invalid seed '18446744073709551616'"),
    # Patterns: with and without a grid suffix, a torus, with and without a size.
    Case("pattern without a grid or size", pattern=CROSS, generations=3, facts={"size": 127}),
    Case("pattern with a size", pattern=CROSS, size=41, generations=3, facts={"size": 41}, fronts=("renderer", "python")),
    Case("pattern's own plane", pattern="x = 5, y = 5, rule = B23/S12:P21,21\n" + BODY, generations=4,
         facts={"size": 21, "mirror": False}),
    Case("pattern's own torus", pattern="x = 5, y = 5, rule = B23/S12:T20,20\n" + BODY, generations=4,
         facts={"size": 21, "mirror": True}),
    Case("torus with a size", pattern="x = 5, y = 5, rule = B23/S12:T20,20\n" + BODY, size=31, generations=4,
         facts={"size": 31, "mirror": True}, fronts=("renderer", "python")),
    Case("plane larger than any grid", pattern="x = 5, y = 5, rule = B23/S12:P40001,40001\n" + BODY,
         generations=2, facts={"size": 127}),
    Case("pattern wider than the default", pattern="x = 201, y = 1, rule = B1/S0\n201o!\n", symmetrize=True,
         facts={"size": 201}),
    Case("pattern's rule replaced", pattern=CROSS, rule="1357m", generations=3, facts={"size": 127, "mirror": True}),
    Case("asymmetric pattern", pattern="x = 2, y = 1, rule = B1/S0\n2o!\n", fault="unusable",
         renderer_says="does not keep the eight symmetries"),
    Case("pattern naming no rule", pattern="x = 1, y = 1\no!\n", fault="unusable",
         renderer_says="the file names no rule"),
    Case("pattern on a Klein bottle", pattern="x = 1, y = 1, rule = B1/S0:K21,21\no!\n", fault="unusable",
         renderer_says="Klein bottle"),
]


def renderer_answer(case, renderer_path, folder):
    args = [str(renderer_path), "-q", "-o", "-", "--format", "rle", "-g", str(case.generations)]
    if case.size is not None:
        args += ["-s", str(case.size)]
    if case.rule is not None:
        args += ["-r", case.rule]
    if case.mirror:
        args.append("-m")
    if case.seed is not None:
        args += ["-x", case.seed]
    if case.pattern is not None:
        pattern = folder / "pattern.rle"
        pattern.write_text(case.pattern)
        args += ["--pattern", str(pattern)] + (["--symmetrize"] if case.symmetrize else [])
    result = subprocess.run(args, capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        return {"refused": result.stderr}
    return {"rle": result.stdout}


def python_answer(case):
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")  # a grid unlike the file's: the renderer says it too
            if case.pattern is not None:
                grid = vexilant.Grid.from_rle(case.pattern, size=case.size, symmetrize=case.symmetrize,
                                              rule=case.rule, mirror=case.mirror)
            else:
                grid = vexilant.Grid(size=vexilant._vexilant.DEFAULT_GRID_SIZE if case.size is None else case.size,
                                     rule="12359" if case.rule is None else case.rule, mirror=case.mirror)
                if case.seed is not None:
                    grid.randomize(int(case.seed))
            grid.step(case.generations)
            return {"rle": grid.to_rle()}
    except vexilant.InvalidValue as refused:
        return {"fault": refused.fault}


@pytest.fixture(scope="module")
def page_answers(tmp_path_factory):
    if not WEB_DIR:
        if os.environ.get("VEXILANT_REQUIRE_WEB") == "1":
            pytest.fail("VEXILANT_WEB_DIR names no web build, and the page must be checked here")
        pytest.skip("no web build: set VEXILANT_WEB_DIR to scripts/build-web.sh's folder")
    table = tmp_path_factory.mktemp("agree") / "cases.json"
    inputs = [{"size": c.size if c.size is not None else 127, "rule": c.rule, "mirror": c.mirror, "seed": c.seed,
               "generations": c.generations, "pattern": c.pattern, "symmetrize": c.symmetrize} for c in CASES]
    inputs += [{"limit_size": n} for n in LIMIT_SIZES]
    inputs.append({"cycle": True, "size": 63, "rule": "1357", "mirror": None, "seed": None})
    table.write_text(json.dumps(inputs))
    result = subprocess.run(["node", str(DRIVER), WEB_DIR, str(table)], capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)


def grid_facts(rle):
    """(size, mirror) of an RLE text the engine wrote: its header's x, and a torus for mirror mode."""
    header = next(line for line in rle.splitlines() if line.startswith("x ="))
    size = int(header.split(",")[0].split("=")[1])
    return {"size": size if ":T" not in header else size + 1, "mirror": ":T" in header}


@pytest.mark.parametrize("index", range(len(CASES)), ids=[c.name for c in CASES])
def test_every_front_end_makes_the_same_grid_or_refusal(index, renderer_path, tmp_path, page_answers):
    case = CASES[index]
    answers = {}
    if "renderer" in case.fronts:
        answers["renderer"] = renderer_answer(case, renderer_path, tmp_path)
    if "python" in case.fronts:
        answers["python"] = python_answer(case)
    if "page" in case.fronts:
        answers["page"] = page_answers[index]
    page_only_fault = case.page_fault if "page" in answers else None
    if page_only_fault:
        assert answers.pop("page")["fault"] == page_only_fault
    if case.fault is None:
        grids = {front: answer.get("rle") for front, answer in answers.items()}
        assert all(grids.values()), answers
        assert len(set(grids.values())) == 1, grids
        facts = grid_facts(next(iter(grids.values())))
        for key, value in case.facts.items():
            assert facts[key] == value, (key, facts)
        return
    for front, answer in answers.items():
        if front == "renderer":
            assert case.renderer_says in answer.get("refused", ""), answer
        else:
            assert answer.get("fault") == case.fault, (front, answer)


LIMIT_SIZES = (1, 63, 127, 1023, 4095)


def test_the_default_cycle_limit_is_one_value_per_size(renderer, page_answers):
    page = page_answers[len(CASES):len(CASES) + len(LIMIT_SIZES)]
    for n, from_page in zip(LIMIT_SIZES, page):
        said = json.loads(renderer("-s", n, "--cycle", "--json", "-r", "0").stdout)
        assert said["limit"] == vexilant.default_cycle_limit(n) == from_page["limit"], n


def test_a_long_preperiod_is_found_within_the_default_by_every_front_end(renderer, page_answers):
    # Rule 1357 at N = 63 runs 189684 generations into a cycle of 32: inside the default limit there.
    said = json.loads(renderer("-s", 63, "-r", "1357", "--cycle", "--json").stdout)
    assert (said["preperiod"], said["period"]) == (189684, 32)
    assert vexilant.Grid(size=63, rule="1357").find_cycle() == (189684, 32)
    assert page_answers[-1]["cycle"] == [189684, 32]


COLOURS = [("#f00", None), ("#4cf", None), ("#8", None), ("0x123456", None), ("16777215", None), ("-255", None),
           ("#12345", "bad form"), ("#12g", "bad form"), ("16777216", "out of range"), ("", "empty")]


@pytest.mark.parametrize("text,fault", COLOURS)
def test_colours_are_read_alike(text, fault, tmp_path, renderer_path):
    theirs = subprocess.run([str(renderer_path), "-q", "-s", "9", "-g", "4", "-0", text, "-o", str(tmp_path / "r.png")],
                            capture_output=True, text=True, timeout=60)
    grid = vexilant.Grid(size=9)
    grid.step(4)
    if fault is None:
        assert theirs.returncode == 0, theirs.stderr
        grid.save(tmp_path / "p.png", color0=text)
        assert (tmp_path / "p.png").read_bytes() == (tmp_path / "r.png").read_bytes()
        return
    assert theirs.returncode == 1 and "colour" in theirs.stderr
    with pytest.raises(vexilant.InvalidValue) as refused:
        grid.save(tmp_path / "p.png", color0=text)
    assert refused.value.fault == fault and refused.value.parameter == "color0"
