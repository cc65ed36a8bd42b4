// Tests of the BMP bytes of the cell picture and of the all-or-nothing file write.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "display/cell_image.h"
#include "engine/cell_picture.h"
#include "output/bmp_file.h"
#include "output/file_write.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

using namespace vexilant;

namespace {

namespace fs = std::filesystem;

void write_plain_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Names in folder other than the ones given: a temporary file left behind shows up here.
std::vector<std::string> other_entries(const fs::path& folder, const std::vector<std::string>& known) {
    std::vector<std::string> others;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    }
    return others;
}

// In a child process: with files limited to 4096 bytes, writes 10000; exits 0 when the write was
// refused with the reason named.
[[noreturn]] void write_past_file_size_limit(const std::string& path) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    bool written = write_file_bytes(path, std::vector<uint8_t>(10000, 7), &error);
    bool reported = error == "Cannot write " + path + ": File too large";
    std::_Exit(!written && reported ? 0 : 1);
}

class BmpFile : public ScratchFolderTest {
  protected:
    // The picture of start-up: an n x n header from init_cell_image and rows of a known pattern.
    void make_picture(int32_t n, RgbValue color0, RgbValue color1) {
        ASSERT_TRUE(init_cell_image(n, n, color0, color1));
        for (int64_t i = 0; i < image_bytes(n, n); ++i) app.image_bits[i] = static_cast<uint8_t>(i % 251);
    }
};

TEST_F(BmpFile, FileHeaderAndImageInfoOfTheDefaultGrid) {
    make_picture(127, 0x000000, 0xFFFFFF);
    std::vector<uint8_t> bytes = bmp_file_bytes(*app.image_info, app.image_bits);
    ASSERT_EQ(bytes.size(), 16318u);

    // clang-format off
    const std::vector<uint8_t> header = {
        // "BM", file size 16318, two reserved words, pixel offset 62
        0x42, 0x4D, 0xBE, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x00,
        // the 48-byte ImageInfo of the default grid
        0x28, 0x00, 0x00, 0x00, 0x7F, 0x00, 0x00, 0x00, 0x7F, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00,
    };
    // clang-format on
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 62), header);
    EXPECT_TRUE(std::equal(bytes.begin() + 62, bytes.end(), app.image_bits));
}

TEST_F(BmpFile, SizesAndTheClipboardFormIsTheFileWithoutItsHeader) {
    struct SizeCase {
        int32_t n;
        size_t file_size;
    };
    const SizeCase cases[] = {{1, 66}, {5, 102}, {127, 16318}, {129, 17090}, {255, 65342}};
    for (const SizeCase& c : cases) {
        make_picture(c.n, 0x123456, 0xABCDEF);
        std::vector<uint8_t> file = bmp_file_bytes(*app.image_info, app.image_bits);
        std::vector<uint8_t> dib = dib_bytes(*app.image_info, app.image_bits);
        EXPECT_EQ(dib_pixel_bytes(*app.image_info), static_cast<int64_t>(c.file_size - 62)) << c.n;
        ASSERT_EQ(file.size(), c.file_size) << c.n;
        uint32_t stored_size = file[2] | file[3] << 8 | file[4] << 16 | uint32_t{file[5]} << 24;
        EXPECT_EQ(stored_size, c.file_size) << c.n;
        EXPECT_EQ(dib, std::vector<uint8_t>(file.begin() + 14, file.end())) << c.n;
        // Palette entries as RGBQUADs: blue, green, red, reserved.
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54, file.begin() + 62),
                  std::vector<uint8_t>({0x56, 0x34, 0x12, 0x00, 0xEF, 0xCD, 0xAB, 0x00}))
            << c.n;
    }
}

TEST_F(BmpFile, WriteReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    make_picture(5, 0, 0xFFFFFF);
    fs::path path = folder_ / "out.bmp";
    std::string error;
    mode_t old_mask = umask(022);
    bool written = write_bmp_file(path.string(), *app.image_info, app.image_bits, &error);
    umask(old_mask);
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(read_file(path), bmp_file_bytes(*app.image_info, app.image_bits));
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u) << "a new file gets 0666 less the umask";

    // Overwriting a longer file with other permissions: the new bytes only, the mode kept.
    write_plain_file(path, std::vector<uint8_t>(500, 0xEE));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    std::vector<uint8_t> bytes = {1, 2, 3};
    ASSERT_TRUE(write_file_bytes(path.string(), bytes, &error)) << error;
    EXPECT_EQ(read_file(path), bytes);
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(other_entries(folder_, {"out.bmp"}), std::vector<std::string>());

    // The longest name a folder takes still leaves room for the temporary file's name.
    std::string longest(255, 'n');
    ASSERT_TRUE(write_file_bytes((folder_ / longest).string(), bytes, &error)) << error;
    EXPECT_EQ(read_file(folder_ / longest), bytes);
}

TEST_F(BmpFile, WriteThroughASymbolicLinkKeepsTheLink) {
    fs::create_directory(folder_ / "real");
    write_plain_file(folder_ / "real" / "picture.bmp", {9, 9});
    fs::create_symlink("real/picture.bmp", folder_ / "link.bmp");
    std::string error;
    const std::vector<uint8_t> bytes = {4, 5, 6};
    ASSERT_TRUE(write_file_bytes((folder_ / "link.bmp").string(), bytes, &error)) << error;
    EXPECT_TRUE(fs::is_symlink(folder_ / "link.bmp"));
    EXPECT_EQ(read_file(folder_ / "real" / "picture.bmp"), bytes);
    EXPECT_EQ(other_entries(folder_ / "real", {"picture.bmp"}), std::vector<std::string>());
}

TEST_F(BmpFile, WriteIntoAMissingFolderFailsWithThePathAndTheReason) {
    std::string path = (folder_ / "missing" / "out.bmp").string();
    std::string error;
    EXPECT_FALSE(write_file_bytes(path, {1, 2, 3}, &error));
    EXPECT_EQ(error, "Cannot write " + path + ": No such file or directory");
    EXPECT_FALSE(fs::exists(path));

    EXPECT_FALSE(write_file_bytes("", {1}, &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(BmpFile, WriteOntoADirectoryFailsAndLeavesItAndNoTemporaryFile) {
    fs::path target = folder_ / "pictures";
    fs::create_directory(target);
    write_plain_file(target / "kept.bmp", {9, 9, 9});
    std::string error;
    EXPECT_FALSE(write_file_bytes(target.string(), {1, 2, 3}, &error));
    EXPECT_EQ(error, "Cannot write " + target.string() + ": Is a directory");
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(read_file(target / "kept.bmp"), std::vector<uint8_t>({9, 9, 9}));
    EXPECT_EQ(other_entries(folder_, {"pictures"}), std::vector<std::string>());
}

// A write that fails part way (here: the file size limit) must not reach the earlier file. Run in
// a child process so the limit cannot touch the test runner's own output files.
TEST_F(BmpFile, WriteFailingPartWayLeavesTheEarlierFileIntact) {
    fs::path path = folder_ / "out.bmp";
    const std::vector<uint8_t> earlier(100, 0x42);
    write_plain_file(path, earlier);

    EXPECT_EXIT(write_past_file_size_limit(path.string()), testing::ExitedWithCode(0), "");

    EXPECT_EQ(read_file(path), earlier);
    EXPECT_EQ(other_entries(folder_, {"out.bmp"}), std::vector<std::string>());
}

}  // namespace
