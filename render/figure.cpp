// The figure's two writers: SVG text of its own (text stays text), and cairo for PDF and PNG.
// SPDX-License-Identifier: MIT
#include "render/figure.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>

namespace {

// Two decimals without needless zeros: 12.50 gives "12.5" and 3.00 gives "3". The decimal point
// stops the stripping, so 100.00 becomes "100" and not "1". A tiny negative such as -0.001 prints
// as "-0.00", is cut to "-0" and comes out as "0".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

// Serves both element text and quoted attribute values, hence the quote mark too. Each input
// character is looked at once, so the ampersands it writes are not escaped again; other bytes,
// UTF-8 sequences included, pass unchanged.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// An outline needs fill="none", since SVG fills shapes black by default. Opacity is written only
// below 1, the SVG default, and goes to whichever of stroke or fill is painted.
std::string paint_attributes(const FigureItem& item, bool stroke) {
    std::string a = stroke ? " fill=\"none\" stroke=\"" + hex_color(item.color) + "\" stroke-width=\"" +
                                 number(item.line_width) + "\""
                           : " fill=\"" + hex_color(item.color) + "\"";
    // SVG repeats a single dash length as the gap, which matches the equal pair given to cairo in
    // draw_item.
    if (stroke && item.dash > 0) a += " stroke-dasharray=\"" + number(item.dash) + "\"";
    if (item.opacity < 1)
        a += std::string(stroke ? " stroke-opacity" : " fill-opacity") + "=\"" + number(item.opacity) + "\"";
    return a;
}

// The write callback for both cairo outputs, the PDF stream and the PNG encoder. closure is the
// vector to append to, so that vector must outlive the surface writing to it.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Used for measuring as well as drawing, so figure_text_width agrees with the text draw_item sets.
void set_font(cairo_t* cr, double size, bool bold) {
    cairo_select_font_face(cr, FIGURE_FONT, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

void set_color(cairo_t* cr, const FigureItem& item) {
    const RgbValue c = item.color;
    // The colour is packed with red in the high byte: 0xFF8000 gives 1.0, about 0.502 and 0.
    cairo_set_source_rgba(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0,
                          item.opacity);
}

void draw_item(cairo_t* cr, const FigureItem& item) {
    set_color(cr, item);
    const double dash[] = {item.dash, item.dash};
    // Items share one cairo context, so the dash must be set for each: a count of 0 turns dashing
    // off again after a dashed item.
    cairo_set_dash(cr, dash, item.dash > 0 ? 2 : 0, 0);
    cairo_set_line_width(cr, item.line_width);
    switch (item.kind) {
        case FigureItem::Rect:
            cairo_rectangle(cr, item.x, item.y, item.width, item.height);
            // The line width chooses between outline and fill; figure_svg makes the same choice,
            // and the two must stay alike.
            if (item.line_width > 0)
                cairo_stroke(cr);
            else
                cairo_fill(cr);
            break;
        case FigureItem::Line:
            // points is a flat list of x, y pairs; the i + 1 test leaves out a last x that has no
            // y.
            for (size_t i = 0; i + 1 < item.points.size(); i += 2) {
                if (i == 0)
                    cairo_move_to(cr, item.points[0], item.points[1]);
                else
                    cairo_line_to(cr, item.points[i], item.points[i + 1]);
            }
            cairo_stroke(cr);
            break;
        case FigureItem::Text: {
            set_font(cr, item.font_size, item.bold);
            cairo_text_extents_t extents;
            cairo_text_extents(cr, item.text.c_str(), &extents);
            // Cairo draws text from its left end, so the anchor is turned into a shift back along
            // the text: an advance of 40 shifts a Middle text by 20 and an End text by 40.
            const double shift = item.anchor == TextAnchor::Middle ? extents.x_advance / 2
                                 : item.anchor == TextAnchor::End  ? extents.x_advance
                                                                   : 0;
            cairo_save(cr);
            // The origin moves to the anchor point before the turn, so vertical text rotates about
            // its own anchor and the shift then runs along the turned baseline. The negative angle
            // makes it read upwards. The restore keeps the move and turn from the next item.
            cairo_translate(cr, item.x, item.y);
            if (item.vertical) cairo_rotate(cr, -M_PI / 2);
            cairo_move_to(cr, -shift, 0);
            cairo_show_text(cr, item.text.c_str());
            cairo_restore(cr);
            break;
        }
    }
}

}  // namespace

double figure_text_width(const std::string& text, double font_size, bool bold) {
    // Cairo needs a surface to measure on; one pixel is enough, as nothing is drawn. With no
    // scaling set, the width comes back in the units of font_size.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    set_font(cr, font_size, bold);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return extents.x_advance;
}

// Fills lines greedily, measuring the whole candidate line each time and not a sum of word widths.
// With one unit per character and room 5, "aa bb cc" gives "aa bb" and "cc".
std::vector<std::string> wrapped_words(const std::string& text, double room,
                                       const std::function<double(const std::string&)>& width_of) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        const std::string longer = line.empty() ? word : line + " " + word;
        // An empty line takes its word whatever the width, so a word wider than room stands uncut
        // on a line of its own.
        if (!line.empty() && width_of(longer) > room) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
        // Steps over the space; after the last word this passes the end of the text and stops the
        // loop.
        at = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> figure_wrapped_lines(const std::string& text, double font_size, bool bold,
                                              double width) {
    std::vector<std::string> lines = wrapped_words(
        text, width, [&](const std::string& line) { return figure_text_width(line, font_size, bold); });
    // Empty text still gives one empty line, so callers can count on at least one.
    if (lines.empty()) lines.emplace_back();
    return lines;
}

std::string figure_svg(const Figure& figure) {
    const std::string w = number(figure.width), h = number(figure.height);
    // The size in pt and the viewBox use the same numbers, so one user unit is one point and the
    // items' coordinates go in unscaled.
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
        w + "pt\" height=\"" + h + "pt\" viewBox=\"0 0 " + w + " " + h + "\" font-family=\"" +
        FIGURE_FONT_FALLBACK + "\">\n";
    for (const FigureItem& item : figure.items) {
        const std::string role = item.role.empty() ? "" : " class=\"" + escaped(item.role) + "\"";
        switch (item.kind) {
            case FigureItem::Rect:
                svg += "<rect" + role + " x=\"" + number(item.x) + "\" y=\"" + number(item.y) +
                       "\" width=\"" + number(item.width) + "\" height=\"" + number(item.height) + "\"" +
                       paint_attributes(item, item.line_width > 0) + "/>\n";
                break;
            case FigureItem::Line: {
                std::string points;
                for (size_t i = 0; i + 1 < item.points.size(); i += 2)
                    points += (i == 0 ? "" : " ") + number(item.points[i]) + "," + number(item.points[i + 1]);
                svg += "<polyline" + role + " points=\"" + points + "\"" + paint_attributes(item, true) +
                       " stroke-linejoin=\"round\"/>\n";
                break;
            }
            case FigureItem::Text: {
                // The anchor is left to the viewer, which measures the text in its own font;
                // draw_item has to work out the shift itself.
                const char* anchor = item.anchor == TextAnchor::Middle ? "middle"
                                     : item.anchor == TextAnchor::End  ? "end"
                                                                       : "start";
                const std::string x = number(item.x), y = number(item.y);
                // The rotation names x and y as its centre, so vertical text turns about its
                // anchor as in draw_item; without them it would swing about the figure's corner.
                svg += "<text" + role + " x=\"" + x + "\" y=\"" + y + "\" font-size=\"" +
                       number(item.font_size) + "\"" + (item.bold ? " font-weight=\"bold\"" : "") +
                       " text-anchor=\"" + anchor + "\" fill=\"" + hex_color(item.color) + "\"" +
                       (item.vertical ? " transform=\"rotate(-90 " + x + " " + y + ")\"" : "") + ">" +
                       escaped(item.text) + "</text>\n";
                break;
            }
        }
    }
    return svg + "</svg>\n";
}

std::vector<uint8_t> figure_bytes(OutputForm form, const Figure& figure, double pixels_per_point,
                                  std::string* error) {
    // Any form but PDF and PNG gives SVG, and on that path error is left untouched.
    if (form != OutputForm::Pdf && form != OutputForm::Png) {
        const std::string svg = figure_svg(figure);
        return std::vector<uint8_t>(svg.begin(), svg.end());
    }
    std::vector<uint8_t> bytes;
    const bool png = form == OutputForm::Png;
    // Pixel sizes round up so a fraction of a pixel is not cut off: 300.2 points at 2 pixels per
    // point make 601 pixels. A PDF surface is measured in points already, so only PNG is scaled
    // below. Should creation fail, cairo returns an object in an error state and not null, which
    // the status checks below pick up.
    cairo_surface_t* surface =
        png ? cairo_image_surface_create(CAIRO_FORMAT_RGB24,
                                         static_cast<int>(std::ceil(figure.width * pixels_per_point)),
                                         static_cast<int>(std::ceil(figure.height * pixels_per_point)))
            : cairo_pdf_surface_create_for_stream(append_bytes, &bytes, figure.width, figure.height);
    cairo_t* cr = cairo_create(surface);
    if (png) cairo_scale(cr, pixels_per_point, pixels_per_point);
    // A new RGB24 image starts black, so the page is painted white before the items.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (const FigureItem& item : figure.items) draw_item(cr, item);
    // A cairo context keeps its first error and ignores later drawing, so one check after all the
    // items is enough; it must be read before the context is destroyed.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (png && status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_write_to_png_stream(surface, append_bytes, &bytes);
    cairo_surface_finish(surface);  // a PDF stream gets its last bytes here
    // Asked only after the finish, so errors in writing the PDF's end are seen, and only if
    // nothing failed earlier, so the first reason is the one reported.
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        *error = std::string("cairo: ") + cairo_status_to_string(status);
        // The bytes gathered so far may be a partial document, so they are dropped.
        return {};
    }
    return bytes;
}

std::string hex_color(RgbValue color) {
    char text[8];
    // The mask keeps the value to six digits, which with the hash and the ending null exactly fill
    // the 8 characters. Leading zeros are kept: 0x00FF7F gives "#00ff7f".
    std::snprintf(text, sizeof text, "#%06x", color & 0xFFFFFFu);
    return text;
}
