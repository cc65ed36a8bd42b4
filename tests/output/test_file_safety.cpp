// The file writer under pressure: a full disk and a terminating signal during an in-place write, and
// the attributes a replacement keeps.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/worker_pool.h"
#include "output/file_write.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"
#include "support/write_in_pieces.h"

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

// Whole or in pieces (where the pieces wait in a spool beside it until the end).
TEST_F(FullDisk, AnInPlaceWriteThatDoesNotFitLeavesTheOldFileWhole) {
    for (const bool in_pieces : {false, true}) {
        const auto write = in_pieces ? write_in_pieces : write_file_bytes;
        const std::vector<uint8_t> old_bytes(300 << 10, 0x33);
        const fs::path target = make_hard_linked(small_, old_bytes);
        std::string error;
        EXPECT_FALSE(write(target.string(), std::vector<uint8_t>(2 << 20, 0x44), &error));
        EXPECT_EQ(error, "Cannot write " + target.string() + ": No space left on device");
        EXPECT_EQ(read_file(target.string()), old_bytes);
        EXPECT_EQ(read_file((small_ / "other-name").string()), old_bytes);
        // What fits is written, shorter or longer than before.
        for (size_t size : {size_t{100} << 10, size_t{500} << 10}) {
            const std::vector<uint8_t> fits(size, 0x55);
            EXPECT_TRUE(write(target.string(), fits, &error)) << error;
            EXPECT_EQ(read_file((small_ / "other-name").string()), fits);
        }
        fs::remove(target);
        fs::remove(small_ / "other-name");
    }
}

// A file replaced through a temporary file, its pieces filling the disk on the way: the old file
// stays, and no temporary file.
TEST_F(FullDisk, AReplacementInPiecesThatDoesNotFitLeavesTheOldFileWhole) {
    const fs::path target = small_ / "target";
    const std::vector<uint8_t> old_bytes(300 << 10, 0x33);
    write_plain_file(target, old_bytes);
    std::string error;
    EXPECT_FALSE(write_in_pieces(target.string(), std::vector<uint8_t>(2 << 20, 0x44), &error));
    EXPECT_EQ(error, "Cannot write " + target.string() + ": No space left on device");
    EXPECT_EQ(read_file(target.string()), old_bytes);
    for (const fs::directory_entry& entry : fs::directory_iterator(small_))
        EXPECT_EQ(entry.path().filename(), "target") << "left behind";
}

// SIGTERM while a hard-linked file is rewritten in place: the file holds the old bytes or the new
// ones, never a mixture, and the process then ends as SIGTERM ends it.
TEST_F(FileSafety, ATerminatingSignalDuringAnInPlaceWriteIsActedOnAfterIt) {
    const std::vector<uint8_t> old_bytes(24 << 20, 0x11), new_bytes(48 << 20, 0x22);
    for (const bool in_pieces : {false, true}) {
        const fs::path target = make_hard_linked(folder_, old_bytes);
        ChildProcess child([&](int report) {
            if (!report_begun(report)) return 3;
            std::string error;
            (in_pieces ? write_in_pieces : write_file_bytes)(target.string(), new_bytes, &error);
            return 0;
        });
        const pid_t pid = child.pid();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(child.wait_until_begun());
        // The write has begun once the file's length is no longer the old one (truncated, or grown
        // to make room); the child may also have ended already.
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
        EXPECT_TRUE(found == old_bytes || found == new_bytes)
            << (in_pieces ? "in pieces: " : "") << "a mixture of " << found.size() << " bytes";
        fs::remove(target);
        fs::remove(folder_ / "other-name");
    }
}

// A write given up before its end leaves every kind of regular target as it was, and no file
// beside it: a new name stays missing, a file and a hard-linked file keep their bytes.
TEST_F(FileSafety, AnAbandonedWriteLeavesTheTargetAsItWas) {
    const std::vector<uint8_t> old_bytes(5000, 0x11);
    write_plain_file(folder_ / "file", old_bytes);
    make_hard_linked(folder_, old_bytes);
    for (const char* name : {"new", "file", "target"}) {
        const std::string path = (folder_ / name).string();
        FileWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(path, &error)) << error;
        EXPECT_TRUE(writer.write(std::vector<uint8_t>(3 << 20, 0x22).data(), 3 << 20));
        writer.abandon();
        EXPECT_FALSE(writer.commit(&error)) << name << ": nothing is open after abandon";
        if (std::string(name) == "new")
            EXPECT_FALSE(fs::exists(path));
        else
            EXPECT_EQ(read_file(path), old_bytes) << name;
    }
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"file", "other-name", "target"}));
}

// A job that keeps every worker busy for a while: the pool's threads are running, not asleep.
void spin_band(void* context, int32_t, int32_t, int32_t) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (std::chrono::steady_clock::now() < until) static_cast<std::atomic<int>*>(context)->fetch_add(1);
}

// The same with threads the writer did not start and cannot reach (as the viewer has Qt's): the
// worker pool's, kept busy by another thread of the program's own, may each take a signal sent to
// the process. Whichever takes it, the write ends whole and then the signal ends the process, or
// runs the handler the program had before (the viewer's, which cleans up and exits).
TEST_F(FileSafety, ASignalTakenByAnotherThreadDuringAnInPlaceWriteIsActedOnAfterIt) {
    const std::vector<uint8_t> old_bytes(24 << 20, 0x11), new_bytes(48 << 20, 0x22);
    for (const bool own_handler : {false, true}) {
        const fs::path target = make_hard_linked(folder_, old_bytes);
        ChildProcess child([&](int report) {
            if (own_handler) std::signal(SIGTERM, [](int) { _exit(42); });
            vexilant::WorkerPool pool(4);
            std::atomic<bool> writing{true};
            std::atomic<int> spins{0};
            std::thread busy([&] {
                while (writing) pool.run(8, spin_band, &spins);
            });
            while (spins.load() == 0) std::this_thread::yield();
            if (!report_begun(report)) return 3;
            std::string error;
            const bool written = write_file_bytes(target.string(), new_bytes, &error);
            writing = false;
            busy.join();
            return written ? 0 : 4;
        });
        ASSERT_GT(child.pid(), 0);
        ASSERT_TRUE(child.wait_until_begun());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (struct stat now = {}; std::chrono::steady_clock::now() < deadline;) {
            if (stat(target.c_str(), &now) == 0 && static_cast<size_t>(now.st_size) != old_bytes.size()) break;
            std::this_thread::yield();
        }
        kill(child.pid(), SIGTERM);
        int status = 0;
        ASSERT_TRUE(child.wait(&status));
        if (own_handler)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << "status " << status;
        else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
        const std::vector<uint8_t> found = read_file(target.string());
        EXPECT_TRUE(found == new_bytes) << (own_handler ? "with" : "without") << " a handler of its own: "
                                        << found.size() << " bytes, not the whole new file";
        fs::remove(target);
        fs::remove(folder_ / "other-name");
    }
}

// Two programs writing the same new name at once: both find it missing, and one names its file
// first. Either write succeeds, as two ">" would, and the file is whole: the one or the other.
TEST_F(FileSafety, TwoWritersOfTheSameNewNameBothSucceed) {
    for (int round = 0; round < 20; ++round) {
        const fs::path target = folder_ / ("new-" + std::to_string(round) + ".bmp");
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        std::vector<std::unique_ptr<ChildProcess>> writers;
        for (const uint8_t fill : {uint8_t{0xA1}, uint8_t{0xB2}}) {
            writers.push_back(std::make_unique<ChildProcess>([&, fill](int report) {
                close(start[1]);
                char go = 0;
                if (!report_begun(report) || read(start[0], &go, 1) != 0) return 3;  // both begin together
                std::string error;
                if (write_file_bytes(target.string(), std::vector<uint8_t>(1 << 20, fill), &error)) return 0;
                return write(report, error.data(), error.size()) >= 0 ? 1 : 2;
            }));
            ASSERT_TRUE(writers.back()->wait_until_begun());
        }
        close(start[0]);
        close(start[1]);
        for (const auto& writer : writers) {
            int status = 0;
            const std::string said = writer->report();
            ASSERT_TRUE(writer->wait(&status));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ": " << said;
        }
        const std::vector<uint8_t> found = read_file(target.string());
        EXPECT_TRUE(found == std::vector<uint8_t>(1 << 20, 0xA1) || found == std::vector<uint8_t>(1 << 20, 0xB2))
            << "round " << round << ": " << found.size() << " bytes";
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
}

// An ACL in the raw form of system.posix_acl_access and system.posix_acl_default: its owner,
// group and others, and one more user (nobody) allowed `allowed` (4 read, 6 read and write), with
// the mask that lets it.
std::vector<uint8_t> acl_with_nobody(uint16_t allowed) {
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    const Entry entries[] = {{0x01, 6, 0xFFFFFFFF},
                             {0x02, allowed, 65534},
                             {0x04, 4, 0xFFFFFFFF},
                             {0x10, allowed, 0xFFFFFFFF},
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

// A new file in a folder with a default ACL gets the ACL a plain create gives it (touch, ">"):
// the folder's entries, with the mask the default names limited by the create's 0666 (here rw-),
// not narrowed to what a later chmod to the umask's mode would leave.
TEST_F(FileSafety, ANewFileInAFolderWithADefaultAclGetsWhatACreateGives) {
    const std::vector<uint8_t> inherited = acl_with_nobody(6);
    if (setxattr(folder_.c_str(), "system.posix_acl_default", inherited.data(), inherited.size(), 0) != 0)
        GTEST_SKIP() << "no default ACLs on this file system: " << std::strerror(errno);
    const fs::path touched = folder_ / "touched";
    const int fd = open(touched.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    close(fd);
    struct stat expected = {};
    ASSERT_EQ(stat(touched.c_str(), &expected), 0);
    ASSERT_EQ(expected.st_mode & 070, 060u) << "the kernel's create: the mask rw- shows as the group's bits";

    const fs::path written = folder_ / "written.bmp";
    std::string error;
    ASSERT_TRUE(write_file_bytes(written.string(), std::vector<uint8_t>(5000, 0x42), &error)) << error;
    struct stat found = {};
    ASSERT_EQ(stat(written.c_str(), &found), 0);
    EXPECT_EQ(found.st_mode, expected.st_mode);
    EXPECT_EQ(attribute(written, "system.posix_acl_access"), attribute(touched, "system.posix_acl_access"));
}

TEST_F(FileSafety, AReplacementKeepsTheExtendedAttributesAndTheAcl) {
    const fs::path target = folder_ / "target";
    write_plain_file(target, std::vector<uint8_t>(700, 0xEE));
    const std::string tag = "kept";
    if (setxattr(target.c_str(), "user.vexilant", tag.data(), tag.size(), 0) != 0)
        GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
    const std::vector<uint8_t> acl = acl_with_nobody(4);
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
