// Export of the cell picture to a file chosen in the save dialog, and to the clipboard.
#include "output/image_export.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include "core/app_state.h"
#include "display/cell_image.h"
#include "output/bmp_file.h"
#include "output/picture_file.h"
#include "platform/platform.h"

namespace {

const char* const EXPORT_FILTERS[] = {
    "Bitmaps (*.bmp)", "*.bmp", "PNG images (*.png)", "*.png", "All files (*.*)", "*.*", nullptr};

std::string current_directory() {
    std::vector<char> buffer(PATH_MAX);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return ".";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace

void split_export_path(const std::string& path, std::string* folder, std::string* name) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        *folder = current_directory();
        *name = path;
        return;
    }
    *folder = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
}

bool ask_save_path(PlatformWindow* owner, std::string* path, const char* title, const char* const* filters) {
    SaveDialogRequest request;
    request.title = title;
    request.filters = filters;
    split_export_path(*path, &request.start_folder, &request.start_name);
    std::string chosen;
    if (!platform_save_dialog(owner, request, &chosen)) return false;
    *path = chosen;
    return true;
}

void export_bmp(PlatformWindow* window) {
    if (!ask_save_path(window, &app.export_path, "Export BMP", EXPORT_FILTERS)) return;
    std::string error;
    if (!write_picture_file(app.export_path, *app.image_info, app.image_bits, &error)) {
        std::fprintf(stderr, "vexilant: %s\n", error.c_str());
        platform_message_box(window, error.c_str(), "Vexilant", false);
    }
}

void copy_image_to_clipboard() {
    const std::vector<uint8_t> bmp = bmp_file_bytes(*app.image_info, app.image_bits);
    std::string error;
    const std::vector<uint8_t> png = png_file_bytes(*app.image_info, app.image_bits, &error);
    ClipboardFormat formats[2];
    int count = 0;
    if (!png.empty()) formats[count++] = {"image/png", png.data(), png.size()};
    formats[count++] = {"image/bmp", bmp.data(), bmp.size()};
    platform_set_clipboard(formats, count);
}
