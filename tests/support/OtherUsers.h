#pragma once
// Two user ids without any rights of their own, for tests of what happens when two users of
// one machine run the program. Only root can start processes under other ids; elsewhere the
// ids are missing and the reason says so, for the test's skip message.
#include <sys/types.h>

#include <string>

namespace quiravel::test {

struct OtherUsers {
    uid_t first = 0;
    uid_t second = 0;
    bool usable = false;
    std::string reason;  // why they cannot be used

    // Picks two ids that no account of this machine uses and checks that a child process can
    // switch to them.
    static OtherUsers Find();
};

// In a child process: drops every group and becomes `uid` (group `uid` too). Returns false
// when the system refuses.
bool BecomeUser(uid_t uid);

}  // namespace quiravel::test
