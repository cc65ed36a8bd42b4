# Shared fixtures of the Python module's tests: the renderer beside the module, and how to run it.
# SPDX-License-Identifier: MIT
import os
import subprocess
import sys
from pathlib import Path

import pytest

import vexilant

# The build tree holds the renderer one folder above the package folder (build/python/vexilant).
BUILD_DIR = Path(vexilant.__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def renderer_path():
    path = Path(os.environ.get("VEXILANT_RENDER", BUILD_DIR / "vexilant-render"))
    if not path.is_file():
        pytest.fail(f"vexilant-render is not at {path}: build it, or set VEXILANT_RENDER")
    return path


@pytest.fixture(scope="session")
def renderer(renderer_path):
    path = renderer_path

    def run(*args, cwd=None):
        result = subprocess.run([str(path), "-q", *map(str, args)], capture_output=True, text=True,
                                cwd=cwd, timeout=120)
        assert result.returncode == 0, result.stderr
        return result

    return run


def python_env():
    """The environment of a fresh interpreter that imports the same vexilant."""
    return dict(os.environ, PYTHONPATH=str(Path(vexilant.__file__).resolve().parents[1]))


def run_python(code, timeout=60, args=(), **kwargs):
    """Runs code (with sys.argv[1:] args) in a fresh interpreter that imports the same vexilant;
    returns the result."""
    return subprocess.run([sys.executable, "-c", code, *map(str, args)], capture_output=True, text=True,
                          timeout=timeout, env=python_env(), **kwargs)


def bmp_pixels(data):
    """The pixel indexes (rows top first) and the palette of an uncompressed 8-bit BMP file."""
    offset = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little", signed=True)
    height = int.from_bytes(data[22:26], "little", signed=True)
    colors = int.from_bytes(data[46:50], "little") or 256
    palette = [tuple(data[54 + 4 * i + 2 - k] for k in range(3)) for i in range(colors)]
    stride = (width + 3) & ~3
    rows = [data[offset + r * stride: offset + r * stride + width] for r in range(height)]
    return [list(row) for row in reversed(rows)], palette
