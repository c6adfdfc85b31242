/*
 * Maps a Firebird character set name to its id, its widest character and one of three encodings,
 * which then decides how ToWire and FromWire convert. Both return a new string and leave the
 * object unchanged, and UTF-8 text passes through as it is.
 */
#include "platform/database/ConnectionCharset.h"

#include <array>

#include "platform/Charset.h"
#include "platform/StrUtils.h"
#include "platform/database/EFDException.h"

namespace zori::db {

TConnectionCharset TConnectionCharset::ByName(std::string_view name) {
    struct TKnownCharset {
        std::string_view name;
        short id;
        int maxBytesPerChar;
        TEncoding encoding;
    };
    // The width turns described bytes into characters: a UTF8 column of 40 bytes holds 10.
    static constexpr std::array<TKnownCharset, 5> kKnown{{
        {"NONE", 0, 1, TEncoding::Latin1},
        {"ISO8859_1", 21, 1, TEncoding::Latin1},
        {"WIN1252", 53, 1, TEncoding::Windows1252},
        {"UTF8", 4, 4, TEncoding::Utf8},
        {"UNICODE_FSS", 3, 3, TEncoding::Utf8},
    }};
    // Only a truly empty name means NONE: one made of blanks trims to nothing, matches no entry
    // and throws.
    const std::string wanted = name.empty() ? std::string("NONE") : UpperCase(Trim(name));
    for (const auto& known : kKnown) {
        if (known.name == wanted) {
            return TConnectionCharset(std::string(known.name), known.id, known.maxBytesPerChar, known.encoding);
        }
    }
    throw EFDException("Conjunto de caracteres não suportado na conexão: " + wanted);
}

std::string TConnectionCharset::ToWire(std::string_view utf8) const {
    switch (encoding_) {
        case TEncoding::Latin1: return Utf8ToLatin1(utf8);
        case TEncoding::Windows1252: return Utf8ToWindows1252(utf8);
        case TEncoding::Utf8: break;
    }
    // The bytes are already UTF-8, so they are copied without being checked.
    return std::string(utf8);
}

std::string TConnectionCharset::FromWire(std::string_view bytes) const {
    switch (encoding_) {
        case TEncoding::Latin1: return Latin1ToUtf8(bytes);
        case TEncoding::Windows1252: return Windows1252ToUtf8(bytes);
        case TEncoding::Utf8: break;
    }
    return std::string(bytes);
}

}  // namespace zori::db
