// A two-colour picture handed over a band of rows at a time, so that a writer never needs all of
// it in memory: a grid's picture made row by row, or a picture held whole, read the same way.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/cell_picture.h"
#include "engine/grid.h"

using vexilant::ImageInfo;
using vexilant::RgbValue;

// Writes rows first .. first + count - 1 of a picture, top row first, into out: a byte a pixel
// (a palette index: 0 or 1 in a two-colour picture), the picture's width bytes a row.
using RowReader = std::function<void(int32_t first, int32_t count, uint8_t* out)>;

struct CellRows {
    int32_t width = 0;
    int32_t height = 0;
    RgbValue color0 = 0;  // the colours of 0 and 1
    RgbValue color1 = 0;
    RowReader read;
    // Room for a band of band_rows(width, height) rows that a writer reads into, made ahead by the
    // rows' owner (the renderer makes it before its threads take what an address-space limit
    // leaves); null: the writer makes its own.
    uint8_t* band = nullptr;
};

// Rows of about this many bytes are read at a time: large enough that each read is worth its
// setting up (and worth threads), small beside any picture worth streaming.
constexpr int64_t CELL_ROWS_BAND_BYTES = int64_t{4} << 20;

// How many rows of a picture this wide make one band: at least 1, at most its height.
int32_t band_rows(int32_t width, int32_t height);

// The picture of a grid's current generation in two colours, its rows made from the cells as a
// writer reads them, on pool's threads (null: the reading thread alone). The grid, which must not
// change meanwhile, and the pool must outlive the result.
CellRows grid_cell_rows(const vexilant::Grid& grid, RgbValue color0, RgbValue color1,
                        vexilant::WorkerPool* pool);

// The rows of an 8-bit bottom-up picture held in memory (info's size and palette, bits of
// image_stride rows), which must outlive the result.
CellRows cell_rows_of(const ImageInfo& info, const uint8_t* bits);

// The rows' band room, or else own's, made to size.
uint8_t* band_room(const CellRows& rows, std::vector<uint8_t>* own);

// One row blown up by scale: every pixel scale times over, width * scale bytes into out.
void blow_up_row(const uint8_t* row, int32_t width, int32_t scale, uint8_t* out);
