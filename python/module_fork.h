// The module's grids across fork(): a child gets every grid whole, at a generation boundary, and
// usable, whatever the parent's other threads were doing with them at that moment.
//
// Two things would break a child otherwise. A grid's mutex held by a thread of the parent stays
// held in the child, where that thread does not exist, so the child's first call on the grid
// hangs. And a change half done (a generation half stepped, a fill half written) is copied half
// done. So every change of a grid runs as a GridChange, which fork waits for (a change lasts one
// chunk of a step, some 20 ms at most), and in the child every registered grid mutex is made anew,
// unlocked. Reading a grid needs no GridChange: the child finds the cells as they were.
// SPDX-License-Identifier: MIT
#pragma once

#include <mutex>

// Registers the fork handlers; once per process, at import.
void watch_forks();

// A grid's mutex, known to the child handler from construction to destruction.
void register_grid_lock(std::mutex* lock);
void unregister_grid_lock(std::mutex* lock);

// Held for the whole of one change of a grid's state, with the grid's mutex already held and the
// GIL released; waits while a fork is under way. A change must not wait for anything that a fork
// waits for (Python, another change), and must be short: fork waits for every change to end.
class GridChange {
  public:
    GridChange();
    ~GridChange();
    GridChange(const GridChange&) = delete;
    GridChange& operator=(const GridChange&) = delete;
};
