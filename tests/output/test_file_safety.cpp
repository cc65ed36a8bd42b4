// The file writer under pressure: a full disk and a terminating signal during an in-place write, and
// the attributes a replacement keeps.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "output/file_write.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

void write_plain_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A hard-linked file is written in place (a rename would leave the other name the old bytes).
fs::path make_hard_linked(const fs::path& folder, const std::vector<uint8_t>& bytes) {
    const fs::path target = folder / "target";
    write_plain_file(target, bytes);
    fs::create_hard_link(target, folder / "other-name");
    return target;
}

using FileSafety = ScratchFolderTest;

// A file system of 1 MiB of our own (tmpfs, which needs root): a full disk without filling a real one.
class FullDisk : public ScratchFolderTest {
  protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        small_ = folder_ / "small";
        fs::create_directory(small_);
        if (mount("tmpfs", small_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) umount2(small_.c_str(), MNT_DETACH);
        ScratchFolderTest::TearDown();
    }
    fs::path small_;
    bool mounted_ = false;
};

TEST_F(FullDisk, AnInPlaceWriteThatDoesNotFitLeavesTheOldFileWhole) {
    const std::vector<uint8_t> old_bytes(300 << 10, 0x33);
    const fs::path target = make_hard_linked(small_, old_bytes);
    std::string error;
    EXPECT_FALSE(write_file_bytes(target.string(), std::vector<uint8_t>(2 << 20, 0x44), &error));
    EXPECT_EQ(error, "Cannot write " + target.string() + ": No space left on device");
    EXPECT_EQ(read_file(target.string()), old_bytes);
    EXPECT_EQ(read_file((small_ / "other-name").string()), old_bytes);
    // What fits is written, shorter or longer than before.
    for (size_t size : {size_t{100} << 10, size_t{500} << 10}) {
        const std::vector<uint8_t> fits(size, 0x55);
        EXPECT_TRUE(write_file_bytes(target.string(), fits, &error)) << error;
        EXPECT_EQ(read_file((small_ / "other-name").string()), fits);
    }
}

// SIGTERM while a hard-linked file is rewritten in place: the file holds the old bytes or the new
// ones, never a mixture, and the process then ends as SIGTERM ends it.
TEST_F(FileSafety, ATerminatingSignalDuringAnInPlaceWriteIsActedOnAfterIt) {
    const std::vector<uint8_t> old_bytes(24 << 20, 0x11), new_bytes(48 << 20, 0x22);
    const fs::path target = make_hard_linked(folder_, old_bytes);
    ChildProcess child([&](int report) {
        if (!report_begun(report)) return 3;
        std::string error;
        write_file_bytes(target.string(), new_bytes, &error);
        return 0;
    });
    const pid_t pid = child.pid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(child.wait_until_begun());
    // The write has begun once the file's length is no longer the old one (truncated, or grown to
    // make room); the child may also have ended already.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (struct stat now = {}; std::chrono::steady_clock::now() < deadline;) {
        if (stat(target.c_str(), &now) == 0 && static_cast<size_t>(now.st_size) != old_bytes.size()) break;
        siginfo_t ended = {};
        if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == pid)
            break;
        std::this_thread::yield();
    }
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(child.wait(&status));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    const std::vector<uint8_t> found = read_file(target.string());
    EXPECT_TRUE(found == old_bytes || found == new_bytes) << "a mixture of " << found.size() << " bytes";
}

// The ACL of a file in the raw form of system.posix_acl_access: its owner, group and others, and
// one more user (nobody) allowed to read, with the mask that lets it.
std::vector<uint8_t> acl_with_nobody_reading() {
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    const Entry entries[] = {{0x01, 6, 0xFFFFFFFF},
                             {0x02, 4, 65534},
                             {0x04, 4, 0xFFFFFFFF},
                             {0x10, 4, 0xFFFFFFFF},
                             {0x20, 4, 0xFFFFFFFF}};
    std::vector<uint8_t> raw(4 + sizeof entries);
    const uint32_t version = 2;
    std::memcpy(raw.data(), &version, 4);
    std::memcpy(raw.data() + 4, entries, sizeof entries);
    return raw;
}

std::vector<uint8_t> attribute(const fs::path& file, const char* name) {
    std::vector<uint8_t> value(4096);
    const ssize_t got = getxattr(file.c_str(), name, value.data(), value.size());
    if (got < 0) return {};
    value.resize(static_cast<size_t>(got));
    return value;
}

TEST_F(FileSafety, AReplacementKeepsTheExtendedAttributesAndTheAcl) {
    const fs::path target = folder_ / "target";
    write_plain_file(target, std::vector<uint8_t>(700, 0xEE));
    const std::string tag = "kept";
    if (setxattr(target.c_str(), "user.vexilant", tag.data(), tag.size(), 0) != 0)
        GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
    const std::vector<uint8_t> acl = acl_with_nobody_reading();
    if (setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
    const std::vector<uint8_t> acl_before = attribute(target, "system.posix_acl_access");
    struct stat before = {};
    ASSERT_EQ(stat(target.c_str(), &before), 0);

    const std::vector<uint8_t> bytes(5000, 0x42);
    std::string error;
    ASSERT_TRUE(write_file_bytes(target.string(), bytes, &error)) << error;
    struct stat after = {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a rename";
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(read_file(target.string()), bytes);
    EXPECT_EQ(attribute(target, "user.vexilant"), std::vector<uint8_t>(tag.begin(), tag.end()));
    EXPECT_EQ(attribute(target, "system.posix_acl_access"), acl_before);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
        EXPECT_EQ(entry.path().filename(), "target") << "left behind";
}

}  // namespace
