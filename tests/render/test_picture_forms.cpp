// Tests of the renderer's picture forms, each against the plain single-rule render it is made of:
// the atlas's thumbnails, the sheet's tiles, the GIF's frames and the scaled pictures.
// SPDX-License-Identifier: MIT
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "engine/census.h"
#include "engine/user_values.h"
#include "display/rule_bar_draw.h"
#include "render/progress.h"
#include "render/render.h"
#include "render/rule_atlas.h"
#include "support/file_bytes.h"
#include "support/png_text.h"
#include "support/render_args.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A decoded picture: width x height words 0x00RRGGBB, top row first; empty when unreadable.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool operator==(const Picture& other) const {
        return width == other.width && height == other.height && pixels == other.pixels;
    }
};

uint32_t u32_at(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (uint32_t{bytes[at + 3]} << 24);
}

// PNG through libpng; BMP (8 bits per pixel, bottom-up, as the renderer writes it) by its layout.
Picture read_picture(const fs::path& path) {
    const std::vector<uint8_t> bytes = read_file(path.string());
    Picture picture;
    if (bytes.size() > 8 && bytes[0] == 0x89) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
        picture.width = static_cast<int32_t>(image.width);
        picture.height = static_cast<int32_t>(image.height);
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            picture.pixels.push_back((uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2]);
        return picture;
    }
    if (bytes.size() < 62 || bytes[0] != 'B' || bytes[1] != 'M' || bytes[28] != 8) return {};
    const uint32_t offset = u32_at(bytes, 10);
    picture.width = static_cast<int32_t>(u32_at(bytes, 18));
    picture.height = static_cast<int32_t>(u32_at(bytes, 22));
    const size_t stride = (static_cast<size_t>(picture.width) + 3) & ~size_t{3};
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint8_t index = bytes[offset + (picture.height - 1 - y) * stride + x];
            picture.pixels.push_back(u32_at(bytes, 54 + 4 * index) & 0xFFFFFF);
        }
    return picture;
}

// The part of picture at (left, top), width x height.
Picture cut(const Picture& picture, int32_t left, int32_t top, int32_t width, int32_t height) {
    Picture part;
    part.width = width;
    part.height = height;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) part.pixels.push_back(picture.at(left + x, top + y));
    return part;
}

Picture blown_up(const Picture& picture, int32_t factor) {
    Picture big;
    big.width = picture.width * factor;
    big.height = picture.height * factor;
    for (int32_t y = 0; y < big.height; ++y)
        for (int32_t x = 0; x < big.width; ++x) big.pixels.push_back(picture.at(x / factor, y / factor));
    return big;
}

// Every frame of a GIF as it shows on screen (each frame drawn over the ones before), read with giflib.
std::vector<Picture> read_gif_frames(const fs::path& path, std::vector<int>* delays_cs = nullptr) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.string().c_str(), &error);
    if (gif == nullptr) return {};
    std::vector<Picture> frames;
    if (DGifSlurp(gif) == GIF_OK && gif->SColorMap != nullptr) {
        Picture screen;
        screen.width = gif->SWidth;
        screen.height = gif->SHeight;
        screen.pixels.assign(static_cast<size_t>(screen.width) * screen.height, 0xFF000000);  // unset
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            const GifImageDesc& desc = image.ImageDesc;
            for (int y = 0; y < desc.Height; ++y)
                for (int x = 0; x < desc.Width; ++x) {
                    const GifColorType color = gif->SColorMap->Colors[image.RasterBits[y * desc.Width + x]];
                    screen.pixels[static_cast<size_t>(desc.Top + y) * screen.width + desc.Left + x] =
                        (uint32_t{color.Red} << 16) | (uint32_t{color.Green} << 8) | color.Blue;
                }
            frames.push_back(screen);
            GraphicsControlBlock control;
            if (delays_cs && DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK)
                delays_cs->push_back(control.DelayTime);
        }
    }
    DGifCloseFile(gif, &error);
    return frames;
}

// The process's mapped address space (VmSize of /proc/self/status) in bytes; 0 when unknown.
int64_t vm_size_bytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word != "VmSize:") continue;
        int64_t kib = 0;
        status >> kib;
        return kib * 1024;
    }
    return 0;
}

class PictureForms : public ScratchFolderTest {
  protected:
    // Runs the renderer on "line -o <folder>/name" and returns the exit code; *error gets what it
    // said on stderr or as its refusal.
    int run(const std::string& line, const std::string& name, std::string* error = nullptr) {
        reset_app_state();
        std::vector<std::string> words = split_words(line);
        words.push_back("-o");
        words.push_back(path(name).string());
        words.push_back("-q");
        RenderOptions options = parse_render_words(words);
        if (!options.proceed) {
            if (error) *error = options.error;
            return options.exit_code;
        }
        testing::internal::CaptureStderr();
        const int code = render_picture(options);
        const std::string said = testing::internal::GetCapturedStderr();
        if (error) *error = said;
        reset_app_state();
        return code;
    }

    // The single-rule render that a form must reproduce.
    Picture render_single(const std::string& line) {
        EXPECT_EQ(run(line, "single.png"), 0) << line;
        return read_picture(path("single.png"));
    }

    fs::path path(const std::string& name) const { return folder_ / name; }
};

// Every thumbnail's picture is the single render of its rule; its bar shows the rule's entries
// and mirror mode in the buttons' fill (black on, white off); -j 1 and -j 8 give the same bytes.
TEST_F(PictureForms, AtlasThumbnailsAreTheSingleRuleRenders) {
    const char* const list = "0-2,12359,1357m,5,1023-1023";
    const char* const rules[] = {"", "0", "1", "12359", "1357m", "5", "0123456789"};
    const int32_t n = 45, columns = 3;  // wide enough for every button of the bar
    const std::string line = std::string("--atlas -s 45 -g 10 --columns 3 -0 #102030 --rules ") + list;
    ASSERT_EQ(run(line + " -j 1", "atlas1.png"), 0);
    ASSERT_EQ(run(line + " -j 8", "atlas8.png"), 0);
    EXPECT_EQ(read_file(path("atlas1.png").string()), read_file(path("atlas8.png").string()));
    // It says what it shows, as every PNG the programs write.
    const PngHeaderAndText header = read_png_header_and_text(read_file(path("atlas1.png").string()));
    ASSERT_TRUE(header.ok);
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"Software", "Vexilant " VEXILANT_VERSION},
        {"Rules", list},
        {"Generations", "10"},
        {"Size", "45 x 45"},
        {"Mirror", "off"}};
    EXPECT_EQ(header.texts, texts);
    const Picture atlas = read_picture(path("atlas1.png"));
    ASSERT_EQ(atlas.width, ATLAS_GAP + columns * (n + ATLAS_GAP));
    ASSERT_EQ(atlas.height, ATLAS_GAP + 3 * (n + RULE_BAR_HEIGHT + ATLAS_GAP));

    AtlasRequest request;
    request.grid_size = n;
    request.columns = columns;
    request.rules.resize(7);
    for (int i = 0; i < 7; ++i) {
        int32_t x = 0, y = 0;
        atlas_thumbnail_origin(request, i, &x, &y);
        const std::string rule = rules[i];
        // The empty rule (index 0) has no rule text; its thumbnail is checked below.
        if (!rule.empty()) {
            EXPECT_EQ(cut(atlas, x, y, n, n), render_single("-s 45 -g 10 -0 #102030 -r " + rule))
                << "rule " << rule;
        }
        for (int b = 0; b < RULE_BUTTON_COUNT; ++b) {
            const bool on = b == 10 ? rule.find('m') != std::string::npos
                                    : rule.find(static_cast<char>('0' + b)) != std::string::npos;
            const int32_t left = b * n / RULE_BUTTON_COUNT + 1;
            EXPECT_EQ(atlas.at(x + left, y + n + 1), on ? 0x000000u : 0xFFFFFFu)
                << "rule " << rule << " button " << b;
        }
        EXPECT_EQ(atlas.at(x, y + n), 0x808080u) << "the bar's grey strip under thumbnail " << i;
    }
    // The empty rule: the centre cell dies at once; the two empty places of the last row and the
    // gaps are the dead colour.
    int32_t x = 0, y = 0;
    atlas_thumbnail_origin(request, 0, &x, &y);
    for (uint32_t word : cut(atlas, x, y, n, n).pixels) ASSERT_EQ(word, 0x102030u);
    atlas_thumbnail_origin(request, 7, &x, &y);
    for (uint32_t word : cut(atlas, x, y, n, n + RULE_BAR_HEIGHT).pixels) ASSERT_EQ(word, 0x102030u);
    EXPECT_EQ(atlas.at(0, 0), 0x102030u);
}

// The whole family at the default size, as a BMP: 32 columns of 32 rows, thumbnails in index order.
TEST_F(PictureForms, FullAtlasHoldsEveryRuleInIndexOrder) {
    ASSERT_EQ(run("--atlas -g 4", "all.bmp"), 0);
    const Picture atlas = read_picture(path("all.bmp"));
    const int32_t n = ATLAS_DEFAULT_GRID;
    ASSERT_EQ(atlas.width, ATLAS_GAP + 32 * (n + ATLAS_GAP));
    ASSERT_EQ(atlas.height, ATLAS_GAP + 32 * (n + RULE_BAR_HEIGHT + ATLAS_GAP));
    AtlasRequest request;
    request.grid_size = n;
    request.rules.resize(RULE_FAMILY_SIZE);
    for (int index : {1, 0b1000101110, 1023}) {
        std::string rule;
        for (int b = 0; b <= 9; ++b)
            if (index & (1 << b)) rule += static_cast<char>('0' + b);
        int32_t x = 0, y = 0;
        atlas_thumbnail_origin(request, index, &x, &y);
        EXPECT_EQ(cut(atlas, x, y, n, n), render_single("-s 63 -g 4 -r " + rule)) << "index " << index;
    }
}

// With a census each thumbnail shows the state its class names: the first state of its cycle (or
// with "last" the last state its search reached), in the order --sort asks for.
TEST_F(PictureForms, CensusAtlasShowsEachRuleAtTheStateOfItsClassInSortedOrder) {
    const std::vector<std::string> rules = {"0", "1", "1357", "135", "12359", "01"};
    const int32_t n = 31;
    struct Expected {
        std::string rule;
        vexilant::Cycle cycle;
    };
    std::vector<Expected> cases;
    for (const std::string& rule : rules) {
        vexilant::RuleChoice choice;
        ASSERT_FALSE(vexilant::read_rule(rule, vexilant::MirrorChoice::Unset, &choice));
        vexilant::CensusCase one;
        one.entries = choice.entries;
        one.grid_size = n;
        one.limit = 3000;
        const vexilant::CensusResult result = vexilant::run_census_case(one);
        ASSERT_TRUE(result.ok);
        cases.push_back({rule, result.cycle});
    }
    // The longest period first, rules of one period as given, none found last.
    std::stable_sort(cases.begin(), cases.end(), [](const Expected& a, const Expected& b) {
        if (a.cycle.found != b.cycle.found) return a.cycle.found;
        return a.cycle.found && a.cycle.period > b.cycle.period;
    });
    ASSERT_GT(cases.front().cycle.period, 2u);  // the order is not the given one
    AtlasRequest request;
    request.grid_size = n;
    request.columns = 3;
    request.rules.resize(rules.size());
    const std::string line = "--atlas --census --cycle-limit 3000 -s 31 --columns 3 --sort period:desc --rules 0,1,1357,135,12359,01";
    for (const char* when : {"", " --atlas-generation last"}) {
        ASSERT_EQ(run(line + when, "census.png"), 0) << when;
        const Picture atlas = read_picture(path("census.png"));
        for (size_t i = 0; i < cases.size(); ++i) {
            const vexilant::Cycle& cycle = cases[i].cycle;
            const uint64_t g = *when == '\0' && cycle.found ? cycle.preperiod : cycle.searched;
            int32_t x = 0, y = 0;
            atlas_thumbnail_origin(request, static_cast<int32_t>(i), &x, &y);
            // Inside its edge: a thumbnail of no live cell is framed in grey.
            const Picture single = render_single("-s 31 -g " + std::to_string(g) + " -r " + cases[i].rule);
            EXPECT_EQ(cut(atlas, x + 1, y + 1, n - 2, n - 2), cut(single, 1, 1, n - 2, n - 2))
                << "rule " << cases[i].rule << when;
        }
    }
    // A count is -g's.
    ASSERT_EQ(run(line + " --atlas-generation 7", "seven.png"), 0);
    int32_t x = 0, y = 0;
    atlas_thumbnail_origin(request, 0, &x, &y);
    EXPECT_EQ(cut(read_picture(path("seven.png")), x, y, n, n), render_single("-s 31 -g 7 -r " + cases[0].rule));
}

// Tile k is the render at generation g + k, in reading order, as tiled fullscreen places them.
TEST_F(PictureForms, SheetTileKIsTheRenderAtGenerationGPlusK) {
    ASSERT_EQ(run("-s 21 -r 1357 -g 3 --sheet 4x2", "sheet.png"), 0);
    const Picture sheet = read_picture(path("sheet.png"));
    ASSERT_EQ(sheet.width, 4 * 21);
    ASSERT_EQ(sheet.height, 2 * 21);
    for (int k = 0; k < 8; ++k) {
        const Picture single = render_single("-s 21 -r 1357 -g " + std::to_string(3 + k));
        EXPECT_EQ(cut(sheet, (k % 4) * 21, (k / 4) * 21, 21, 21), single) << "tile " << k;
    }
}

// Every frame read back with giflib is the render at its generation; each frame after the first
// stores only the rectangle that changed, and every frame carries the delay.
TEST_F(PictureForms, GifFramesAreTheRendersAtTheirGenerations) {
    struct GifCase {
        const char* line;
        int frames;
        int every;
    };
    const GifCase cases[] = {
        {"-s 31 -g 12", 13, 1},
        {"-s 31 -r 1357m -g 12 --every 5 --delay 250", 3, 5},
        {"-s 31 --frames 4 --every 3", 4, 3},
    };
    for (const GifCase& c : cases) {
        ASSERT_EQ(run(c.line, "growth.gif"), 0) << c.line;
        std::vector<int> delays;
        const std::vector<Picture> frames = read_gif_frames(path("growth.gif"), &delays);
        ASSERT_EQ(static_cast<int>(frames.size()), c.frames) << c.line;
        std::string base = c.line;
        base = base.substr(0, base.find(" -g"));
        base = base.substr(0, base.find(" --"));
        for (int i = 0; i < c.frames; ++i) {
            const Picture single = render_single(base + " -g " + std::to_string(i * c.every));
            EXPECT_EQ(frames[i], single) << c.line << ", frame " << i;
        }
        const int expected_delay = std::string(c.line).find("--delay 250") != std::string::npos ? 25 : 10;
        EXPECT_EQ(delays, std::vector<int>(c.frames, expected_delay)) << c.line;
    }
    // The rectangles: the growth of rule 12359 from the centre stays inside a square that widens
    // by one cell a side per generation, so frame 1 is the 3 x 3 block around the centre.
    int error = 0;
    ASSERT_EQ(run("-s 31 -g 3", "small.gif"), 0);
    GifFileType* gif = DGifOpenFileName(path("small.gif").string().c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    ASSERT_EQ(gif->ImageCount, 4);
    const GifImageDesc& first = gif->SavedImages[0].ImageDesc;
    EXPECT_EQ(first.Width * first.Height, 31 * 31);
    const GifImageDesc& second = gif->SavedImages[1].ImageDesc;
    EXPECT_EQ(second.Left, 14);
    EXPECT_EQ(second.Top, 14);
    EXPECT_EQ(second.Width, 3);
    EXPECT_EQ(second.Height, 3);
    EXPECT_EQ(gif->SColorMap->ColorCount, 2);
    DGifCloseFile(gif, &error);
}

// -v reports the animation as it does the other forms (the growth of a GIF is the whole job).
TEST_F(PictureForms, VerboseGifReportsItsFramesAndGenerations) {
    reset_app_state();
    RenderOptions options =
        parse_render_line("-s 31 --frames 4 --every 3 -v -q -o " + path("v.gif").string());
    ASSERT_TRUE(options.proceed) << options.error;
    testing::internal::CaptureStderr();
    ASSERT_EQ(render_picture(options), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("animation of 4 frames, 9 generations of 31 x 31 cells"), std::string::npos) << said;
}

// An animation is written as it is made: neither its frames nor the file are held, so a GIF far
// larger than the memory left is written whole (in a child, under an address-space limit 16 MiB
// above what it uses, for a file of more than 20 MiB), byte for byte the one made without a limit.
// A build under AddressSanitizer or ThreadSanitizer cannot allocate under such a limit.
TEST_F(PictureForms, GifLargerThanTheMemoryLeftIsWrittenWhole) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator cannot run under an address-space limit";
#endif
    // One thread: the parent's pool workers do not exist in the child.
    const std::string line = "-s 1023 -x 1 -r 1357 --frames 150 -j 1";
    ASSERT_EQ(run(line, "free.gif"), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int64_t in_use = vm_size_bytes();
        if (in_use <= 0) std::_Exit(2);
        const rlim_t room = static_cast<rlim_t>(in_use + (16 << 20));
        const struct rlimit limit = {room, room};
        if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
        std::_Exit(run(line, "limited.gif") == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the renderer was ended by signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0) << "2: no VmSize, 3: setrlimit refused, 1: the render failed";
    const std::vector<uint8_t> written = read_file(path("limited.gif").string());
    EXPECT_GT(written.size(), size_t{20} << 20);
    EXPECT_TRUE(written == read_file(path("free.gif").string()));
}

// --scale 3 is the unscaled picture blown up, in every form.
TEST_F(PictureForms, ScaleThreeIsTheUnscaledPictureBlownUp) {
    const char* const lines[] = {"-s 25 -r 1357", "-s 25 -g 4 --sheet 3x2", "--atlas -s 15 -g 5 --rules 0-5"};
    for (const char* line : lines) {
        for (const char* name : {"pic.png", "pic.bmp"}) {
            ASSERT_EQ(run(line, name), 0) << line;
            const Picture plain = read_picture(path(name));
            ASSERT_EQ(run(std::string(line) + " --scale 3", name), 0) << line;
            const Picture scaled = read_picture(path(name));
            ASSERT_GT(plain.width, 0) << line << " " << name;
            EXPECT_EQ(scaled, blown_up(plain, 3)) << line << " " << name;
        }
    }
    ASSERT_EQ(run("-s 25 -g 6", "plain.gif"), 0);
    ASSERT_EQ(run("-s 25 -g 6 --scale 3", "scaled.gif"), 0);
    const std::vector<Picture> plain = read_gif_frames(path("plain.gif"));
    const std::vector<Picture> scaled = read_gif_frames(path("scaled.gif"));
    ASSERT_EQ(plain.size(), 7u);
    ASSERT_EQ(scaled.size(), 7u);
    for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(scaled[i], blown_up(plain[i], 3)) << "frame " << i;
}

// What the forms refuse, each with a line that names the problem, exit code 1 and no file.
TEST_F(PictureForms, RefusalsNameTheProblem) {
    struct Refusal {
        const char* line;
        const char* name;
        const char* says;
    };
    const Refusal cases[] = {
        {"--rules 1,2", "x.png", "--rules applies only to --atlas"},
        {"--columns 4", "x.png", "--columns applies only to --atlas"},
        {"--atlas --sheet 2x2", "x.png", "--atlas and --sheet"},
        {"--atlas", "x.gif", "an atlas is a still picture"},
        {"--atlas -x 5", "x.png", "--seed and --pattern do not apply"},
        {"--symmetrize -x 5", "x.png", "--symmetrize applies only to --pattern"},
        {"--sheet 2x2", "x.gif", "a tile sheet is a still picture"},
        {"--frames 3", "x.png", "--frames applies only to an animation"},
        {"--every 2", "x.bmp", "--every applies only to an animation"},
        {"--delay 20", "x.png", "--delay applies only to an animation"},
        {"--frames 3 -g 5", "x.gif", "-g and --frames"},
        {"--atlas", "x.rle", "a .rle file holds the cells"},
        {"--scale 2", "x.rle", "a .rle file holds the cells"},
        {"--sheet 3", "x.png", "invalid tile sheet '3'"},
        {"--sheet 0x2", "x.png", "invalid tile sheet '0x2'"},
        {"--sheet 2x-1", "x.png", "invalid tile sheet"},
        {"--scale 0", "x.png", "invalid scale '0'"},
        {"--scale 65536", "x.png", "invalid scale '65536'"},
        {"--columns 0 --atlas", "x.png", "invalid number of columns '0'"},
        {"--frames 0", "x.gif", "invalid number of frames '0'"},
        {"--every x", "x.gif", "invalid generations per frame 'x'"},
        {"--delay 655351", "x.gif", "invalid frame delay '655351'"},
        {"--atlas --rules 5,,6", "x.png", "has an empty item"},
        {"--atlas --rules 3-1", "x.png", "invalid item '3-1': a range A-B of atlas indexes 0 to 1023 has A <= B"},
        {"--atlas --rules 0-1024", "x.png", "invalid item '0-1024': a range A-B"},
        {"--atlas --rules 12a", "x.png", "invalid item '12a': a rule is the digits"},
        {"--atlas --rules 12a", "x.png", "B/S notation\nTry 'vexilant-render --help'"},
        // The sizes: each form's own limit, and the memory.
        {"-s 32767 --scale 3", "x.gif", "a GIF holds at most 65535 pixels a side"},
        {"-s 32767 --scale 40000", "x.bmp", "pixels would be larger than the format's limit of 4 GiB"},
        {"-s 32767 --scale 65535", "x.png", "too long for the PNG writer"},
        {"-s 4001 -g 0 --sheet 1000x1000", "x.png", "not enough memory"},
        {"--atlas -s 32767 -g 0 --rules 0-1 --scale 8", "x.png", "not enough memory"},
        // The orbit's options, against the forms and one another.
        {"--json", "x.png", "--json applies only to --cycle"},
        {"--cycle", "x.png", "--cycle prints the cycle and writes nothing"},
        {"--labels", "x.png", "--labels applies only to --atlas"},
        {"--atlas --sort class", "x.png", "--sort orders the atlas by its census"},
        {"--atlas --sort size", "x.png", "invalid sort key 'size'"},
        {"--atlas --census --sort period:up", "x.png", "invalid sort key 'period:up'"},
        {"--atlas-generation 5", "x.png", "--atlas-generation applies only to --atlas"},
        {"--atlas --atlas-generation cycle", "x.png", "--atlas-generation cycle and last need the census"},
        {"--atlas --census -g 5 --atlas-generation last", "x.png", "-g and --atlas-generation both"},
        {"--atlas --atlas-generation soon", "x.png", "invalid atlas generation 'soon'"},
        {"--atlas --label-size 12", "x.png", "--label-size applies only to --labels"},
        {"--atlas --labels --label-size 5", "x.png", "invalid label size '5'"},
        {"--plot-size page", "x.png", "--plot-size applies only to --plot"},
        {"--plot p.svg --plot-size 50x50", "x.png", "invalid plot size '50x50'"},
        {"-s 63,127", "x.png", "several sizes apply only to --census"},
        {"-x 1-3", "x.png", "several seeds apply only to --census"},
        {"--census -x 3-1", "x.csv", "invalid seed list '3-1'"},
        {"--census -s 63,0", "x.csv", "invalid size list '63,0'"},
        {"--census", "x.png", "a census is written with -o as .csv, .json or .sqlite"},
        {"--census --rules 12a", "x.csv", "invalid item '12a': a rule is the digits"},
        {"--cycle-limit 0", "x.png", "invalid cycle limit '0'"},
        {"--stats s.txt", "x.png", "--stats writes .csv or .json"},
        {"--plot p.gif", "x.png", "--plot draws .svg, .png or .pdf"},
        {"--stats s.csv --sheet 2x2", "x.png", "--stats follows one orbit"},
        // Names whose extension is none of the forms written, and a --format against the name.
        {"", "pic.jpg", "cannot tell the form of '"},
        {"", "pic.webp", "'.webp' is none of .bmp, .png, .gif and .rle"},
        {"", "pic.svg", "or give --format bmp, png, gif or rle"},
        {"", "pic.rle.gz", "'.gz' is none of"},
        {"", "pic.", "'.' is none of"},
        {"--format bmp", "x.png", "--format bmp and the name '"},
        {"--format rle", "x.GIF", "ask for different forms"},
        {"--format jpeg", "x", "invalid form 'jpeg': give --format bmp, png, gif or rle"},
        {"--format PNG", "x", "invalid form 'PNG'"},
        {"--census --format png", "x.csv", "--format applies to pictures and patterns, not to a census"},
        {"--cycle --format png", "x", "nothing is written with -o here"},
        {"--format rle --atlas", "x", "a .rle file holds the cells"},
        {"--format png --frames 3", "x", "--frames applies only to an animation"},
        {"--stats s.csv -g 2147483648", "x.png", "-g goes up to 2147483647"},
        {"--sheet 2x2 -g 4294967296", "x.png", "-g goes up to 2147483647"},
    };
    for (const Refusal& c : cases) {
        std::string said;
        EXPECT_EQ(run(c.line, c.name, &said), 1) << c.line;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.line << " said: " << said;
        EXPECT_FALSE(fs::exists(path(c.name))) << c.line;
    }
}

// A known extension decides the form in any case; --format decides for a name without one (or
// with one that names no form), and a --format that agrees with the name is fine. The bytes
// written show the form.
TEST_F(PictureForms, ExtensionThenFormatDecideWhatIsWritten) {
    struct FormCase {
        const char* line;
        const char* name;
        const char* starts;  // the file's first bytes
    };
    const FormCase cases[] = {
        {"", "upper.PNG", "\x89PNG"},
        {"", "plain", "BM"},
        {"", ".hidden", "BM"},
        {"", "cells.Rle", "#CXRLE"},
        {"--format png", "plain", "\x89PNG"},
        {"--format rle", "plain", "#CXRLE"},
        {"--format gif", "plain", "GIF89a"},
        {"--format bmp", "x.bmp", "BM"},
        {"--format png", "pic.data", "\x89PNG"},
        {"--format=png", "x.PNG", "\x89PNG"},
    };
    for (const FormCase& c : cases) {
        std::string said;
        ASSERT_EQ(run(std::string("-s 9 -g 2 ") + c.line, c.name, &said), 0)
            << c.line << " " << c.name << ": " << said;
        const std::vector<uint8_t> bytes = read_file(path(c.name).string());
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()).rfind(c.starts, 0), 0u) << c.line << " " << c.name;
        fs::remove(path(c.name));
    }
    // Without -o, --format names the default file after itself.
    RenderOptions options = parse_render_line("--format gif");
    EXPECT_TRUE(options.proceed) << options.error;
    EXPECT_EQ(options.output_path, "out.gif");
    EXPECT_EQ(options.form, OutputForm::Gif);
    options = parse_render_line("-o - --format rle");
    EXPECT_EQ(options.output_path, "-");
    EXPECT_EQ(options.form, OutputForm::Rle);
    EXPECT_EQ(parse_render_line("-o -").form, OutputForm::Bmp);
}

// The progress line counts what the form makes.
TEST(FormProgress, LineNamesTheUnits) {
    EXPECT_EQ(progress_line(120, 1024, 2.0, "rule", "rules"), "rule 120 of 1024, 60.0 rules/s, 15.1 s left");
    EXPECT_EQ(progress_line(5, 10, 1.0), "generation 5 of 10, 5.0 generations/s, 1.0 s left");
}

}  // namespace
