/*
 * Checks that an atomic write leaves either the complete new file or the folder as it was, with
 * the requested permissions. Each test writes into its own temporary folder, then reads back
 * content, mode bits and the full list of names, so a stray temporary file shows up as an extra
 * name. Failures are provoked with impossible destinations and with a file-size limit set in a
 * child process.
 */
#include "platform/AtomicFile.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using quiravel::test::TempFolder;

// A file that cannot be opened reads as an empty string, which matches none of the contents
// expected here.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Directory order is unspecified, hence the sort. Names starting with a dot are listed too, so a
// leftover temporary file is not missed.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(0, ::stat(file.c_str(), &info));
    return info.st_mode & 07777;
}

TEST(AtomicFile, WritesTheWholeContentWithTheOwnersModeWhateverTheUmask) {
    TempFolder folder;
    // With no umask, extra permission bits requested at creation would survive and show in the
    // mode. It applies to the whole process, so it is restored before the checks.
    const mode_t before = ::umask(0);
    zori::WriteFileAtomically(folder.Path() / "a.xml", "<a/>");
    zori::WriteFileAtomically(folder.Path() / "b.xml", "<b/>",
                              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ::umask(before);
    EXPECT_EQ("<a/>", Read(folder.Path() / "a.xml"));
    EXPECT_EQ(0600u, ModeOf(folder.Path() / "a.xml"));
    EXPECT_EQ(0640u, ModeOf(folder.Path() / "b.xml"));
    EXPECT_EQ((std::vector<std::string>{"a.xml", "b.xml"}), Names(folder.Path()));
}

TEST(AtomicFile, ReplacesAnEarlierFileAndLeavesNoTemporaryName) {
    TempFolder folder;
    const fs::path file = folder.Path() / "nota.xml";
    // Long first, short second: overwriting in place without truncating would leave 9995 old bytes
    // after "curto".
    zori::WriteFileAtomically(file, std::string(10000, 'x'));
    zori::WriteFileAtomically(file, "curto");
    EXPECT_EQ("curto", Read(file));
    EXPECT_EQ(std::vector<std::string>{"nota.xml"}, Names(folder.Path()));
}

TEST(AtomicFile, AFailureNamesTheFileAndLeavesTheFolderAsItWas) {
    TempFolder folder;
    fs::create_directory(folder.Path() / "pasta-no-caminho");
    zori::WriteFileAtomically(folder.Path() / "mantido.xml", "antigo");
    const struct {
        fs::path destination;
        const char* reason;
    } cases[] = {
        {folder.Path() / "sem-pasta" / "nota.xml", "No such file or directory"},
        {folder.Path() / "pasta-no-caminho", "Is a directory"},
    };
    for (const auto& c : cases) {
        try {
            zori::WriteFileAtomically(c.destination, "novo");
            ADD_FAILURE() << c.destination;
        } catch (const zori::EAtomicFileError& error) {
            EXPECT_EQ("Não foi possível gravar o arquivo " + c.destination.string() + ": " + c.reason,
                      std::string(error.what()));
        }
    }
    EXPECT_EQ((std::vector<std::string>{"mantido.xml", "pasta-no-caminho"}), Names(folder.Path()));
    EXPECT_EQ("antigo", Read(folder.Path() / "mantido.xml"));
}

// A write cut short by the file-size limit (as by a full disk) fails and keeps the old
// content under the name; run in a child so the limit binds nothing else.
TEST(AtomicFile, AWriteCutShortKeepsTheOldFileWhole) {
    TempFolder folder;
    const fs::path file = folder.Path() / "nota.xml";
    zori::WriteFileAtomically(file, "antigo");
    const pid_t child = ::fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        // By default this signal kills the process when a write passes the limit. Ignored, it lets
        // the write fail with an error the writer can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The content is 100000 bytes, so it cannot fit in 4096. The hard limit is lowered too,
        // which an unprivileged process cannot undo.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Exit code 0 means the expected error, 2 an error with another reason, and 1 that the
        // write reported success.
        try {
            zori::WriteFileAtomically(file, std::string(100000, 'n'));
        } catch (const zori::EAtomicFileError& error) {
            ::_exit(std::string(error.what()).find("File too large") != std::string::npos ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    // A child killed by a signal has no exit code to read, so this must hold first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("antigo", Read(file));
    EXPECT_EQ(std::vector<std::string>{"nota.xml"}, Names(folder.Path()));
}

}  // namespace
