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
#include "output/rle_file.h"
#include "platform/platform.h"

namespace {

// Pairs of label and pattern, ended by nullptr. The filter picked is not passed back to
// export_bmp, which goes by the chosen path alone.
const char* const EXPORT_FILTERS[] = {"Bitmaps (*.bmp)",
                                      "*.bmp",
                                      "PNG images (*.png)",
                                      "*.png",
                                      "Golly patterns (*.rle)",
                                      "*.rle",
                                      "All files (*.*)",
                                      "*.*",
                                      nullptr};

// The current cells as Golly reads them: the generation computed last, in the current rule.
PatternFacts current_pattern() {
    return {app.grid_size, app.rule_table, app.mirror_mode, app.generation_total};
}

// ERANGE means the path did not fit, so the buffer doubles and getcwd is tried again. Other
// errors, such as a deleted directory, give ".", which still names the current folder.
std::string current_directory() {
    std::vector<char> buffer(PATH_MAX);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return ".";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace

// Splits at the last slash: "out/a.bmp" gives "out" and "a.bmp", "/a.bmp" gives "/" and "a.bmp",
// and "out/" gives "out" and an empty name. A bare name gets the current directory.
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

// The path is both the dialog's starting point and its result; when the dialog returns false it is
// left unchanged.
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
    // The choice is stored in app.export_path before writing, so the next dialog starts from it
    // even if this export fails.
    if (!ask_save_path(window, &app.export_path, "Export BMP", EXPORT_FILTERS)) return;
    std::string error;
    const bool written = names_rle_file(app.export_path)
                             ? write_rle_file(app.export_path, app.cur_cells, current_pattern(), &error)
                             : write_picture_file(app.export_path, *app.image_info, app.image_bits, &error);
    if (!written) {
        std::fprintf(stderr, "vexilant: %s\n", error.c_str());
        platform_message_box(window, error.c_str(), "Vexilant", false);
    }
}

void copy_image_to_clipboard() {
    // The formats array only points into bmp, png and rle, so all three must stay alive and
    // unmodified until platform_set_clipboard returns.
    const std::vector<uint8_t> bmp = bmp_file_bytes(*app.image_info, app.image_bits);
    std::string error;
    const std::vector<uint8_t> png = png_file_bytes(*app.image_info, app.image_bits, &error);
    // The pattern as text, which Golly (Edit > Paste) and text editors take.
    const std::string rle = rle_pattern_text(app.cur_cells, current_pattern());
    ClipboardFormat formats[3];
    int count = 0;
    // A failed PNG encoding is skipped without a message, and the other two formats are still
    // offered, with count 2 instead of 3.
    if (!png.empty()) formats[count++] = {"image/png", png.data(), png.size()};
    formats[count++] = {"image/bmp", bmp.data(), bmp.size()};
    formats[count++] = {"text/plain", reinterpret_cast<const uint8_t*>(rle.data()), rle.size()};
    platform_set_clipboard(formats, count);
}
