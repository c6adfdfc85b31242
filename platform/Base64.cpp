/*
 * Turns bytes into Base64 text and back, moving 24 bits at a time when encoding and through a
 * small bit buffer when decoding. Both directions rest on the same alphabet, from which the
 * decoding table is built at compile time.
 */
#include "platform/Base64.h"

#include <array>
#include <cstdint>

namespace zori {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
    std::array<std::int8_t, 256> table{};
    // Zero is the value of 'A', so characters outside the alphabet need -1. '=' is among them,
    // which makes padding in the middle of a text an error.
    for (auto& v : table) v = -1;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}
constexpr auto kDecode = MakeDecodeTable();

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string EncodeBase64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Going through unsigned char keeps bytes from 0x80 up from being sign-extended over their
    // neighbours' bits.
    const auto at = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One byte fills two characters, the second ending in four zero bits: "M" (0x4D) gives "TQ==".
    if (rest == 1) {
        const std::uint32_t n = at(i) << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t n = (at(i) << 16) | (at(i + 1) << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (!IsBlank(c)) clean += c;
    // An empty or all-blank text passes and decodes to an empty string, not to nullopt.
    if (clean.size() % 4 != 0) return std::nullopt;
    // At most two '=' are set aside; a third stays in the data and is refused by the table.
    std::size_t padding = 0;
    while (padding < 2 && padding < clean.size() && clean[clean.size() - 1 - padding] == '=') ++padding;
    std::string out;
    out.reserve(clean.size() / 4 * 3);
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t k = 0; k < clean.size() - padding; ++k) {
        const std::int8_t v = kDecode[static_cast<unsigned char>(clean[k])];
        if (v < 0) return std::nullopt;
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        // For "TQ==" the buffer reaches 12 bits, gives the byte 0x4D and keeps 4 bits, which are
        // dropped at the end. Older bits shifted out of acc have already been written.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

}  // namespace zori
