#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <thread>

namespace sorvelle::testing {

// Collects everything written to file descriptor 2 while it lives. A pipe,
// unlike a file, is not held to a file-size limit; a thread drains it so a
// long text can't block the writer.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        int ends[2];
        if (::pipe(ends) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        saved = ::dup(STDERR_FILENO);
        ::dup2(ends[1], STDERR_FILENO);
        ::close(ends[1]);
        reader = std::thread([this, in = ends[0]] {
            char chunk[4096];
            for (ssize_t got; (got = ::read(in, chunk, sizeof chunk)) > 0;) {
                text.append(chunk, static_cast<std::size_t>(got));
            }
            ::close(in);
        });
    }
    ~StderrCapture() { finish(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Restores standard error and returns what was written.
    const std::string& finish() {
        if (saved >= 0) {
            std::fflush(stderr);
            ::dup2(saved, STDERR_FILENO);  // closes the pipe's last write end
            ::close(saved);
            saved = -1;
            reader.join();
        }
        return text;
    }

private:
    int saved = -1;
    std::thread reader;
    std::string text;
};

}  // namespace sorvelle::testing
