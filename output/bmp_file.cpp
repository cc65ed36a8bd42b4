// The BMP file and clipboard forms of the cell picture, and the all-or-nothing file write.
#include "output/bmp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/cell_image.h"

namespace {

// One piece of the file's contents; the pieces are written in order.
struct Chunk {
    const uint8_t* data;
    size_t size;
};

void put_u16(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

void put_u32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The 14-byte file header, little-endian whatever the host order.
void build_file_header(uint8_t out[BMP_FILE_HEADER_SIZE], const ImageInfo& info) {
    out[0] = 'B';
    out[1] = 'M';
    put_u32(out + 2, static_cast<uint32_t>(BMP_PIXEL_OFFSET + dib_pixel_bytes(info)));
    put_u16(out + 6, 0);
    put_u16(out + 8, 0);
    put_u32(out + 10, BMP_PIXEL_OFFSET);
}

std::string failure(const std::string& path, int error_number) {
    return "Cannot write " + path + ": " + std::strerror(error_number);
}

// Writes every byte of data to fd, going on after short writes and interruptions.
bool write_all(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// The mode a file gets from open(..., 0666): umask has no read-only query, so it is set and put back
// (the program is single-threaded).
mode_t created_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A symbolic link is written through, as opening it would: renaming onto the link itself would
// replace it by a plain file. A link that leads nowhere is replaced.
std::string link_target(const std::string& path) {
    struct stat entry;
    if (lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string target = resolved;
    std::free(resolved);
    return target;
}

// The temporary file is made beside the target, so the final rename stays inside one file system
// and is atomic: readers see either the earlier file or the whole new one.
bool write_chunks_atomically(const std::string& path, const Chunk* chunks, int count, std::string* error) {
    if (path.empty()) {
        if (error) *error = failure(path, ENOENT);
        return false;
    }
    const std::string target = link_target(path);
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // The name is shortened in the temporary file so a long but legal name (up to NAME_MAX, 255
    // bytes) still leaves room for the dot and the unique suffix.
    std::string temp_path = folder + "." + name.substr(0, 200) + ".XXXXXX";

    int fd = mkstemp(temp_path.data());
    if (fd < 0) {
        if (error) *error = failure(path, errno);
        return false;
    }

    // Overwriting keeps the mode of the file replaced, as writing into it would; a new file gets
    // what a plain create gives (mkstemp's 0600 would hide it from other users).
    struct stat earlier;
    mode_t mode = stat(target.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode) ? (earlier.st_mode & 07777)
                                                                                  : created_file_mode();

    int saved_errno = 0;
    for (int i = 0; i < count && saved_errno == 0; ++i) {
        if (!write_all(fd, chunks[i].data, chunks[i].size)) saved_errno = errno;
    }
    if (saved_errno == 0 && fchmod(fd, mode) != 0) saved_errno = errno;
    if (close(fd) != 0 && saved_errno == 0) saved_errno = errno;
    if (saved_errno == 0 && rename(temp_path.c_str(), target.c_str()) != 0) saved_errno = errno;
    if (saved_errno != 0) {
        unlink(temp_path.c_str());
        if (error) *error = failure(path, saved_errno);
        return false;
    }
    return true;
}

}  // namespace

int64_t dib_pixel_bytes(const ImageInfo& info) {
    if (info.bi_width <= 0 || info.bi_height <= 0) return 0;
    return image_bytes(info.bi_width, info.bi_height);
}

std::vector<uint8_t> bmp_file_bytes(const ImageInfo& info, const uint8_t* bits) {
    std::vector<uint8_t> bytes(BMP_PIXEL_OFFSET + static_cast<size_t>(dib_pixel_bytes(info)));
    build_file_header(bytes.data(), info);
    std::memcpy(bytes.data() + BMP_FILE_HEADER_SIZE, &info, sizeof info);
    if (bytes.size() > BMP_PIXEL_OFFSET) {
        std::memcpy(bytes.data() + BMP_PIXEL_OFFSET, bits, bytes.size() - BMP_PIXEL_OFFSET);
    }
    return bytes;
}

std::vector<uint8_t> dib_bytes(const ImageInfo& info, const uint8_t* bits) {
    size_t pixels = static_cast<size_t>(dib_pixel_bytes(info));
    std::vector<uint8_t> bytes(sizeof info + pixels);
    std::memcpy(bytes.data(), &info, sizeof info);
    if (pixels > 0) std::memcpy(bytes.data() + sizeof info, bits, pixels);
    return bytes;
}

bool write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    Chunk whole = {bytes.data(), bytes.size()};
    return write_chunks_atomically(path, &whole, 1, error);
}

// Written in three pieces so the pixel rows (up to 1 GiB) are not copied first.
bool write_bmp_file(const std::string& path, const ImageInfo& info, const uint8_t* bits, std::string* error) {
    uint8_t header[BMP_FILE_HEADER_SIZE];
    build_file_header(header, info);
    Chunk chunks[3] = {
        {header, sizeof header},
        {reinterpret_cast<const uint8_t*>(&info), sizeof info},
        {bits, static_cast<size_t>(dib_pixel_bytes(info))},
    };
    return write_chunks_atomically(path, chunks, 3, error);
}
