// Export of the cell picture to a file chosen in the save dialog, and to the clipboard.
// SPDX-License-Identifier: MIT
#include "export/image_export.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "core/app_state.h"
#include "engine/cell_picture.h"
#include "engine/octant_store.h"
#include "engine/quoted_text.h"
#include "output/bmp_file.h"
#include "output/file_write.h"
#include "output/output_forms.h"
#include "output/picture_file.h"
#include "output/rgb_picture.h"
#include "output/rle_file.h"
#include "platform/platform.h"
#include "raster/canvas.h"

namespace {

// The PNG text of the picture app holds now.
PictureText picture_text_of_app() {
    return picture_text(app.rule_table, static_cast<uint64_t>(app.generation_total), app.grid_size,
                        app.mirror_mode);
}

// With the window-as-shown pair selected, W writes the client area's pixels instead of the cells.
const char* const WINDOW_AS_SHOWN_FILTER = "Window as shown (*.png)";

const char* const EXPORT_FILTERS[] = {"Bitmaps (*.bmp)",
                                      "*.bmp",
                                      "PNG images (*.png)",
                                      "*.png",
                                      "Golly patterns (*.rle)",
                                      "*.rle",
                                      WINDOW_AS_SHOWN_FILTER,
                                      "*.png",
                                      "All files (*.*)",
                                      "*.*",
                                      nullptr};

// Per pair of EXPORT_FILTERS, what a name typed without a dot gets: the PNG and pattern pairs their
// extension, which then decides the form. The bitmap pair adds none, so such a name is written as
// typed, a BMP without extension; so does "All files".
const char* const EXPORT_SUFFIXES[] = {nullptr, "png", "rle", "png", nullptr};
static_assert(sizeof EXPORT_SUFFIXES / sizeof EXPORT_SUFFIXES[0] ==
                  sizeof EXPORT_FILTERS / sizeof EXPORT_FILTERS[0] / 2,
              "one suffix per filter pair");

// The current cells as Golly reads them: the generation computed last, in the current rule.
PatternFacts current_pattern() {
    // The count is a whole number kept in a double (it grows by one a generation): exact here.
    return {app.grid_size, app.rule_table, app.mirror_mode, static_cast<uint64_t>(app.generation_total)};
}

// The index of the window-as-shown pair among EXPORT_FILTERS, found by its text so the order of
// the pairs can change.
int window_as_shown_index() {
    for (int pair = 0; EXPORT_FILTERS[2 * pair] != nullptr; ++pair)
        if (EXPORT_FILTERS[2 * pair] == WINDOW_AS_SHOWN_FILTER) return pair;
    return -1;
}

// The canvas as it is now: the screen tools' colours, the tiles, the stretched square, the bar.
bool snapshot_window(RgbPicture* picture) {
    const Canvas* canvas = app.window_dc;
    if (canvas == nullptr || canvas->width <= 0 || canvas->height <= 0) return false;
    if (!alloc_rgb_picture(picture, canvas->width, canvas->height, 0)) return false;
    std::memcpy(picture->pixels.get(), canvas->pixels,
                sizeof(uint32_t) * static_cast<size_t>(canvas->width) * static_cast<size_t>(canvas->height));
    return true;
}

// The snapshot as an RGB PNG at path, whatever its name says.
bool write_window_picture(const std::string& path, const RgbPicture* shown, std::string* error) {
    std::string reason = "the window has no pixels to save";
    const std::vector<uint8_t> png =
        shown != nullptr ? rgb_png_bytes(*shown, &reason) : std::vector<uint8_t>();
    if (png.empty()) {
        *error = "Cannot write " + vexilant::shown_name(path) + ": " + reason;
        return false;
    }
    return write_file_bytes(path, png, error);
}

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

bool ask_save_path(PlatformWindow* owner, std::string* path, const char* title, const char* const* filters,
                   int* chosen_filter, const char* const* default_suffixes) {
    SaveDialogRequest request;
    request.title = title;
    request.filters = filters;
    request.default_suffixes = default_suffixes;
    split_export_path(*path, &request.start_folder, &request.start_name);
    std::string chosen;
    if (!platform_save_dialog(owner, request, &chosen, chosen_filter)) return false;
    *path = chosen;
    return true;
}

void export_bmp(PlatformWindow* window) {
    // Taken before the dialog: what the window shows when W is pressed, whatever is painted while
    // the dialog is open.
    RgbPicture shown;
    const bool have_shown = snapshot_window(&shown);
    int filter = 0;
    if (!ask_save_path(window, &app.export_path, "Export BMP", EXPORT_FILTERS, &filter, EXPORT_SUFFIXES))
        return;
    // A name ending in .png or .rle (in any case) asks for that form; any other name is a BMP.
    OutputForm named = OutputForm::Bmp;
    if (form_named_by(app.export_path, &named) != NamedForm::Known) named = OutputForm::Bmp;
    std::string error;
    bool written = false;
    // The whole content is made before the target is touched, so a text or file picture that
    // outgrows the memory leaves the target as it was.
    try {
        if (filter == window_as_shown_index())
            written = write_window_picture(app.export_path, have_shown ? &shown : nullptr, &error);
        else if (named == OutputForm::Rle)
            written = write_rle_file(app.export_path, app.cur_cells, current_pattern(), &error);
        else
            written = write_picture_file_as(app.export_path, named == OutputForm::Png, *app.image_info,
                                            app.image_bits, picture_text_of_app(), &error);
    } catch (const std::bad_alloc&) {
        error = "Cannot write " + vexilant::shown_name(app.export_path) + ": not enough memory";
    }
    if (!written) {
        std::fprintf(stderr, "vexilant: %s\n", error.c_str());
        platform_message_box(window, error.c_str(), "Vexilant", false);
    }
}

namespace {

// The picture and the cells as they are at Ctrl+C, kept for the clipboard's makers: what a reader
// gets later is that moment's picture, whatever the program draws meanwhile.
struct ClipboardPicture {
    ImageInfo info;
    std::unique_ptr<uint8_t[]> bits;   // the picture last drawn
    std::unique_ptr<uint8_t[]> cells;  // the current generation's octant
    RuleTable rule_table;
    PatternFacts facts;
    PictureText text;
};

// A maker that gives nothing, with a line on standard error, when the memory for its form is not
// there: it runs when another program asks, and must not end the viewer.
std::function<std::vector<uint8_t>()> made_or_nothing(const char* form,
                                                      std::function<std::vector<uint8_t>()> make) {
    return [form, make = std::move(make)]() -> std::vector<uint8_t> {
        try {
            return make();
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "vexilant: not enough memory to make the clipboard's %s\n", form);
            return {};
        }
    };
}

std::shared_ptr<ClipboardPicture> take_clipboard_picture() {
    auto picture = std::make_shared<ClipboardPicture>();
    const size_t picture_bytes = dib_pixel_bytes(*app.image_info);
    const size_t octant_bytes = static_cast<size_t>(octant_buffer_size(app.grid_size));
    picture->bits.reset(new (std::nothrow) uint8_t[picture_bytes]);
    picture->cells.reset(new (std::nothrow) uint8_t[octant_bytes]);
    if (picture->bits == nullptr || picture->cells == nullptr) return nullptr;
    picture->info = *app.image_info;
    std::memcpy(picture->bits.get(), app.image_bits, picture_bytes);
    std::memcpy(picture->cells.get(), app.cur_cells, octant_bytes);
    std::memcpy(picture->rule_table, app.rule_table, sizeof picture->rule_table);
    picture->facts = current_pattern();
    picture->facts.rule = picture->rule_table;
    picture->text = picture_text_of_app();
    return picture;
}

}  // namespace

// Ctrl+C offers the forms at once and makes each only when a program asks for it: making the PNG
// and the RLE text of a large grid takes seconds, which would freeze the window.
void copy_image_to_clipboard() {
    std::shared_ptr<const ClipboardPicture> picture = take_clipboard_picture();
    if (picture == nullptr) {
        std::fprintf(stderr, "vexilant: not enough memory to copy the picture to the clipboard\n");
        return;
    }
    ClipboardFormat formats[3];
    formats[0] = {"image/png", nullptr, 0, made_or_nothing("PNG", [picture] {
                      std::string error;
                      return png_file_bytes(picture->info, picture->bits.get(), picture->text, &error);
                  })};
    formats[1] = {"image/bmp", nullptr, 0, made_or_nothing("BMP", [picture] {
                      return bmp_file_bytes(picture->info, picture->bits.get());
                  })};
    // The pattern as text, which Golly (Edit > Paste) and text editors take.
    formats[2] = {"text/plain", nullptr, 0, made_or_nothing("pattern", [picture] {
                      const std::string rle = rle_pattern_text(picture->cells.get(), picture->facts);
                      return std::vector<uint8_t>(rle.begin(), rle.end());
                  })};
    platform_set_clipboard(formats, 3);
}
