#pragma once
// The proxy an exchange goes through, as the settings hold it: host, port, user and password,
// all texts (the port too, as typed). An empty host means no proxy of the caller's own; the
// senders then leave the choice to their transport. The settings, the security layer and
// every sender hand the four on together as this one value.
#include <string>

namespace zori {

struct TProxy {
    std::string Host;
    std::string Port;
    std::string User;
    std::string Pass;

    bool operator==(const TProxy&) const = default;
};

}  // namespace zori
