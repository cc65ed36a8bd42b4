// The rule atlas: rule lists, the grid of thumbnails and the parallel growth of every rule.
// SPDX-License-Identifier: MIT
#include "render/rule_atlas.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/cell_picture.h"
#include "engine/generation_step.h"
#include "engine/image_expansion.h"
#include "engine/octant_store.h"
#include "engine/rule_notation.h"
#include "engine/worker_pool.h"
#include "output/indexed_picture.h"
#include "raster/canvas.h"
#include "raster/rule_bar_glyphs.h"
#include "render/figure.h"

using namespace vexilant;

namespace {

// What one thread reuses for every thumbnail it draws: no allocation per rule.
struct ThumbnailScratch {
    OctantBuffer cur = nullptr;
    OctantBuffer next = nullptr;
    uint8_t* bits = nullptr;           // the N x N cell picture
    Canvas* bar = nullptr;             // N x 16: the rule bar as the window draws it
    cairo_surface_t* label = nullptr;  // place width x label rows, A8: the label's glyphs, 0 or 255
    bool ready = false;
};

// Rows of one line of type `pixels` high, and where its baseline lies in them.
int32_t line_rows(int32_t pixels) { return (pixels * 6 + 4) / 5; }
double baseline(int32_t pixels) { return std::round(pixels * 0.9); }

// The type of labels and caption: one bit (no antialiasing: the atlas keeps its few colours).
void set_label_font(cairo_t* cr, int32_t pixels) {
    cairo_font_options_t* font = cairo_font_options_create();
    cairo_font_options_set_antialias(font, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(font, CAIRO_HINT_STYLE_FULL);
    cairo_set_font_options(cr, font);
    cairo_font_options_destroy(font);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_select_font_face(cr, FIGURE_FONT, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, pixels);
}

double label_width(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return extents.x_advance;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

// Text lines in one-bit type onto an A8 surface (cleared first), each at left, or centred in the
// surface's width when centred.
void draw_lines(cairo_surface_t* surface, int32_t pixels, const std::vector<std::string>& lines, bool centred,
                double left) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    set_label_font(cr, pixels);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    const int32_t width = cairo_image_surface_get_width(surface);
    for (size_t line = 0; line < lines.size(); ++line) {
        const double x =
            centred ? std::max(0.0, std::floor((width - label_width(cr, lines[line])) / 2)) : left;
        cairo_move_to(cr, x, 2 + static_cast<double>(line) * line_rows(pixels) + baseline(pixels));
        cairo_show_text(cr, lines[line].c_str());
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

int32_t place_width_of(const AtlasRequest& request) {
    return request.place_width > request.grid_size ? request.place_width : request.grid_size;
}

bool prepare_scratch(ThumbnailScratch* scratch, int32_t n, int32_t place_width, int32_t label_rows) {
    scratch->cur = alloc_octant(n);
    scratch->next = alloc_octant(n);
    scratch->bits = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(image_bytes(n, n)), 1));
    scratch->bar = canvas_create(n, RULE_BAR_HEIGHT);
    scratch->ready = scratch->cur && scratch->next && scratch->bits && scratch->bar;
    if (label_rows > 0) {
        scratch->label = cairo_image_surface_create(CAIRO_FORMAT_A8, place_width, label_rows);
        scratch->ready = scratch->ready && cairo_surface_status(scratch->label) == CAIRO_STATUS_SUCCESS;
    }
    return scratch->ready;
}

void release_scratch(ThumbnailScratch* scratch) {
    free_octant(scratch->cur);
    free_octant(scratch->next);
    std::free(scratch->bits);
    if (scratch->bar) canvas_destroy(scratch->bar);
    if (scratch->label) cairo_surface_destroy(scratch->label);
    *scratch = ThumbnailScratch{};
}

// Grows the rule from the single centre cell into the scratch cell picture and draws its bar on
// the scratch bar canvas.
// Stops between two generations once *stop is set (stop may be null); the thumbnail is then unfinished.
void draw_thumbnail(ThumbnailScratch* scratch, const AtlasRequest& request, const RuleChoice& rule,
                    uint64_t generations, const std::atomic<bool>* stop) {
    const int32_t n = request.grid_size;
    RuleTable table;
    rule_table_from_entries(rule.entries, table);
    // A fresh start: zero cells and ghosts, which is what dead surroundings need outside mirror mode.
    const size_t octant_bytes = static_cast<size_t>(octant_buffer_size(n));
    std::memset(scratch->cur, 0, octant_bytes);
    std::memset(scratch->next, 0, octant_bytes);
    scratch->cur[cell_index(0, 0)] = 1;
    OctantBuffer cur = scratch->cur;
    OctantBuffer next = scratch->next;
    for (uint64_t g = 0; g < generations; ++g) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return;
        // On this thread: the atlas's threads each grow thumbnails of their own.
        step_octant(next, cur, n, table, rule.mirror);
        OctantBuffer done = next;
        next = cur;
        cur = done;
    }
    expand_octant(scratch->bits, cur, n);
    draw_rule_bar_on(scratch->bar, n, 0, table, rule.mirror);
}

// The palette index of a colour; every colour a thumbnail shows is in the palette.
uint8_t palette_index(const std::vector<RgbValue>& palette, uint32_t color) {
    uint8_t k = 0;
    while (k + 1u < palette.size() && palette[k] != color) ++k;
    return k;
}

// Canvas words to palette indexes.
void index_canvas_row(const uint32_t* words, int32_t count, const std::vector<RgbValue>& palette,
                      uint8_t* out) {
    uint32_t last = palette[0];
    uint8_t last_index = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t word = words[i] & 0xFFFFFF;
        if (word != last) {
            last = word;
            last_index = palette_index(palette, word);
        }
        out[i] = last_index;
    }
}

// An A8 surface's glyphs into the picture at top_left: the live colour where they are, else dead.
void copy_mask(cairo_surface_t* surface, const uint8_t cell_index_of[2], uint8_t* top_left,
               size_t picture_width) {
    const int32_t rows = cairo_image_surface_get_height(surface);
    const int32_t width = cairo_image_surface_get_width(surface);
    const int32_t stride = cairo_image_surface_get_stride(surface);
    const uint8_t* mask = cairo_image_surface_get_data(surface);
    for (int32_t row = 0; row < rows; ++row) {
        uint8_t* out = top_left + static_cast<size_t>(row) * picture_width;
        for (int32_t i = 0; i < width; ++i) out[i] = cell_index_of[mask[row * stride + i] >= 128 ? 1 : 0];
    }
}

// Copies the thumbnail to its place in the picture: the cell picture row by row (stored bottom row
// first, one byte per cell, bit 0 the state: the colours the window would show, as indexes), then
// the rule bar's rows.
// The label goes under them across the whole place, from label_left.
void place_thumbnail(const ThumbnailScratch& scratch, int32_t n, const uint8_t cell_index_of[2],
                     const std::vector<RgbValue>& palette, uint8_t* top_left, uint8_t* label_left,
                     size_t picture_width) {
    const size_t stride = static_cast<size_t>(image_stride(n));
    for (int32_t row = 0; row < n; ++row) {
        const uint8_t* cells = scratch.bits + static_cast<size_t>(n - 1 - row) * stride;
        uint8_t* out = top_left + static_cast<size_t>(row) * picture_width;
        for (int32_t i = 0; i < n; ++i) out[i] = cell_index_of[cells[i] & 1];
    }
    for (int32_t row = 0; row < RULE_BAR_HEIGHT; ++row)
        index_canvas_row(scratch.bar->pixels + static_cast<size_t>(row) * n, n, palette,
                         top_left + static_cast<size_t>(n + row) * picture_width);
    if (scratch.label != nullptr) copy_mask(scratch.label, cell_index_of, label_left, picture_width);
}

// A one-pixel frame around the N x N cells, over dead cells only.
void frame_thumbnail(uint8_t* top_left, int32_t n, uint8_t index, size_t picture_width) {
    for (int32_t i = 0; i < n; ++i) {
        top_left[i] = index;
        top_left[static_cast<size_t>(n - 1) * picture_width + i] = index;
        top_left[static_cast<size_t>(i) * picture_width] = index;
        top_left[static_cast<size_t>(i) * picture_width + n - 1] = index;
    }
}

bool all_dead(const ThumbnailScratch& scratch, int32_t n) {
    const size_t stride = static_cast<size_t>(image_stride(n));
    for (int32_t row = 0; row < n; ++row)
        for (int32_t i = 0; i < n; ++i)
            if (scratch.bits[static_cast<size_t>(row) * stride + i] & 1) return false;
    return true;
}

}  // namespace

std::vector<RgbValue> atlas_palette(const AtlasRequest& request) {
    std::vector<RgbValue> palette;
    for (RgbValue color : {request.color0, request.color1, RULE_BAR_GREY, RULE_BAR_BLACK, RULE_BAR_WHITE}) {
        bool known = false;
        for (RgbValue seen : palette) known = known || seen == color;
        if (!known) palette.push_back(color);
    }
    return palette;
}

int32_t atlas_columns(const AtlasRequest& request) {
    const int32_t count = static_cast<int32_t>(request.rules.size());
    return request.columns < count ? request.columns : (count > 0 ? count : 1);
}

int32_t atlas_rows(const AtlasRequest& request) {
    const int32_t count = static_cast<int32_t>(request.rules.size());
    const int32_t columns = atlas_columns(request);
    return (count + columns - 1) / columns;
}

int32_t atlas_label_rows(int32_t lines, int32_t pixels) {
    return lines > 0 ? 2 + lines * line_rows(pixels) : 0;
}

void atlas_lay_out_text(AtlasRequest* request) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    set_label_font(cr, request->label_pixels);
    int32_t lines = 0;
    double widest = 0;
    for (const std::string& label : request->labels) {
        const std::vector<std::string> parts = split_lines(label);
        lines = std::max(lines, static_cast<int32_t>(parts.size()));
        for (const std::string& part : parts) widest = std::max(widest, label_width(cr, part));
    }
    request->label_rows = request->labels.empty() ? 0 : atlas_label_rows(lines, request->label_pixels);
    request->place_width = std::max(request->grid_size, static_cast<int32_t>(std::ceil(widest)) + 2);
    // The caption's words in lines as wide as the grid of thumbnails.
    const double room =
        static_cast<double>(atlas_columns(*request)) * (request->place_width + ATLAS_GAP) - ATLAS_GAP;
    request->caption_lines = wrapped_words(request->caption, room,
                                           [cr](const std::string& line) { return label_width(cr, line); });
    request->caption_rows =
        request->caption_lines.empty()
            ? 0
            : atlas_label_rows(static_cast<int32_t>(request->caption_lines.size()), request->label_pixels) +
                  ATLAS_GAP;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void atlas_size(const AtlasRequest& request, int64_t* width, int64_t* height) {
    const int64_t n = request.grid_size;
    *width = ATLAS_GAP + atlas_columns(request) * (int64_t{place_width_of(request)} + ATLAS_GAP);
    *height = ATLAS_GAP + atlas_rows(request) * (n + RULE_BAR_HEIGHT + request.label_rows + ATLAS_GAP) +
              request.caption_rows;
}

void atlas_label_origin(const AtlasRequest& request, int32_t index, int32_t* x, int32_t* y) {
    const int32_t columns = atlas_columns(request);
    const int32_t n = request.grid_size;
    *x = ATLAS_GAP + (index % columns) * (place_width_of(request) + ATLAS_GAP);
    *y = ATLAS_GAP + (index / columns) * (n + RULE_BAR_HEIGHT + request.label_rows + ATLAS_GAP) + n +
         RULE_BAR_HEIGHT;
}

void atlas_thumbnail_origin(const AtlasRequest& request, int32_t index, int32_t* x, int32_t* y) {
    atlas_label_origin(request, index, x, y);
    *x += (place_width_of(request) - request.grid_size) / 2;
    *y -= request.grid_size + RULE_BAR_HEIGHT;
}

bool draw_rule_atlas(const AtlasRequest& request, WorkerPool* pool, IndexedPicture* picture,
                     const AtlasProgress& progress, const AtlasFollowUp& follow_up,
                     const std::atomic<bool>* stop) {
    int64_t width = 0, height = 0;
    atlas_size(request, &width, &height);
    const std::vector<RgbValue> palette = atlas_palette(request);
    // Index 0, the dead colour, everywhere: the gaps and any empty places of the last row.
    if (!alloc_indexed_picture(picture, static_cast<int32_t>(width), static_cast<int32_t>(height), palette))
        return false;
    const int32_t n = request.grid_size;
    const int32_t count = static_cast<int32_t>(request.rules.size());
    const int32_t threads = pool == nullptr ? 1 : pool->threads();
    // The dead and live colours as the canvas would hold them, as indexes.
    const uint8_t cell_index_of[2] = {palette_index(palette, request.color0 & 0xFFFFFF),
                                      palette_index(palette, request.color1 & 0xFFFFFF)};

    // The caption, under the grid of thumbnails, before any strip of the rows it is on is written.
    if (!request.caption_lines.empty()) {
        cairo_surface_t* caption = cairo_image_surface_create(
            CAIRO_FORMAT_A8, static_cast<int>(width - ATLAS_GAP), request.caption_rows - ATLAS_GAP);
        if (cairo_surface_status(caption) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(caption);
            *picture = IndexedPicture{};
            return false;
        }
        draw_lines(caption, request.label_pixels, request.caption_lines, false, 0);
        copy_mask(caption, cell_index_of,
                  picture->pixels.get() +
                      static_cast<size_t>(height - request.caption_rows) * picture->width + ATLAS_GAP,
                  static_cast<size_t>(picture->width));
        cairo_surface_destroy(caption);
    }

    std::vector<ThumbnailScratch> scratch(static_cast<size_t>(threads));
    std::atomic<bool> short_of_memory{false};
    std::atomic<int64_t> done{0};
    const int32_t columns = atlas_columns(request);
    const int32_t rows = atlas_rows(request);
    const int32_t thumbnail_rows = n + RULE_BAR_HEIGHT + request.label_rows + ATLAS_GAP;
    const uint8_t frame_index = palette_index(palette, RULE_BAR_GREY);

    // The atlas rows are drawn in bands, one after the other, and each follow-up piece is handed
    // out right after the band that completes its rows, so it runs while later bands are drawn.
    // Within a band thumbnails are handed out down the columns: thumbnails drawn at the same time
    // mostly lie one above the other, so few threads write the same cache lines (side by side they
    // share the lines at their edges, as the gap is narrower than a line) or the same fresh pages
    // (an atlas row is about a page: first touches of one page by many threads at once queue on
    // the kernel's page-table lock and cost more than the drawing).
    constexpr int32_t BAND_ROWS = 8;
    const int32_t bands = (rows + BAND_ROWS - 1) / BAND_ROWS;
    struct Task {
        int32_t band;
        int32_t index;  // thumbnail index (maybe an empty place of the last row), or -1 - piece
    };
    std::vector<Task> tasks;
    tasks.reserve(static_cast<size_t>(rows * columns + follow_up.count));
    std::vector<int32_t> band_places(static_cast<size_t>(bands));
    int32_t piece = 0;
    for (int32_t band = 0; band < bands; ++band) {
        const int32_t first_row = band * BAND_ROWS;
        const int32_t band_rows = rows - first_row < BAND_ROWS ? rows - first_row : BAND_ROWS;
        band_places[static_cast<size_t>(band)] = band_rows * columns;
        for (int32_t k = 0; k < band_rows * columns; ++k)
            tasks.push_back({band, (first_row + k % band_rows) * columns + k / band_rows});
        // Rows above the next band's first thumbnail are final once this band is drawn.
        const int64_t final_rows =
            band + 1 == bands ? height : ATLAS_GAP + int64_t{first_row + band_rows} * thumbnail_rows;
        for (; piece < follow_up.count && follow_up.end_row(piece) <= final_rows; ++piece)
            tasks.push_back({band, -1 - piece});
    }
    for (; piece < follow_up.count; ++piece) tasks.push_back({bands - 1, -1 - piece});
    // Thumbnails finished (or given up) per band; a piece waits for every band up to its own.
    std::vector<std::atomic<int32_t>> band_done(static_cast<size_t>(bands));

    auto draw_place = [&](int32_t worker, int32_t index) {
        if (index >= count) return;  // an empty place of the last row
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return;
        ThumbnailScratch& own = scratch[static_cast<size_t>(worker)];
        if (!own.ready && !prepare_scratch(&own, n, place_width_of(request), request.label_rows)) {
            short_of_memory = true;
            return;
        }
        const size_t at = static_cast<size_t>(index);
        const uint64_t generations = at < request.rule_generations.size()
                                         ? request.rule_generations[at]
                                         : static_cast<uint64_t>(request.generations);
        draw_thumbnail(&own, request, request.rules[at], generations, stop);
        if (own.label != nullptr && at < request.labels.size())
            draw_lines(own.label, request.label_pixels, split_lines(request.labels[at]), true, 0);
        // Each thumbnail has its own rectangle of the picture: threads never write the same words.
        int32_t x = 0, y = 0, label_x = 0, label_y = 0;
        atlas_thumbnail_origin(request, index, &x, &y);
        atlas_label_origin(request, index, &label_x, &label_y);
        uint8_t* top_left = picture->pixels.get() + static_cast<size_t>(y) * picture->width + x;
        uint8_t* label_left = picture->pixels.get() + static_cast<size_t>(label_y) * picture->width + label_x;
        place_thumbnail(own, n, cell_index_of, palette, top_left, label_left,
                        static_cast<size_t>(picture->width));
        if (request.frame_empty && all_dead(own, n))
            frame_thumbnail(top_left, n, frame_index, picture->width);
        const int64_t finished = done.fetch_add(1) + 1;
        if (worker == 0 && progress) progress(finished, count);
    };
    run_in_order(pool, static_cast<int32_t>(tasks.size()), [&](int32_t worker, int32_t item) {
        const Task& task = tasks[static_cast<size_t>(item)];
        if (task.index >= 0) {
            draw_place(worker, task.index);
            std::atomic<int32_t>& finished = band_done[static_cast<size_t>(task.band)];
            if (finished.fetch_add(1) + 1 == band_places[static_cast<size_t>(task.band)])
                finished.notify_all();
            return;
        }
        // Every thumbnail before this piece has been handed out already, so the wait ends.
        for (int32_t band = 0; band <= task.band; ++band) {
            std::atomic<int32_t>& finished = band_done[static_cast<size_t>(band)];
            for (int32_t seen = finished.load(); seen < band_places[static_cast<size_t>(band)];
                 seen = finished.load())
                finished.wait(seen);
        }
        follow_up.work(worker, -1 - task.index);
    });
    for (ThumbnailScratch& own : scratch) release_scratch(&own);
    if (short_of_memory || (stop != nullptr && stop->load())) {
        *picture = IndexedPicture{};
        return false;
    }
    if (progress) progress(count, count);
    return true;
}
