// Build-time tool: writes the program's icons (hicolor PNGs, the SVG, the window icon's BMP) into a folder.
// SPDX-License-Identifier: MIT
//
// usage: vexilant_make_icons FOLDER APP_ID
// writes FOLDER/hicolor/SxS/apps/APP_ID.png for every size S the desktop themes use,
// FOLDER/hicolor/scalable/apps/APP_ID.svg and FOLDER/main_icon.bmp (31 x 31 cells, 16 colours).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "resources/icons/icon_picture.h"

namespace {

// Grows the icon once and writes it below the given folder: a PNG for each size listed here, then
// the SVG, then the BMP. Each encoder returns its bytes in memory and write_file puts them on
// disk, creating the folders on the way. The first failure ends the run with exit code 1 and
// leaves the files written before it in place; a wrong argument count gives 2.
constexpr int32_t ICON_SIZES[] = {16, 24, 32, 48, 64, 128, 256, 512};

bool write_file(const std::filesystem::path& path, const void* bytes, size_t size) {
    std::error_code ignored;
    // A failure here is not reported on its own: the open below then fails and gives the reason.
    std::filesystem::create_directories(path.parent_path(), ignored);
    FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file != nullptr && std::fwrite(bytes, 1, size, file) == size;
    // errno is kept at once, because the fclose below may change it before the message is printed.
    int saved = errno;
    // Buffered bytes may reach the disk only at fclose, so a full disk can show up here after a
    // successful fwrite. An earlier error keeps its own errno.
    if (file != nullptr && std::fclose(file) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        std::fprintf(stderr, "vexilant_make_icons: cannot write '%s': %s\n", path.c_str(),
                     std::strerror(saved));
        // Takes away a partly written file, so a later build step does not pick it up as finished.
        std::filesystem::remove(path, ignored);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vexilant_make_icons FOLDER APP_ID\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::string app_id = argv[2];
    const IconPicture picture = grow_icon_picture();

    for (int32_t size : ICON_SIZES) {
        std::string error;
        const std::vector<uint8_t> png = icon_png_bytes(picture, size, &error);
        // No bytes means the encoder failed; error then holds its reason.
        if (png.empty()) {
            std::fprintf(stderr, "vexilant_make_icons: PNG of %d pixels: %s\n", size, error.c_str());
            return 1;
        }
        const std::string size_folder = std::to_string(size) + "x" + std::to_string(size);
        // The extension is appended to the id as text, so an id with dots in it stays whole.
        if (!write_file(folder / "hicolor" / size_folder / "apps" / (app_id + ".png"), png.data(),
                        png.size()))
            return 1;
    }
    const std::string svg = icon_svg_text(picture);
    if (!write_file(folder / "hicolor" / "scalable" / "apps" / (app_id + ".svg"), svg.data(), svg.size()))
        return 1;
    const std::vector<uint8_t> bmp = icon_bmp_bytes(picture);
    if (!write_file(folder / "main_icon.bmp", bmp.data(), bmp.size())) return 1;
    return 0;
}
