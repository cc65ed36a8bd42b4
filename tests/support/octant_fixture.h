// Owning wrapper of an octant buffer for tests.
// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "engine/octant_store.h"

using namespace vexilant;

struct OctantFree {
    void operator()(uint8_t* buffer) const { free_octant(buffer); }
};
using OwnedOctant = std::unique_ptr<uint8_t, OctantFree>;

inline OwnedOctant make_octant(int32_t grid_size) { return OwnedOctant(alloc_octant(grid_size)); }
