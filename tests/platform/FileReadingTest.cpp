/*
 * Reads files in three ways that differ in what happens when there is nothing to return.
 * ReadFileIfPresent gives nothing for a missing file and throws for one that is there but
 * unreadable, ReadFileIfReadable gives nothing in both cases, and ReadFileBytes gives an empty
 * string. Each test builds its files in a temporary folder of its own. The permission test does
 * its reading in a forked child, which changes user and answers through its exit code.
 */
#include "platform/FileReading.h"

#include "tests/support/OtherUsers.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using quiravel::test::TempFolder;

TEST(FileReading, AFileIsReadWholeAndAMissingOneIsNothing) {
    TempFolder folder;
    // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the read. The final CR LF shows that line ends come back untouched.
    std::ofstream(folder.Path() / "Veldrix.ini", std::ios::binary) << std::string(200000, 'v') << "\r\n";
    EXPECT_EQ(zori::ReadFileIfPresent(folder.Path() / "Veldrix.ini"), std::string(200000, 'v') + "\r\n");
    EXPECT_EQ(zori::ReadFileIfPresent(folder.Path() / "missing.ini"), std::nullopt);
    // A path through a file is no file either.
    EXPECT_EQ(zori::ReadFileIfPresent(folder.Path() / "Veldrix.ini" / "x.ini"), std::nullopt);
    // An empty file is still a file: the result holds an empty string, which differs from nullopt.
    std::ofstream(folder.Path() / "vazio.ini");
    EXPECT_EQ(zori::ReadFileIfPresent(folder.Path() / "vazio.ini"), std::string());
    EXPECT_EQ(zori::ReadFileIfReadable(folder.Path() / "vazio.ini"), std::string());
    EXPECT_EQ(zori::ReadFileIfReadable(folder.Path() / "missing.ini"), std::nullopt);
}

// Something there that cannot be read raises with the file's name and the reason, at once
// (a pipe is never waited on); ReadFileIfReadable takes each for no file, ReadFileBytes for an
// empty one.
TEST(FileReading, SomethingThereThatCannotBeReadIsAnErrorNamingIt) {
    TempFolder folder;
    fs::create_directory(folder.Path() / "pasta.ini");
    ASSERT_EQ(::mkfifo((folder.Path() / "fila.ini").c_str(), 0600), 0);
    struct Case {
        fs::path file;
        std::string reason;
    };
    for (const Case& c : {Case{folder.Path() / "pasta.ini", "Is a directory"},
                          Case{folder.Path() / "fila.ini", "não é um arquivo comum"}}) {
        SCOPED_TRACE(c.file);
        try {
            zori::ReadFileIfPresent(c.file);
            ADD_FAILURE() << "no error";
        } catch (const zori::EFileReadError& e) {
            EXPECT_EQ(std::string(e.what()), "Não foi possível ler o arquivo " + c.file.string() + ": " + c.reason);
        }
        EXPECT_EQ(zori::ReadFileIfReadable(c.file), std::nullopt);
        EXPECT_EQ(zori::ReadFileBytes(c.file), "");
    }
}

TEST(FileReading, AFileThisUserMayNotReadIsAnError) {
    const quiravel::test::OtherUsers users = quiravel::test::OtherUsers::Find();
    if (!users.usable) GTEST_SKIP() << users.reason;
    TempFolder folder;
    // Others must be able to pass through the folder, so that only the file's own 0600 mode can
    // cause the refusal.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    const fs::path file = folder.Path() / "Veldrix.ini";
    std::ofstream(file) << "[Veldrix]\n";
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);

    // Only the child changes user, and it leaves by _exit so that its copy of folder is not
    // destroyed under the parent. Its codes are 0 for the expected message, 1 for another, 2 for
    // no EFileReadError and 100 when the user could not be changed.
    const pid_t child = fork();
    if (child == 0) {
        if (!quiravel::test::BecomeUser(users.first)) _exit(100);
        try {
            zori::ReadFileIfPresent(file);
        } catch (const zori::EFileReadError& e) {
            _exit(std::string(e.what()) == "Não foi possível ler o arquivo " + file.string() + ": Permission denied"
                      ? 0
                      : 1);
        }
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
