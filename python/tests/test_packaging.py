# The shared object's exports, and the wheel and pip install into a venv, offline.
# SPDX-License-Identifier: MIT
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import vexilant
from conftest import python_env

PROJECT = Path(__file__).resolve().parents[2]


def test_only_the_entry_point_is_exported():
    module = vexilant._vexilant.__file__
    out = subprocess.run(["nm", "-D", "--defined-only", module], capture_output=True, text=True, check=True)
    names = [line.split()[-1] for line in out.stdout.splitlines() if line.strip()]
    assert names == ["PyInit__vexilant"]


def run(args, **kwargs):
    result = subprocess.run([str(a) for a in args], capture_output=True, text=True, timeout=900, **kwargs)
    assert result.returncode == 0, f"{args}\n{result.stdout[-3000:]}\n{result.stderr[-3000:]}"
    return result


@pytest.fixture(scope="module")
def source_copy(tmp_path_factory):
    """The project's sources without build folders, so the builds write into the copy only."""
    top = tmp_path_factory.mktemp("source")
    ignore = shutil.ignore_patterns(".git", "build", "build-*", "__pycache__", "dist", "*.egg-info")
    for entry in PROJECT.iterdir():
        if entry.name in (".git",) or entry.name.startswith("build"):
            continue
        if entry.is_dir():
            shutil.copytree(entry, top / entry.name, ignore=ignore, symlinks=True)
        else:
            shutil.copy2(entry, top / entry.name)
    return top


CHECK = ("import vexilant, numpy; g = vexilant.Grid(size=63); g.step(31); "
         "assert g.population == int(vexilant.grow(size=63).sum()); print(vexilant.__file__)")


def fresh_venv(where):
    run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", where])
    return where / "bin" / "python"


def test_wheel_and_pip_install_into_a_venv(source_copy, tmp_path):
    env = dict(os.environ, VEXILANT_CMAKE_BUILD_DIR=str(tmp_path / "cmake"), PIP_NO_CACHE_DIR="1",
               HOME=str(tmp_path / "home"), PYTHONDONTWRITEBYTECODE="1")
    env.pop("PYTHONPATH", None)
    package = source_copy / "python"
    run(["/usr/bin/python3", "-m", "build", "--wheel", "--no-isolation", "--outdir", tmp_path / "dist"],
        cwd=package, env=env)
    wheels = list((tmp_path / "dist").glob("vexilant-*.whl"))
    assert len(wheels) == 1
    python = fresh_venv(tmp_path / "venv-wheel")
    run([python, "-m", "pip", "install", "--no-index", wheels[0]], env=env)
    out = run([python, "-c", CHECK], cwd=tmp_path, env=env)
    assert str(tmp_path / "venv-wheel") in out.stdout
    installed = Path(out.stdout.strip()).parent
    assert {"__init__.pyi", "py.typed"} <= {p.name for p in installed.iterdir()}

    python = fresh_venv(tmp_path / "venv-pip")
    run([python, "-m", "pip", "install", "--no-index", "--no-build-isolation", "."], cwd=package, env=env)
    out = run([python, "-c", CHECK], cwd=tmp_path, env=env)
    assert str(tmp_path / "venv-pip") in out.stdout


def test_the_stubs_are_the_modules(tmp_path):
    """mypy's stubtest finds every public name of the module in the stubs, with the signatures
    of those written in Python (pybind11's own functions have none to compare)."""
    pytest.importorskip("mypy")
    env = dict(python_env(), MYPY_CACHE_DIR=str(tmp_path / "cache"), HOME=str(tmp_path))
    result = subprocess.run([sys.executable, "-m", "mypy.stubtest", "--mypy-config-file",
                             str(PROJECT / "python" / "pyproject.toml"), "vexilant"],
                            capture_output=True, text=True, timeout=600, cwd=tmp_path, env=env)
    assert result.returncode == 0, result.stdout + result.stderr
    assert "Success: no issues found" in result.stdout
