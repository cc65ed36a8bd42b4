// The population plot: axes with ticks and labels, the curve, the cycle's start and one period shaded.
// SPDX-License-Identifier: MIT
#include "render/population_plot.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/quoted_text.h"
#include "output/file_write.h"

namespace {

constexpr double WIDTH = 900;
constexpr double HEIGHT = 520;
constexpr double LEFT = 90, RIGHT = 30, TOP = 64, BOTTOM = 64;

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A step of 1, 2 or 5 times a power of ten giving about `count` ticks over span.
double tick_step(double span, int count) {
    if (span <= 0) return 1;
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) return std::max(1.0, m * power);
    return std::max(1.0, 10 * power);
}

std::string number_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

void show_text(cairo_t* cr, const std::string& text, double x, double y, double align_x, double align_y) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_move_to(cr, x - extents.x_advance * align_x, y + extents.height * align_y);
    cairo_show_text(cr, text.c_str());
}

void draw_plot(cairo_t* cr, const PlotRequest& request) {
    const std::vector<int64_t>& series = *request.series;
    const double last = series.size() > 1 ? static_cast<double>(series.size() - 1) : 1;
    const int64_t highest =
        series.empty() ? 1 : std::max<int64_t>(1, *std::max_element(series.begin(), series.end()));
    const double y_step = tick_step(static_cast<double>(highest), 5);
    const double y_top = std::ceil(static_cast<double>(highest) / y_step) * y_step;
    const double plot_w = WIDTH - LEFT - RIGHT, plot_h = HEIGHT - TOP - BOTTOM;
    auto px = [&](double g) { return LEFT + plot_w * g / last; };
    auto py = [&](double p) { return TOP + plot_h * (1 - p / y_top); };

    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

    // The cycle: one period shaded from its first generation, a dashed line where it starts.
    const vexilant::Cycle& cycle = request.cycle;
    std::string cycle_note;
    if (cycle.found) {
        cycle_note = "cycle: preperiod " + std::to_string(cycle.preperiod) + ", period " +
                     std::to_string(cycle.period);
        if (static_cast<double>(cycle.preperiod) <= last) {
            const double x0 = px(static_cast<double>(cycle.preperiod));
            const double x1 = px(std::min(last, static_cast<double>(cycle.preperiod + cycle.period)));
            cairo_set_source_rgba(cr, 0.95, 0.6, 0.1, 0.22);
            cairo_rectangle(cr, x0, TOP, std::max(1.0, x1 - x0), plot_h);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0.85, 0.4, 0.0);
            const double dash[] = {5, 4};
            cairo_set_dash(cr, dash, 2, 0);
            cairo_set_line_width(cr, 1.5);
            cairo_move_to(cr, x0, TOP);
            cairo_line_to(cr, x0, TOP + plot_h);
            cairo_stroke(cr);
            cairo_set_dash(cr, nullptr, 0, 0);
        } else {
            cycle_note += " (beyond the plot)";
        }
    } else {
        cycle_note = "no cycle within " + std::to_string(request.limit) + " generations";
    }

    // Grid lines and tick labels.
    cairo_set_font_size(cr, 13);
    cairo_set_line_width(cr, 1);
    for (double p = 0; p <= y_top + 0.5; p += y_step) {
        cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
        cairo_move_to(cr, LEFT, py(p));
        cairo_line_to(cr, LEFT + plot_w, py(p));
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.15, 0.15, 0.15);
        show_text(cr, number_text(p), LEFT - 8, py(p), 1.0, 0.5);
    }
    // The ticks name the generations as counted from the start's own generation, at round numbers.
    const double x_step = tick_step(last, 8);
    const double first = static_cast<double>(request.first_generation);
    for (double g = std::ceil(first / x_step) * x_step - first; g <= last + 0.5; g += x_step) {
        cairo_set_source_rgb(cr, 0.15, 0.15, 0.15);
        cairo_move_to(cr, px(g), TOP + plot_h);
        cairo_line_to(cr, px(g), TOP + plot_h + 5);
        cairo_stroke(cr);
        show_text(cr, number_text(first + g), px(g), TOP + plot_h + 10, 0.5, 1.0);
    }
    cairo_set_source_rgb(cr, 0.15, 0.15, 0.15);
    cairo_rectangle(cr, LEFT, TOP, plot_w, plot_h);
    cairo_stroke(cr);

    // The curve: one point per generation, or per pixel column its lowest and highest value.
    cairo_set_source_rgb(cr, 0.1, 0.3, 0.75);
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (series.size() <= static_cast<size_t>(plot_w) * 2) {
        for (size_t g = 0; g < series.size(); ++g) {
            const double x = px(static_cast<double>(g)), y = py(static_cast<double>(series[g]));
            if (g == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        if (series.size() == 1) cairo_line_to(cr, px(1), py(static_cast<double>(series[0])));
    } else {
        const size_t columns = static_cast<size_t>(plot_w);
        for (size_t c = 0; c < columns; ++c) {
            const size_t from = series.size() * c / columns,
                         to = std::max(from + 1, series.size() * (c + 1) / columns);
            const auto [low, high] = std::minmax_element(series.begin() + static_cast<long>(from),
                                                         series.begin() + static_cast<long>(to));
            const double x = LEFT + static_cast<double>(c) + 0.5;
            if (c == 0) cairo_move_to(cr, x, py(static_cast<double>(*low)));
            cairo_line_to(cr, x, py(static_cast<double>(*low)));
            cairo_line_to(cr, x, py(static_cast<double>(*high)));
        }
    }
    cairo_stroke(cr);

    // Title, axis names, the cycle's note.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 17);
    const std::string n = std::to_string(request.grid_size);
    show_text(cr,
              "Rule " + request.rule + " (" + request.rule_bs + "), " + n + " x " + n +
                  (request.mirror ? ", mirror" : "") + ", from " +
                  (request.start == "centre" || request.start == "pattern" ? "the " + request.start
                                                                           : "seed " + request.start),
              WIDTH / 2, 22, 0.5, 1.0);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 14);
    show_text(cr, "generation", LEFT + plot_w / 2, HEIGHT - 18, 0.5, 0.0);
    cairo_save(cr);
    cairo_translate(cr, 22, TOP + plot_h / 2);
    cairo_rotate(cr, -M_PI / 2);
    show_text(cr, "live cells", 0, 0, 0.5, 0.5);
    cairo_restore(cr);
    cairo_set_source_rgb(cr, cycle.found ? 0.75 : 0.3, cycle.found ? 0.35 : 0.3, cycle.found ? 0.0 : 0.3);
    show_text(cr, cycle_note, LEFT + plot_w, TOP - 10, 1.0, 0.0);
}

}  // namespace

std::vector<uint8_t> population_plot_bytes(OutputForm form, const PlotRequest& request, std::string* error) {
    std::vector<uint8_t> bytes;
    cairo_surface_t* surface = nullptr;
    const bool png = form == OutputForm::Png;
    if (png)
        surface =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(WIDTH), static_cast<int>(HEIGHT));
    else if (form == OutputForm::Pdf)
        surface = cairo_pdf_surface_create_for_stream(append_bytes, &bytes, WIDTH, HEIGHT);
    else
        surface = cairo_svg_surface_create_for_stream(append_bytes, &bytes, WIDTH, HEIGHT);
    cairo_t* cr = cairo_create(surface);
    if (request.series != nullptr) draw_plot(cr, request);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (png && status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_write_to_png_stream(surface, append_bytes, &bytes);
    cairo_surface_finish(surface);  // a PDF or SVG stream gets its last bytes here
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        *error = std::string("cairo: ") + cairo_status_to_string(status);
        return {};
    }
    return bytes;
}

bool write_population_plot(const std::string& path, OutputForm form, const PlotRequest& request, std::string* error) {
    const std::vector<uint8_t> bytes = population_plot_bytes(form, request, error);
    if (bytes.empty()) {
        *error = "Cannot draw the plot " + vexilant::shown_name(path) + ": " + *error;
        return false;
    }
    return write_file_bytes(path, bytes, error);
}
