// The bounded grid a Golly rule may end with: ":P40,40" (a bounded plane), ":T40,40" (a torus).
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "api.h"

namespace vexilant {

/// A grid suffix as read: its kind and sides.
struct GridSuffix {
    /// Unbounded (no suffix, or ":P0,0"), a bounded plane ("P"), a torus ("T") or another
    /// surface Golly has (the Klein bottle "K", the cross-surface "C", the sphere "S").
    enum Kind : uint8_t { Unbounded, Plane, Torus, Other };
    Kind kind = Unbounded;  ///< which surface
    int64_t width = 0;      ///< 0: unbounded that way; Golly's limit of 2000000000 at most
    int64_t height = 0;     ///< as width
    bool shifted = false;   ///< a torus whose edges meet displaced (":T40+3,40")
    char letter = 0;        ///< the letter as read, upper case ('K' for a Klein bottle, ...)
    std::string text;       ///< as written after the colon, quoted and cut short for messages
};

/// Reads the text after a rule's ':' as Golly does: a letter (P, T, K, C or S in any case), the
/// width with an optional shift (+3, -3), then optionally ",height" with its own shift and the
/// Klein bottle's `*`. Without a height it is the width; ":P0,0" is the unbounded plane. False with
/// *error the reason for what Golly refuses (`:Pabc`, `:T40*`).
VEXILANT_API bool read_grid_suffix(const std::string& suffix, GridSuffix* grid, std::string* error);

/// A rule as written ("B3/S23:T40,40") split at its colon: *rule keeps the part before it, *grid
/// the suffix after it (Unbounded when there is none). False with *error as read_grid_suffix says.
VEXILANT_API bool split_grid_suffix(std::string* rule, GridSuffix* grid, std::string* error);

/// "P41,41", "T40,40": the suffix as Golly writes it, for messages.
VEXILANT_API std::string grid_suffix_name(const GridSuffix& grid);

}  // namespace vexilant
