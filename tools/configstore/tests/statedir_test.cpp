// The state folder: one store at a time, the file replaced whole by a fixed
// sequence of calls, what cannot be read said without waiting on it and
// kept aside by name (the newest few), and whether the path still names the
// folder held.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "childprocess.h"
#include "configstore/statedir.h"
#include "configstore/statefile.h"
#include "tempdir.h"
#include "testpaths.h"

namespace {

using configstate::FileCalls;
using configstate::KeptAsideBeyond;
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
        const std::string aside = state.KeepAside(0, &error).path;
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
        EXPECT_NE(state.KeepAside(when, &error).path, "") << error;
    }
    EXPECT_EQ(ReadFile(dir.File("config0.state.bad-20260101-000000")), "first");
    EXPECT_EQ(ReadFile(dir.File("config0.state.bad-20260101-000000-2")), "second");
    EXPECT_EQ(ReadFile(dir.File("config0.state.bad-20260101-000000-3")), "third");
}

// Of the files kept aside, the newest few stay, by the time and number in
// their names; other names are never touched, nor the one just kept.
TEST(StateDir, OnlyTheNewestFilesKeptAsideStay)
{
    const std::string b = "config0.state.bad-";
    const struct {
        const char* name;
        std::vector<std::string> names;
        std::string newest;
        size_t keep;
        std::vector<std::string> beyond;
    } cases[] = {
        {"as many as kept", {b + "20260101-000000", b + "20260102-000000", "config0.state"}, b + "20260102-000000",
         2, {}},
        {"the oldest go first",
         {b + "20260103-000000", b + "20260101-000000", b + "20260102-000000", b + "20260104-000000"},
         b + "20260104-000000", 2, {b + "20260101-000000", b + "20260102-000000"}},
        {"by number within one second",
         {b + "20260101-000000-10", b + "20260101-000000-2", b + "20260101-000000", b + "20260101-000000-11"},
         b + "20260101-000000-11", 2, {b + "20260101-000000", b + "20260101-000000-2"}},
        {"the one just kept stays when the clock went back",
         {b + "20260101-000000", b + "20260102-000000", b + "19700101-000012"}, b + "19700101-000012", 2,
         {b + "20260101-000000"}},
        {"other names are not ours",
         {b + "20260101-000000", b + "20260102-000000", b + "mine", b + "2026010-000000", b + "20260101-000000-",
          b + "20260101-000000-x", b + "20260101-0000001", "config0.state.new", ".", ".."},
         b + "20260102-000000", 1, {b + "20260101-000000"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeptAsideBeyond(c.names, c.newest, c.keep), c.beyond) << c.name;
}

TEST(StateDir, KeepingAFileAsideRemovesThoseBeyondTheNewestFive)
{
    tovik::test::TempDir dir("statedir");
    StateDir state;
    std::string error;
    ASSERT_TRUE(state.Open(dir.Path(), &error)) << error;
    Write(dir.File("config0.state.bad-mine"), "the operator's");
    const std::time_t day = 86400;
    const std::time_t start = 1767225600; // 2026-01-01 00:00:00 UTC
    for (int i = 0; i < 5; ++i) {
        Write(state.FilePath(), "broken " + std::to_string(i));
        const StateDir::KeptAside kept = state.KeepAside(start + i * day, &error);
        EXPECT_NE(kept.path, "") << error;
        EXPECT_TRUE(kept.removed.empty());
    }
    Write(state.FilePath(), "broken 5");
    StateDir::KeptAside kept = state.KeepAside(start + 5 * day, &error);
    EXPECT_EQ(kept.path, dir.File("config0.state.bad-20260106-000000"));
    EXPECT_EQ(kept.removed, std::vector<std::string>{dir.File("config0.state.bad-20260101-000000")});
    EXPECT_TRUE(kept.notRemoved.empty());
    EXPECT_FALSE(PathExists(dir.File("config0.state.bad-20260101-000000")));
    EXPECT_EQ(ReadFile(dir.File("config0.state.bad-20260102-000000")), "broken 1");
    EXPECT_EQ(ReadFile(dir.File("config0.state.bad-mine")), "the operator's");

    // A folder kept aside cannot be removed as a file: said, and left.
    ASSERT_EQ(::mkdir(state.FilePath().c_str(), 0700), 0);
    kept = state.KeepAside(start + 6 * day, &error);
    EXPECT_EQ(kept.path, dir.File("config0.state.bad-20260107-000000"));
    EXPECT_EQ(kept.removed, std::vector<std::string>{dir.File("config0.state.bad-20260102-000000")});
    Write(state.FilePath(), "broken 7");
    ASSERT_EQ(::rename(dir.File("config0.state.bad-20260103-000000").c_str(),
                       dir.File("config0.state.bad-20260101-000000").c_str()),
              0);
    ASSERT_EQ(::mkdir(dir.File("config0.state.bad-20260100-000000").c_str(), 0700), 0);
    kept = state.KeepAside(start + 7 * day, &error);
    EXPECT_EQ(kept.removed, std::vector<std::string>{dir.File("config0.state.bad-20260101-000000")});
    EXPECT_EQ(kept.notRemoved,
              std::vector<std::string>{dir.File("config0.state.bad-20260100-000000") + ": Is a directory"});
}

// The system's file calls do what the system calls of their names do,
// failures included: a call that did nothing would pass every test of the
// folder that records the calls and still leave the disk unflushed.
TEST(FileCalls, EachIsItsSystemCall)
{
    tovik::test::TempDir dir("filecalls");
    FileCalls& calls = FileCalls::System();
    const int folder = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    Write(dir.File("file"), "bytes");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int readOnly = ::open(dir.File("file").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    const struct {
        const char* name;
        std::function<long()> call;
        long result; // -1: failed with error
        int error;
    } cases[] = {
        {"open of a missing file", [&] { return long(calls.OpenAt(folder, "missing", O_RDONLY, 0)); }, -1, ENOENT},
        {"write to a read-only descriptor", [&] { return long(calls.Write(readOnly, "x", 1)); }, -1, EBADF},
        {"write to a pipe", [&] { return long(calls.Write(ends[1], "xyz", 3)); }, 3, 0},
        {"flush of a file", [&] { return long(calls.Fsync(readOnly)); }, 0, 0},
        {"flush of a pipe", [&] { return long(calls.Fsync(ends[0])); }, -1, EINVAL},
        {"flush of no descriptor", [&] { return long(calls.Fsync(-1)); }, -1, EBADF},
        {"rename of a missing file", [&] { return long(calls.RenameAt(folder, "missing", "other")); }, -1, ENOENT},
        {"rename", [&] { return long(calls.RenameAt(folder, "file", "renamed")); }, 0, 0},
        {"unlink of a missing file", [&] { return long(calls.UnlinkAt(folder, "file")); }, -1, ENOENT},
        {"unlink", [&] { return long(calls.UnlinkAt(folder, "renamed")); }, 0, 0},
        {"close", [&] { return long(calls.Close(readOnly)); }, 0, 0},
        {"close of a closed descriptor", [&] { return long(calls.Close(readOnly)); }, -1, EBADF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errno = 0;
        EXPECT_EQ(c.call(), c.result);
        if (c.result == -1) {
            EXPECT_EQ(errno, c.error);
        }
    }
    EXPECT_FALSE(PathExists(dir.File("renamed")));
    ::close(ends[0]);
    ::close(ends[1]);
    ::close(folder);
}

// The calls of one Replace, in order, and what a failure of each leaves:
// the old file as it was and no new one.
TEST(StateDir, ReplacesByAFixedSequenceOfCalls)
{
    // Records each call by the name of what it acts on; fails the one named
    // failing, once.
    struct Recorder : FileCalls {
        std::string failing;
        int error = 0;
        std::vector<std::string> calls;
        std::map<int, std::string> names;

        bool fails(const std::string& call)
        {
            calls.push_back(call);
            if (call != failing)
                return false;
            failing.clear();
            errno = error;
            return true;
        }
        std::string name(int fd) { return names.count(fd) ? names[fd] : "the folder"; }
        int OpenAt(int dirFd, const char* file, int flags, mode_t mode) override
        {
            if (fails(std::string("open ") + file))
                return -1;
            const int fd = FileCalls::OpenAt(dirFd, file, flags, mode);
            names[fd] = file;
            return fd;
        }
        ssize_t Write(int fd, const void* bytes, size_t count) override
        {
            return fails("write " + name(fd)) ? -1 : FileCalls::Write(fd, bytes, count);
        }
        int Fsync(int fd) override { return fails("fsync " + name(fd)) ? -1 : FileCalls::Fsync(fd); }
        int Close(int fd) override
        {
            calls.push_back("close " + name(fd));
            names.erase(fd);
            return FileCalls::Close(fd);
        }
        int RenameAt(int dirFd, const char* from, const char* to) override
        {
            return fails(std::string("rename ") + from + " " + to) ? -1 : FileCalls::RenameAt(dirFd, from, to);
        }
        int UnlinkAt(int dirFd, const char* file) override
        {
            return fails(std::string("unlink ") + file) ? -1 : FileCalls::UnlinkAt(dirFd, file);
        }
    };
    const std::string open = "open config0.state.new", write = "write config0.state.new",
                      sync = "fsync config0.state.new", close = "close config0.state.new",
                      rename = "rename config0.state.new config0.state", syncDir = "fsync the folder",
                      unlink = "unlink config0.state.new";
    const struct {
        const char* name;
        std::string failing;
        int error;
        std::vector<std::string> calls;
        std::string said; // after the folder's path
        bool replaced;
    } cases[] = {
        {"all well", "", 0, {open, write, sync, close, rename, syncDir}, "", true},
        {"an interrupted write goes on", write, EINTR, {open, write, write, sync, close, rename, syncDir}, "", true},
        {"no new file", open, EACCES, {open}, "cannot make @/config0.state.new: Permission denied", false},
        {"a failed write", write, ENOSPC, {open, write, close, unlink},
         "cannot write @/config0.state.new: No space left on device", false},
        {"a failed flush", sync, EIO, {open, write, sync, close, unlink},
         "cannot flush @/config0.state.new: Input/output error", false},
        {"a failed rename", rename, EXDEV, {open, write, sync, close, rename, unlink},
         "cannot rename config0.state.new to config0.state: Invalid cross-device link", false},
        {"the folder not flushed", syncDir, EIO, {open, write, sync, close, rename, syncDir},
         "cannot flush @: Input/output error", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tovik::test::TempDir dir("statedir");
        Recorder recorder;
        StateDir state(recorder);
        std::string error;
        ASSERT_TRUE(state.Open(dir.Path(), &error)) << error;
        Write(state.FilePath(), "old\n");
        recorder.failing = c.failing;
        recorder.error = c.error;
        error.clear();
        EXPECT_EQ(state.Replace("new\n", &error), c.said.empty());
        EXPECT_EQ(recorder.calls, c.calls);
        std::string said = c.said;
        if (said.find('@') != std::string::npos)
            said.replace(said.find('@'), 1, dir.Path());
        EXPECT_EQ(error, said);
        EXPECT_EQ(ReadFile(state.FilePath()), c.replaced ? "new\n" : "old\n");
        EXPECT_FALSE(PathExists(dir.File("config0.state.new")));
    }
}

// The path still names the folder held, or names another one (the folder
// renamed, a link or a new folder in its place) or none.
TEST(StateDir, SaysWhetherItsPathStillNamesTheFolderHeld)
{
    const struct {
        const char* name;
        void (*change)(const std::string& path, const std::string& moved);
        bool stillNamed;
    } cases[] = {
        {"unchanged", [](const std::string&, const std::string&) {}, true},
        {"renamed", [](const std::string& p, const std::string& m) { ::rename(p.c_str(), m.c_str()); }, false},
        {"a new folder in its place",
         [](const std::string& p, const std::string& m) {
             ::rename(p.c_str(), m.c_str());
             ::mkdir(p.c_str(), 0700);
         },
         false},
        {"a link to another folder in its place",
         [](const std::string& p, const std::string& m) {
             ::rename(p.c_str(), m.c_str());
             ::mkdir((m + "-other").c_str(), 0700);
             ::symlink((m + "-other").c_str(), p.c_str());
         },
         false},
        {"a link to the folder held in its place",
         [](const std::string& p, const std::string& m) {
             ::rename(p.c_str(), m.c_str());
             ::symlink(m.c_str(), p.c_str());
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tovik::test::TempDir top("statedir");
        const std::string path = top.File("state");
        const std::string moved = top.File("moved");
        StateDir state;
        std::string error;
        ASSERT_TRUE(state.Open(path, &error)) << error;
        c.change(path, moved);
        EXPECT_EQ(state.StillNamed(), c.stillNamed);
        EXPECT_EQ(state.HeldPath(), c.stillNamed && std::string(c.name) == "unchanged" ? path : moved);
        // Let go, the folder its path names now can be taken.
        state.Close();
        EXPECT_FALSE(state.StillNamed());
        ASSERT_TRUE(state.Open(path, &error)) << error;
        EXPECT_TRUE(state.StillNamed());
    }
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
