# The example notebook run as Jupyter runs it (nbconvert and an IPython kernel), its pictures in the output.
# SPDX-License-Identifier: MIT
import base64
import shutil
import subprocess
from pathlib import Path

import pytest

import vexilant
from conftest import python_env

NOTEBOOK = Path(__file__).resolve().parents[2] / "examples" / "vexilant-notebook.ipynb"


def png_size(data):
    """(width, height) from a PNG's IHDR chunk."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


def test_the_example_notebook_runs_with_its_pictures(tmp_path):
    nbformat = pytest.importorskip("nbformat")
    if shutil.which("jupyter-nbconvert") is None:
        pytest.skip("jupyter-nbconvert is not installed")
    pytest.importorskip("ipykernel")
    # Jupyter, IPython and matplotlib keep their files in the test's folder, never in $HOME.
    env = dict(python_env(), HOME=str(tmp_path / "home"), JUPYTER_CONFIG_DIR=str(tmp_path / "jupyter-config"),
               JUPYTER_DATA_DIR=str(tmp_path / "jupyter-data"), JUPYTER_RUNTIME_DIR=str(tmp_path / "jupyter-runtime"),
               IPYTHONDIR=str(tmp_path / "ipython"), MPLCONFIGDIR=str(tmp_path / "matplotlib"),
               PYDEVD_DISABLE_FILE_VALIDATION="1")
    env.pop("MPLBACKEND", None)
    work = tmp_path / "work"  # the kernel runs in the notebook's folder
    work.mkdir()
    shutil.copy(NOTEBOOK, work)
    result = subprocess.run(["jupyter-nbconvert", "--to", "notebook", "--execute", "--output", "executed.ipynb",
                             NOTEBOOK.name], cwd=work, env=env, capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    executed = nbformat.read(work / "executed.ipynb", as_version=4)
    outputs = [output for cell in executed.cells if cell.cell_type == "code" for output in cell.outputs]
    assert not [output for output in outputs if output.output_type == "error"]
    pictures = [base64.b64decode(output.data["image/png"]) for output in outputs if "image/png" in output.get("data", {})]
    assert len(pictures) == 6
    # The grid shown is the module's own picture of it, five pixels a cell (63 cells across).
    g = vexilant.Grid(size=63, rule="12359")
    g.step(31)
    assert pictures[0] == g._repr_png_() and png_size(pictures[0]) == (315, 315)
    assert png_size(pictures[4]) == (259, 259)  # the 7 x 7 grid, 37 pixels a cell
    streams = "".join(output.text for output in outputs if output.output_type == "stream")
    assert "(63, 63) uint8 True" in streams and "100%" in streams and " True True" in streams
    assert sorted(p.name for p in work.iterdir()) == ["executed.ipynb", NOTEBOOK.name]
