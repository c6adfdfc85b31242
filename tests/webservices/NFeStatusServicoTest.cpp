// The status service's request and the rules of its reply that need no authority.
#include <gtest/gtest.h>

#include "security/XmlSupport.h"
#include "tests/support/ProcessoNoFuso.h"
#include "tests/webservices/ComponenteDeTeste.h"
#include "webservices/servicos/NFeStatusServico.h"

namespace zori {
namespace {

// The text is compared byte for byte and then checked against the schema, because each check
// misses what the other catches: a matching string can still break the schema, and a valid
// document can still differ in attribute order or spacing.
TEST(NFeStatusServico, TheRequestIsExactAndValidAgainstItsSchema) {
    TConsStatServ pedido("4.00", "xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "", true);
    pedido.tpAmb = TpcnTipoAmbiente::taProducao;
    pedido.cUF = 35;
    const std::string xml = pedido.GerarXML();
    EXPECT_EQ(xml,
              "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>1</tpAmb>"
              "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ>");

    // The schema and the parsed document are both asserted before use, since the validation below
    // takes their raw pointers and a failed load has to stop the test with the loader's message.
    const xml::TSchemaCompilado schema = xml::ObterSchema((test::PastaDeSchemas() / "consStatServ_v4.00.xsd").string());
    ASSERT_TRUE(schema.schema) << schema.erro.mensagem;
    xml::TXmlErro erro;
    const xml::TXmlDoc doc = xml::ParseSeguro(xml, erro);
    ASSERT_TRUE(doc);
    bool contextoFalhou = false;
    EXPECT_TRUE(xml::ValidarContraSchema(doc.get(), schema.schema.get(), erro, contextoFalhou)) << erro.mensagem;

    // Neither tpAmb nor cUF is set here and the last argument is false. The text then carries
    // tpAmb 2 and no cUF element at all, while the third argument is appended to the root's name:
    // consStatServ becomes consStatServTeste.
    TConsStatServ semUF("4.00", "xmlns=\"urn:x\"", "Teste", false);
    EXPECT_EQ(semUF.GerarXML(),
              "<consStatServTeste xmlns=\"urn:x\" versao=\"4.00\"><tpAmb>2</tpAmb><xServ>STATUS</xServ>"
              "</consStatServTeste>");
    const std::string nome = semUF.ObterNomeArquivo();
    // The suffix "-ped-sta.xml" takes 12 of the 26 characters, which leaves 14 in front whose
    // content is not checked.
    EXPECT_EQ(nome.size(), 26u);
    EXPECT_TRUE(nome.ends_with("-ped-sta.xml"));
}

// The adjustment always takes one hour off, whichever side of the clock the receipt lies on: with
// the clock at 10:00, 09:00 becomes 08:00 and 11:00 becomes 10:00. A gap of exactly 50 minutes
// (09:10) still counts as close enough and stays.
TEST(NFeStatusServico, OnlyTheSharedAuthoriserOfRSIsAdjustedByAnHourOutsideSummerTime) {
    const TDateTime agora = TDateTime::Encode(2026, 12, 12, 10, 0, 0);
    const std::string svrs = "https://nfce-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx";
    const std::string sp = "https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeStatusServico4.asmx";
    struct Caso {
        std::string_view nome;
        std::string url;
        TDateTime recebimento;
        int cUF;
        TDateTime agora;
        TDateTime esperado;
    };
    const Caso casos[] = {
        {"60 minutes away", svrs, agora.AddSeconds(-3600), 43, agora, agora.AddSeconds(-7200)},
        {"60 minutes ahead", svrs, agora.AddSeconds(3600), 43, agora, agora},
        {"within 50 minutes", svrs, agora.AddSeconds(-50 * 60), 43, agora, agora.AddSeconds(-50 * 60)},
        {"another authoriser", sp, agora.AddSeconds(-3600), 35, agora, agora.AddSeconds(-3600)},
        {"summer time in the state", svrs, TDateTime::Encode(2018, 12, 12, 9), 43, TDateTime::Encode(2018, 12, 12, 10),
         TDateTime::Encode(2018, 12, 12, 9)},
        {"no moment at all", svrs, TDateTime(), 43, agora, TDateTime()},
    };
    // Both sides are formatted down to the minute, so a difference in seconds alone would not fail
    // a case.
    for (const Caso& caso : casos)
        EXPECT_EQ(AjustarRecebimentoSVRS(caso.url, caso.recebimento, caso.cUF, caso.agora).Format("DD/MM/YYYY hh:nn"),
                  caso.esperado.Format("DD/MM/YYYY hh:nn"))
            << caso.nome;
}

TEST(NFeStatusServico, TheReplyReaderTakesEveryFieldWhateverThePrefix) {
    // The zone has to be in place before LerXml runs, as the reader turns the reply's offsets into
    // the process's local time; on a machine in another zone the two moments below would not
    // match.
    const quiravel::test::ProcessoNoFuso manaus("America/Manaus");
    TRetConsStatServ ret;
    ret.XmlRetorno =
        "<ns:retConsStatServ xmlns:ns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><ns:tpAmb>2</ns:tpAmb>"
        "<ns:verAplic>SP_NFCE_PL_009_V400</ns:verAplic><ns:cStat>109</ns:cStat>"
        "<ns:xMotivo>Serviço Paralisado sem Previsão</ns:xMotivo><ns:cUF>35</ns:cUF>"
        "<ns:dhRecbto>2026-12-12T10:15:00-03:00</ns:dhRecbto><ns:tMed>1</ns:tMed>"
        "<ns:dhRetorno>2026-12-12T12:00:00-03:00</ns:dhRetorno><ns:xObs>Manutenção &amp; testes</ns:xObs>"
        "</ns:retConsStatServ>";
    ASSERT_TRUE(ret.LerXml()) << ret.Erro();
    EXPECT_EQ(ret.versao, "4.00");
    EXPECT_EQ(ret.tpAmb, TZORiTipoAmbiente::taHomologacao);
    EXPECT_EQ(ret.verAplic, "SP_NFCE_PL_009_V400");
    EXPECT_EQ(ret.cStat, 109);
    EXPECT_EQ(ret.xMotivo, "Serviço Paralisado sem Previsão");
    EXPECT_EQ(ret.cUF, 35);
    // Read as the instant it names: an hour earlier on a clock in Manaus.
    EXPECT_EQ(ret.dhRecbto, TDateTime::Encode(2026, 12, 12, 9, 15));
    EXPECT_EQ(ret.tMed, 1);
    // 12:00 at -03:00 is 15:00 UTC, which is 11:00 in Manaus at -04:00.
    EXPECT_EQ(ret.dhRetorno, TDateTime::Encode(2026, 12, 12, 11));
    EXPECT_EQ(ret.xObs, "Manutenção & testes");

    // Three different failures: no text, XML that is not well formed because cStat is never
    // closed, and well-formed XML whose date can't be read. Each must return false and also leave
    // a message.
    for (std::string_view ruim : {"", "<retConsStatServ><cStat>107</retConsStatServ>",
                                  "<retConsStatServ><dhRecbto>ontem</dhRecbto></retConsStatServ>"}) {
        // A new reader for each text keeps one case's error from satisfying the next case's check.
        TRetConsStatServ outro;
        outro.XmlRetorno = ruim;
        EXPECT_FALSE(outro.LerXml()) << ruim;
        EXPECT_FALSE(outro.Erro().empty()) << ruim;
    }
}

}  // namespace
}  // namespace zori
