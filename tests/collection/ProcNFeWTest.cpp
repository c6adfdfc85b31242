/*
 * Checks how GerarXMLProcNFe joins an invoice and its authorisation protocol into one nfeProc
 * text. The protocol can come as a text in XML_prot, from the record's own fields, or from a saved
 * receipt-query or protocol-query reply. A test fills a TProcNFe, writes the files its paths name,
 * calls the function and then reads the return value, Gerador.ArquivoFormatoXML and
 * Gerador.ListaDeAlertas. The first fixture compares short handwritten texts; the second wraps a
 * signed invoice, so that the schema and the signature can judge the result.
 */
#include "collection/ProcNFeW.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/StrUtils.h"
#include "platform/TimeZoneConf.h"
#include "tests/collection/ColecaoFixture.h"
#include "tests/support/ConferenciaXml.h"
#include "tests/support/TempFolder.h"

namespace zori {
namespace {

// The same 44 digits stand in the Id of kNFe, after the letters NFe, and in the chNFe of kProt.
// That match makes them a pair, so a test that needs a foreign protocol replaces the key in kProt
// alone.
constexpr std::string_view kChave = "35240512345678000195650010000012341000012345";
const std::string kNFe = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" +
                         std::string(kChave) + "\"><ide/></infNFe><Signature/></NFe>";
const std::string kProt = "<protNFe versao=\"4.00\"><infProt><chNFe>" + std::string(kChave) +
                          "</chNFe><nProt>135240000000001</nProt><cStat>100</cStat></infProt></protNFe>";
constexpr std::string_view kCabecalho =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">";

class ProcNFeW : public ::testing::Test {
protected:
    // Binary mode keeps the bytes exactly as given, on Windows too. The stream is a temporary that
    // closes at the end of its statement, so the file is complete before its path is returned. A
    // second call with the same name replaces the content, which the loops below rely on.
    std::string Gravar(const std::string& nome, const std::string& texto) {
        const auto caminho = pasta.Path() / nome;
        std::ofstream(caminho, std::ios::binary) << texto;
        return caminho.string();
    }
    quiravel::test::TempFolder pasta;
    TProcNFe proc;
};

TEST_F(ProcNFeW, WrapsTheSignedDocumentAndItsProtocolOnOneLine) {
    proc.Versao = "4.00";
    proc.XML_NFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + kNFe;
    proc.XML_prot = kProt;
    EXPECT_TRUE(GerarXMLProcNFe(proc));
    EXPECT_EQ(proc.Gerador.ArquivoFormatoXML, std::string(kCabecalho) + kNFe + kProt + "</nfeProc>");

    // A document that is itself a processed one gives only its NFe element; its old
    // protocol is dropped.
    TProcNFe novo;
    novo.Versao = "4.00";
    novo.XML_NFe = proc.Gerador.ArquivoFormatoXML;
    novo.XML_prot = ReplaceAll(kProt, "135240000000001", "135240000000002");
    EXPECT_TRUE(GerarXMLProcNFe(novo));
    EXPECT_EQ(novo.Gerador.ArquivoFormatoXML, std::string(kCabecalho) + kNFe + novo.XML_prot + "</nfeProc>");
}

TEST_F(ProcNFeW, AHalfOrMixedUpPairIsAFailureAndWritesNothing) {
    struct Caso {
        std::string nfe, prot;
    };
    const Caso casos[] = {
        {kNFe, ""},
        {"", kProt},
        {kNFe, ReplaceAll(kProt, std::string(kChave), "35240512345678000195650010000099991000099999")},
        {"<NFe><infNFe Id=\"NFe" + std::string(kChave) + "\"/></NFe>", kProt},
    };
    for (const auto& caso : casos) {
        TProcNFe p;
        p.Versao = "4.00";
        // A marker for earlier output: a refused pair must leave it as it was, not clear it.
        p.Gerador.ArquivoFormatoXML = "anterior";
        p.XML_NFe = caso.nfe;
        p.XML_prot = caso.prot;
        EXPECT_FALSE(GerarXMLProcNFe(p)) << caso.nfe << caso.prot;
        EXPECT_EQ(p.Gerador.ArquivoFormatoXML, "anterior");
        EXPECT_EQ(p.Gerador.ListaDeAlertas.size(), 1u);
    }
}

TEST_F(ProcNFeW, FieldModeWritesEveryElementWithTheIdAndOffsetRules) {
    // The zone setting belongs to the whole process. Fixing it at -03:00 makes the expected offset
    // independent of the machine; the last line of the test puts the system mode back for the
    // tests that follow.
    TimeZoneConfProcesso().SetModo(TTimeZoneModoDeteccao::tzManual);
    TimeZoneConfProcesso().SetTimeZone("-03:00");
    proc.PathNFe = Gravar("nfe.xml", kNFe);
    proc.Versao = "4.00";
    proc.verAplic = "SP_NFE_PL_009_V4";
    proc.tpAmb = TpcnTipoAmbiente::taHomologacao;
    proc.dhRecbto = TDateTime::Encode(2024, 5, 6, 10, 16, 0);
    proc.nProt = "135240000000001";
    proc.cStat = 100;
    proc.xMotivo = "Autorizado o uso da NF-e";
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on the empty list of a success.
    EXPECT_TRUE(GerarXMLProcNFe(proc)) << proc.Gerador.ListaDeAlertas.front();
    EXPECT_EQ(proc.chNFe, kChave);
    // The Id is ID plus nProt, homologation becomes 2, and the time gains the offset. With no
    // digVal in the record and an empty Signature, the element is still written, but empty; cMsg
    // and xMsg are left out because no message is set.
    EXPECT_EQ(proc.XML_prot,
              "<protNFe versao=\"4.00\"><infProt Id=\"ID135240000000001\"><tpAmb>2</tpAmb>"
              "<verAplic>SP_NFE_PL_009_V4</verAplic><chNFe>" +
                  std::string(kChave) +
                  "</chNFe><dhRecbto>2024-05-06T10:16:00-03:00</dhRecbto><nProt>135240000000001</nProt>"
                  "<digVal></digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>");
    EXPECT_TRUE(proc.Gerador.ArquivoFormatoXML.ends_with(proc.XML_prot + "</nfeProc>"));

    TProcNFe antigo;
    antigo.PathNFe = proc.PathNFe;
    // Layout 2.00 writes the time without an offset although the zone is still set, and a number
    // that already starts with ID is not prefixed again: ID999 stays ID999.
    antigo.Versao = "2.00";
    antigo.nProt = "ID999";
    antigo.dhRecbto = proc.dhRecbto;
    GerarXMLProcNFe(antigo);
    EXPECT_NE(antigo.XML_prot.find("<infProt Id=\"ID999\">"), std::string::npos);
    EXPECT_NE(antigo.XML_prot.find("<dhRecbto>2024-05-06T10:16:00</dhRecbto>"), std::string::npos);
    TimeZoneConfProcesso().SetModo(TTimeZoneModoDeteccao::tzSistema);
}

TEST_F(ProcNFeW, ReceiptReplyModeTakesOnlyTheProtocolOfThisKey) {
    // A complete protocol of another document, with its own number. It goes first in the reply, so
    // a search that stopped at the first protNFe would return 135249999999999.
    const std::string outro =
        ReplaceAll(ReplaceAll(kProt, std::string(kChave), "35240512345678000195650010000099991000099999"),
                   "135240000000001", "135249999999999");
    proc.PathNFe = Gravar("nfe.xml", kNFe);
    proc.Versao = "4.00";
    proc.nProt = "135000000000000";  // a number held before must not pull in the first element
    proc.PathRetConsReciNFe = Gravar("rec.xml", "<retConsReciNFe>" + outro + kProt + "</retConsReciNFe>");
    EXPECT_TRUE(GerarXMLProcNFe(proc));
    EXPECT_EQ(proc.nProt, "135240000000001");
    // The protocol is copied from the reply as it stands: no Id is added to infProt, unlike the
    // modes that rebuild it from fields.
    EXPECT_EQ(proc.XML_prot, kProt);

    TProcNFe semChave;
    semChave.PathNFe = proc.PathNFe;
    semChave.Versao = "4.00";
    semChave.PathRetConsReciNFe = Gravar("rec2.xml", "<retConsReciNFe>" + outro + outro + "</retConsReciNFe>");
    EXPECT_FALSE(GerarXMLProcNFe(semChave));
    EXPECT_EQ(semChave.Gerador.ListaDeAlertas.size(), 2u);
}

TEST_F(ProcNFeW, ProtocolReplyModeTakesEveryFieldFromTheProtocolPart) {
    // The reply's own fields come first and differ from the protocol's.
    const std::string cabecalho = "<retConsSitNFe versao=\"4.00\"><tpAmb>1</tpAmb><verAplic>RESPOSTA</verAplic>";
    // Left open after xMotivo so that a row can add a cMsg and xMsg pair inside infProt before it
    // closes the tags.
    const std::string infProt =
        "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_PL</verAplic><chNFe>" + std::string(kChave) +
        "</chNFe><dhRecbto>2024-05-06T10:16:00-03:00</dhRecbto><nProt>111</nProt><digVal>DV=</digVal>"
        "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>";
    struct Caso {
        std::string resposta;
        std::string protocolo;  // expected XML_prot; empty: an alert and no wrapper
    };
    // The status of the reply selects the part to read. With 100 it is protNFe; with 101 it is
    // infCanc, whose number 222 and time replace those of the authorisation while digVal stays
    // DV=. The last row has status 101 and a complete protNFe but no cancellation, and is still
    // refused.
    const Caso casos[] = {
        {cabecalho + "<cStat>100</cStat><xMotivo>Consulta</xMotivo><chNFe>outra</chNFe>" + infProt +
             "</infProt></protNFe></retConsSitNFe>",
         "<protNFe versao=\"4.00\"><infProt Id=\"ID111\"><tpAmb>2</tpAmb><verAplic>SP_PL</verAplic><chNFe>" +
             std::string(kChave) +
             "</chNFe><dhRecbto>2024-05-06T10:16:00-03:00</dhRecbto><nProt>111</nProt><digVal>DV=</digVal>"
             "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>"},
        // The message pair of the protocol, not the reply's; an empty xMsg gives no pair.
        {cabecalho + "<cStat>100</cStat><xMotivo>Consulta</xMotivo><cMsg>9</cMsg><xMsg>da resposta</xMsg>" + infProt +
             "<cMsg>7</cMsg><xMsg>Aviso</xMsg></infProt></protNFe></retConsSitNFe>",
         "<protNFe versao=\"4.00\"><infProt Id=\"ID111\"><tpAmb>2</tpAmb><verAplic>SP_PL</verAplic><chNFe>" +
             std::string(kChave) +
             "</chNFe><dhRecbto>2024-05-06T10:16:00-03:00</dhRecbto><nProt>111</nProt><digVal>DV=</digVal>"
             "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo><cMsg>7</cMsg><xMsg>Aviso</xMsg>"
             "</infProt></protNFe>"},
        // A cancelled document: the cancellation part, with the authorisation's digest.
        {cabecalho + "<cStat>101</cStat><xMotivo>Cancelamento homologado</xMotivo>" + infProt +
             "</infProt></protNFe><retCancNFe><infCanc><tpAmb>2</tpAmb><verAplic>SP_CANC</verAplic><cStat>101</cStat>"
             "<xMotivo>Cancelamento de NF-e homologado</xMotivo><chNFe>" +
             std::string(kChave) +
             "</chNFe><dhRecbto>2024-05-07T09:00:00-03:00</dhRecbto><nProt>222</nProt></infCanc></retCancNFe>"
             "</retConsSitNFe>",
         "<protNFe versao=\"4.00\"><infProt Id=\"ID222\"><tpAmb>2</tpAmb><verAplic>SP_CANC</verAplic><chNFe>" +
             std::string(kChave) +
             "</chNFe><dhRecbto>2024-05-07T09:00:00-03:00</dhRecbto><nProt>222</nProt><digVal>DV=</digVal>"
             "<cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo></infProt></protNFe>"},
        // A reply without the protocol part the status points at.
        {cabecalho + "<cStat>217</cStat><xMotivo>NF-e nao consta</xMotivo></retConsSitNFe>", ""},
        {cabecalho + "<cStat>101</cStat><xMotivo>Cancelamento homologado</xMotivo>" + infProt +
             "</infProt></protNFe></retConsSitNFe>",
         ""},
    };
    for (const auto& caso : casos) {
        TProcNFe p;
        p.PathNFe = Gravar("nfe.xml", kNFe);
        p.Versao = "4.00";
        p.PathRetConsSitNFe = Gravar("sit.xml", caso.resposta);
        EXPECT_EQ(GerarXMLProcNFe(p), !caso.protocolo.empty()) << caso.resposta;
        EXPECT_EQ(p.XML_prot, caso.protocolo);
        if (caso.protocolo.empty()) {
            ASSERT_EQ(p.Gerador.ListaDeAlertas.size(), 1u);
            EXPECT_NE(p.Gerador.ListaDeAlertas[0].find("XR01"), std::string::npos) << p.Gerador.ListaDeAlertas[0];
        }
    }
}

TEST_F(ProcNFeW, AWrapperThatWouldNotBeWellFormedIsAnAlertAndWritesNothing) {
    struct Caso {
        std::string prot;
        const char* alerta;
    };
    // Two rows break the XML itself, with a bare ampersand and with an unclosed infProt. The third
    // is well formed but its digVal outro= disagrees with the document's DV=, which has its own
    // alert code.
    const Caso casos[] = {
        {ReplaceAll(kProt, "<cStat>100</cStat>", "<xMotivo>A & B</xMotivo><cStat>100</cStat>"), "XR10"},
        {ReplaceAll(kProt, "</infProt>", ""), "XR10"},
        {ReplaceAll(kProt, "<cStat>", "<digVal>outro=</digVal><cStat>"), "XR09"},
    };
    for (const auto& caso : casos) {
        TProcNFe p;
        p.Versao = "4.00";
        p.Gerador.ArquivoFormatoXML = "anterior";
        // kNFe has an empty Signature, so a digest is put in for the third row to contradict. The
        // other two rows carry no digVal and so get past that comparison.
        p.XML_NFe = ReplaceAll(kNFe, "<Signature/>", "<Signature><DigestValue>DV=</DigestValue></Signature>");
        p.XML_prot = caso.prot;
        EXPECT_FALSE(GerarXMLProcNFe(p)) << caso.prot;
        EXPECT_EQ(p.Gerador.ArquivoFormatoXML, "anterior");
        ASSERT_EQ(p.Gerador.ListaDeAlertas.size(), 1u);
        EXPECT_NE(p.Gerador.ListaDeAlertas[0].find(caso.alerta), std::string::npos) << p.Gerador.ListaDeAlertas[0];
    }
    // A protocol handed over with the reply's declaration loses it.
    TProcNFe p;
    p.Versao = "4.00";
    p.XML_NFe = kNFe;
    // A byte order mark, the declaration and the line break after it all have to be removed, or
    // they would stand in the middle of the wrapper.
    p.XML_prot = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + kProt;
    EXPECT_TRUE(GerarXMLProcNFe(p));
    EXPECT_EQ(p.Gerador.ArquivoFormatoXML, std::string(kCabecalho) + kNFe + kProt + "</nfeProc>");
}

TEST_F(ProcNFeW, MissingFilesAndKeysAreAlerts) {
    struct Caso {
        std::string pathNFe, recibo, situacao;
        std::size_t alertas;
    };
    const std::string nfe = Gravar("nfe.xml", kNFe);
    const std::string semId = Gravar("semid.xml", "<NFe xmlns=\"x\"/>");
    // Alerts gather within a call instead of stopping at the first. The last two rows have a good
    // document and fail on the missing reply file alone.
    const Caso casos[] = {
        {(pasta.Path() / "falta.xml").string(), "", "", 3},  // XR04, XR01 and XR06
        {semId, "", "", 2},                                  // XR01 and XR06
        {nfe, (pasta.Path() / "falta-rec.xml").string(), "", 1},
        {nfe, "", (pasta.Path() / "falta-sit.xml").string(), 1},
    };
    for (const auto& caso : casos) {
        TProcNFe p;
        p.Versao = "4.00";
        p.PathNFe = caso.pathNFe;
        p.PathRetConsReciNFe = caso.recibo;
        p.PathRetConsSitNFe = caso.situacao;
        EXPECT_FALSE(GerarXMLProcNFe(p));
        EXPECT_EQ(p.Gerador.ListaDeAlertas.size(), caso.alertas) << caso.pathNFe << caso.recibo << caso.situacao;
    }
    // A found element comes back with its tags. One that never closes counts as absent and gives
    // an empty element, not the text up to the end.
    EXPECT_EQ(PreencherTAG("a", "<x><a>1</a></x>"), "<a>1</a>");
    EXPECT_EQ(PreencherTAG("a", "<x><a>1</x>"), "<a></a>");
}

}  // namespace
}  // namespace zori

namespace zori {
namespace {

// A consumer invoice generated and signed by the collection, to be wrapped.
class ProcNFeWAssinada : public teste::NFCeAssinadaComProtocolo {
protected:
    // A record whose fields are the authorisation's, its document in a file.
    TProcNFe PorCampos(const std::string& xMsg) {
        TProcNFe p;
        p.PathNFe = Gravar("nfe.xml", assinada);
        p.Versao = "4.00";
        p.tpAmb = TpcnTipoAmbiente::taHomologacao;
        p.verAplic = "SP_NFCE_PL_009_V400";
        p.dhRecbto = TDateTime::Encode(2026, 12, 12, 10, 31, 5);
        p.nProt = std::string(kProtocolo);
        // Must agree with the DigestValue of the signed invoice, or the wrapper would be refused
        // as in the XR09 row above.
        p.digVal = digest;
        p.cStat = 100;
        p.xMotivo = "Autorizado o uso da NF-e";
        p.cMsg = xMsg.empty() ? 0 : 7;
        p.xMsg = xMsg;
        return p;
    }
};

TEST_F(ProcNFeWAssinada, EveryModeWritesADocumentTheSchemaAcceptsAndTheVerifierTrusts) {
    // Offset 25 is where the nine-digit invoice number starts: 2 digits of state, 4 of year and
    // month, 14 of CNPJ, 2 of model and 3 of series. The result is another document's key of the
    // same length.
    const std::string outraChave = std::string(chave).replace(25, 9, "000000999");
    std::vector<std::pair<const char*, TProcNFe>> modos;

    TProcNFe texto;
    texto.Versao = "4.00";
    texto.XML_NFe = assinada;
    texto.XML_prot = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Protocolo(chave);
    modos.emplace_back("texts given", texto);
    modos.emplace_back("record fields", PorCampos(""));
    // The ampersand and the angle brackets have to be escaped on the way into xMsg; unescaped they
    // would make the wrapper malformed.
    modos.emplace_back("record fields with a message", PorCampos("Aviso da SEFAZ: A & B <C>"));

    TProcNFe recibo;
    recibo.PathNFe = Gravar("nfe.xml", assinada);
    recibo.Versao = "4.00";
    recibo.PathRetConsReciNFe = Gravar("rec.xml", "<retConsReciNFe versao=\"4.00\"><cStat>104</cStat>" +
                                                      Protocolo(outraChave) + Protocolo(chave) + "</retConsReciNFe>");
    modos.emplace_back("receipt-query reply", recibo);

    TProcNFe situacao;
    situacao.PathNFe = recibo.PathNFe;
    situacao.Versao = "4.00";
    situacao.PathRetConsSitNFe = Gravar("sit.xml",
                                        "<retConsSitNFe versao=\"4.00\"><tpAmb>1</tpAmb><verAplic>RESPOSTA</verAplic>"
                                        "<cStat>100</cStat><xMotivo>Consulta</xMotivo><cUF>35</cUF>" +
                                            Protocolo(chave) + "</retConsSitNFe>");
    modos.emplace_back("protocol-query reply", situacao);

    for (auto& [modo, proc] : modos) {
        ASSERT_TRUE(GerarXMLProcNFe(proc)) << modo << ": " << proc.Gerador.ListaDeAlertas.front();
        const std::string& processada = proc.Gerador.ArquivoFormatoXML;
        EXPECT_EQ(quiravel::test::ErrosDeSchema(processada, "procNFe_v4.00.xsd"), "") << modo;
        // The signature covers infNFe, so it verifies only if wrapping left that element's signed
        // content unchanged. The verifier is given a file path, hence the write.
        EXPECT_TRUE(quiravel::test::AssinaturaConfere(Gravar("proc.xml", processada), "infNFe")) << modo;
    }
}

}  // namespace
}  // namespace zori
