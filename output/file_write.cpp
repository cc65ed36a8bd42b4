// The one file writer: standard output, devices and FIFOs written into, regular files replaced
// through a renamed temporary file or written in place, and the temporary file removed on signals.
// SPDX-License-Identifier: MIT
#include "output/file_write.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "engine/quoted_text.h"
#include "output/file_write_ways.h"

namespace file_write_ways {

std::string failure(const std::string& path, const char* reason) {
    const std::string name = path == "-" ? std::string("standard output") : vexilant::shown_name(path);
    return "Cannot write " + name + ": " + reason;
}

const char* reason_of(int error_number) {
    return error_number == NO_FIFO_READER ? "no program is reading from the FIFO" : std::strerror(error_number);
}

int write_bytes_to(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

uint64_t content_size(const Content& content) {
    if (content.fd >= 0) return content.size;
    uint64_t total = 0;
    for (int i = 0; i < content.count; ++i) total += content.chunks[i].size;
    return total;
}

namespace {

// The pieces a file's contents are read back in.
constexpr size_t COPY_BYTES = size_t{1} << 20;

// Bytes [from, to) of the file fd's contents, a piece at a time, each handed to put(data, size,
// offset); 0 or the errno (put's own, or the read's).
template <typename Put>
int copy_out(int fd, uint64_t from, uint64_t to, Put put) {
    std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[COPY_BYTES]);
    if (piece == nullptr) return ENOMEM;
    while (from < to) {
        const size_t wanted = to - from < COPY_BYTES ? static_cast<size_t>(to - from) : COPY_BYTES;
        const ssize_t got = pread(fd, piece.get(), wanted, static_cast<off_t>(from));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got < 0 ? errno : EIO;  // the file shrank under us
        if (const int failed = put(piece.get(), static_cast<size_t>(got), from)) return failed;
        from += static_cast<uint64_t>(got);
    }
    return 0;
}

int pwrite_all(int fd, const uint8_t* data, size_t size, uint64_t at) {
    while (size > 0) {
        const ssize_t written = pwrite(fd, data, size, static_cast<off_t>(at));
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        size -= static_cast<size_t>(written);
        at += static_cast<uint64_t>(written);
    }
    return 0;
}

// Writes bytes [from, to) of the contents at those offsets of fd; 0 or the errno.
int write_content_range(int fd, const Content& content, uint64_t from, uint64_t to) {
    if (content.fd >= 0)
        return copy_out(content.fd, from, to,
                        [fd](const uint8_t* data, size_t size, uint64_t at) { return pwrite_all(fd, data, size, at); });
    uint64_t start = 0;  // offset of chunk i
    for (int i = 0; i < content.count && start < to; start += content.chunks[i].size, ++i) {
        const uint64_t end = start + content.chunks[i].size;
        const uint64_t at = from > start ? from : start;
        if (at >= end || at >= to) continue;
        const uint64_t stop = end < to ? end : to;
        if (const int failed = pwrite_all(fd, content.chunks[i].data + (at - start), static_cast<size_t>(stop - at), at))
            return failed;
    }
    return 0;
}

}  // namespace

int write_content(int fd, const Content& content) {
    if (content.fd >= 0)
        return copy_out(content.fd, 0, content.size,
                        [fd](const uint8_t* data, size_t size, uint64_t) { return write_bytes_to(fd, data, size); });
    for (int i = 0; i < content.count; ++i)
        if (const int failed = write_bytes_to(fd, content.chunks[i].data, content.chunks[i].size)) return failed;
    return 0;
}

namespace {

// ---- The terminating signals (SIGTERM, SIGINT, SIGHUP) during a write ----
//
// A signal sent to the process (kill, ^C, the session's hangup) is taken by any one of its threads
// that does not block it, and a thread's mask is its own. Blocking it on the writing thread alone
// leaves it to the others: the worker pool's, and in the viewer Qt's (the xcb event reader, the
// D-Bus and glib threads, the file dialog's gatherer), none of which the writer can reach, and in
// the Python module whatever threads the script started. What every thread shares is the
// disposition: so while a regular file is written the writer's own handler is installed for the
// three signals (where they are not ignored: a program started with nohup stays immune), and
// whichever thread takes one, the handler decides.
//   - Inside a section that must not be cut (an in-place write; naming the finished file and
//     renaming it over the target) the signal is only noted. When the last such section ends, the
//     disposition that was there before the write is put back and the signal raised again, so the
//     program ends as that signal ends it (or runs its own handler, which the viewer has), after
//     the file is whole.
//   - Outside one, the named temporary file (when there is one) is removed, the earlier
//     disposition put back and the signal raised again at once.
// The writing thread also blocks the signals inside a section, so that none of its own calls is
// interrupted there; one that no thread could take then waits for the process, and comes to the
// handler as soon as the section's mask is lifted.
//
// The handler only calls async-signal-safe functions and lock-free atomics. Writes on several
// threads at once (the Python module releases its lock around them) share one installation,
// counted under a mutex, and one word of held-off sections, so a signal is never lost between them.

constexpr int CLEANED_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int CLEANED_SIGNAL_COUNT = 3;

// The named temporary file, when one exists: removed by the handler.
char temp_name[PATH_MAX];
std::atomic<bool> temp_exists{false};

// Low 16 bits: the sections now holding the signals off. Bits 16 + i: CLEANED_SIGNALS[i] came
// meanwhile. One word, so that a signal taken on another thread just as the last section ends is
// either seen by that section's end or acted on at once by the handler, never neither.
std::atomic<uint32_t> held_off{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the handler needs a lock-free word");
constexpr uint32_t SECTION_MASK = 0xFFFF;
constexpr int HELD_SHIFT = 16;

struct sigaction earlier_actions[CLEANED_SIGNAL_COUNT];
std::atomic<bool> installed[CLEANED_SIGNAL_COUNT];
std::mutex installation_mutex;
int installation_users = 0;  // writes now under way; guarded by installation_mutex
std::mutex named_temp_mutex;  // held while temp_name is in use

int signal_slot(int signal_number) {
    for (int i = 0; i < CLEANED_SIGNAL_COUNT; ++i)
        if (CLEANED_SIGNALS[i] == signal_number) return i;
    return -1;
}

// The earlier disposition back, the temporary file gone, and the signal raised again. From the
// handler the raised signal is blocked until it returns, then delivered as before the write;
// elsewhere it is delivered at once.
void act_on_signal(int signal_number) {
    if (temp_exists.exchange(false)) unlink(temp_name);
    const int slot = signal_slot(signal_number);
    if (slot >= 0 && installed[slot].load()) sigaction(signal_number, &earlier_actions[slot], nullptr);
    raise(signal_number);
}

void on_terminating_signal(int signal_number) {
    const int saved_errno = errno;
    const uint32_t bit = uint32_t{1} << (HELD_SHIFT + signal_slot(signal_number));
    uint32_t word = held_off.load();
    while ((word & SECTION_MASK) != 0 && !held_off.compare_exchange_weak(word, word | bit)) {
    }
    if ((word & SECTION_MASK) == 0) act_on_signal(signal_number);
    errno = saved_errno;
}

}  // namespace

TerminationHandled::TerminationHandled() {
    std::lock_guard<std::mutex> lock(installation_mutex);
    if (installation_users++ > 0) return;
    for (int i = 0; i < CLEANED_SIGNAL_COUNT; ++i) {
        installed[i] = false;
        if (sigaction(CLEANED_SIGNALS[i], nullptr, &earlier_actions[i]) != 0) continue;
        if (earlier_actions[i].sa_handler == SIG_IGN && !(earlier_actions[i].sa_flags & SA_SIGINFO)) continue;
        struct sigaction handled = {};
        handled.sa_handler = on_terminating_signal;
        handled.sa_flags = SA_RESTART;  // the other threads' calls go on as if nothing came
        sigemptyset(&handled.sa_mask);
        for (int other : CLEANED_SIGNALS) sigaddset(&handled.sa_mask, other);
        installed[i] = sigaction(CLEANED_SIGNALS[i], &handled, nullptr) == 0;
    }
}

TerminationHandled::~TerminationHandled() {
    std::lock_guard<std::mutex> lock(installation_mutex);
    if (--installation_users > 0) return;
    for (int i = 0; i < CLEANED_SIGNAL_COUNT; ++i) {
        if (installed[i]) sigaction(CLEANED_SIGNALS[i], &earlier_actions[i], nullptr);
        installed[i] = false;
    }
}

namespace {

// A section no terminating signal may cut (inside a TerminationHandled write): one that comes
// meanwhile, to any thread, is acted on when the last section ends.
class TerminationHeldOff {
  public:
    TerminationHeldOff() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal_number : CLEANED_SIGNALS) sigaddset(&held, signal_number);
        pthread_sigmask(SIG_BLOCK, &held, &earlier_mask_);
        held_off.fetch_add(1);
    }
    ~TerminationHeldOff() {
        uint32_t word = held_off.load(), next = 0;
        do {
            next = (word & SECTION_MASK) == 1 ? 0 : word - 1;
        } while (!held_off.compare_exchange_weak(word, next));
        // One that waited for the process comes now, to the handler, which acts on it at once.
        pthread_sigmask(SIG_SETMASK, &earlier_mask_, nullptr);
        if ((word & SECTION_MASK) != 1) return;
        for (int i = 0; i < CLEANED_SIGNAL_COUNT; ++i)
            if (word & (uint32_t{1} << (HELD_SHIFT + i))) act_on_signal(CLEANED_SIGNALS[i]);
    }
    TerminationHeldOff(const TerminationHeldOff&) = delete;
    TerminationHeldOff& operator=(const TerminationHeldOff&) = delete;

  private:
    sigset_t earlier_mask_;
};

}  // namespace

// A reader that goes away (a FIFO, `-o - | head`) makes write fail with EPIPE, which is reported,
// instead of SIGPIPE ending the program (in the viewer: losing the session).
PipeSignalIgnored::PipeSignalIgnored() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    changed_ = sigaction(SIGPIPE, &ignore, &earlier_) == 0;
}

PipeSignalIgnored::~PipeSignalIgnored() {
    if (changed_) sigaction(SIGPIPE, &earlier_, nullptr);
}

namespace {

// Whether opening a FIFO for writing waits for a reader, as the shell's ">" does (the renderer), or
// fails at once when there is none (the viewer, which must never hang on a target).
bool fifo_waits = true;

}  // namespace

bool fifo_open_waits() { return fifo_waits; }

// ---- What the name is ----

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

namespace {

// A name that does not exist, or a chain of links whose last one leads nowhere: the name to create,
// as open(O_CREAT) creates it. 0 or the errno.
int follow_dangling_links(const std::string& path, Target* target) {
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat entry;
        if (lstat(current.c_str(), &entry) != 0) {
            if (errno != ENOENT) return errno;
            target->path = current;
            return 0;
        }
        if (!S_ISLNK(entry.st_mode)) return EEXIST;  // appeared since stat: another program made it
        char next[PATH_MAX];
        ssize_t length = readlink(current.c_str(), next, sizeof next - 1);
        if (length < 0) return errno;
        next[length] = '\0';
        current = next[0] == '/' ? std::string(next) : folder_of(current) + next;
    }
    return ELOOP;
}

}  // namespace

int find_target(const std::string& path, Target* target) {
    // A name another program makes between the stat and the walk of the links is looked at again.
    for (int looks = 0; stat(path.c_str(), &target->status) != 0; ++looks) {
        if (errno != ENOENT) return errno;
        const int walked = follow_dangling_links(path, target);
        if (walked != EEXIST || looks == 8) return walked;
    }
    target->exists = true;
    target->path = path;
    if (S_ISREG(target->status.st_mode)) {
        // The rename must land on the file itself, not on a link to it. A name that does not
        // resolve (a deleted file's /proc/self/fd entry, as /dev/stdout may be) is written in place
        // rather than renamed over the link.
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            target->path = resolved;
            std::free(resolved);
        } else {
            target->in_place = true;
        }
    }
    return 0;
}

bool written_in_place(const Target& target) { return target.status.st_nlink > 1 || target.in_place; }

// ---- The three ways of writing ----

// Into an existing regular file through fd (open for writing): its links, inode, owner, group,
// ACL and attributes stay. The old contents stay whole until the new ones surely fit: the file is
// first given room for all of them (fallocate, which fills holes and grows it without touching a
// byte, or where the file system cannot, the part beyond the old end written first), and a full
// disk then fails before any old byte is overwritten and shrinks the file back. The terminating
// signals are held off meanwhile, so an interrupted write cannot leave a mixture either; what no
// program can guard against (SIGKILL, a power cut) may still leave one.
int write_in_place(int fd, const Content& content) {
    TerminationHeldOff held_off;
    struct stat status = {};
    int saved_errno = fstat(fd, &status) == 0 ? 0 : errno;
    const uint64_t old_size = static_cast<uint64_t>(status.st_size);
    const uint64_t new_size = content_size(content);
    uint64_t written_from = new_size;  // the new bytes from here on are in place already
    if (saved_errno == 0 && new_size > 0 && fallocate(fd, 0, 0, static_cast<off_t>(new_size)) != 0) {
        saved_errno = errno;
        if (saved_errno == EOPNOTSUPP || saved_errno == ENOSYS) {
            saved_errno = new_size > old_size ? write_content_range(fd, content, old_size, new_size) : 0;
            if (new_size > old_size) written_from = old_size;
        }
        if (saved_errno != 0) {
            // Room was refused: the old contents are all still there, at their old length.
            if (ftruncate(fd, static_cast<off_t>(old_size)) != 0) {
                // Nothing more to do: fallocate grows no file it could not give room to.
            }
            close(fd);
            return saved_errno;
        }
    }
    if (saved_errno == 0) saved_errno = write_content_range(fd, content, 0, written_from);
    if (saved_errno == 0 && new_size < old_size && ftruncate(fd, static_cast<off_t>(new_size)) != 0)
        saved_errno = errno;
    if (saved_errno == 0 && fsync(fd) != 0) saved_errno = errno;
    if (close(fd) != 0 && saved_errno == 0) saved_errno = errno;
    return saved_errno;
}

// A FIFO, device or socket: the bytes go into it, as the shell's ">" sends them.
int open_node(const Target& target, int* fd_out) {
    const bool fifo_now = S_ISFIFO(target.status.st_mode) && !fifo_waits;
    int fd = open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (fifo_now ? O_NONBLOCK : 0));
    // A reader is there: from now on the bytes go to it as to any FIFO, waiting while it reads.
    if (fd >= 0 && fifo_now) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (fd < 0 && fifo_now && errno == ENXIO) return NO_FIFO_READER;
    if (fd < 0 && errno == ENXIO && S_ISSOCK(target.status.st_mode)) {
        // A named socket cannot be opened, only connected to.
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        if (target.path.size() >= sizeof address.sun_path) return ENAMETOOLONG;
        std::memcpy(address.sun_path, target.path.c_str(), target.path.size() + 1);
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            int saved_errno = errno;
            close(fd);
            return saved_errno;
        }
    }
    if (fd < 0) return errno;
    *fd_out = fd;
    return 0;
}

namespace {

int write_into_node(const Target& target, const Content& content) {
    int fd = -1;
    if (const int refused = open_node(target, &fd)) return refused;
    int saved_errno = write_content(fd, content);
    if (close(fd) != 0 && saved_errno == 0) saved_errno = errno;
    return saved_errno;
}

// Whether a replacement made by this process can keep the old file's owner and group, as writing
// into the file would: always as root (which gives it them), else only for the owner's own file and
// a group the owner may give it.
bool can_keep_owner(const Target& target, int fd) {
    if (!target.exists || geteuid() == 0) return true;
    if (target.status.st_uid != geteuid()) return false;
    struct stat made = {};
    if (fstat(fd, &made) != 0) return false;
    return made.st_gid == target.status.st_gid ||
           fchown(fd, static_cast<uid_t>(-1), target.status.st_gid) == 0;
}

// The mode the temporary file is made with. A new file is made as open(..., 0666) makes one, as
// touch and the shell's ">" do, so the kernel gives it what they get: the umask applied or, in a
// folder with a default ACL, that ACL with its mask limited by 0666 (a later chmod would narrow
// the mask to the mode's group bits instead). A replacement starts private and gets the old
// file's mode and ACL in keep_attributes.
mode_t temporary_file_mode(const Target& target) { return target.exists ? 0600 : 0666; }

// Gives the new file what the old one had besides its bytes: the owner and group (as root), the
// mode, and every extended attribute, the ACL entries among them (system.posix_acl_access). A new
// file has what a plain create gives already. False when an attribute cannot be kept: then the
// file is to be written in place.
bool keep_attributes(const Target& target, int fd, int* error_number) {
    if (!target.exists) return true;
    if (geteuid() == 0 && fchown(fd, target.status.st_uid, target.status.st_gid) != 0) {
        // Not fatal: the bytes are right, only the owner stays root.
    }
    if (fchmod(fd, target.status.st_mode & 07777) != 0) {
        *error_number = errno;
        return true;  // a failure of the write itself, reported as such
    }
    ssize_t length = listxattr(target.path.c_str(), nullptr, 0);
    if (length <= 0) return length == 0 || errno == ENOTSUP;
    std::vector<char> names(static_cast<size_t>(length));
    length = listxattr(target.path.c_str(), names.data(), names.size());
    if (length < 0) return false;
    std::vector<char> value;
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
        const char* name = names.data() + at;
        const ssize_t size = getxattr(target.path.c_str(), name, nullptr, 0);
        if (size < 0) return false;
        value.resize(static_cast<size_t>(size) + 1);
        const ssize_t got = getxattr(target.path.c_str(), name, value.data(), value.size());
        if (got < 0 || fsetxattr(fd, name, value.data(), static_cast<size_t>(got), 0) != 0) return false;
    }
    return true;
}

// A name beside the target that nothing has: ".NAME.XXXXXX" with six random letters.
std::string fresh_name(const std::string& pattern) {
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = pattern.substr(0, pattern.size() - 6);
    unsigned char random[6] = {};
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        const uint64_t mixed =
            static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<uintptr_t>(&name);
        for (int i = 0; i < 6; ++i) random[i] = static_cast<unsigned char>(mixed >> (8 * i));
    }
    for (unsigned char byte : random) name += LETTERS[byte % (sizeof LETTERS - 1)];
    return name;
}

// Gives the unnamed file fd the name `name`; 0 or the errno (EEXIST when the name is taken).
int link_unnamed(int fd, const std::string& name) {
    if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;  // needs CAP_DAC_READ_SEARCH
    if (errno == EEXIST) return errno;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

bool refused_here(int error_number) { return error_number == EACCES || error_number == EPERM || error_number == EROFS; }

// The new contents go into an unnamed file of the target's folder (O_TMPFILE), which nothing, not
// even SIGKILL, can leave behind; it is named only when complete, with the terminating signals held
// off from the naming to the rename, so only a kill in that moment leaves a name. Where the file
// system (or the kernel) makes no unnamed files, a named temporary file takes its place, which the
// signal handler removes.
RenameResult begin_unnamed(const Target& target, Replacement* replacement, int* error_number) {
    const std::string folder = folder_of(target.path);
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC,
                        temporary_file_mode(target));
    if (fd < 0) {
        *error_number = errno;
        if (*error_number == EISDIR || *error_number == EINVAL) *error_number = EOPNOTSUPP;  // older kernels
        return target.exists && refused_here(*error_number) ? RENAME_NOT_POSSIBLE : RENAME_FAILED;
    }
    replacement->fd = fd;
    replacement->named = false;
    return RENAMED;
}

RenameResult begin_named(const Target& target, Replacement* replacement, int* error_number) {
    // The handler knows one name: writes through a named temporary file take turns.
    replacement->one_name = std::unique_lock<std::mutex>(named_temp_mutex);
    int fd = -1;
    {
        // Held off while the file is made and marked, so a signal in between cannot miss it.
        TerminationHeldOff held_off;
        *error_number = EEXIST;
        for (int tries = 0; fd < 0 && *error_number == EEXIST && tries < 100; ++tries) {
            const std::string name = fresh_name(replacement->pattern);
            std::memcpy(temp_name, name.c_str(), name.size() + 1);
            fd = open(temp_name, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, temporary_file_mode(target));
            *error_number = fd < 0 ? errno : 0;
        }
        if (fd >= 0) temp_exists = true;
    }
    if (fd < 0) {
        replacement->one_name = {};
        return target.exists && refused_here(*error_number) ? RENAME_NOT_POSSIBLE : RENAME_FAILED;
    }
    replacement->fd = fd;
    replacement->named = true;
    return RENAMED;
}

}  // namespace

// The temporary file is made beside the target, so the final rename stays inside one file system
// and is atomic: readers see either the earlier file or the whole new one. RENAME_NOT_POSSIBLE (the
// folder refuses new names, a sticky folder refuses the rename, or the old file's owner, group,
// ACL or attributes could not be kept) leaves nothing behind.
RenameResult begin_replacement(const Target& target, bool named, Replacement* replacement, int* error_number) {
    const std::string folder = folder_of(target.path);
    const std::string name = target.path.substr(folder.size());
    // The name is shortened in the temporary file so a long but legal name (up to NAME_MAX, 255
    // bytes) still leaves room for the dot and the unique suffix.
    replacement->pattern = folder + "." + name.substr(0, 200) + ".XXXXXX";
    if (replacement->pattern.size() >= sizeof temp_name) {
        *error_number = ENAMETOOLONG;
        return RENAME_FAILED;
    }
    RenameResult begun = named ? RENAME_FAILED : begin_unnamed(target, replacement, error_number);
    if (named || (begun == RENAME_FAILED && *error_number == EOPNOTSUPP))
        begun = begin_named(target, replacement, error_number);
    if (begun == RENAMED && !can_keep_owner(target, replacement->fd)) {
        end_replacement(replacement);
        return RENAME_NOT_POSSIBLE;
    }
    return begun;
}

RenameResult finish_replacement(const Target& target, Replacement* replacement, int* error_number) {
    const int fd = replacement->fd;
    int saved_errno = 0;
    if (!keep_attributes(target, fd, &saved_errno)) return RENAME_NOT_POSSIBLE;
    if (saved_errno == 0 && fsync(fd) != 0) saved_errno = errno;
    if (saved_errno != 0) {
        *error_number = saved_errno;
        return RENAME_FAILED;
    }
    RenameResult result = RENAMED;
    TerminationHeldOff held_off;
    if (replacement->named) {
        if (rename(temp_name, target.path.c_str()) != 0) {
            saved_errno = errno;
            if (target.exists && (saved_errno == EACCES || saved_errno == EPERM)) result = RENAME_NOT_POSSIBLE;
        } else {
            temp_exists = false;  // it has the target's name now
        }
    } else {
        // A missing target takes the name at once; an existing one is replaced by a rename.
        std::string name = target.exists ? fresh_name(replacement->pattern) : target.path;
        saved_errno = link_unnamed(fd, name);
        for (int tries = 0; target.exists && saved_errno == EEXIST && tries < 100; ++tries) {
            name = fresh_name(replacement->pattern);
            saved_errno = link_unnamed(fd, name);
        }
        if (saved_errno == 0 && target.exists && rename(name.c_str(), target.path.c_str()) != 0) {
            saved_errno = errno;
            unlink(name.c_str());
            if (saved_errno == EACCES || saved_errno == EPERM) result = RENAME_NOT_POSSIBLE;
        }
        if (saved_errno == ENOENT) saved_errno = EOPNOTSUPP;  // no /proc: a named temporary file instead
    }
    if (result == RENAMED && saved_errno != 0) result = RENAME_FAILED;
    *error_number = result == RENAME_FAILED ? saved_errno : 0;
    return result;
}

void end_replacement(Replacement* replacement) {
    if (replacement->fd >= 0) close(replacement->fd);
    replacement->fd = -1;
    if (replacement->named && temp_exists.exchange(false)) unlink(temp_name);
    replacement->named = false;
    if (replacement->one_name.owns_lock()) replacement->one_name.unlock();
}

namespace {

// The contents through a replacement's file: RENAMED, RENAME_NOT_POSSIBLE (nothing left behind)
// or RENAME_FAILED with *error_number.
RenameResult write_by_rename(const Target& target, const Content& content, int* error_number) {
    for (const bool named : {false, true}) {
        Replacement replacement;
        RenameResult result = begin_replacement(target, named, &replacement, error_number);
        if (result == RENAMED) {
            *error_number = write_content(replacement.fd, content);
            result = *error_number == 0 ? finish_replacement(target, &replacement, error_number) : RENAME_FAILED;
        }
        end_replacement(&replacement);
        // An unnamed file that cannot be named here: once more through a named one.
        if (named || result != RENAME_FAILED || *error_number != EOPNOTSUPP) return result;
    }
    return RENAME_FAILED;
}

int write_regular_file(const Target& target, const Content& content) {
    TerminationHandled handled;
    if (!target.exists) {
        int error_number = 0;
        write_by_rename(target, content, &error_number);
        return error_number;
    }
    // Refused exactly as opening it for writing is refused: no permission, a read-only file
    // system, a running program.
    int fd = open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    if (written_in_place(target)) return write_in_place(fd, content);
    close(fd);
    int error_number = 0;
    if (write_by_rename(target, content, &error_number) != RENAME_NOT_POSSIBLE) return error_number;
    fd = open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    return write_in_place(fd, content);
}

}  // namespace

int write_content_to(const std::string& path, const Content& content) {
    if (path == "-") return write_content(STDOUT_FILENO, content);
    if (path.empty()) return ENOENT;
    // A missing name that another program takes meanwhile (two renderers writing the same new
    // name) is written again as what it has become, as ">" would: the last writer wins.
    int error_number = 0;
    bool appeared = true;
    for (int attempt = 0; appeared && attempt < 8; ++attempt) {
        Target target;
        error_number = find_target(path, &target);
        if (error_number != 0) break;
        if (!target.exists || S_ISREG(target.status.st_mode))
            error_number = write_regular_file(target, content);
        else if (S_ISDIR(target.status.st_mode))
            error_number = EISDIR;
        else
            error_number = write_into_node(target, content);
        appeared = !target.exists && error_number == EEXIST;
    }
    return error_number;
}

int make_spool(const std::string& folder, int* fd) {
    const char* temporary = std::getenv("TMPDIR");
    const std::string folders[2] = {folder.empty() ? std::string(".") : folder,
                                    temporary != nullptr && temporary[0] != '\0' ? temporary : "/tmp"};
    for (const std::string& where : folders) {
        *fd = open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (*fd >= 0) return 0;
    }
    *fd = memfd_create("vexilant-spool", MFD_CLOEXEC);
    return *fd >= 0 ? 0 : errno;
}

}  // namespace file_write_ways

using namespace file_write_ways;

unsigned created_file_mode() {
    // The kernel shows the umask in /proc/self/status (Linux 4.7 and later); setting it to learn it
    // would change it for a moment under the other threads (Qt's), whose files would get it.
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return 0666 & ~mask;
    }
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool write_file_chunks(const std::string& path, const WriteChunk* chunks, int count, std::string* error) {
    PipeSignalIgnored pipe_signal;
    Content content;
    content.chunks = chunks;
    content.count = count;
    const int error_number = write_content_to(path, content);
    if (error_number != 0) {
        if (error) *error = failure(path, reason_of(error_number));
        return false;
    }
    return true;
}

void set_fifo_open_waits(bool waits) { fifo_waits = waits; }

bool write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    const WriteChunk whole = {bytes.data(), bytes.size()};
    return write_file_chunks(path, &whole, 1, error);
}
