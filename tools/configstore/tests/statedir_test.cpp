// The state folder: one store at a time, the file replaced whole, what
// cannot be read said without waiting on it, and kept aside by name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "childprocess.h"
#include "configstore/statedir.h"
#include "configstore/statefile.h"
#include "tempdir.h"
#include "testpaths.h"

namespace {

using configstate::StateDir;
using tovik::test::PathExists;
using tovik::test::ReadFile;

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(StateDir, MadeWhenMissingAndUsedByOneStoreAtATime)
{
    tovik::test::TempDir top("statedir");
    const std::string dir = top.File("state");
    StateDir first;
    std::string error;
    ASSERT_TRUE(first.Open(dir, &error)) << error;
    struct stat st;
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    StateDir second;
    EXPECT_FALSE(second.Open(dir, &error));
    EXPECT_EQ(error, dir + " is in use by another tovik-configstore");

    StateDir nowhere;
    EXPECT_FALSE(nowhere.Open(top.File("no/such/parent"), &error));
    EXPECT_EQ(error, "cannot make " + top.File("no/such/parent") + ": No such file or directory");
}

TEST(StateDir, ReplacesTheFileWhole)
{
    tovik::test::TempDir dir("statedir");
    // A write cut short by a crash left this; the next store clears it.
    Write(dir.File("config0.state.new"), "tovik-configstore state 1\neParamID_Sys");
    StateDir state;
    std::string error;
    ASSERT_TRUE(state.Open(dir.Path(), &error)) << error;
    EXPECT_FALSE(PathExists(dir.File("config0.state.new")));

    std::string bytes;
    EXPECT_EQ(state.ReadFile(&bytes, &error), StateDir::Read::Missing);
    ASSERT_TRUE(state.Replace("one\n", &error)) << error;
    ASSERT_TRUE(state.Replace("two\n", &error)) << error;
    EXPECT_EQ(state.ReadFile(&bytes, &error), StateDir::Read::Read);
    EXPECT_EQ(bytes, "two\n");
    EXPECT_FALSE(PathExists(dir.File("config0.state.new")));
    struct stat st;
    ASSERT_EQ(::stat(state.FilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "it may hold the box's password";
}

TEST(StateDir, WhatCannotBeReadIsSaidAndKeptAside)
{
    const struct {
        const char* name;
        void (*make)(const std::string& path);
        const char* reason;
    } cases[] = {
        {"a folder", [](const std::string& p) { ::mkdir(p.c_str(), 0700); }, "not a regular file"},
        {"a pipe", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, "not a regular file"},
        {"a link", [](const std::string& p) { ::symlink("/etc/passwd", p.c_str()); }, "a symbolic link, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tovik::test::TempDir dir("statedir");
        StateDir state;
        std::string error;
        ASSERT_TRUE(state.Open(dir.Path(), &error)) << error;
        c.make(state.FilePath());
        std::string bytes;
        EXPECT_EQ(state.ReadFile(&bytes, &error), StateDir::Read::Failed);
        EXPECT_EQ(error, c.reason);
        const std::string aside = state.KeepAside(0, &error);
        EXPECT_EQ(aside, dir.File("config0.state.bad-19700101-000000")) << error;
        EXPECT_FALSE(PathExists(state.FilePath()));
        EXPECT_EQ(state.ReadFile(&bytes, &error), StateDir::Read::Missing);
    }
}

TEST(StateDir, FilesKeptAsideAreNeverWrittenOver)
{
    tovik::test::TempDir dir("statedir");
    StateDir state;
    std::string error;
    ASSERT_TRUE(state.Open(dir.Path(), &error)) << error;
    const std::time_t when = 1767225600; // 2026-01-01 00:00:00 UTC
    for (const char* bytes : {"first", "second", "third"}) {
        Write(state.FilePath(), bytes);
        EXPECT_NE(state.KeepAside(when, &error), "") << error;
    }
    EXPECT_EQ(ReadFile(dir.File("config0.state.bad-20260101-000000")), "first");
    EXPECT_EQ(ReadFile(dir.File("config0.state.bad-20260101-000000-2")), "second");
    EXPECT_EQ(ReadFile(dir.File("config0.state.bad-20260101-000000-3")), "third");
}

TEST(StateDir, ReadsNoMoreThanTheLimitAllows)
{
    tovik::test::TempDir dir("statedir");
    StateDir state;
    std::string error;
    ASSERT_TRUE(state.Open(dir.Path(), &error)) << error;
    // Sparse: large on paper only.
    const int fd = ::open(state.FilePath().c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(1) << 32), 0);
    ::close(fd);
    std::string bytes;
    EXPECT_EQ(state.ReadFile(&bytes, &error), StateDir::Read::Read);
    EXPECT_GT(bytes.size(), configstate::kMaxFileBytes);
    EXPECT_LE(bytes.size(), configstate::kMaxFileBytes + 65536);
}

} // namespace
