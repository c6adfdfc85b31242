/*
 * Turns raw file bytes into UTF-8 and splits text into lines. Decoding goes from the surest
 * evidence to the weakest: a byte-order mark, then a strict UTF-8 check, then the single-byte code
 * page. Line splitting works on bytes and does no decoding, so UTF-16 input must be converted
 * first.
 */
#include "platform/TextFile.h"

#include "platform/Charset.h"

namespace zori {

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    // clang-format off
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t extra;
        char32_t cp;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
        else return false;
        // A sequence cut off by the end of the text is invalid; this also keeps the loop below
        // within bounds.
        if (i + extra >= bytes.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Smallest code point allowed for each count of continuation bytes. C0 80 decodes to 0,
        // below 0x80, and is refused as overlong.
        static constexpr char32_t kMinimo[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMinimo[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    // clang-format on
    return true;
}

namespace {

std::string Utf16DosBytes(std::string_view bytes, bool bigEndian) {
    std::u16string texto;
    texto.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        texto.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    return Utf16ToUtf8(texto);
}

}  // namespace

std::string TextFileToUtf8(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return Utf16DosBytes(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return Utf16DosBytes(bytes.substr(2), true);
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (bytes.starts_with(kBom)) bytes.remove_prefix(kBom.size());
    // Must come before the code page, which would also turn valid multi-byte characters into
    // several wrong ones.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Windows1252ToUtf8(bytes);
}

std::vector<std::string> LinhasDeTexto(std::string_view texto) {
    std::vector<std::string> linhas;
    std::size_t inicio = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] != '\n' && texto[i] != '\r') continue;
        linhas.emplace_back(texto.substr(inicio, i - inicio));
        // Skips the LF of a CR LF pair, so "a\r\nb" gives two lines, not three.
        if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
        inicio = i + 1;
    }
    if (inicio < texto.size()) linhas.emplace_back(texto.substr(inicio));
    return linhas;
}

}  // namespace zori
