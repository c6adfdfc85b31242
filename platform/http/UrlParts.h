#pragma once
// The parts of an address as the HTTP layers use them.
#include <string>
#include <string_view>

namespace zori::http {

struct TPartesUrl {
    std::string Prot;  // "http" when the address names no scheme
    std::string User, Pass;
    std::string Host;  // "localhost" when empty; an IPv6 address without its brackets
    std::string Port;  // "443" for HTTPS (any case) and "80" otherwise, when not given
    std::string Path;  // "/" followed by everything after the host part, query included
};

// A fragment ("#...") is never part of the path: it is not sent to a server.
TPartesUrl ParseURL(std::string_view URL);

}  // namespace zori::http
