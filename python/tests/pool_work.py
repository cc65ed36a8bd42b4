# Work for the tests' process pools: importable by name in a spawned interpreter.
# SPDX-License-Identifier: MIT


def step(grid, generations):
    """The grid, which came pickled, stepped on, to go back pickled."""
    grid.step(generations)
    return grid
