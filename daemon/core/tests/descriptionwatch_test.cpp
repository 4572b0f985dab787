// The watch on the hardware description files: each change comes once,
// and the watch follows the files as they stand after it, also a file
// replaced by a rename (as a package or an editor writes one).
#include <gtest/gtest.h>

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "descriptionwatch.h"
#include "qtwait.h"

namespace {

bool Write(const QString& path, const QByteArray& text, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    return file.open(mode) && file.write(text) == text.size();
}

// A new file put in place of the old one by a rename.
bool Replace(const QString& path, const QByteArray& text)
{
    const QString fresh = path + QStringLiteral(".new");
    return Write(fresh, text) && ::rename(fresh.toLocal8Bit().constData(), path.toLocal8Bit().constData()) == 0;
}

TEST(DescriptionWatchTest, FollowsTheFilesAsTheyStandAfterEachChange)
{
    QTemporaryDir types;
    ASSERT_TRUE(types.isValid());
    ASSERT_TRUE(QDir(types.path()).mkpath(QStringLiteral("hestra")));
    const QString file = types.path() + QStringLiteral("/hestra/hestra.xml");
    ASSERT_TRUE(Write(file, "<ModuleType/>"));

    DescriptionWatch watch;
    int changes = 0;
    watch.Watch(types.path(), DescriptionWatch::StateOf(types.path()), [&changes] { ++changes; });
    ASSERT_TRUE(watch.IsWatching());

    ASSERT_TRUE(Replace(file, "<ModuleType version=\"0.1\"/>"));
    ASSERT_TRUE(WaitFor([&] { return changes == 1; })) << "the rename";
    // The new file is watched: a change within it is seen.
    ASSERT_TRUE(Write(file, "\n", QIODevice::Append));
    EXPECT_TRUE(WaitFor([&] { return changes == 2; })) << "written in place after the rename";

    // So is a file in a folder made after the watch began.
    ASSERT_TRUE(QDir(types.path()).mkpath(QStringLiteral("mardex")));
    ASSERT_TRUE(WaitFor([&] { return changes == 3; })) << "the new folder";
    ASSERT_TRUE(Write(types.path() + QStringLiteral("/mardex/assembly.xml"), "<Module/>"));
    EXPECT_TRUE(WaitFor([&] { return changes == 4; })) << "a file in the new folder";

    watch.Stop();
    EXPECT_FALSE(watch.IsWatching());
}

} // namespace
