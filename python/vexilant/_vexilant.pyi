# Type stubs of the compiled half of the vexilant package (its public names are in vexilant).
# SPDX-License-Identifier: MIT
from typing import Any, Dict, List, Optional, Tuple

import numpy as np
import numpy.typing as npt

from . import Grid as Grid

MAX_GRID_SIZE: int
VERSION: str

def _atlas(rules: List[Tuple[int, bool]], size: int, generations: Optional[int], columns: int,
           color0: str, color1: str) -> npt.NDArray[np.uint8]: ...
def _read_rule_list(text: str, mirror: bool) -> List[Tuple[int, bool]]: ...
def _read_color(text: str) -> int: ...
def _census(cases: List[Tuple[int, bool, int, Optional[int], int]],
            one_thread: bool = False) -> List[Dict[str, Any]]: ...
def _census_plan(words: List[str]) -> Tuple[List[Tuple[int, bool, int, Optional[int], int, str]], str]: ...
