#include "platform/TiraAcentos.h"

#include "platform/Charset.h"

namespace zori {
namespace {

// Base characters of the bytes 0xC0..0xFF (À..ÿ).
constexpr std::string_view kSemAcento =
    "AAAAAAACEEEEIIII"   // À Á Â Ã Ä Å Æ Ç È É Ê Ë Ì Í Î Ï
    "DNOOOOOx0UUUUYbB"   // Ð Ñ Ò Ó Ô Õ Ö × Ø Ù Ú Û Ü Ý Þ ß
    "aaaaaaaceeeeiiii"   // à á â ã ä å æ ç è é ê ë ì í î ï
    "onooooo/0uuuuyby";  // ð ñ ò ó ô õ ö ÷ ø ù ú û ü ý þ ÿ
static_assert(kSemAcento.size() == 0x40);

}  // namespace

char SemAcentoWindows1252(unsigned char c) { return c >= 0xC0 ? kSemAcento[c - 0xC0] : static_cast<char>(c); }

std::string TiraAcentos(std::string_view utf8) {
    std::string resultado;
    resultado.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t c = NextCodePoint(utf8, pos);
        if (c >= 0xC0 && c <= 0xFF)
            resultado += SemAcentoWindows1252(static_cast<unsigned char>(c));
        else
            AppendUtf8(resultado, c);
    }
    return resultado;
}

}  // namespace zori
