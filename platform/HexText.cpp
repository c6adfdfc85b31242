/*
 * Looks up two table digits per byte, high half first: 0x0A gives "0A".
 */
#include "platform/HexText.h"

namespace zori {

std::string BytesToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Taken as unsigned char because a negative plain char would give a negative table index.
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

}  // namespace zori
