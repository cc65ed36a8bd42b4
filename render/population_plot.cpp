// The population plot: title, legend, both axes with ticks, the curve, the cycle's start and one period.
// SPDX-License-Identifier: MIT
#include "render/population_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/quoted_text.h"
#include "output/file_write.h"

namespace {

// Room above the highest point, as a share of it: the peak never touches the frame.
constexpr double HEADROOM = 0.06;

// A step of 1, 2 or 5 times a power of ten giving about `count` ticks over span; at least
// `least` (1 for counts of cells and generations).
double tick_step(double span, int count, double least) {
    if (span <= 0) return std::max(least, 1.0);
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw * (1 - 1e-9)) return std::max(least, m * power);
    return std::max(least, 10 * power);
}

// A tick's number with the decimals its step needs.
std::string tick_text(double value, double step) {
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string start_words(const std::string& start) {
    if (start == "centre") return "from the centre cell";
    if (start == "pattern") return "from the pattern";
    return "from seed " + start;
}

// One legend entry: its swatch (a line, a dashed line, a shaded box or none) and its words.
struct LegendEntry {
    enum Swatch : uint8_t { Curve, Dashed, Shade, None } swatch;
    std::string words;
};

struct Builder {
    Figure figure;
    double font = 10;

    FigureItem& add(FigureItem::Kind kind, const std::string& role, RgbValue color) {
        FigureItem item;
        item.kind = kind;
        item.role = role;
        item.color = color;
        figure.items.push_back(item);
        return figure.items.back();
    }
    void rect(const std::string& role, RgbValue color, double x, double y, double w, double h, double opacity = 1) {
        FigureItem& r = add(FigureItem::Rect, role, color);
        r.x = x, r.y = y, r.width = w, r.height = h, r.opacity = opacity;
    }
    FigureItem& line(const std::string& role, RgbValue color, double width, std::vector<double> points) {
        FigureItem& l = add(FigureItem::Line, role, color);
        l.line_width = width;
        l.points = std::move(points);
        return l;
    }
    void text(const std::string& role, const std::string& words, double x, double y, double size,
              TextAnchor anchor = TextAnchor::Start, bool bold = false, bool vertical = false,
              RgbValue color = FIGURE_INK) {
        FigureItem& t = add(FigureItem::Text, role, color);
        t.text = words, t.x = x, t.y = y, t.font_size = size, t.anchor = anchor, t.bold = bold, t.vertical = vertical;
    }
};

std::vector<LegendEntry> legend_of(const PlotRequest& request, double last) {
    std::vector<LegendEntry> entries = {{LegendEntry::Curve, FIGURE_POPULATION_WORDS}};
    const vexilant::Cycle& cycle = request.cycle;
    if (!cycle.found) {
        entries.push_back({LegendEntry::None, "no cycle within " + std::to_string(request.limit) + " generations"});
        return entries;
    }
    const std::string begins = std::to_string(request.first_generation + cycle.preperiod);
    const std::string period = std::to_string(cycle.period) + (cycle.period == 1 ? " generation" : " generations");
    if (static_cast<double>(cycle.preperiod) > last) {
        entries.push_back({LegendEntry::None, std::string(FIGURE_CYCLE_WORDS) + " at generation " + begins +
                                                   ", after the plot's end; period " + std::to_string(cycle.period)});
        return entries;
    }
    entries.push_back({LegendEntry::Dashed, std::string(FIGURE_CYCLE_WORDS) + " (generation " + begins + ")"});
    entries.push_back({LegendEntry::Shade, std::string(FIGURE_PERIOD_WORDS) + " (" + period + ")"});
    return entries;
}

// The legend's entries in rows no wider than width from x; returns the rows' height.
double place_legend(Builder* b, const std::vector<LegendEntry>& entries, double x, double top, double width) {
    const double f = b->font, swatch = 2.2 * f, gap = 0.5 * f, between = 1.4 * f, row = 1.5 * f;
    double at = x, y = top;
    for (const LegendEntry& entry : entries) {
        const double words = figure_text_width(entry.words, f, false);
        const double wide = (entry.swatch == LegendEntry::None ? 0 : swatch + gap) + words;
        if (at > x && at + wide > x + width) {
            at = x;
            y += row;
        }
        const double mid = y + row / 2;
        switch (entry.swatch) {
            case LegendEntry::Curve:
                b->line("legend", FIGURE_SERIES, 1.6 * f / 13, {at, mid, at + swatch, mid});
                break;
            case LegendEntry::Dashed:
                b->line("legend", FIGURE_CYCLE, 1.8 * f / 13, {at, mid, at + swatch, mid}).dash = 0.4 * f;
                break;
            case LegendEntry::Shade:
                b->rect("legend", FIGURE_PERIOD, at, mid - 0.45 * f, swatch, 0.9 * f, FIGURE_PERIOD_OPACITY);
                break;
            case LegendEntry::None:
                break;
        }
        const double text_x = at + (entry.swatch == LegendEntry::None ? 0 : swatch + gap);
        b->text("legend", entry.words, text_x, mid + 0.35 * f, f, TextAnchor::Start, false, false,
                entry.swatch == LegendEntry::None ? FIGURE_NOTE : FIGURE_INK);
        at += wide + between;
    }
    return y + row - top;
}

}  // namespace

Figure population_plot_figure(const PlotRequest& request) {
    Builder b;
    const FigureSize& size = request.size;
    b.figure.width = size.width;
    b.figure.height = size.height;
    b.font = size.font_size;
    const double f = size.font_size, title_size = 1.2 * f, label_size = 1.05 * f, pad = 0.9 * f;
    const double W = size.width, H = size.height;
    b.rect("background", 0xFFFFFF, 0, 0, W, H);
    if (request.series == nullptr) return b.figure;
    const std::vector<int64_t>& series = *request.series;
    const double last = series.size() > 1 ? static_cast<double>(series.size() - 1) : 1;

    // The title (wrapped to the width), then the legend under it.
    const std::string n = std::to_string(request.grid_size);
    const std::string title = "Rule " + request.rule + " (" + request.rule_bs + "), " + n + " x " + n + ", " +
                              boundary_words(request.mirror) + ", " + start_words(request.start);
    double top = pad;
    for (const std::string& line : figure_wrapped_lines(title, title_size, true, W - 2 * pad)) {
        top += 1.25 * title_size;
        b.text("title", line, W / 2, top - 0.3 * title_size, title_size, TextAnchor::Middle, true);
    }
    top += 0.3 * f;
    top += place_legend(&b, legend_of(request, last), pad, top, W - 2 * pad) + 0.6 * f;
    const double bottom = H - (pad + 1.4 * label_size + 1.5 * f);
    const double plot_h = std::max(1.0, bottom - top);

    // Live cells on the left, from 0 to a round number with room above the highest point.
    const int64_t highest =
        series.empty() ? 1 : std::max<int64_t>(1, *std::max_element(series.begin(), series.end()));
    const int y_count = std::clamp(static_cast<int>(plot_h / (2.6 * f)), 2, 6);
    const double wanted_top = static_cast<double>(highest) * (1 + HEADROOM);
    const double y_step = tick_step(wanted_top, y_count, 1);
    // The frame's top on a fifth of a step: no more room than the headroom and a little.
    const double y_top = std::ceil(wanted_top / (y_step / 5)) * (y_step / 5);
    // Density on the right: the same scale divided by N^2.
    const double cells = static_cast<double>(request.grid_size) * request.grid_size;
    const double d_top = y_top / std::max(1.0, cells);
    const double d_step = tick_step(d_top, y_count, 0);
    double y_labels = 0, d_labels = 0;
    for (double p = 0; p <= y_top * (1 + 1e-9); p += y_step)
        y_labels = std::max(y_labels, figure_text_width(tick_text(p, y_step), f, false));
    for (int k = 0; k * d_step <= d_top * (1 + 1e-9); ++k)
        d_labels = std::max(d_labels, figure_text_width(tick_text(k * d_step, d_step), f, false));
    const double left = pad + 1.3 * label_size + 0.5 * f + y_labels + 0.4 * f;
    const double right = W - (pad + 1.3 * label_size + 0.5 * f + d_labels + 0.4 * f);
    const double plot_w = std::max(1.0, right - left);
    auto px = [&](double g) { return left + plot_w * g / last; };
    auto py = [&](double p) { return top + plot_h * (1 - p / y_top); };
    const double thin = std::max(0.5, f / 13), tick = 0.4 * f;

    // One period shaded from the cycle's first generation, under everything else.
    const vexilant::Cycle& cycle = request.cycle;
    const bool cycle_shown = cycle.found && static_cast<double>(cycle.preperiod) <= last;
    if (cycle_shown) {
        const double x0 = px(static_cast<double>(cycle.preperiod));
        const double x1 = px(std::min(last, static_cast<double>(cycle.preperiod + cycle.period)));
        b.rect("period", FIGURE_PERIOD, x0, top, std::max(thin, x1 - x0), plot_h, FIGURE_PERIOD_OPACITY);
    }

    // Grid lines and the ticks of both axes.
    for (double p = 0; p <= y_top * (1 + 1e-9); p += y_step) {
        if (p > 0 && p < y_top) b.line("grid", FIGURE_GRID, thin, {left, py(p), right, py(p)});
        b.line("axis", FIGURE_INK, thin, {left - tick, py(p), left, py(p)});
        b.text("tick", tick_text(p, y_step), left - tick - 0.2 * f, py(p) + 0.35 * f, f, TextAnchor::End);
    }
    for (int k = 0; k * d_step <= d_top * (1 + 1e-9); ++k) {
        const double y = py(k * d_step * cells);
        b.line("axis", FIGURE_INK, thin, {right, y, right + tick, y});
        b.text("density-tick", tick_text(k * d_step, d_step), right + tick + 0.2 * f, y + 0.35 * f, f);
    }
    // The generations as counted from the start's own generation, at round numbers.
    const int x_count = std::clamp(static_cast<int>(plot_w / (5.5 * f)), 2, 8);
    const double x_step = tick_step(last, x_count, 1);
    const double first = static_cast<double>(request.first_generation);
    for (double g = std::ceil(first / x_step) * x_step - first; g <= last + 0.5; g += x_step) {
        b.line("axis", FIGURE_INK, thin, {px(g), bottom, px(g), bottom + tick});
        b.text("tick", tick_text(first + g, x_step), px(g), bottom + tick + 1.0 * f, f, TextAnchor::Middle);
    }

    // The curve: one point per generation, or per half point across its lowest and highest value.
    std::vector<double> points;
    const size_t columns = static_cast<size_t>(plot_w * 2);
    if (series.size() <= columns) {
        for (size_t g = 0; g < series.size(); ++g) {
            points.push_back(px(static_cast<double>(g)));
            points.push_back(py(static_cast<double>(series[g])));
        }
        if (series.size() == 1) points.insert(points.end(), {px(1), py(static_cast<double>(series[0]))});
    } else {
        for (size_t c = 0; c < columns; ++c) {
            const size_t from = series.size() * c / columns,
                         to = std::max(from + 1, series.size() * (c + 1) / columns);
            const auto [low, high] = std::minmax_element(series.begin() + static_cast<long>(from),
                                                         series.begin() + static_cast<long>(to));
            const double x = left + (static_cast<double>(c) + 0.5) / 2;
            points.insert(points.end(), {x, py(static_cast<double>(*low)), x, py(static_cast<double>(*high))});
        }
    }
    b.line("population", FIGURE_SERIES, 1.6 * f / 13, std::move(points));

    // The frame, then the cycle's start over it: at preperiod 0 it lies on the left axis, and is
    // moved inside by half its width so it still shows.
    FigureItem& frame = b.add(FigureItem::Rect, "frame", FIGURE_INK);
    frame.x = left, frame.y = top, frame.width = plot_w, frame.height = plot_h, frame.line_width = thin;
    if (cycle_shown) {
        const double width = 1.8 * f / 13;
        const double x = std::clamp(px(static_cast<double>(cycle.preperiod)), left + width, right - width);
        b.line("cycle-start", FIGURE_CYCLE, width, {x, top, x, bottom}).dash = 0.4 * f;
    }

    // The axes' names.
    b.text("axis-label", "generation", left + plot_w / 2, H - pad, label_size, TextAnchor::Middle);
    b.text("axis-label", "live cells", pad + label_size, top + plot_h / 2, label_size, TextAnchor::Middle, false, true);
    b.text("axis-label", FIGURE_DENSITY_WORDS, W - pad - 0.25 * label_size, top + plot_h / 2, label_size,
           TextAnchor::Middle, false, true);
    return b.figure;
}

bool write_population_plot(const std::string& path, OutputForm form, const PlotRequest& request, std::string* error) {
    const std::vector<uint8_t> bytes =
        figure_bytes(form, population_plot_figure(request), request.size.pixels_per_point, error);
    if (bytes.empty()) {
        *error = "Cannot draw the plot " + vexilant::shown_name(path) + ": " + *error;
        return false;
    }
    return write_file_bytes(path, bytes, error);
}
