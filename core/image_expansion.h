// Expansion of the stored octant into the full N x N cell picture.
#pragma once

#include <cstdint>

// Writes every pixel of the bottom-up picture (rows of image_stride(N) bytes) from its cell:
// the rows from the centre up cell by cell, the rows below as copies of their mirror rows.
void expand_octant(uint8_t* image, const uint8_t* cells, int32_t grid_size);

// expand_octant entirely on the calling thread, whatever the program's own threads do: for callers
// that expand many grids at once on threads of their own (the renderer's rule atlas).
void expand_octant_on_this_thread(uint8_t* image, const uint8_t* cells, int32_t grid_size);
