// Pattern files: the RLE text of the cells written through the shared writer as it is made.
// SPDX-License-Identifier: MIT
#include "output/rle_file.h"

#include <functional>

#include "output/file_write.h"

using namespace vexilant;

namespace {

// The text goes to the file a piece at a time: the text of a large grid is about its N x N cells
// in bytes, which the file needs in memory no more than a picture does.
bool write_rle_pieces(const std::string& path, const std::function<bool(const RleSink&)>& write,
                      std::string* error) {
    return write_file_as_made(
        path,
        [&](FileWriter* out, std::string*) {
            return write([out](const char* data, size_t size) { return out->write(data, size); });
        },
        error);
}

}  // namespace

bool write_rle_file(const std::string& path, const uint8_t* cells, const PatternFacts& facts,
                    std::string* error) {
    return write_rle_pieces(
        path, [&](const RleSink& sink) { return write_rle_pattern(cells, facts, sink); }, error);
}

bool write_rle_file(const std::string& path, const Grid& grid, uint64_t generation, std::string* error) {
    return write_rle_pieces(
        path, [&](const RleSink& sink) { return write_rle_pattern(grid, generation, sink); }, error);
}
