// The settings file's rules that rest on POSIX: file modes, symbolic links, other users and
// resource limits.
#include "IniFileFixture.h"
#include "common/IniFile.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>

namespace voxmira {
namespace {

using IniFileTest = TempDirTest;

TEST_F(IniFileTest, ReplacementKeepsPermissionBits)
{
    writeBytes(m_file, "[A]\r\nx=1\r\n");
    // Owner-only bits differ from the usual mode of a new file, so a replacement that took default
    // modes would show here.
    fs::permissions(m_file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    IniFile(m_file).writeString("A", "x", "2");
    EXPECT_EQ(fs::status(m_file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(IniFileTest, WriteThroughSymlinkKeepsTheLink)
{
    const fs::path real = m_dir / "real.ini";
    writeBytes(real, "[A]\r\nx=1\r\n");
    fs::create_symlink("real.ini", m_file);
    IniFile(m_file).writeString("A", "x", "2");
    EXPECT_TRUE(fs::is_symlink(m_file));
    EXPECT_EQ(readBytes(real), "[A]\r\nx=2\r\n");
    // The full listing also proves that no temporary file stays beside the link and its target.
    EXPECT_EQ(entries(m_dir), (std::vector<std::string>{"real.ini", "settings.ini"}));
}

// ----- refused writes -----------------------------------------------------------------------

enum ChildExit { kRefused = 0, kNotRefused = 1, kWrongMessage = 2, kOtherError = 3, kSetupFailed = 4 };

// Reports through a return code because a failed expectation inside a forked child would not reach
// the parent's test result. An exception of another type passes through and becomes kOtherError in
// runInChild.
int tryRefusedWrite(const fs::path& file, std::string_view value)
{
    IniFile ini(file);
    try {
        ini.writeString("A", "x", value);
    } catch (const IniWriteError& e) {
        return std::string(e.what()) == "Unable to write to " + file.string() ? kRefused : kWrongMessage;
    }
    return kNotRefused;
}

// Runs body in a forked child, so that dropped privileges, limits and signal settings stay there.
int runInChild(const std::function<int()>& body)
{
    // Empties the stdio buffers first, since the child gets a copy of them and pending output
    // could otherwise appear twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Stays in force when body throws, because the assignment below then never happens.
        int code = kOtherError;
        try {
            code = body();
        } catch (...) {
        }
        // Ends the child without returning into the test, where it would go on as a second test
        // runner and tear down the fixture's folder.
        _exit(code);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    // A child killed by signal 9 gives 137, so a crash cannot be mistaken for a ChildExit value;
    // -1 means that fork or wait failed.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct UnprivilegedCase {
    const char* name;
    fs::perms folder;
    fs::perms file;
};
void PrintTo(const UnprivilegedCase& c, std::ostream* os) { *os << c.name; }

class IniUnprivilegedWrite : public TempDirTest, public ::testing::WithParamInterface<UnprivilegedCase> {};

// File modes only bind an unprivileged user, and root ignores them; as root the write runs in a
// child that has become "nobody".
TEST_P(IniUnprivilegedWrite, RefusedAndFileUnchanged)
{
    const UnprivilegedCase& c = GetParam();
    const std::string original = "[A]\r\nx=1\r\n";
    writeBytes(m_file, original);
    fs::permissions(m_file, c.file, fs::perm_options::replace);
    fs::permissions(m_dir, c.folder, fs::perm_options::replace);

    int code;
    if (geteuid() == 0) {
        code = runInChild([&]() -> int {
            // Groups are dropped before the user id, since a process that has given up root may no
            // longer change them. The last condition checks that the new user can reach the file
            // at all; a closed parent folder leads to a skip, not to a false refusal.
            std::error_code ec;
            if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0
                || setresuid(65534, 65534, 65534) != 0 || !fs::exists(m_file, ec))
                return kSetupFailed;
            return tryRefusedWrite(m_file, "2");
        });
        if (code == kSetupFailed)
            GTEST_SKIP() << "cannot act as an unprivileged user on " << m_dir;
    } else {
        // If this exclusive create succeeds in a folder without write permission, modes do not
        // bind this user and the test would prove nothing. In the writable folder it is expected
        // to succeed, and the probe is removed so that the final listing still holds.
        if (std::FILE* probe = std::fopen((m_dir / "probe").c_str(), "wbx")) {
            std::fclose(probe);
            fs::remove(m_dir / "probe");
            if ((c.folder & fs::perms::owner_write) == fs::perms::none)
                GTEST_SKIP() << "folder modes do not restrict this user";
        }
        code = tryRefusedWrite(m_file, "2");
    }
    // Rights come back before the checks, because readBytes needs a readable file and the fixture
    // needs a writable folder to clean up.
    fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
    fs::permissions(m_file, fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(code, kRefused);
    EXPECT_EQ(readBytes(m_file), original);
    EXPECT_EQ(entries(m_dir), std::vector<std::string>{"settings.ini"});
}

// Mode 0555: entries can be listed and reached, but none can be created, renamed or removed.
constexpr auto kReadAndSearch = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
                                | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;

INSTANTIATE_TEST_SUITE_P(
    Table, IniUnprivilegedWrite,
    ::testing::Values(
        UnprivilegedCase{"ReadOnlyFolder", kReadAndSearch,
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read},
        // A file that exists but cannot be read must not be replaced by one holding one key.
        UnprivilegedCase{"UnreadableFileInWritableFolder", fs::perms::all, fs::perms::owner_write}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, FileSizeLimitRefusesWriteAndKeepsTheFile)
{
    // A small content fails only when the stdio buffer is flushed, a large one in fwrite itself.
    const struct {
        rlim_t limit;
        std::size_t valueSize;
    } cases[] = {{512, 1024}, {4096, 64 * 1024}};
    const std::string original = "[A]\r\nx=1\r\n";
    for (const auto& c : cases) {
        writeBytes(m_file, original);
        const int code = runInChild([&]() -> int {
            // By default this signal kills the process at the limit; ignored, it lets the write
            // fail with an error that the code under test can report.
            std::signal(SIGXFSZ, SIG_IGN);
            // Set only in the child, since an unprivileged process cannot raise a lowered hard
            // limit again.
            const rlimit limit{c.limit, c.limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return kSetupFailed;
            return tryRefusedWrite(m_file, std::string(c.valueSize, 'v'));
        });
        EXPECT_EQ(code, kRefused) << c.valueSize;
        EXPECT_EQ(readBytes(m_file), original);
        EXPECT_EQ(entries(m_dir), std::vector<std::string>{"settings.ini"});
    }
}

} // namespace
} // namespace voxmira
