#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/OtherUsers.h"
#include "tests/support/TempFolder.h"

namespace zori {
namespace {

using quiravel::test::BecomeUser;
using quiravel::test::OtherUsers;

int WaitFor(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs TryAcquire in a child process, as `uid` when given, and returns what it got there.
TNamedMutex::TResult AcquireInChild(const std::filesystem::path& folder, uid_t uid = 0) {
    const pid_t child = fork();
    if (child == 0) {
        if (uid != 0 && !BecomeUser(uid)) _exit(100);
        TNamedMutex mutex("MutexQuiravel", folder);
        _exit(static_cast<int>(mutex.TryAcquire()));
    }
    return static_cast<TNamedMutex::TResult>(WaitFor(child));
}

TEST(TNamedMutex, SecondHolderIsRefusedWhileTheFirstRuns) {
    quiravel::test::TempFolder folder;
    TNamedMutex first("MutexQuiravel", folder.Path());
    ASSERT_EQ(first.TryAcquire(), TNamedMutex::TResult::Acquired);
    EXPECT_EQ(AcquireInChild(folder.Path()), TNamedMutex::TResult::HeldByAnother);
}

// A copy that gives the lock up lets another take it, and can take it again only once that
// one has ended.
TEST(TNamedMutex, ALockGivenUpIsFreeForAnotherAndCanBeTakenAgain) {
    quiravel::test::TempFolder folder;
    TNamedMutex first("MutexQuiravel", folder.Path());
    ASSERT_EQ(first.TryAcquire(), TNamedMutex::TResult::Acquired);
    EXPECT_TRUE(first.Held());
    first.Release();
    EXPECT_FALSE(first.Held());
    {
        TNamedMutex other("MutexQuiravel", folder.Path());
        ASSERT_EQ(other.TryAcquire(), TNamedMutex::TResult::Acquired);
        EXPECT_EQ(first.TryAcquire(), TNamedMutex::TResult::HeldByAnother);
        EXPECT_FALSE(first.Held());
    }
    EXPECT_EQ(first.TryAcquire(), TNamedMutex::TResult::Acquired);
    EXPECT_TRUE(first.Held());
    EXPECT_EQ(AcquireInChild(folder.Path()), TNamedMutex::TResult::HeldByAnother);
}

TEST(TNamedMutex, LockOfADeadProcessIsFree) {
    quiravel::test::TempFolder folder;
    const pid_t holder = fork();
    if (holder == 0) {
        TNamedMutex mutex("MutexQuiravel", folder.Path());
        mutex.TryAcquire();
        _exit(0);  // dies holding the lock, never releasing it itself
    }
    WaitFor(holder);
    TNamedMutex next("MutexQuiravel", folder.Path());
    EXPECT_EQ(next.TryAcquire(), TNamedMutex::TResult::Acquired);
}

TEST(TNamedMutex, TheLockFileIsCreatedForEveryUserWhateverTheUmask) {
    quiravel::test::TempFolder folder;
    const mode_t previous = umask(077);
    TNamedMutex mutex("MutexQuiravel", folder.Path());
    const TNamedMutex::TResult result = mutex.TryAcquire();
    umask(previous);
    ASSERT_EQ(result, TNamedMutex::TResult::Acquired);
    struct stat info {};
    ASSERT_EQ(stat(mutex.LockFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666u);
}

// A shared sticky folder such as /run/lock: a copy started by one user holds the lock, and
// the copy of another user must find it held, not fail to open the first user's file.
TEST(TNamedMutex, ACopyOfAnotherUserFindsTheLockHeld) {
    const OtherUsers users = OtherUsers::Find();
    if (!users.usable) GTEST_SKIP() << users.reason;
    quiravel::test::TempFolder folder;
    ASSERT_EQ(chmod(folder.Path().c_str(), 01777), 0);

    int acquired[2], release[2];
    ASSERT_EQ(pipe(acquired), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        close(acquired[0]);
        close(release[1]);
        if (!BecomeUser(users.first)) _exit(100);
        TNamedMutex mutex("MutexQuiravel", folder.Path());
        const char result = static_cast<char>(mutex.TryAcquire());
        if (write(acquired[1], &result, 1) != 1) _exit(101);
        char ignored;
        while (read(release[0], &ignored, 1) > 0) {
        }  // holds the lock until the parent closes its end
        _exit(0);
    }
    close(acquired[1]);
    close(release[0]);
    char holderResult = -1;
    ASSERT_EQ(read(acquired[0], &holderResult, 1), 1);
    EXPECT_EQ(static_cast<TNamedMutex::TResult>(holderResult), TNamedMutex::TResult::Acquired);
    EXPECT_EQ(AcquireInChild(folder.Path(), users.second), TNamedMutex::TResult::HeldByAnother);
    close(release[1]);
    close(acquired[0]);
    EXPECT_EQ(WaitFor(holder), 0);
}

TEST(TNamedMutex, UnusableFolderIsAFailureNotARefusal) {
    TNamedMutex mutex("MutexQuiravel", "/nonexistent/folder");
    EXPECT_EQ(mutex.TryAcquire(), TNamedMutex::TResult::Failed);
    EXPECT_EQ(mutex.Error(), "/nonexistent/folder/MutexQuiravel: No such file or directory");
}

}  // namespace
}  // namespace zori
