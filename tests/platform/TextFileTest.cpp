// The program's one encoding detector, used by the reader, the INI files and the services
// table: a byte-order mark decides first, then whether the bytes are well-formed UTF-8.
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <string>

namespace zori {
namespace {

TEST(TextFileToUtf8, TheByteOrderMarkDecidesThenWellFormedUtf8ElseWindows1252) {
    using namespace std::string_literals;
    const struct {
        const char* caso;
        std::string bytes;
        std::string texto;
    } casos[] = {
        {"utf8", "<a>a\xC3\xA7\xC3\xA3o</a>", "<a>ação</a>"},
        {"utf8 com marca", "\xEF\xBB\xBF<a>\xC3\xA7</a>", "<a>ç</a>"},
        {"cp1252", "<a>a\xE7\xE3o \x80</a>", "<a>ação €</a>"},
        // Forms a lenient check lets through are not UTF-8: an overlong "/" and a surrogate.
        {"forma longa", "<a>\xC0\xAF</a>", "<a>À¯</a>"},
        {"surrogate", "<a>\xED\xA0\x80</a>", "<a>í\xC2\xA0€</a>"},
        {"marca utf8 e bytes cp1252", "\xEF\xBB\xBF<a>\xE7</a>", "<a>ç</a>"},
        {"utf16 le", "\xFF\xFE<\0a\0>\0\xE7\0"s, "<a>ç"},
        {"utf16 be", "\xFE\xFF\0<\0a\0>\x20\xAC"s, "<a>€"},
        {"utf16 par", "\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
        {"utf16 sem par e byte impar", "\xFF\xFE\x3D\xD8<\0!"s, "\xEF\xBF\xBD<"},
    };
    for (const auto& c : casos) EXPECT_EQ(TextFileToUtf8(c.bytes), c.texto) << c.caso;
}

}  // namespace
}  // namespace zori
