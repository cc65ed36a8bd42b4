// The renderer's picture forms: size checks, the drawing of each form, progress, and the file.
// SPDX-License-Identifier: MIT
#include "render/picture_forms.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/cell_picture.h"
#include "engine/quoted_text.h"
#include "engine/worker_pool.h"
#include "output/bmp_file.h"
#include "output/file_write.h"
#include "output/indexed_picture.h"
#include "output/picture_file.h"
#include "output/picture_scale.h"
#include "render/census_run.h"
#include "render/growth_animation.h"
#include "render/figure_style.h"
#include "render/progress.h"
#include "render/render_failure.h"
#include "render/render_run.h"
#include "render/rule_atlas.h"
#include "render/tile_sheet.h"

using namespace vexilant;

namespace {

using Clock = std::chrono::steady_clock;

// The PNG text of the grown picture: the rule, -g (where the growth stopped), size and boundary.
PictureText text_of(const RenderRun& run) {
    return picture_text(run.grid.rule(), shown_generation(run), run.grid.size(),
                        run.grid.mirror());
}

// The renderer's progress display for a job counted in these units (shown on a terminal only).
void begin_progress(Progress* progress, const RenderOptions& options, int64_t total, const char* unit,
                    const char* units) {
    progress_begin(progress, progress_wanted(options.quiet, STDERR_FILENO, options.progress) ? stderr : nullptr, total);
    progress->unit = unit;
    progress->units = units;
}

// The picture's size after scaling, refused when the form or the memory cannot hold it.
// per_final_pixel and per_base_pixel are the working bytes the form needs beside the file.
std::string check_size(const RenderOptions& options, int64_t width, int64_t height, int64_t per_final_pixel,
                       int64_t per_base_pixel) {
    const int64_t k = options.scale;
    const int64_t final_width = width * k;
    const int64_t final_height = height * k;
    // Bounded before multiplying: sides beyond 2^31 are refused whatever the memory.
    if (final_width > 0x7FFFFFFF || final_height > 0x7FFFFFFF)
        return refuse_picture_size(final_width, final_height, options.form, 0);
    const int64_t working = final_width * final_height * per_final_pixel + width * height * per_base_pixel;
    return refuse_picture_size(final_width, final_height, options.form, working);
}

// The PNG's strips, each deflated by whichever of the job's threads takes it; the strips, and so
// the file, do not depend on the threads.
struct PngStripJob {
    std::vector<PngStrip> strips;
    std::vector<PngDeflater> deflaters;  // one per thread
};

void begin_png_strips(PngStripJob* job, const IndexedPicture& shape, const WorkerPool& pool) {
    job->strips.assign(static_cast<size_t>(png_strip_count(shape)), PngStrip{});
    job->deflaters.assign(static_cast<size_t>(pool.threads()), PngDeflater{});
}

void deflate_strip_on(PngStripJob* job, const IndexedPicture& picture, int32_t worker, int32_t index) {
    PngDeflater& own = job->deflaters[static_cast<size_t>(worker)];
    if (own.stream == nullptr && !png_deflater_init(&own)) return;  // the strip stays failed
    deflate_png_strip(picture, index, &own, &job->strips[static_cast<size_t>(index)]);
}

int finish_png_file(const std::string& path, const IndexedPicture& picture, PngStripJob* job,
                    const std::vector<PngTextField>& texts) {
    for (PngDeflater& own : job->deflaters) png_deflater_end(&own);
    std::string error;
    const std::vector<uint8_t> bytes = assemble_indexed_png(picture, job->strips, texts, &error);
    if (bytes.empty()) return render_failure("Cannot write " + shown_name(path) + ": " + error);
    if (!write_file_bytes(path, bytes, &error)) return render_failure(error);
    return 0;
}

int write_indexed_picture_file(const std::string& path, OutputForm form, const IndexedPicture& picture,
                               WorkerPool* pool, const std::vector<PngTextField>& texts) {
    if (form == OutputForm::Png) {
        PngStripJob job;
        begin_png_strips(&job, picture, *pool);
        run_in_order(pool, static_cast<int32_t>(job.strips.size()),
                     [&](int32_t worker, int32_t index) { deflate_strip_on(&job, picture, worker, index); });
        return finish_png_file(path, picture, &job, texts);
    }
    std::string error;
    if (!write_file_bytes(path, indexed_bmp_bytes(picture), &error)) return render_failure(error);
    return 0;
}

// The value a census row is ordered by for --sort (missing values sort last either way).
struct SortValue {
    bool missing = false;
    uint64_t value = 0;
};

SortValue sort_value(const std::string& key, const CensusResult& r) {
    if (key == "class") return {false, static_cast<uint64_t>(r.kind)};
    if (key == "population") return {false, static_cast<uint64_t>(r.cycle.population_end)};
    if (!r.cycle.found) return {true, 0};
    return {false, key == "period" ? r.cycle.period : r.cycle.preperiod};
}

// The rows in the order --sort asks for: by its key, ascending or descending, then (for class)
// by period; stable, so rules alike keep the order they were given in.
std::vector<size_t> sorted_order(const RenderOptions& options, const std::vector<CensusRow>& rows) {
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto before = [&](const SortValue& a, const SortValue& b) {
        if (a.missing != b.missing) return b.missing;
        return options.sort_descending ? a.value > b.value : a.value < b.value;
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const SortValue ka = sort_value(options.sort_by, rows[a].result);
        const SortValue kb = sort_value(options.sort_by, rows[b].result);
        if (before(ka, kb)) return true;
        if (before(kb, ka) || options.sort_by != "class") return false;
        return before(sort_value("period", rows[a].result), sort_value("period", rows[b].result));
    });
    return order;
}

// The generation a thumbnail shows under --atlas-generation cycle or last.
uint64_t census_generation(RenderOptions::AtlasWhen when, const CensusResult& r) {
    if (when == RenderOptions::AtlasWhen::CycleStart && r.cycle.found) return r.cycle.preperiod;
    return r.cycle.searched;
}

// The caption: what every thumbnail shows, and how they are ordered.
std::string atlas_caption(const RenderOptions& options, const AtlasRequest& request) {
    const std::string n = std::to_string(request.grid_size);
    std::string text = std::to_string(request.rules.size()) + (request.rules.size() == 1 ? " rule, " : " rules, ") +
                       n + " x " + n + " cells, " + boundary_words(options.mirror) + ", from the centre cell, ";
    switch (options.atlas_when) {
        case RenderOptions::AtlasWhen::Count:
            text += "at generation " + std::to_string(request.generations);
            break;
        case RenderOptions::AtlasWhen::CycleStart:
            text += "each at the first state of its cycle";
            break;
        case RenderOptions::AtlasWhen::LastReached:
            text += "each at the last state its cycle search reached";
            break;
    }
    if (options.census)
        text += "; cycle limit " + std::to_string(cycle_limit_of(options, request.grid_size)) + " generations";
    if (!options.sort_by.empty())
        text += "; ordered by " + options.sort_by + (options.sort_descending ? ", largest first" : ", smallest first");
    return text;
}

// With --census: each rule's orbit from the centre, the order --sort asks for and each rule's
// generation; with --labels the rule's text (and class) under each thumbnail and the caption.
// Empty on success, else the reason.
std::string add_census_and_labels(const RenderOptions& options, WorkerPool* pool, AtlasRequest* request) {
    std::vector<CensusRow> rows;
    if (options.census) {
        std::vector<CensusCase> cases;
        CensusPlan plan;
        plan.sizes = {request->grid_size};
        plan.rules = request->rules;
        plan.limit = options.cycle_limit;
        if (const Refusal r = census_cases(plan, &cases)) return r.detail;
        Progress progress;
        begin_progress(&progress, options, static_cast<int64_t>(cases.size()), "case", "cases");
        const bool ran = run_census(
            cases, {}, pool, {}, [&](int64_t done, int64_t) { progress_update(&progress, done); }, &rows);
        progress_end(&progress);
        if (!ran) return "not enough memory for the census";
        if (!options.sort_by.empty()) {
            std::vector<RuleChoice> rules;
            std::vector<CensusRow> sorted;
            for (size_t i : sorted_order(options, rows)) {
                rules.push_back(request->rules[i]);
                sorted.push_back(rows[i]);
            }
            request->rules = std::move(rules);
            rows = std::move(sorted);
        }
        if (options.atlas_when != RenderOptions::AtlasWhen::Count)
            for (const CensusRow& row : rows) request->rule_generations.push_back(census_generation(options.atlas_when, row.result));
    }
    request->frame_empty = true;
    if (options.labels) {
        for (size_t i = 0; i < request->rules.size(); ++i) {
            const RuleChoice& rule = request->rules[i];
            std::string text = rule_choice_text({rule.entries, false});
            if (text.empty()) text = "(none)";
            if (rule.mirror) text += "m";
            if (options.census) text += "\n" + class_words(rows[i].result.kind, rows[i].result.cycle.period);
            request->labels.push_back(text);
        }
        request->label_pixels = options.label_pixels;
        request->caption = atlas_caption(options, *request);
        atlas_lay_out_text(request);
    }
    return {};
}

}  // namespace

int refuse_oversized_picture(const RenderOptions& options) {
    const int64_t n = options.grid_size;
    std::string refusal;
    if (options.sheet_across > 0) {
        // The sheet's bytes; its scaled rows are made as they are written.
        refusal = check_size(options, options.sheet_across * n, options.sheet_down * n, 0, 1);
    } else if (options.form == OutputForm::Gif || options.scale > 1) {
        // Frames and scaled pictures are made a band of rows at a time: only the form's limits.
        refusal = check_size(options, n, n, 0, 0);
    }
    return refusal.empty() ? 0 : render_failure(refusal);
}

int render_rule_atlas(const RenderOptions& options) {
    AtlasRequest request;
    request.grid_size = options.grid_size;
    request.generations = options.generations;
    request.columns = options.columns;
    request.color0 = options.color0;
    request.color1 = options.color1;
    WorkerPool pool(render_job_count(options));
    request.rules = options.rules;
    if (options.census || options.labels) {
        const std::string refusal = add_census_and_labels(options, &pool, &request);
        if (!refusal.empty()) return render_failure(refusal);
    }
    int64_t width = 0, height = 0;
    atlas_size(request, &width, &height);
    // The indexes, then per final pixel the scaled indexes and the file (at most one byte a pixel).
    const std::string refusal = check_size(options, width, height, options.scale > 1 ? 2 : 1, 1);
    if (!refusal.empty()) return render_failure(refusal);

    const Clock::time_point start = Clock::now();
    Progress progress;
    begin_progress(&progress, options, static_cast<int64_t>(request.rules.size()), "rule", "rules");
    // An unscaled PNG is deflated strip by strip while the atlas is drawn, on the same threads:
    // each strip as soon as the thumbnails over its rows are done.
    const bool strips_while_drawing = options.scale == 1 && options.form == OutputForm::Png;
    IndexedPicture atlas;
    PngStripJob png;
    AtlasFollowUp follow_up;
    if (strips_while_drawing) {
        IndexedPicture shape;
        shape.width = static_cast<int32_t>(width);
        shape.height = static_cast<int32_t>(height);
        shape.palette = atlas_palette(request);
        begin_png_strips(&png, shape, pool);
        const int32_t strip_rows = png_strip_rows(shape);
        follow_up.count = static_cast<int32_t>(png.strips.size());
        follow_up.end_row = [strip_rows, height](int32_t index) {
            const int64_t end = int64_t{index + 1} * strip_rows;
            return static_cast<int32_t>(end < height ? end : height);
        };
        follow_up.work = [&](int32_t worker, int32_t index) { deflate_strip_on(&png, atlas, worker, index); };
    }
    const bool drawn = draw_rule_atlas(
        request, &pool, &atlas, [&](int64_t done, int64_t) { progress_update(&progress, done); }, follow_up);
    progress_end(&progress);
    if (!drawn) return render_failure("not enough memory for the atlas");
    if (options.verbose) {
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::fprintf(stderr,
                     "vexilant-render: atlas of %zu rules, %s of %d x %d cells, in %.6f s on %d "
                     "threads%s\n",
                     request.rules.size(),
                     request.rule_generations.empty() ? (std::to_string(request.generations) + " generations").c_str()
                                                      : "each rule's own generations",
                     static_cast<int>(request.grid_size), static_cast<int>(request.grid_size), seconds,
                     static_cast<int>(pool.threads()), strips_while_drawing ? " (with its PNG strips)" : "");
    }

    if (options.scale > 1) {
        IndexedPicture scaled;
        if (!scale_indexed_picture(atlas, options.scale, &scaled))
            return render_failure("not enough memory to scale the atlas");
        atlas = std::move(scaled);
    }
    // Like every PNG of the programs, the atlas says what it shows; its rules are the list given.
    const std::vector<PngTextField> texts = {
        {"Software", "Vexilant " VEXILANT_VERSION},
        {"Rules", options.rule_list.empty() ? "all 1024" : options.rule_list},
        {"Generations", options.atlas_when == RenderOptions::AtlasWhen::Count ? std::to_string(request.generations)
                        : options.atlas_when == RenderOptions::AtlasWhen::CycleStart ? "each rule's cycle start"
                                                                                     : "each rule's last state searched"},
        {"Size", std::to_string(request.grid_size) + " x " + std::to_string(request.grid_size)},
        {"Mirror", options.mirror ? "on" : "off"},
    };
    const Clock::time_point written = Clock::now();
    const int code = strips_while_drawing
                         ? finish_png_file(options.output_path, atlas, &png, texts)
                         : write_indexed_picture_file(options.output_path, options.form, atlas, &pool, texts);
    if (options.verbose && code == 0) {
        const double seconds = std::chrono::duration<double>(Clock::now() - written).count();
        std::fprintf(stderr, "vexilant-render: atlas of %d x %d pixels encoded and written in %.6f s\n",
                     static_cast<int>(atlas.width), static_cast<int>(atlas.height), seconds);
    }
    return code;
}

int render_growth_animation(RenderRun& run) {
    const RenderOptions& options = run.options;
    AnimationRequest request;
    request.every = options.every;
    request.frames = options.frames > 0 ? options.frames : options.generations / options.every + 1;
    request.delay_ms = options.delay_ms;
    request.scale = options.scale;
    const Clock::time_point start = Clock::now();
    Progress progress;
    begin_progress(&progress, options, request.frames, "frame", "frames");
    std::string error;
    const bool written = write_growth_animation(
        run, options.output_path, request, [&](int64_t done, int64_t) { progress_update(&progress, done); },
        &error);
    progress_end(&progress);
    if (!written) return render_failure(error);
    if (options.verbose) {
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const int64_t generations = static_cast<int64_t>(request.frames - 1) * request.every;
        std::fprintf(stderr,
                     "vexilant-render: animation of %d frames, %lld generations of %d x %d cells, made and "
                     "written in %.6f s\n",
                     static_cast<int>(request.frames), static_cast<long long>(generations),
                     static_cast<int>(run.grid.size()), static_cast<int>(run.grid.size()), seconds);
    }
    return 0;
}

int render_tile_sheet(RenderRun& run) {
    const RenderOptions& options = run.options;
    Progress progress;
    begin_progress(&progress, options, static_cast<int64_t>(options.sheet_across) * options.sheet_down,
                   "tile", "tiles");
    ImageInfo info;
    std::vector<uint8_t> bits;
    draw_tile_sheet(run, options.sheet_across, options.sheet_down, &info, &bits,
                    [&](int64_t done, int64_t) { progress_update(&progress, done); });
    progress_end(&progress);

    std::string error;
    if (!write_picture_rows_as(options.output_path, options.form == OutputForm::Png, cell_rows_of(info, bits.data()),
                               options.scale, text_of(run), &error))
        return render_failure(error);
    return 0;
}
