#include "collection/ProcNFeW.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/StrUtils.h"
#include "platform/TimeZoneConf.h"
#include "tests/support/TempFolder.h"

namespace zori {
namespace {

constexpr std::string_view kChave = "35240512345678000195650010000012341000012345";
const std::string kNFe = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" +
                         std::string(kChave) + "\"><ide/></infNFe><Signature/></NFe>";
const std::string kProt = "<protNFe versao=\"4.00\"><infProt><chNFe>" + std::string(kChave) +
                          "</chNFe><nProt>135240000000001</nProt><cStat>100</cStat></infProt></protNFe>";
constexpr std::string_view kCabecalho =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">";

class ProcNFeW : public ::testing::Test {
protected:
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
        p.Gerador.ArquivoFormatoXML = "anterior";
        p.XML_NFe = caso.nfe;
        p.XML_prot = caso.prot;
        EXPECT_FALSE(GerarXMLProcNFe(p)) << caso.nfe << caso.prot;
        EXPECT_EQ(p.Gerador.ArquivoFormatoXML, "anterior");
        EXPECT_EQ(p.Gerador.ListaDeAlertas.size(), 1u);
    }
}

TEST_F(ProcNFeW, FieldModeWritesEveryElementWithTheIdAndOffsetRules) {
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
    EXPECT_TRUE(GerarXMLProcNFe(proc)) << proc.Gerador.ListaDeAlertas.front();
    EXPECT_EQ(proc.chNFe, kChave);
    EXPECT_EQ(proc.XML_prot,
              "<protNFe versao=\"4.00\"><infProt Id=\"ID135240000000001\"><tpAmb>2</tpAmb>"
              "<verAplic>SP_NFE_PL_009_V4</verAplic><chNFe>" + std::string(kChave) +
                  "</chNFe><dhRecbto>2024-05-06T10:16:00-03:00</dhRecbto><nProt>135240000000001</nProt>"
                  "<digVal></digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo><cMsg>0</cMsg>"
                  "<xMsg></xMsg></infProt></protNFe>");
    EXPECT_TRUE(proc.Gerador.ArquivoFormatoXML.ends_with(proc.XML_prot + "</nfeProc>"));

    TProcNFe antigo;
    antigo.PathNFe = proc.PathNFe;
    antigo.Versao = "2.00";
    antigo.nProt = "ID999";
    antigo.dhRecbto = proc.dhRecbto;
    GerarXMLProcNFe(antigo);
    EXPECT_NE(antigo.XML_prot.find("<infProt Id=\"ID999\">"), std::string::npos);
    EXPECT_NE(antigo.XML_prot.find("<dhRecbto>2024-05-06T10:16:00</dhRecbto>"), std::string::npos);
    TimeZoneConfProcesso().SetModo(TTimeZoneModoDeteccao::tzSistema);
}

TEST_F(ProcNFeW, ReceiptReplyModeTakesOnlyTheProtocolOfThisKey) {
    const std::string outro = ReplaceAll(ReplaceAll(kProt, std::string(kChave), "35240512345678000195650010000099991000099999"),
                                         "135240000000001", "135249999999999");
    proc.PathNFe = Gravar("nfe.xml", kNFe);
    proc.Versao = "4.00";
    proc.nProt = "135000000000000";  // a number held before must not pull in the first element
    proc.PathRetConsReciNFe = Gravar("rec.xml", "<retConsReciNFe>" + outro + kProt + "</retConsReciNFe>");
    EXPECT_TRUE(GerarXMLProcNFe(proc));
    EXPECT_EQ(proc.nProt, "135240000000001");
    EXPECT_EQ(proc.XML_prot, kProt);

    TProcNFe semChave;
    semChave.PathNFe = proc.PathNFe;
    semChave.Versao = "4.00";
    semChave.PathRetConsReciNFe = Gravar("rec2.xml", "<retConsReciNFe>" + outro + outro + "</retConsReciNFe>");
    EXPECT_FALSE(GerarXMLProcNFe(semChave));
    EXPECT_EQ(semChave.Gerador.ListaDeAlertas.size(), 2u);
}

TEST_F(ProcNFeW, ProtocolReplyModeRebuildsTheProtocol) {
    const std::string resposta =
        "<retConsSitNFe><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>101</cStat><xMotivo>Cancelamento homologado"
        "</xMotivo><chNFe>" + std::string(kChave) +
        "</chNFe><protNFe><infProt><dhRecbto>2024-05-06T10:16:00-03:00</dhRecbto><nProt>111</nProt><cStat>100"
        "</cStat></infProt></protNFe><infCanc><dhRecbto>2024-05-07T09:00:00-03:00</dhRecbto><nProt>222</nProt>"
        "</infCanc></retConsSitNFe>";
    proc.PathNFe = Gravar("nfe.xml", kNFe);
    proc.Versao = "4.00";
    proc.PathRetConsSitNFe = Gravar("sit.xml", resposta);
    EXPECT_TRUE(GerarXMLProcNFe(proc));
    EXPECT_EQ(proc.XML_prot,
              "<protNFe versao=\"4.00\"><infProt Id=\"ID222\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><chNFe>" +
                  std::string(kChave) +
                  "</chNFe><dhRecbto>2024-05-07T09:00:00-03:00</dhRecbto><nProt>222</nProt><digVal></digVal>"
                  "<cStat>101</cStat><xMotivo>Cancelamento homologado</xMotivo><cMsg></cMsg><xMsg></xMsg>"
                  "</infProt></protNFe>");
}

TEST_F(ProcNFeW, MissingFilesAndKeysAreAlerts) {
    struct Caso {
        std::string pathNFe, recibo, situacao;
        std::size_t alertas;
    };
    const std::string nfe = Gravar("nfe.xml", kNFe);
    const std::string semId = Gravar("semid.xml", "<NFe xmlns=\"x\"/>");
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
    EXPECT_EQ(PreencherTAG("a", "<x><a>1</a></x>"), "<a>1</a>");
    EXPECT_EQ(PreencherTAG("a", "<x><a>1</x>"), "<a></a>");
}

}  // namespace
}  // namespace zori
