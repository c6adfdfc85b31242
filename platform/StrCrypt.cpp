#include "platform/StrCrypt.h"

#include <cstdint>

namespace zori {

std::string StrCrypt(std::string_view text, std::string_view key) {
    // A key stream drawn from the key by a small xorshift generator: every byte of the text
    // depends on the whole key, and an empty key still scrambles.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (unsigned char c : key) state = (state ^ c) * 0x100000001B3ull;
    std::string out(text);
    for (char& c : out) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        c = static_cast<char>(static_cast<unsigned char>(c) ^ static_cast<unsigned char>(state >> 24));
    }
    return out;
}

}  // namespace zori
