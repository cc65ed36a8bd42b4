// The rule atlas: every rule of the family (or a chosen list) grown from the centre cell, one
// thumbnail each with its rule bar under it, in a grid, computed on several threads.
// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/cell_types.h"
#include "engine/user_values.h"

namespace vexilant {
class WorkerPool;
}
struct IndexedPicture;
using vexilant::RgbValue;

// The family is every subset of the block sums 0 .. 9 (engine/user_values.h): atlas index i holds
// entry b when bit b of i is set.
constexpr int32_t ATLAS_DEFAULT_GRID = 63;
constexpr int32_t ATLAS_DEFAULT_COLUMNS = 32;
// The most thumbnails a row and generations a thumbnail: every front end refuses more.
constexpr int32_t ATLAS_MAX_COLUMNS = 1024;
constexpr int32_t ATLAS_MAX_GENERATIONS = INT32_MAX;
// Pixels between thumbnails and around the grid, in the dead colour.
constexpr int32_t ATLAS_GAP = 4;

// The labels' type: its height in pixels, the default and the range every front end takes.
constexpr int32_t ATLAS_DEFAULT_LABEL = 10;
constexpr int32_t ATLAS_SMALLEST_LABEL = 6;
constexpr int32_t ATLAS_LARGEST_LABEL = 200;

// The census numbers an atlas can be ordered by.
constexpr const char* ATLAS_SORT_KEYS[] = {"class", "period", "preperiod", "population"};

// What one atlas shows.
struct AtlasRequest {
    int32_t grid_size = ATLAS_DEFAULT_GRID;  // N of every thumbnail, odd
    int32_t generations = ATLAS_DEFAULT_GRID / 2;
    // When not empty: each rule's own generation, in the order of rules (the first state of its
    // cycle, say), in place of generations.
    std::vector<uint64_t> rule_generations;
    std::vector<vexilant::RuleChoice> rules;  // in the order shown, reading order
    int32_t columns = ATLAS_DEFAULT_COLUMNS;
    RgbValue color0 = 0x000000;
    RgbValue color1 = 0xFFFFFF;
    // Text under each rule bar, in the live colour: one entry per rule, its lines split by "\n";
    // empty for none. A line under the whole grid says what the atlas shows; empty for none.
    std::vector<std::string> labels;
    std::string caption;
    int32_t label_pixels = ATLAS_DEFAULT_LABEL;  // the type's height, labels and caption alike
    // A thumbnail whose cells are all dead gets a one-pixel frame in the rule bar's grey, so it is
    // not taken for the gap.
    bool frame_empty = false;
    // Set by atlas_lay_out_text from the texts above: the pixel rows of a label, the width of a
    // thumbnail's place (N, or wider for its widest label; the cells centred in it), and the
    // caption's lines and rows.
    int32_t label_rows = 0;
    int32_t place_width = 0;
    std::vector<std::string> caption_lines;
    int32_t caption_rows = 0;
};

// Pixel rows of a label of `lines` lines of type `pixels` high.
int32_t atlas_label_rows(int32_t lines, int32_t pixels);

// Measures the labels and the caption in their type and sets the request's layout of them:
// every label fits its place, the caption is wrapped to the atlas's width.
void atlas_lay_out_text(AtlasRequest* request);

// Called now and then from one thread with the thumbnails done so far and their total.
using AtlasProgress = std::function<void(int64_t done, int64_t total)>;

// The columns used (no more than the rules), the rows, and the picture's size in pixels.
int32_t atlas_columns(const AtlasRequest& request);
int32_t atlas_rows(const AtlasRequest& request);
void atlas_size(const AtlasRequest& request, int64_t* width, int64_t* height);

// Top-left corner of thumbnail index: its N x N picture, then the 16-pixel rule bar below it,
// then its label (atlas_label_origin: the whole width of its place).
void atlas_thumbnail_origin(const AtlasRequest& request, int32_t index, int32_t* x, int32_t* y);
void atlas_label_origin(const AtlasRequest& request, int32_t index, int32_t* x, int32_t* y);

// The atlas's colours: the dead colour first (the gaps), then the live colour and the rule bar's,
// each once.
std::vector<RgbValue> atlas_palette(const AtlasRequest& request);

// Work that reads the finished picture band by band (the PNG strips), run on the atlas's threads
// while the later thumbnails are drawn: piece i reads the picture's rows up to end_row(i) - 1, and
// end_row rises with i.
struct AtlasFollowUp {
    int32_t count = 0;
    std::function<int32_t(int32_t piece)> end_row;
    std::function<void(int32_t worker, int32_t piece)> work;
};

// Draws the atlas into *picture (allocated here) on pool's threads (null: this one), then, on the
// same threads, each follow-up piece once the rows it reads are drawn; the picture does not depend
// on the threads. False when memory is short, or when *stop (stop may be null) was set while it
// drew, which ends it within a generation of each thumbnail under way; the follow-up pieces have
// then seen an unfinished picture, and *picture is left empty.
bool draw_rule_atlas(const AtlasRequest& request, vexilant::WorkerPool* pool, IndexedPicture* picture,
                     const AtlasProgress& progress, const AtlasFollowUp& follow_up = {},
                     const std::atomic<bool>* stop = nullptr);
