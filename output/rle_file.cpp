// Pattern files: the RLE text of the octant written through the shared all-or-nothing writer.
// SPDX-License-Identifier: MIT
#include "output/rle_file.h"

#include "output/file_write.h"

using namespace vexilant;

namespace {

bool write_rle_text(const std::string& path, const std::string& text, std::string* error) {
    // Handed to the writer as it is: a copy would double the memory a large pattern needs.
    const WriteChunk whole = {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
    return write_file_chunks(path, &whole, 1, error);
}

}  // namespace

bool write_rle_file(const std::string& path, const uint8_t* cells, const PatternFacts& facts,
                    std::string* error) {
    return write_rle_text(path, rle_pattern_text(cells, facts), error);
}

bool write_rle_file(const std::string& path, const Grid& grid, uint64_t generation, std::string* error) {
    return write_rle_text(path, rle_pattern_text(grid, generation), error);
}
