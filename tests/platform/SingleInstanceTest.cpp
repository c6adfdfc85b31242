#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TempFolder.h"

namespace zori {
namespace {

// Runs TryAcquire in a child process and returns what it got there.
TNamedMutex::TResult AcquireInChild(const std::filesystem::path& folder) {
    const pid_t child = fork();
    if (child == 0) {
        TNamedMutex mutex("MutexQuiravel", folder);
        _exit(static_cast<int>(mutex.TryAcquire()));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return static_cast<TNamedMutex::TResult>(WEXITSTATUS(status));
}

TEST(TNamedMutex, SecondHolderIsRefusedWhileTheFirstRuns) {
    quiravel::test::TempFolder folder;
    TNamedMutex first("MutexQuiravel", folder.Path());
    ASSERT_EQ(first.TryAcquire(), TNamedMutex::TResult::Acquired);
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
    int status = 0;
    waitpid(holder, &status, 0);
    TNamedMutex next("MutexQuiravel", folder.Path());
    EXPECT_EQ(next.TryAcquire(), TNamedMutex::TResult::Acquired);
}

TEST(TNamedMutex, UnusableFolderIsAFailureNotARefusal) {
    TNamedMutex mutex("MutexQuiravel", "/nonexistent/folder");
    EXPECT_EQ(mutex.TryAcquire(), TNamedMutex::TResult::Failed);
}

}  // namespace
}  // namespace zori
