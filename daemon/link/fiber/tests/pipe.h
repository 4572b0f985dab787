// A pipe whose reading end stands for a converter's line: a byte put in
// makes it ready.
#ifndef PORTVANE_FIBER_TESTS_PIPE_H
#define PORTVANE_FIBER_TESTS_PIPE_H

#include <gtest/gtest.h>

#include <unistd.h>

#include "fiber/wait.h"

struct Pipe {
    Pipe() { EXPECT_EQ(::pipe(fd), 0); }
    ~Pipe()
    {
        fiber::Closing(fd[0]);
        fiber::Closing(fd[1]);
        ::close(fd[0]);
        ::close(fd[1]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void Put() { EXPECT_EQ(::write(fd[1], "x", 1), 1); }
    int In() const { return fd[0]; }
    int fd[2];
};

#endif
