// Bytes handed to the file writer in pieces of uneven sizes, as a picture's rows come: small ones
// that the writer gathers and large ones that go past its gathering.
// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "output/file_write.h"

inline bool write_in_pieces(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    FileWriter writer;
    if (!writer.open(path, error)) return false;
    for (size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 + 1000)
        writer.write(bytes.data() + at, std::min(piece, bytes.size() - at));
    return writer.commit(error);
}
