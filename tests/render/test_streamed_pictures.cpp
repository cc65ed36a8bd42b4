// The renderer's pictures are written a band of rows at a time; each file is byte for byte the one
// made from the whole picture in memory (the grid expanded into its N x N picture, blown up, then
// encoded), at sizes around the bands' boundaries.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/cell_picture.h"
#include "engine/grid.h"
#include "output/bmp_file.h"
#include "output/cell_rows.h"
#include "output/gif_file.h"
#include "output/output_forms.h"
#include "output/picture_file.h"
#include "output/picture_scale.h"
#include "render/render.h"
#include "support/file_bytes.h"
#include "support/render_args.h"
#include "support/scratch_folder.h"

using namespace vexilant;

namespace {

namespace fs = std::filesystem;

constexpr uint64_t SEED = 77;
constexpr int32_t GENERATIONS = 2;

// The renderer's start for -x SEED -r 1357, grown `generations` generations.
Grid grown(int32_t n, int32_t generations) {
    Grid grid;
    EXPECT_TRUE(grid.allocate(n));
    EXPECT_EQ(grid.set_rule("1357").fault, Fault::None);
    grid.randomize(SEED);
    grid.step(static_cast<uint64_t>(generations));
    return grid;
}

// The grid's whole bottom-up picture, blown up by scale, in the renderer's default colours.
void whole_picture(const Grid& grid, int32_t scale, ImageInfo* info, std::vector<uint8_t>* bits) {
    const int32_t n = grid.size();
    ImageInfo cell_info;
    fill_image_info(&cell_info, n, n, 0x000000, 0xFFFFFF);
    std::vector<uint8_t> cell_bits(static_cast<size_t>(image_bytes(n, n)), 0);
    grid.expand(cell_bits.data());
    scale_cell_picture(cell_info, cell_bits.data(), scale, info, bits);
}

// What the renderer wrote before it streamed: the file of the whole picture (or of every frame).
std::vector<uint8_t> made_whole(int32_t n, int32_t scale, OutputForm form, int32_t frames) {
    ImageInfo info;
    std::vector<uint8_t> bits;
    if (form != OutputForm::Gif) {
        const Grid grid = grown(n, GENERATIONS);
        whole_picture(grid, scale, &info, &bits);
        if (form == OutputForm::Bmp) return bmp_file_bytes(info, bits.data());
        std::string error;
        return png_file_bytes(info, bits.data(), picture_text(grid.rule(), GENERATIONS, n, false), &error);
    }
    GifAnimation animation;
    std::string error;
    EXPECT_TRUE(gif_begin(&animation, n * scale, n * scale, 0x000000, 0xFFFFFF, 100, &error)) << error;
    Grid grid = grown(n, 0);
    for (int32_t frame = 0; frame < frames; ++frame) {
        if (frame > 0) grid.step();
        whole_picture(grid, scale, &info, &bits);
        EXPECT_TRUE(gif_add_frame(&animation, info, bits.data(), &error)) << error;
    }
    EXPECT_TRUE(gif_finish(&animation, &error)) << error;
    std::vector<uint8_t> bytes(animation.bytes, animation.bytes + animation.size);
    gif_abandon(&animation);
    return bytes;
}

class StreamedPictures : public ScratchFolderTest {
  protected:
    int run(const std::string& line, const fs::path& path) {
        RenderOptions options = parse_render_line(line + " -q -o " + path.string());
        EXPECT_TRUE(options.proceed) << options.error;
        return render_picture(options);
    }
};

}  // namespace

// Bands of 4 MiB are 2047 rows of a 2049-wide picture (two bands, the last of 2 rows), and one
// band holds all of a 2047-wide one; BMP rows are padded with 3, 1, 2 and 0 bytes (2049, 2051,
// 2049 x 2 and 1023 x 4 pixels across); PNG and GIF at scales 1 and above.
TEST_F(StreamedPictures, EachFileIsTheOneOfTheWholePicture) {
    struct Case {
        int32_t size;
        int32_t scale;
        const char* name;
        int32_t frames;  // of a GIF
    };
    const Case cases[] = {
        {2049, 1, "a.bmp", 0}, {2047, 1, "a.bmp", 0}, {2051, 1, "a.bmp", 0}, {2049, 2, "a.bmp", 0},
        {1023, 4, "a.bmp", 0}, {2049, 1, "a.png", 0}, {2049, 3, "a.png", 0}, {4097, 1, "a.png", 0},
        {2049, 1, "a.gif", 3}, {1025, 3, "a.gif", 3},
    };
    for (const Case& c : cases) {
        const fs::path path = folder_ / c.name;
        const OutputForm form = fs::path(c.name).extension() == ".bmp"   ? OutputForm::Bmp
                                : fs::path(c.name).extension() == ".png" ? OutputForm::Png
                                                                         : OutputForm::Gif;
        std::string line = "-r 1357 -x " + std::to_string(SEED) + " -s " + std::to_string(c.size) + " --scale " +
                           std::to_string(c.scale);
        line += c.frames > 0 ? " --frames " + std::to_string(c.frames) : " -g " + std::to_string(GENERATIONS);
        ASSERT_EQ(run(line, path), 0) << line;
        EXPECT_TRUE(read_file(path.string()) == made_whole(c.size, c.scale, form, c.frames))
            << line << " " << c.name;
        fs::remove(path);
    }
}

// A hard-linked file is written in place: both names show the picture, which is the one a new
// file gets.
TEST_F(StreamedPictures, AHardLinkedFileGetsThePictureInPlace) {
    const std::string line = "-r 1357 -x 77 -s 2049 -g 2";
    ASSERT_EQ(run(line, folder_ / "new.png"), 0);
    const fs::path target = folder_ / "linked.png";
    { std::ofstream(target) << "old"; }
    fs::create_hard_link(target, folder_ / "other.png");
    struct stat before = {};
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    ASSERT_EQ(run(line, target), 0);
    struct stat after = {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    const std::vector<uint8_t> expected = read_file((folder_ / "new.png").string());
    EXPECT_TRUE(read_file((folder_ / "other.png").string()) == expected);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
}
