// A forked child running one function, for tests that signal it in the middle of its work or run
// it under another user: its exit status, and what it reports through a pipe, the test reads.
// SPDX-License-Identifier: MIT
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// Everything read from fd until its end of file.
inline std::vector<uint8_t> read_fd_to_end(int fd) {
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

// Called in the child: tells the parent, through the report pipe, that the work begins now.
inline bool report_begun(int report) { return write(report, "w", 1) == 1; }

class ChildProcess {
  public:
    // Forks; the child runs body with the write end of the report pipe and ends with
    // std::_Exit(what body returns), running no exit handlers of the test's process.
    explicit ChildProcess(const std::function<int(int report)>& body) {
        int ends[2];
        if (pipe(ends) != 0) return;
        // Output still buffered would be written again by the child.
        std::fflush(stdout);
        std::fflush(stderr);
        pid_ = fork();
        if (pid_ == 0) {
            close(ends[0]);
            std::_Exit(body(ends[1]));
        }
        close(ends[1]);
        if (pid_ < 0) {
            close(ends[0]);
            return;
        }
        report_ = ends[0];
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // A child the test left running (a failed assertion) is ended, so none outlives the test.
    ~ChildProcess() {
        if (report_ >= 0) close(report_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // The child's id; -1 when the pipe or the fork failed, 0 once it has been waited for.
    pid_t pid() const { return pid_; }

    // Waits until the child has called report_begun; false when it ended without doing so.
    bool wait_until_begun() {
        char said = 0;
        ssize_t got;
        while ((got = read(report_, &said, 1)) < 0 && errno == EINTR) {
        }
        return got == 1;
    }

    // All the child writes to its report pipe, once it has ended or closed it.
    std::string report() {
        const std::vector<uint8_t> bytes = read_fd_to_end(report_);
        return std::string(bytes.begin(), bytes.end());
    }

    // Waits for the child to end; its status as waitpid gives it. False when it cannot be waited for.
    bool wait(int* status) {
        if (pid_ <= 0) return false;
        pid_t reaped;
        while ((reaped = waitpid(pid_, status, 0)) < 0 && errno == EINTR) {
        }
        if (reaped != pid_) return false;
        pid_ = 0;
        return true;
    }

  private:
    pid_t pid_ = -1;
    int report_ = -1;
};
