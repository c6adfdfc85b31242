// Ratio bombs and hostile markup under AddressSanitizer with an allocation limit (see the
// CMakeLists: no single allocation past 16 MiB, no more than 512 MiB resident): a reader
// that kept inflating, or copied a reply over and over, would stop the program instead of
// raising its error.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/Descompactacao.h"
#include "platform/xml/TextoExterno.h"
#include "platform/xml/XmlSupport.h"
#include "webservices/mensagens/RespostaSoap.h"

namespace zori {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// `expandido` zero bytes deflated in the framing of `janela` (zlib's windowBits), fed in
// pieces so that the expanded text is never held.
std::string Bomba(std::size_t expandido, int janela) {
    z_stream fluxo{};
    if (deflateInit2(&fluxo, Z_BEST_COMPRESSION, Z_DEFLATED, janela, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    static const std::string zeros(64 * 1024, '\0');
    std::string saida;
    char bloco[65536];
    for (std::size_t feito = 0;;) {
        const std::size_t parte = std::min(zeros.size(), expandido - feito);
        feito += parte;
        fluxo.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        fluxo.avail_in = static_cast<uInt>(parte);
        const int final = feito == expandido ? Z_FINISH : Z_NO_FLUSH;
        do {
            fluxo.next_out = reinterpret_cast<Bytef*>(bloco);
            fluxo.avail_out = sizeof bloco;
            deflate(&fluxo, final);
            saida.append(bloco, sizeof bloco - fluxo.avail_out);
        } while (fluxo.avail_out == 0);
        if (final == Z_FINISH) break;
    }
    deflateEnd(&fluxo);
    return saida;
}

TEST(BombasAsan, EveryFramingStopsAtItsLimitWithoutHoldingWhatLiesPastIt) {
    const std::string gzip = Bomba(256 * kMiB, 16 + 15);
    const std::string zlib = Bomba(256 * kMiB, 15);
    const std::string cru = Bomba(256 * kMiB, -15);
    ASSERT_LT(gzip.size(), 2 * kMiB);
    EXPECT_THROW(Descompactar(gzip, 4 * kMiB), EDescompactacaoExcedeLimite);
    EXPECT_THROW(Descompactar(zlib, 4 * kMiB), EDescompactacaoExcedeLimite);
    EXPECT_THROW(InflarDeflate(cru, 4 * kMiB), EDescompactacaoExcedeLimite);
    EXPECT_EQ(Descompactar(Bomba(kMiB, 16 + 15), kMiB).size(), kMiB);
}

TEST(BombasAsan, NestedEntitiesAndHyphenatedCommentsAreRefusedBeforeParsing) {
    std::string dtd = "<!DOCTYPE r [<!ENTITY a0 \"hahahahahaha\">";
    for (int i = 1; i < 10; ++i) {
        dtd += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) dtd += "&a" + std::to_string(i - 1) + ";";
        dtd += "\">";
    }
    xml::TXmlErro erro;
    EXPECT_FALSE(xml::ParseExterno(dtd + "]><r>&a9;</r>", erro));
    EXPECT_EQ(erro.mensagem, "DTD não permitido");
    EXPECT_FALSE(xml::ParseExterno("<r><!--" + std::string(2 * kMiB, '-') + "--></r>", erro));
    EXPECT_EQ(erro.mensagem, "Comentário com \"--\" não permitido");
}

TEST(BombasAsan, TheSoapUnwrapOfARunOfOpeningsCopiesTheReplyOnlyOnce) {
    const std::string resposta =
        "<s:Body>" + std::string(4 * kMiB, '<') + "<p:nfeResultMsg><nfeResultMsg>1</nfeResultMsg></s:Body>";
    EXPECT_EQ(SepararResultado(resposta, {"nfeResultMsg"}), "1");
}

}  // namespace
}  // namespace zori
