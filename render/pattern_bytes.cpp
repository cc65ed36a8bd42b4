// Reading a pattern's bytes in chunks, through zlib's inflate when they start as gzip does.
// SPDX-License-Identifier: MIT
#include "render/pattern_bytes.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/memory_need.h"
#include "engine/quoted_text.h"

namespace {

// The first size at which the head is looked at.
constexpr size_t FIRST_HEAD_CHECK = size_t{64} << 10;

struct Reader {
    std::string name;  // for the messages
    int64_t limit = 0;
    std::string* text = nullptr;
    std::string error;
    const PatternHeadCheck* head = nullptr;  // null once it has nothing more to say
    size_t next_check = FIRST_HEAD_CHECK;

    // Asks the head check when the text has reached the next size, or (growing) is about to be
    // copied to a larger block; false when it refuses the text.
    bool check_head(bool growing) {
        if (head == nullptr || *head == nullptr || text->size() < FIRST_HEAD_CHECK) return true;
        if (!growing && text->size() < next_check) return true;
        while (next_check <= text->size()) next_check *= 2;
        const HeadVerdict verdict = (*head)(*text, &error);
        if (verdict == HeadVerdict::Settled) head = nullptr;
        return verdict != HeadVerdict::Refused;
    }

    // Whether a text of `size` bytes leaves room for what its reading and placing take besides.
    static bool fits(int64_t size) {
        const int64_t available = vexilant::memory_available();
        return available < 0 || 3 * size <= available;
    }

    // Appends decoded bytes; false (with error) past the limit, at a NUL byte or short of memory.
    bool take(const char* bytes, size_t count) {
        if (std::memchr(bytes, '\0', count) != nullptr) {
            error = name + ": a NUL byte: this is no pattern text";
            return false;
        }
        const int64_t wanted = static_cast<int64_t>(text->size() + count);
        if (wanted > limit) {
            error = name + ": more than " + std::to_string(limit) +
                    " bytes of text, more than a pattern of the "
                    "largest grid asked for and its comments can take";
            return false;
        }
        if (static_cast<size_t>(wanted) > text->capacity()) {
            if (!fits(wanted)) {
                error = name + ": not enough memory to read the pattern (" + std::to_string(wanted >> 20) +
                        " MiB read so far)";
                return false;
            }
            if (!check_head(true)) return false;
        }
        text->append(bytes, count);
        return check_head(false);
    }
};

// Inflates every gzip member that follows (gzip -c a b > ab.gz makes two).
bool inflate_stream(FILE* file, const unsigned char* start, size_t started, Reader* reader) {
    z_stream stream = {};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
    // format.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        reader->error = reader->name + ": zlib could not start decompressing";
        return false;
    }
    // Static, to keep 128 KiB off the stack, and per thread, so that concurrent reads do not share
    // buffers.
    static thread_local unsigned char in[65536], out[65536];
    // These bytes were already taken from the file to look at the magic, so they must be the first
    // input. The caller reads at most 65536, which is what in holds.
    std::memcpy(in, start, started);
    stream.next_in = in;
    stream.avail_in = static_cast<uInt>(started);
    bool ok = true;
    for (;;) {
        // Refilled only once zlib has used everything; earlier, unread input would be overwritten.
        if (stream.avail_in == 0) {
            stream.next_in = in;
            stream.avail_in = static_cast<uInt>(std::fread(in, 1, sizeof in, file));
            if (stream.avail_in == 0) {
                reader->error = reader->name + ": the gzip data ends early (is the file cut short?)";
                ok = false;
                break;
            }
        }
        stream.next_out = out;
        stream.avail_out = sizeof out;
        const int status = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR means only that no progress was possible with these buffers; the next round
        // brings fresh output space and, if needed, input.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            reader->error = reader->name + ": the gzip data is damaged (" +
                            (stream.msg != nullptr ? stream.msg : "zlib error") + ")";
            ok = false;
            break;
        }
        // Taken before the end of the member is looked at, because the call that returns
        // Z_STREAM_END may also deliver its last bytes.
        if (!reader->take(reinterpret_cast<const char*>(out), sizeof out - stream.avail_out)) {
            ok = false;
            break;
        }
        if (status != Z_STREAM_END) continue;
        // Another member may follow; anything else after the last one is passed over, as gzip does.
        if (stream.avail_in == 0) {
            stream.next_in = in;
            stream.avail_in = static_cast<uInt>(std::fread(in, 1, sizeof in, file));
        }
        if (stream.avail_in == 0 || stream.next_in[0] != 0x1f) break;
        // The reset leaves next_in and avail_in alone, so the part of the next member already in
        // the buffer is decoded from its first byte.
        inflateReset(&stream);
    }
    inflateEnd(&stream);
    return ok;
}

}  // namespace

bool read_pattern_bytes(const std::string& path, int64_t limit, std::string* text, std::string* error,
                        const PatternHeadCheck& head) {
    const bool standard_input = path == "-";
    Reader reader;
    reader.name = standard_input ? "standard input" : vexilant::shown_name(path);
    reader.limit = limit;
    reader.text = text;
    reader.head = &head;
    text->clear();
    FILE* file = standard_input ? stdin : std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot read " + reader.name + ": " + std::strerror(errno);
        return false;
    }
    unsigned char first[65536];
    size_t got = std::fread(first, 1, sizeof first, file);
    bool ok;
    if (got >= 2 && first[0] == 0x1f && first[1] == 0x8b) {
        ok = inflate_stream(file, first, got, &reader);
    } else {
        // A file's text of known length is kept in one allocation, not grown by doubling.
        struct stat status = {};
        if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= limit &&
            reader.fits(status.st_size))
            text->reserve(static_cast<size_t>(status.st_size));
        ok = reader.take(reinterpret_cast<const char*>(first), got);
        char buffer[65536];
        while (ok && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) ok = reader.take(buffer, got);
    }
    const bool failed = std::ferror(file) != 0;
    const int read_errno = errno;
    if (!standard_input) std::fclose(file);
    if (ok && failed) {
        *error = "cannot read " + reader.name + ": " + std::strerror(read_errno);
        return false;
    }
    if (!ok) *error = reader.error;
    return ok;
}
