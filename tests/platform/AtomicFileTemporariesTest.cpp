/*
 * Pins down which leftover files a cleaner may delete after an interrupted atomic write, and that
 * the writer really produces names of that form. The name rule is checked on literal cases, then
 * on a name caught in the middle of a real write through the writer's hook. The cleaner itself
 * runs on real folder trees, where the paths left on disk are compared with the expected set. The
 * last test forks, so that the cleaner can run as an unprivileged user.
 */
#include "platform/AtomicFileTemporaries.h"

#include "platform/AtomicFile.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using quiravel::test::OtherUsers;
using quiravel::test::TempFolder;

// The recursive iterator does not enter folder links by default, so a link counts as one path and
// what it points to stays out of the set.
std::set<fs::path> Everything(const fs::path& folder) {
    std::set<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) paths.insert(entry.path());
    return paths;
}

// The unnamed stream closes at the end of its statement, so the byte is on disk before the next
// step.
void Create(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

struct NameCase {
    const char* name;
    bool temporary;
};

TEST(AtomicFileTemporaries, OnlyTheWritersOwnFormIsATemporaryName) {
    // The accepted form is a dot, a destination name, a dot, eight digits or lowercase letters,
    // then ".tmp". So ".x.0000zzzz.tmp" passes, while ".abc12345.tmp" has a suffix but no
    // destination name before it.
    for (const NameCase& c : std::vector<NameCase>{
             {".nota.xml.abc12345.tmp", true},
             {".x.0000zzzz.tmp", true},
             {".a.b.c.qwertyui.tmp", true},
             {"nota.xml", false},
             {"nota.xml.abc12345.tmp", false},    // no leading dot
             {".nota.xml.ABC12345.tmp", false},   // capitals are not the writer's
             {".nota.xml.abc1234.tmp", false},    // seven characters
             {".nota.xml.abc123456.tmp", false},  // nine
             {".nota.xml-abc12345.tmp", false},   // no dot before the suffix
             {"..abc12345.tmp", false},           // no destination name
             {".nota.xml.abc12345.tmp.bak", false},
             {".nota.xml.abc12345.TMP", false},
             {".nota.xml.abc_2345.tmp", false},
             {".abc12345.tmp", false},
         }) {
        EXPECT_EQ(zori::IsAtomicTemporaryName(c.name), c.temporary) << c.name;
    }
}

// The writer and the cleaner agree: the name the writer gives its bytes before the rename is
// one the cleaner removes.
std::vector<std::string> gSeenAtTheRename;
// ListAtTheRename receives no folder, so the test must set this before it installs the hook.
fs::path gWatched;

void ListAtTheRename(std::string_view) {
    for (const auto& entry : fs::directory_iterator(gWatched)) gSeenAtTheRename.push_back(entry.path().filename());
}

TEST(AtomicFileTemporaries, TheWritersTemporaryFileIsNamedInItsForm) {
    TempFolder folder;
    gWatched = folder.Path();
    gSeenAtTheRename.clear();
    zori::AtomicFileHook = &ListAtTheRename;
    zori::WriteFileAtomically(folder.Path() / "35240112345678000195650010000000011000000011-nfe.xml", "<a/>");
    zori::AtomicFileHook = nullptr;
    // The folder starts empty, so one entry means the hook ran once and saw the temporary file
    // alone, before the destination name existed. It also guards the [0] below.
    ASSERT_EQ(gSeenAtTheRename.size(), 1u);
    EXPECT_TRUE(zori::IsAtomicTemporaryName(gSeenAtTheRename[0])) << gSeenAtTheRename[0];
    EXPECT_TRUE(gSeenAtTheRename[0].starts_with(".35240112345678000195650010000000011000000011-nfe.xml."));
}

TEST(AtomicFileTemporaries, RemovesTheWritersLeftoversInEverySubfolderAndNothingElse) {
    TempFolder folder;
    TempFolder outside;
    const fs::path root = folder.Path() / "NFCE_OUTROS";
    const std::vector<fs::path> leftovers{root / ".a.xml.abc12345.tmp", root / "ENVIADOS/12/.b.xml.00000000.tmp",
                                          root / "2024/07/.c.xml.zzzzzzzz.tmp"};
    for (const fs::path& file : leftovers) Create(file);
    Create(root / "a.xml");
    Create(root / "ENVIADOS/12/.b.xml.0000000.tmp");
    Create(root / "2024/07/.c.xml.ZZZZZZZZ.tmp");
    // A folder of that form with a file in it, and links of that form to a file and to a
    // folder elsewhere, holding a leftover of its own.
    Create(root / ".d.xml.abcdefgh.tmp/e.xml");
    // This name has the removable form, so a cleaner that followed either link below would delete
    // it and fail the check on the outside folder.
    Create(outside.Path() / ".f.xml.abcdefgh.tmp");
    fs::create_symlink(outside.Path() / ".f.xml.abcdefgh.tmp", root / ".g.xml.abcdefgh.tmp");
    fs::create_directory_symlink(outside.Path(), root / "ENVIADOS/link");
    // Taken before the cleaning, with only the leftovers subtracted. Comparing whole sets catches
    // a leftover that stayed as well as a file, folder or link wrongly removed.
    std::set<fs::path> kept = Everything(folder.Path());
    for (const fs::path& file : leftovers) kept.erase(file);

    EXPECT_TRUE(zori::RemoveAtomicTemporaries(root).empty());

    EXPECT_EQ(Everything(folder.Path()), kept);
    EXPECT_TRUE(fs::exists(outside.Path() / ".f.xml.abcdefgh.tmp"));
    EXPECT_TRUE(zori::RemoveAtomicTemporaries(folder.Path() / "missing").empty());
}

// In a shared sticky folder a user may remove only their own files: another user's leftover
// is kept and named with the reason.
TEST(AtomicFileTemporaries, AnotherUsersLeftoverInAStickyFolderIsNamedNotRemoved) {
    const OtherUsers users = OtherUsers::Find();
    if (!users.usable) GTEST_SKIP() << users.reason;
    TempFolder folder;
    // The other user must be able to pass through this folder to reach the shared one.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    const fs::path shared = folder.Path() / "NFCE_XML";
    fs::create_directory(shared);
    // Creating a folder does not set the sticky bit, and the umask may clear write bits, so the
    // mode is set explicitly. The folder keeps the test's user as owner, since a sticky folder's
    // owner could remove anyone's files.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path own = shared / ".own.xml.abc12345.tmp";
    const fs::path others = shared / ".others.xml.abc12345.tmp";
    Create(own);
    Create(others);
    ASSERT_EQ(::chown(own.c_str(), users.first, users.first), 0);
    ASSERT_EQ(::chown(others.c_str(), users.second, users.second), 0);

    // Changing user affects the whole process, so only a child does it. It reports by exit code:
    // 100 when it could not change user, 1 for a wrong result, 0 for the expected one. A failure
    // prints the raw wait status, where exit code 1 shows as 256.
    const pid_t child = fork();
    if (child == 0) {
        if (!quiravel::test::BecomeUser(users.first)) _exit(100);
        const std::vector<zori::TAtomicTemporaryKept> kept = zori::RemoveAtomicTemporaries(shared);
        _exit(kept.size() == 1 && kept[0].file == others && !kept[0].reason.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(fs::exists(own));
    EXPECT_TRUE(fs::exists(others));
}

}  // namespace
