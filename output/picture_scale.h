// Blowing a picture up by a whole factor (every pixel K x K), and the sizes its file form can hold.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cell_picture.h"
#include "output/output_forms.h"

using vexilant::ImageInfo;
using vexilant::RgbValue;

// Empty when a width x height picture fits its form (BMP, and any form but PNG and GIF: a file of 8 bits per
// pixel below 4 GiB; PNG: sides below 2^31 and rows libpng's writer can step over; GIF: sides of 16 bits) and
// working_bytes fit in the memory available (memory_available); otherwise the reason, a sentence for stderr.
// Sizes are 64-bit so a product that overflows 32 bits is refused, not wrapped.
std::string refuse_picture_size(int64_t width, int64_t height, OutputForm form, int64_t working_bytes);

// The 8-bit cell picture blown up by factor (>= 1) into *out_info / *out_bits: each pixel becomes
// factor x factor, the palette is kept, the padding bytes are 0. The caller checks the memory
// first (refuse_picture_size).
void scale_cell_picture(const ImageInfo& info, const uint8_t* bits, int32_t factor, ImageInfo* out_info,
                        std::vector<uint8_t>* out_bits);
