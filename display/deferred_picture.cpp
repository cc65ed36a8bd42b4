// Deferred painting: the picture is expanded and painted from the cells when it is looked at.
// SPDX-License-Identifier: MIT
#include "display/deferred_picture.h"

#include <algorithm>
#include <cstdlib>

#include "core/app_state.h"
#include "display/presentation.h"
#include "engine/image_expansion.h"
#include "platform/platform.h"

namespace {

// The octant rows r whose memory rows h + r and h - r hold the picture rows top .. bottom - 1
// (top row first: picture row y is memory row 2h - y, which shows octant row |h - y|).
void octant_rows_of(int32_t h, int32_t top, int32_t bottom, int32_t* r_first, int32_t* r_last) {
    const int32_t a = h - top;
    const int32_t b = h - (bottom - 1);
    if (a >= 0 && b <= 0) {
        *r_first = 0;
        *r_last = std::max(a, -b);
    } else {
        *r_first = std::min(std::abs(a), std::abs(b));
        *r_last = std::max(std::abs(a), std::abs(b));
    }
}

}  // namespace

void defer_picture() {
    app.picture_deferred = true;
    app.visible_picture_deferred = true;
}

void draw_deferred_picture() {
    if (!app.picture_deferred) return;
    app.picture_deferred = false;
    app.visible_picture_deferred = false;
    if (app.image_bits == nullptr || app.cur_cells == nullptr) return;
    expand_octant(app.image_bits, app.cur_cells, app.grid_size, viewer_workers());
    paint_cells(app.main_window, false);
}

void draw_deferred_visible_picture() {
    if (!app.visible_picture_deferred) return;
    const int32_t n = app.grid_size;
    const Rect visible = platform_visible_client_rect(app.main_window);
    const Rect shown = {std::max(visible.left, 0), std::max(visible.top, 0), std::min(visible.right, n),
                        std::min(visible.bottom, n)};
    // Fullscreen, or the whole picture on the screen: nothing to leave out.
    if (app.display_mode != DISPLAY_WINDOW ||
        (shown.left == 0 && shown.top == 0 && shown.right == n && shown.bottom == n)) {
        draw_deferred_picture();
        return;
    }
    app.visible_picture_deferred = false;
    if (shown.right <= shown.left || shown.bottom <= shown.top) return;
    if (app.image_bits == nullptr || app.cur_cells == nullptr) return;
    int32_t r_first = 0, r_last = 0;
    octant_rows_of(n / 2, shown.top, shown.bottom, &r_first, &r_last);
    expand_octant_rows(app.image_bits, app.cur_cells, n, r_first, r_last, viewer_workers());
    paint_cells_part(shown);
}
