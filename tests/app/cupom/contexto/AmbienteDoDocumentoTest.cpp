// A monitor works only the coupons whose document is of its own environment: the environment
// read from the document, and a monitor in homologation pointed at the live store, which
// leaves the real sales the till asked to settle or cancel as they are, and whose banner says
// how many of the store's sales it left alone.
#include "app/cupom/contexto/AmbienteDoDocumento.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/app/LojaFixture.h"
#include "tests/support/NfceFixture.h"

namespace quiravel::test {
namespace {

using zori::TpcnTipoAmbiente;

std::string Documento(int Ambiente) {
    zori::test::TOpcoesNfce opcoes;
    opcoes.Ambiente = Ambiente;
    return zori::test::NfceDeTeste(opcoes);
}

TEST(AmbienteDoDocumento, IsTheTpAmbOfTheDocumentsIdentificationAndNothingWhenItNamesNone) {
    // A processed document whose protocol names the other environment: the document decides.
    std::string processado = "<nfeProc versao=\"4.00\">" + Documento(1) +
                             "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb></infProt></protNFe></nfeProc>";
    const std::string semIde = "<NFe><infNFe Id=\"NFe1\" versao=\"4.00\"><tpAmb>1</tpAmb></infNFe></NFe>";
    std::string codigoDesconhecido = Documento(2);
    codigoDesconhecido.replace(codigoDesconhecido.find("<tpAmb>2</tpAmb>"), 16, "<tpAmb>3</tpAmb>");
    std::string semCodigo = Documento(2);
    semCodigo.erase(semCodigo.find("<tpAmb>2</tpAmb>"), 16);
    const struct {
        const char* nome;
        std::string xml;
        std::optional<TpcnTipoAmbiente> ambiente;
    } casos[] = {
        {"production", Documento(1), TpcnTipoAmbiente::taProducao},
        {"homologation", Documento(2), TpcnTipoAmbiente::taHomologacao},
        {"processed", processado, TpcnTipoAmbiente::taProducao},
        {"tpAmb outside ide", semIde, std::nullopt},
        {"unknown code", codigoDesconhecido, std::nullopt},
        {"no tpAmb", semCodigo, std::nullopt},
        {"no document", "isto não é um documento", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& caso : casos) EXPECT_EQ(AmbienteDoDocumento(caso.xml), caso.ambiente) << caso.nome;
}

TEST(AmbienteDoDocumento, AHomologationMonitorWorksOnlyWhatItCanShowToBeItsOwn) {
    const auto producao = TpcnTipoAmbiente::taProducao;
    const auto homologacao = TpcnTipoAmbiente::taHomologacao;
    const struct {
        std::optional<TpcnTipoAmbiente> documento;
        TpcnTipoAmbiente monitor;
        bool trabalha;
    } casos[] = {
        {producao, producao, true},     {homologacao, homologacao, true}, {producao, homologacao, false},
        {homologacao, producao, false}, {std::nullopt, producao, true},   {std::nullopt, homologacao, false},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(DoAmbiente(caso.documento, caso.monitor), caso.trabalha)
            << (caso.documento ? zori::TpAmbToStr(*caso.documento) : std::string("none")) << " / "
            << zori::TpAmbToStr(caso.monitor);
}

// The fixture's monitor works in homologation.
class MonitorDeHomologacao : public LojaFixture {};

TEST_F(MonitorDeHomologacao, LeavesTheRealSalesTheTillAskedToSettleOrCancelAsTheyAreWithOneLogLineEach) {
    InserirCupomComXml(1, "X", VendaReal(501));
    InserirCupomComXml(2, "*", VendaReal(502));
    DefinirTexto(2, "PROTOCOLO", "135260000000502");
    // A test sale beside them is worked as ever.
    InserirCupomComXml(3, "?", OpcoesDoCupom(503));
    // A real number the till never sent: its key the till's zeros, and no document that could
    // show it to be homologation's.
    InserirCupomComXml(4, "X", VendaReal(504));
    DefinirTexto(4, "CHAVENFE", "NFe" + std::string(44, '0'));
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET XMLNFE = NULL WHERE SEQUENCIAL = 4;\n");

    Ciclo();

    EXPECT_EQ(Situacao(1), "X/-/-") << LogDoMes();
    EXPECT_EQ(Situacao(2), "*/-/-") << LogDoMes();
    EXPECT_EQ(Situacao(3), "I/Y/-") << LogDoMes();
    EXPECT_EQ(Situacao(4), "X/-/-") << LogDoMes();
    // Only the test sale reached the authority: the consultations of its key under either
    // emission type, and its voiding.
    EXPECT_EQ(Pedidos("consulta"), 2) << LogDoMes();
    EXPECT_EQ(Pedidos("evento"), 0) << LogDoMes();
    EXPECT_EQ(Pedidos("inutilizacao"), 1) << LogDoMes();
    EXPECT_EQ(Coluna("SELECT COUNT(*) FROM XML_CANCELAMENTO"), "0");
    EXPECT_EQ(Coluna("SELECT COUNT(*) FROM XML_INUTILIZACAO WHERE NUMEROINICIAL <> 503"), "0");
    const std::string log = LogDoMes();
    for (const char* cupom : {"Cupom 1/501", "Cupom 1/502"}) {
        const std::size_t linha = log.find(cupom);
        ASSERT_NE(linha, std::string::npos) << cupom << "\n" << log;
        const std::string texto = log.substr(linha, log.find('\n', linha) - linha);
        EXPECT_NE(texto.find("é do ambiente de produção (tpAmb 1) e este monitor trabalha em homologação (tpAmb 2)"),
                  std::string::npos)
            << texto;
        EXPECT_EQ(log.find(cupom, linha + 1), std::string::npos) << "more than one line for " << cupom << "\n" << log;
    }
    const std::size_t semDocumento = log.find("Cupom 1/504");
    ASSERT_NE(semDocumento, std::string::npos) << log;
    EXPECT_NE(log.find("O cupom não tem documento que diga o seu ambiente e este monitor trabalha em homologação",
                       semDocumento),
              std::string::npos)
        << log;
}

// A monitor in homologation left on the live till sends none of the store's sales: its banner
// says how many it left alone, whatever their status, as the other states that send nothing
// do, and once none is left, that it works in homologation.
TEST_F(MonitorDeHomologacao, ItsBannerCountsTheRealSalesItLeftAloneUntilNoneIsLeft) {
    InserirCupomComXml(1, "G", VendaReal(511));
    InserirCupomComXml(2, "C", VendaReal(512));
    InserirCupomComXml(3, "X", VendaReal(513));
    InserirCupomComXml(4, "G", OpcoesDoCupom(514));

    Ciclo();

    EXPECT_EQ(Situacao(4), "E/-/-") << LogDoMes();
    EXPECT_EQ(Situacao(1) + " " + Situacao(2) + " " + Situacao(3), "G/-/- C/-/- X/-/-");
    ASSERT_TRUE(view.Panel2Visible) << LogDoMes();
    EXPECT_EQ(view.Panel2Caption, "3 cupons de produção deixados de lado: este monitor trabalha em homologação");
    EXPECT_EQ(view.LblPendentes, "Cupons Pendentes: 3");

    // The monitor in production settled them.
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = 'E' WHERE SEQUENCIAL IN (1, 2, 3);\n");
    Ciclo();
    EXPECT_EQ(Faixa(), TDM::kFaixaEmHomologacao);
}

// The other way round: a monitor in production beside a sale the till wrote for homologation.
TEST_F(MonitorDeHomologacao, InProductionItsBannerCountsATestSaleItLeftAlone) {
    EscreverVeldrix(db.Server().host, db.Path());
    InserirCupomComXml(1, "G", OpcoesDoCupom(521));

    Ciclo();

    EXPECT_EQ(view.LblAmbiente, "Ambiente: Produção");
    EXPECT_EQ(Situacao(1), "G/-/-") << LogDoMes();
    EXPECT_EQ(Pedidos("autorizacao"), 0);
    ASSERT_TRUE(view.Panel2Visible) << LogDoMes();
    EXPECT_EQ(view.Panel2Caption, "1 cupom de homologação deixado de lado: este monitor trabalha em produção");
}

}  // namespace
}  // namespace quiravel::test
