// The whole consumer invoice as it goes out, checked against the official schema.
#include <gtest/gtest.h>

#include <tuple>

#include "NFeWFixture.h"

namespace zori::teste {
namespace {

using Matriz = std::tuple<TpcnCRT, TpcnTipoAmbiente, TpcnConsumidorFinal, TForcarGeracaoTag, TForcarGeracaoTag>;

// Carries no state of its own; it only ties the option tuple to the test, and each run builds its
// own document.
class NFCeCompletaNoSchema : public testing::TestWithParam<Matriz> {};

// Runs once for each combination of the matrix below. The writer's own alerts and the schema are
// checked apart, since a document can pass one and fail the other.
TEST_P(NFCeCompletaNoSchema, ValidaSemAlertas) {
    const auto [CRT, tpAmb, indFinal, f938, f906] = GetParam();
    const auto documento = NFCeCompleta({CRT, tpAmb, indFinal, f938, f906});
    const std::string& xml = documento->escritor.Gerador.ArquivoFormatoXML;
    EXPECT_EQ(documento->Alertas(), std::vector<std::string>{});
    EXPECT_EQ(ValidarNFe400(xml), "") << xml;

    // The fixture fills both CSOSN and CST on each item, and CRT decides which one is written. The
    // first item is 102 or 40, the second 500 or 60, so the group name shows the choice.
    const bool simples = CRT == TpcnCRT::crtSimplesNacional;
    EXPECT_EQ(Filhos(xml, "ICMS", 0).front(), simples ? "ICMSSN102" : "ICMS40");
    EXPECT_EQ(Filhos(xml, "ICMS", 1).front(), simples ? "ICMSSN500" : "ICMS60");
    EXPECT_EQ(Texto(xml, "uCom"), "UN");
    // A 20-byte digest takes 28 characters in base64, padding included.
    EXPECT_EQ(Texto(xml, "hashCSRT").size(), 28u);
}

// "CRT1_tpAmb2_indFinal1_938Nunca_906Sempre"
std::string NomeDaMatriz(const testing::TestParamInfo<Matriz>& info) {
    // Indexed by the numeric value of TForcarGeracaoTag, so the order here must follow that enum.
    // The names use only letters, digits and underscores, as GoogleTest requires, and must differ
    // between combinations.
    static const char* const kForcar[] = {"Nunca", "SomenteProducao", "SomenteHomologacao", "Sempre"};
    const auto [CRT, tpAmb, indFinal, f938, f906] = info.param;
    return "CRT" + CRTToStr(CRT) + "_tpAmb" + TpAmbToStr(tpAmb) + "_indFinal" + ConsumidorFinalToStr(indFinal) +
           "_938" + kForcar[static_cast<int>(f938)] + "_906" + kForcar[static_cast<int>(f906)];
}

// 2 x 2 x 2 x 3 x 2 values give 48 documents. The tuple order must match Matriz, because the test
// and the name function unpack it by position.
INSTANTIATE_TEST_SUITE_P(
    MatrizDeOpcoes, NFCeCompletaNoSchema,
    testing::Combine(testing::Values(TpcnCRT::crtSimplesNacional, TpcnCRT::crtRegimeNormal),
                     testing::Values(TpcnTipoAmbiente::taHomologacao, TpcnTipoAmbiente::taProducao),
                     testing::Values(TpcnConsumidorFinal::cfConsumidorFinal, TpcnConsumidorFinal::cfNao),
                     testing::Values(TForcarGeracaoTag::fgtNunca, TForcarGeracaoTag::fgtSempre,
                                     TForcarGeracaoTag::fgtSomenteProducao),
                     testing::Values(TForcarGeracaoTag::fgtNunca, TForcarGeracaoTag::fgtSempre)),
    NomeDaMatriz);

TEST(NFCeCompleta, GruposNaOrdemDoLeiauteComPagamentoETroco) {
    const auto documento = NFCeCompleta();
    const std::string& xml = documento->escritor.Gerador.ArquivoFormatoXML;
    EXPECT_EQ(Filhos(xml, "NFe"), (std::vector<std::string>{"infNFe", "infNFeSupl", "Signature"}));
    EXPECT_EQ(Filhos(xml, "infNFe"), (std::vector<std::string>{"ide", "emit", "dest", "det", "det", "total", "transp",
                                                               "pag", "infAdic", "infRespTec"}));
    EXPECT_EQ(Filhos(xml, "pag"), (std::vector<std::string>{"detPag", "detPag", "vTroco"}));
    EXPECT_EQ(Filhos(xml, "detPag", 1), (std::vector<std::string>{"tPag", "vPag", "card"}));
    // The payments of 60 and 30 add up to 90 against a total of 80, which leaves 10 in change.
    EXPECT_EQ(Texto(xml, "vTroco"), "10.00");
    EXPECT_EQ(Texto(xml, "tBand"), "01");
    EXPECT_EQ(Filhos(xml, "PIS", 0), std::vector<std::string>{"PISOutr"});
    EXPECT_EQ(Filhos(xml, "PISOutr", 1), (std::vector<std::string>{"CST", "vBC", "pPIS", "vPIS"}));
    // Occurrences count from zero over the whole document. The Simples ICMS groups write CSOSN
    // instead of CST, so the first two CST elements are the 49 of the first item's PIS and COFINS,
    // and the third is the 99 of the second item's PIS.
    EXPECT_EQ(Texto(xml, "CST", 2), "99");
    // The homologation texts replace the recipient's name and the first item's description.
    EXPECT_EQ(Texto(xml, "xNome", 1), "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    EXPECT_EQ(Texto(xml, "xProd", 0), "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    EXPECT_EQ(Texto(xml, "xProd", 1), "PROTETOR SOLAR FPS 50");
    EXPECT_EQ(Texto(xml, "infCpl"), "Emitida em contingencia & sem comunicacao");
}

// The authority's published example of the technical-contact hash, reached through the
// writer: the key it builds from the model and the hash it writes from that key.
TEST(NFeW, HashCSRTDoExemploPublicado) {
    TDocumento documento;
    // Starts from the common invoice, then overrides the fields that make up the access key.
    PreencherNFCe(documento.nfe);
    TIde& ide = documento.nfe.Ide;
    ide.cUF = 41;
    ide.dEmi = TDateTime::Encode(2018, 6, 20, 9, 0, 0);
    ide.modelo = 55;
    ide.serie = 890;
    ide.nNF = 604;
    ide.tpEmis = TpcnTipoEmissao::teNormal;
    ide.cNF = 2819069;
    documento.nfe.Emit.CNPJCPF = "78393592000146";
    documento.escritor.IdCSRT = 1;
    documento.escritor.CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
    const std::string& xml = documento.Gerar();
    // The key reads 41, 1806 for June 2018, the 14-digit CNPJ, 55, 890, 000000604, 1, 02819069 and
    // the check digit 7. Short numbers are padded with zeros on the left, as 604 and 2819069 show.
    EXPECT_EQ(documento.escritor.ChaveNFe(), "41180678393592000146558900000006041028190697");
    // Generating also stores the computed check digit back in the model.
    EXPECT_EQ(documento.nfe.Ide.cDV, 7);
    EXPECT_EQ(Texto(xml, "idCSRT"), "01");
    EXPECT_EQ(Texto(xml, "hashCSRT"), "aWv6LeEM4X6u4+qBI2OYZ8grigw=");
}

TEST(NFeW, SemCSRTOuSemIdentificadorNaoHaHash) {
    for (const auto& [id, csrt] : {std::pair{0, "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"}, std::pair{1, ""}}) {
        TDocumento documento;
        PreencherNFCe(documento.nfe);
        documento.escritor.IdCSRT = id;
        documento.escritor.CSRT = csrt;
        const std::string& xml = documento.Gerar();
        // The group itself stays, but ends at fone: idCSRT and hashCSRT are left out together, not
        // just the hash.
        EXPECT_EQ(Filhos(xml, "infRespTec"), (std::vector<std::string>{"CNPJ", "xContato", "email", "fone"}));
    }
}

}  // namespace
}  // namespace zori::teste
