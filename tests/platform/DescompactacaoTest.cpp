/*
 * Checks that a compressed body is recognised by its first bytes and restored to the original
 * text. Helpers build the same text in several framings, and plain text must pass through
 * unchanged. Bare deflate has no header to recognise, so it goes through its own function. Damaged
 * bodies must throw rather than return partial text.
 */
#include "platform/Descompactacao.h"

#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "platform/TiraAcentos.h"
#include "tests/support/Compactar.h"

namespace zori {
namespace {

using quiravel::test::Compactar;
using quiravel::test::Moldura;
using quiravel::test::ZipDeUmArquivo;

const std::string kTexto = R"([{"id":35,"sigla":"SP","nome":"São Paulo"}])";

TEST(Descompactacao, EachFramedFormIsToldByItsFirstBytesAndRestored) {
    struct Caso {
        std::string corpo;
        TCompactacao forma;
    };
    const Caso casos[] = {
        {Compactar(kTexto, Moldura::GZip), TCompactacao::ctGZip},
        {Compactar(kTexto, Moldura::ZLib), TCompactacao::ctZLib},
        {ZipDeUmArquivo(kTexto), TCompactacao::ctZip},
        {ZipDeUmArquivo(kTexto, false), TCompactacao::ctZip},
        {kTexto, TCompactacao::ctNenhuma},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(DetectarCompactacao(caso.corpo), caso.forma);
        EXPECT_EQ(Descompactar(caso.corpo), kTexto);
    }
}

// For example "x}" is 0x78 0x7D: 0x787D is 30845, or 31 times 995, so zlib's check passes, yet bit
// 0x20 of the second byte asks for a dictionary.
TEST(Descompactacao, PlainTextIsNeverTakenForZLib) {
    // Texts whose first two bytes pass zlib's header check but ask for a preset dictionary,
    // or that start like JSON or XML.
    for (const char* texto : {"x}", "x?", "{\"a\":1}", "<?xml?>", "[]", " "})
        EXPECT_EQ(DetectarCompactacao(texto), TCompactacao::ctNenhuma) << texto;
}

TEST(Descompactacao, BareDeflateAndBrokenBodies) {
    EXPECT_EQ(InflarDeflate(Compactar(kTexto, Moldura::DeflateCru)), kTexto);

    std::string cortado = Compactar(kTexto, Moldura::GZip);
    // Half of the body keeps the gzip header, so the form is still recognised, but the end of the
    // data and the trailer are gone.
    cortado.resize(cortado.size() / 2);
    std::string estragado = Compactar(kTexto, Moldura::ZLib);
    // Index 4 lies past the two-byte zlib header, so the damage falls behind the bytes that
    // identify the form.
    estragado[4] = static_cast<char>(~estragado[4]);
    for (const std::string& corpo : {cortado, estragado, std::string("PK\x03\x04", 4)})
        EXPECT_THROW(Descompactar(corpo), EZORiException);
    EXPECT_THROW(InflarDeflate("não é deflate"), EZORiException);
}

TEST(TiraAcentos, AccentedLettersBecomeBaseLettersOthersStay) {
    EXPECT_EQ(TiraAcentos("São Paulo, Açaí, ÉÏÔÜ, Niterói"), "Sao Paulo, Acai, EIOU, Niteroi");
    // Characters with no base letter, such as the euro sign and the Chinese one, must stay whole.
    EXPECT_EQ(TiraAcentos("ñ ß € 中"), "n B € 中");
    EXPECT_EQ(SemAcentoWindows1252(0xE7), 'c');
    EXPECT_EQ(SemAcentoWindows1252('a'), 'a');
}

}  // namespace
}  // namespace zori
