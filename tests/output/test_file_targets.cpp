// The one file writer over every kind of name a user can give: the bytes delivered, the node kept.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "output/file_write.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/process_io.h"
#include "support/write_in_pieces.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t NOBODY = 65534;

void write_plain_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// How the bytes are handed to the writer: all at once, or in pieces of uneven sizes as a picture's
// rows come (FileWriter).
enum class Handed { WHOLE, IN_PIECES };

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error,
                 Handed handed = Handed::WHOLE) {
    if (handed == Handed::WHOLE) {
        WriteChunk whole = {bytes.data(), bytes.size()};
        return write_file_chunks(path, &whole, 1, error);
    }
    return write_in_pieces(path, bytes, error);
}

// The other end of a FIFO, a socket or a pipe: a thread that takes everything written.
struct Peer {
    std::thread reader;
    std::vector<uint8_t> received;
    int close_after_write = -1;  // the test's own write end of a pipe, which holds off end-of-file
    int listening = -1;
    int read_after_write = -1;  // a file only this process still holds: read back after the write

    void read_from(int fd) {
        reader = std::thread([this, fd] {
            received = read_fd_to_end(fd);
            close(fd);
        });
    }
    void finish() {
        if (close_after_write >= 0) close(close_after_write);
        if (listening >= 0) shutdown(listening, SHUT_RDWR);  // a writer that never connected
        if (reader.joinable()) reader.join();
        if (listening >= 0) close(listening);
        if (read_after_write >= 0) {
            lseek(read_after_write, 0, SEEK_SET);
            received = read_fd_to_end(read_after_write);
            close(read_after_write);
        }
    }
};

// ---- The target kinds, each made as "target" in the row's folder ----

void make_nothing(const fs::path&, Peer*) {}
void make_file(const fs::path& dir, Peer*) {
    write_plain_file(dir / "target", std::vector<uint8_t>(700, 0xEE));
    chmod((dir / "target").c_str(), 0640);
    // Someone else's file, which root's rewrite must leave theirs.
    if (geteuid() == 0) {
        ASSERT_EQ(chown((dir / "target").c_str(), NOBODY, NOBODY), 0);
    }
}
void make_protected_file(const fs::path& dir, Peer* peer) {
    make_file(dir, peer);
    chmod((dir / "target").c_str(), 0444);
}
void make_hard_link(const fs::path& dir, Peer* peer) {
    make_file(dir, peer);
    fs::create_hard_link(dir / "target", dir / "other-name");
}
void make_in_read_only_folder(const fs::path& dir, Peer* peer) {
    make_file(dir, peer);
    chmod(dir.c_str(), 0555);
}
// A shared folder like /tmp (world-writable, sticky) holding root's file that anyone may write:
// the temporary file can be made, but the rename over another user's file is refused.
void make_in_sticky_folder(const fs::path& dir, Peer*) {
    write_plain_file(dir / "target", std::vector<uint8_t>(700, 0xEE));
    chmod((dir / "target").c_str(), 0666);
    ASSERT_EQ(chown(dir.c_str(), 0, 0), 0);
    chmod(dir.c_str(), 01777);
}
// Root's file that anyone may write, in the user's own folder: a replacement would be the user's,
// so the file is written in place and stays root's, as the shell's ">" leaves it.
void make_others_writable_file(const fs::path& dir, Peer*) {
    write_plain_file(dir / "target", std::vector<uint8_t>(700, 0xEE));
    chmod((dir / "target").c_str(), 0666);
}
void make_dangling_link(const fs::path& dir, Peer*) { fs::create_symlink("created", dir / "target"); }
void make_link_to_file(const fs::path& dir, Peer* peer) {
    fs::create_directory(dir / "real");
    write_plain_file(dir / "real" / "file", {9, 9});
    fs::create_symlink("real/file", dir / "target");
    (void)peer;
}
void make_folder(const fs::path& dir, Peer*) {
    fs::create_directory(dir / "target");
    write_plain_file(dir / "target" / "kept", {1});
}
// Opened without waiting and read with a time limit, so a writer that never comes (or that
// replaced the FIFO) fails the row instead of hanging the test.
void make_fifo(const fs::path& dir, Peer* peer) {
    ASSERT_EQ(mkfifo((dir / "target").c_str(), 0620), 0);
    int fd = open((dir / "target").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    peer->reader = std::thread([peer, fd] {
        pollfd wait = {fd, POLLIN, 0};
        uint8_t buffer[4096];
        // Linux reports no hang-up on a FIFO before a writer has opened it.
        while (poll(&wait, 1, 10000) > 0) {
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EAGAIN) continue;
            if (got <= 0) break;
            peer->received.insert(peer->received.end(), buffer, buffer + got);
        }
        close(fd);
    });
}
// As /dev/stdout is when standard output is a pipe: a link to the process's /proc/self/fd entry.
void make_link_to_pipe(const fs::path& dir, Peer* peer) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fs::create_symlink("/proc/self/fd/" + std::to_string(ends[1]), dir / "target");
    peer->close_after_write = ends[1];
    peer->read_from(ends[0]);
}
// As /dev/stdout is when standard output is a file that was deleted: the link resolves to no name.
void make_link_to_deleted_file(const fs::path& dir, Peer* peer) {
    const fs::path file = dir / "deleted";
    peer->read_after_write = open(file.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(peer->read_after_write, 0);
    ASSERT_EQ(unlink(file.c_str()), 0);
    fs::create_symlink("/proc/self/fd/" + std::to_string(peer->read_after_write), dir / "target");
}
void make_socket(const fs::path& dir, Peer* peer) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string path = (dir / "target").string();
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    peer->listening = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(peer->listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(peer->listening, 1), 0);
    peer->reader = std::thread([peer] {
        int connection = accept(peer->listening, nullptr, nullptr);
        if (connection < 0) return;
        peer->received = read_fd_to_end(connection);
        close(connection);
    });
}
// Character devices made in the test's folder, never the system's: the kinds of /dev/null and
// /dev/full.
void make_null_device(const fs::path& dir, Peer*) {
    if (mknod((dir / "target").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "mknod of a character device is not permitted here: " << std::strerror(errno);
}
void make_full_device(const fs::path& dir, Peer*) {
    if (mknod((dir / "target").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "mknod of a character device is not permitted here: " << std::strerror(errno);
}

enum class Who { ANYONE, ROOT, USER };  // ROOT rows need root; USER rows run as nobody when root
enum class Kept {
    NODE,       // the same node: kind, inode and mode unchanged
    FILE_MODE,  // a regular file again, replaced by rename: a new inode, the earlier mode
    NEW_FILE,   // a regular file created with the umask's mode
};

struct TargetRow {
    const char* name;
    void (*make)(const fs::path& dir, Peer* peer);
    Who who;
    const char* reason;   // the refusal's reason, or nullptr when the write succeeds
    const char* arrives;  // where the bytes are read back: a file name, "peer", or "" (a device)
    Kept kept;
    const char* checked;         // the node whose kind, inode and mode are compared
    bool someone_elses = false;  // the nodes stay root's when the row runs as nobody
};

// clang-format off
const TargetRow TARGET_ROWS[] = {
    {"Missing",              make_nothing,             Who::ANYONE, nullptr, "target", Kept::NEW_FILE, "target"},
    {"RegularFile",          make_file,                Who::ANYONE, nullptr, "target", Kept::FILE_MODE, "target"},
    {"HardLink",             make_hard_link,           Who::ANYONE, nullptr, "other-name", Kept::NODE, "target"},
    {"DanglingLink",         make_dangling_link,       Who::ANYONE, nullptr, "created", Kept::NODE, "target"},
    {"LinkToFile",           make_link_to_file,        Who::ANYONE, nullptr, "real/file", Kept::NODE, "target"},
    {"Folder",               make_folder,              Who::ANYONE, "Is a directory", "", Kept::NODE, "target"},
    {"Fifo",                 make_fifo,                Who::ANYONE, nullptr, "peer", Kept::NODE, "target"},
    {"LinkToPipe",           make_link_to_pipe,        Who::ANYONE, nullptr, "peer", Kept::NODE, "target"},
    {"LinkToDeletedFile",    make_link_to_deleted_file, Who::ANYONE, nullptr, "peer", Kept::NODE, "target"},
    {"Socket",               make_socket,              Who::ANYONE, nullptr, "peer", Kept::NODE, "target"},
    {"NullDevice",           make_null_device,         Who::ROOT,   nullptr, "", Kept::NODE, "target"},
    {"FullDevice",           make_full_device,         Who::ROOT,   "No space left on device", "", Kept::NODE, "target"},
    {"ProtectedFileAsRoot",  make_protected_file,      Who::ROOT,   nullptr, "target", Kept::FILE_MODE, "target"},
    {"ProtectedFileAsUser",  make_protected_file,      Who::USER,   "Permission denied", "", Kept::NODE, "target"},
    {"ReadOnlyFolderAsUser", make_in_read_only_folder, Who::USER,   nullptr, "target", Kept::NODE, "target"},
    {"StickyFolderAsUser",   make_in_sticky_folder,    Who::USER,   nullptr, "target", Kept::NODE, "target", true},
    {"OthersFileAsUser",     make_others_writable_file, Who::USER,  nullptr, "target", Kept::NODE, "target", true},
};
// clang-format on

void PrintTo(const TargetRow& row, std::ostream* out) { *out << row.name; }

const std::vector<uint8_t> PICTURE = [] {
    std::vector<uint8_t> bytes(300000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
}();

// Runs the write as nobody in a child process when the test runs as root: the result's error text
// comes back through a pipe ("" for success). False, with *skip set, when the switch is refused.
bool write_as_nobody(const std::string& path, Handed handed, std::string* error, std::string* skip) {
    ChildProcess child([&](int report) {
        std::string message;
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) {
            message = std::string("skip:") + std::strerror(errno);
        } else if (!write_bytes(path, PICTURE, &message, handed)) {
            message = "error:" + message;
        }
        return write(report, message.data(), message.size()) < 0 ? 2 : 0;
    });
    if (child.pid() < 0) {
        *error = "cannot start a child process";
        return false;
    }
    const std::string text = child.report();
    int status = 0;
    child.wait(&status);
    if (text.rfind("skip:", 0) == 0) {
        *skip = "cannot switch to nobody: " + text.substr(5);
        return false;
    }
    if (text.rfind("error:", 0) == 0) {
        *error = text.substr(6);
        return false;
    }
    return true;
}

class FileTargets : public testing::TestWithParam<std::tuple<TargetRow, Handed>> {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vexilant-targets-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        top_ = pattern;
        dir_ = top_ / "row";
        fs::create_directory(dir_);
    }
    void TearDown() override {
        chmod(dir_.c_str(), 0700);
        std::error_code ignored;
        fs::remove_all(top_, ignored);
    }
    fs::path top_, dir_;
};

TEST_P(FileTargets, DeliversTheBytesAndKeepsTheNode) {
    const TargetRow& row = std::get<0>(GetParam());
    const Handed handed = std::get<1>(GetParam());
    const bool root = geteuid() == 0;
    if (row.who == Who::ROOT && !root) GTEST_SKIP() << "needs root";
    if (row.someone_elses && !root) GTEST_SKIP() << "needs root to make another user's file";
    const bool as_nobody = row.who == Who::USER && root;
    if (as_nobody) {
        // nobody must reach the row's folder and own it, as a user owns their own folder.
        chmod(top_.c_str(), 0711);
        ASSERT_EQ(chown(dir_.c_str(), NOBODY, NOBODY), 0);
    }

    Peer peer;
    row.make(dir_, &peer);
    if (IsSkipped() || HasFatalFailure()) {
        peer.finish();
        return;
    }
    if (as_nobody && !row.someone_elses) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_))
            lchown(entry.path().c_str(), NOBODY, NOBODY);
    }
    const fs::path checked = dir_ / row.checked;
    struct stat before = {};
    const bool existed = lstat(checked.c_str(), &before) == 0;
    const mode_t umask_mode = created_file_mode();

    const std::string path = (dir_ / "target").string();
    std::string error, skip;
    const bool written =
        as_nobody ? write_as_nobody(path, handed, &error, &skip) : write_bytes(path, PICTURE, &error, handed);
    peer.finish();
    if (!skip.empty()) GTEST_SKIP() << skip;

    if (row.reason == nullptr) {
        EXPECT_TRUE(written) << error;
    } else {
        EXPECT_FALSE(written);
        EXPECT_EQ(error, "Cannot write " + path + ": " + row.reason);
    }
    const std::string arrives = row.arrives;
    if (arrives == "peer") {
        EXPECT_EQ(peer.received, PICTURE);
    } else if (!arrives.empty()) {
        EXPECT_EQ(read_file((dir_ / arrives).string()), PICTURE);
    }
    if (row.reason != nullptr && existed && S_ISREG(before.st_mode)) {
        EXPECT_EQ(read_file(checked.string()), std::vector<uint8_t>(700, 0xEE)) << "refused: unchanged";
    }

    struct stat after = {};
    ASSERT_EQ(lstat(checked.c_str(), &after), 0);
    switch (row.kept) {
        case Kept::NODE:
            ASSERT_TRUE(existed);
            EXPECT_EQ(after.st_mode, before.st_mode) << "kind and mode";
            EXPECT_EQ(after.st_ino, before.st_ino) << "the same node, not a replacement";
            EXPECT_EQ(after.st_uid, before.st_uid) << "the earlier owner";
            EXPECT_EQ(after.st_gid, before.st_gid) << "the earlier group";
            EXPECT_EQ(after.st_rdev, before.st_rdev);
            break;
        case Kept::FILE_MODE:
            EXPECT_EQ(after.st_mode, before.st_mode) << "a regular file with the earlier mode";
            EXPECT_EQ(after.st_uid, before.st_uid) << "the earlier owner";
            EXPECT_EQ(after.st_gid, before.st_gid) << "the earlier group";
            break;
        case Kept::NEW_FILE:
            EXPECT_EQ(after.st_mode, S_IFREG | umask_mode);
            break;
    }
    if (std::string(row.name) == "HardLink") {
        struct stat other = {};
        ASSERT_EQ(stat((dir_ / "other-name").c_str(), &other), 0);
        EXPECT_EQ(other.st_ino, after.st_ino);
        EXPECT_EQ(other.st_nlink, 2u);
    }
    // Nothing else appears: no temporary file is left beside the target.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_))
        names.push_back(entry.path().filename().string());
    for (const std::string& name : names) EXPECT_NE(name[0], '.') << "left behind: " << name;
}

INSTANTIATE_TEST_SUITE_P(Table, FileTargets,
                         testing::Combine(testing::ValuesIn(TARGET_ROWS), testing::Values(Handed::WHOLE, Handed::IN_PIECES)),
                         [](const testing::TestParamInfo<std::tuple<TargetRow, Handed>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Handed::IN_PIECES ? "InPieces" : "");
                         });

// A program that must not hang (the viewer) writes to a FIFO only while something reads it.
TEST(FileTargetFifo, WithoutWaitingAFifoNobodyReadsIsRefusedAndOneReadIsWritten) {
    std::string pattern = (fs::temp_directory_path() / "vexilant-fifo-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const std::string path = (folder / "target").string();
    set_fifo_open_waits(false);
    for (const Handed handed : {Handed::WHOLE, Handed::IN_PIECES}) {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        std::string error;
        EXPECT_FALSE(write_bytes(path, PICTURE, &error, handed));
        EXPECT_EQ(error, "Cannot write " + path + ": no program is reading from the FIFO");
        ASSERT_EQ(unlink(path.c_str()), 0);
        Peer peer;
        make_fifo(folder, &peer);
        EXPECT_TRUE(write_bytes(path, PICTURE, &error, handed)) << error;
        peer.finish();
        EXPECT_EQ(peer.received, PICTURE);
        ASSERT_EQ(unlink(path.c_str()), 0);
    }
    set_fifo_open_waits(true);
    fs::remove_all(folder);
}

// "-" is standard output: here a pipe read by a thread, as in `vexilant-render -o - | convert ...`.
TEST(FileTargetStandardOutput, DashWritesIntoThePipeOnStandardOutput) {
    for (const Handed handed : {Handed::WHOLE, Handed::IN_PIECES}) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        ASSERT_GE(saved, 0);
        ASSERT_EQ(dup2(ends[1], STDOUT_FILENO), STDOUT_FILENO);
        close(ends[1]);
        std::vector<uint8_t> received;
        std::thread reader([&] { received = read_fd_to_end(ends[0]); });
        std::string error;
        const bool written = write_bytes("-", PICTURE, &error, handed);
        dup2(saved, STDOUT_FILENO);  // the last write end closes: the reader sees the end
        close(saved);
        reader.join();
        close(ends[0]);
        EXPECT_TRUE(written) << error;
        EXPECT_EQ(received, PICTURE);

        // A reader that is gone is a reported failure, not a SIGPIPE ending the program.
        ASSERT_EQ(pipe(ends), 0);
        close(ends[0]);
        const int saved_again = dup(STDOUT_FILENO);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
        const bool broken = write_bytes("-", PICTURE, &error, handed);
        dup2(saved_again, STDOUT_FILENO);
        close(saved_again);
        EXPECT_FALSE(broken);
        EXPECT_EQ(error, "Cannot write standard output: Broken pipe");
    }
}

// A signal during a write, terminating (SIGTERM, which the writer holds off or cleans up after) or
// not (SIGKILL), leaves the folder with no temporary name and the target either as it was (here:
// missing) or whole; the process ends as the signal, or the handler it had before, ends it.
enum class EarlierHandler { NONE, EXITS_42 };

// In a child: writes 64 MiB to folder/big; the parent sends the signal once a quarter of it has
// been written (or the child has ended), so the write is under way.
void signal_during_write(const fs::path& folder, int signal_number, EarlierHandler earlier, Handed handed,
                         int* status) {
    ChildProcess child([&](int report) {
        if (earlier == EarlierHandler::EXITS_42) std::signal(SIGTERM, [](int) { _exit(42); });
        std::vector<uint8_t> big(64 << 20, 0x5A);
        std::string error;
        if (!report_begun(report)) return 3;
        write_bytes((folder / "big").string(), big, &error, handed);
        return 0;
    });
    ASSERT_GT(child.pid(), 0);
    ASSERT_TRUE(child.wait_until_begun());
    wait_until_written(child.pid(), 16 << 20);
    kill(child.pid(), signal_number);
    ASSERT_TRUE(child.wait(status));
}

TEST(FileTargetSignals, ASignalLeavesNoTemporaryNameAndNoPartialFile) {
    struct Case {
        int signal_number;
        EarlierHandler earlier;
        Handed handed;
    };
    for (const Case& c : {Case{SIGTERM, EarlierHandler::NONE, Handed::WHOLE},
                          Case{SIGTERM, EarlierHandler::EXITS_42, Handed::WHOLE},
                          Case{SIGKILL, EarlierHandler::NONE, Handed::WHOLE},
                          Case{SIGTERM, EarlierHandler::NONE, Handed::IN_PIECES},
                          Case{SIGKILL, EarlierHandler::NONE, Handed::IN_PIECES}}) {
        std::string pattern = (fs::temp_directory_path() / "vexilant-signal-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        const fs::path folder = pattern;
        int status = 0;
        signal_during_write(folder, c.signal_number, c.earlier, c.handed, &status);
        const bool ended_by_signal = c.earlier == EarlierHandler::NONE
                                         ? WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number
                                         : WIFEXITED(status) && WEXITSTATUS(status) == 42;
        const bool finished_first = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        EXPECT_TRUE(ended_by_signal || finished_first)
            << "signal " << c.signal_number << ", status " << status;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name, "big") << "left behind after signal " << c.signal_number;
            if (name == "big") {
                EXPECT_EQ(read_file(entry.path().string()), std::vector<uint8_t>(64 << 20, 0x5A));
            }
        }
        fs::remove_all(folder);
    }
}

TEST(FileTargetMode, CreatedModeFollowsTheUmaskWithoutChangingIt) {
    const mode_t earlier = umask(027);
    EXPECT_EQ(created_file_mode(), 0640u);
    EXPECT_EQ(umask(earlier), 027u);
}

}  // namespace
