/*
 * Checks how an autostart command is written to a desktop entry file and read back. The quoting of
 * the Exec line is tested alone; the other tests use real files in temporary folders. Two of them
 * write the file by hand at filePath(), so that command() meets content create() did not produce.
 * An empty command() stands for no entry, whether the file is missing, has no usable Exec or is
 * hidden.
 */
#include "app/linux/AutoRunEntryXdg.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace voxmira {
namespace {

TEST(AutoRunEntryXdg, ExecLineKeepsAnyPathInOneQuotedArgument)
{
    struct Row { const char* path; const char* exec; };
    // Two layers of escaping add up: quoting turns $ into \$, and the key file's string escaping
    // doubles that backslash, giving \\$; a backslash in the path thus ends up as four. A percent
    // sign is doubled because Exec reads a single one as a field code.
    const Row rows[] = {
        {"/opt/voxmira/voxmira", R"("/opt/voxmira/voxmira" /auto)"},
        {"/home/a b/My Apps/voxmira", R"("/home/a b/My Apps/voxmira" /auto)"},
        {R"(/tmp/q"$`\x/voxmira)", R"("/tmp/q\\"\\$\\`\\\\x/voxmira" /auto)"},
        {"/tmp/100%/voxmira", R"("/tmp/100%%/voxmira" /auto)"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(AutoRunEntryXdg::execLine(QString::fromUtf8(r.path)).toStdString(), r.exec) << r.path;
}

TEST(AutoRunEntryXdg, CreateReadAndRemove)
{
    QTemporaryDir dir;
    // The folder does not exist yet, so create() has to make it.
    AutoRunEntryXdg entry(dir.filePath(QStringLiteral("autostart")));
    EXPECT_TRUE(entry.command().empty());
    entry.create("MIRTANE - Voxmira", "/home/a b/voxmira");
    EXPECT_EQ(entry.command(), "\"/home/a b/voxmira\" /auto");
    QFile f(entry.filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    EXPECT_TRUE(content.contains("\nName=MIRTANE - Voxmira\n")) << content.constData();
    EXPECT_TRUE(content.startsWith("[Desktop Entry]\n"));
    entry.remove();
    EXPECT_TRUE(entry.command().empty());
    entry.remove();  // a missing entry is no error
}

TEST(AutoRunEntryXdg, EntryWithoutExecReadsAsNoEntry)
{
    QTemporaryDir dir;
    AutoRunEntryXdg entry(dir.path());
    QFile f(entry.filePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The Exec line of the foreign group comes first, so a reader that ignores groups would return
    // /bin/false.
    f.write("[Other]\nExec=/bin/false\n[Desktop Entry]\nName=x\n");
    f.close();
    EXPECT_TRUE(entry.command().empty());
}

TEST(AutoRunEntryXdg, HiddenEntryReadsAsNoEntry)
{
    struct Row { const char* name; const char* content; const char* command; };
    const Row rows[] = {
        {"hidden", "[Desktop Entry]\nExec=\"/x\" /auto\nHidden=true\n", ""},
        {"hidden before exec", "[Desktop Entry]\nHidden=true\nExec=/x\n", ""},
        {"not hidden", "[Desktop Entry]\nExec=/x\nHidden=false\n", "/x"},
        {"hidden in another group", "[Desktop Entry]\nExec=/x\n[Desktop Action a]\nHidden=true\n", "/x"},
        {"blanks round the equals sign", "[Desktop Entry]\nExec = /x /auto\nHidden = false\n", "/x /auto"},
        {"first exec counts", "[Desktop Entry]\nExec=/first\nExec=/second\n", "/first"},
        {"empty exec", "[Desktop Entry]\nExec=\n", ""},
        {"comment", "[Desktop Entry]\n# Exec=/x\n", ""},
    };
    for (const Row& r : rows) {
        QTemporaryDir dir;
        AutoRunEntryXdg entry(dir.path());
        QFile f(entry.filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(r.content);
        // Closing flushes the buffered text; otherwise command() could read an empty file, and the
        // rows expecting "" would pass regardless.
        f.close();
        EXPECT_EQ(entry.command(), r.command) << r.name;
    }
}

TEST(AutoRunEntryXdg, UncreatableFolderFailsWithTheKeyMessage)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A regular file stands where the parent folder should be, so creation fails whatever the
    // user's permissions.
    AutoRunEntryXdg entry(dir.filePath(QStringLiteral("file/autostart")));
    try {
        entry.create("MIRTANE - Voxmira", "/x");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The message names the folder, not the entry file in it.
        EXPECT_EQ(std::string(e.what()), "Failed to create key " + dir.filePath(QStringLiteral("file/autostart")).toStdString());
    }
}

} // namespace
} // namespace voxmira
