/*
 * Looks for two free ids and proves in forked children that the switch works, so that the calling
 * process itself stays root.
 */
#include "tests/support/OtherUsers.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quiravel::test {
namespace {

constexpr uid_t kFirstCandidate = 61000;

// Free as user and as group, since BecomeUser takes one number for both: with 61000 taken by a
// group, the search gives 61001 if that is unused.
uid_t NextUnusedId(uid_t from) {
    uid_t id = from;
    while (getpwuid(id) != nullptr || getgrgid(id) != nullptr) ++id;
    return id;
}

bool ChildCanBecome(uid_t uid) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) _exit(BecomeUser(uid) ? 0 : 1);
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool BecomeUser(uid_t uid) {
    // Groups go first because changing them needs the rights that the last call gives up.
    return setgroups(0, nullptr) == 0 && setresgid(uid, uid, uid) == 0 && setresuid(uid, uid, uid) == 0;
}

OtherUsers OtherUsers::Find() {
    OtherUsers users;
    if (geteuid() != 0) {
        users.reason = "needs root to run processes under two other user ids";
        return users;
    }
    users.first = NextUnusedId(kFirstCandidate);
    users.second = NextUnusedId(users.first + 1);
    if (!ChildCanBecome(users.first) || !ChildCanBecome(users.second)) {
        users.reason = "this system does not let root switch to the user ids " + std::to_string(users.first) + " and " +
                       std::to_string(users.second);
        return users;
    }
    users.usable = true;
    return users;
}

}  // namespace quiravel::test
