// Whose sale the work acts on, over the real road (the store on the real server, the
// authority's double): an answer that says nothing settles nothing, a key or a kept send acts
// only for the sale it shows, a number used under a key this monitor does not hold is a fact
// that waits for its window, and a sale is never authorised twice or cancelled for another.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/ConferenciaDaLoja.h"
#include "tests/app/LojaFixture.h"
#include "tests/support/ExecutarPrograma.h"
#include "tests/support/TempFolder.h"

namespace quiravel::test {
namespace {

using zori::test::TFalha;
using zori::test::TServico;
using zori::test::TTipoFalha;

using zori::test::Falha;
class VendaNaAutoridade : public LojaFixture {
protected:
    using LojaFixture::LojaFixture;

    // "nfe <key> <protocol> ..." of the double, by key.
    std::string NaAutoridade(const std::string& chave) {
        for (const std::string& nota : NotasNaAutoridade())
            if (nota.find(" " + chave + " ") != std::string::npos) return nota;
        return {};
    }
    // The consultations of the key the double received.
    int ConsultasDaChave(const std::string& chave) {
        const std::map<std::string, int> consultas = ConsultasPorChave();
        const auto daChave = consultas.find(chave);
        return daChave == consultas.end() ? 0 : daChave->second;
    }
    // The monitor's clock, moved on from now.
    void AdiantarMonitor(int segundos) {
        form->Agora = [segundos] { return zori::TDateTime::Now().AddSeconds(segundos); };
    }
    // Sale 1 authorised under number 20, and another sale the till gave the same number (another
    // numeric code) to settle: the consultation of its key names sale 1's (562).
    void OutraVendaDoMesmoNumero() {
        CupomAutorizado(1, 20, "E");
        zori::test::TOpcoesNfce outroCodigo = OpcoesDoCupom(20);
        outroCodigo.CodigoNumerico = 20202020;
        InserirCupomComXml(2, "?", outroCodigo);
    }
};

// ---- A refusal of a send that says nothing of the sale records nothing.

class EnvioQueNadaDizDaVenda : public VendaNaAutoridade, public ::testing::WithParamInterface<int> {
protected:
    // The till's CSC, as the store's fixture writes it (id 1), and another: the QR code the
    // monitor builds with the till's is refused by an authority that holds the other (464).
    static constexpr const char* kCscDoCaixa = "0123456789ABCDEF0123456789ABCDEF";
    void Recusar() {
        switch (GetParam()) {
            // Homologation's CSC id left in the live till's row: an id the authority does not hold.
            case 462: db.Execute("UPDATE MSAUT SET NFCEIDTOKEN = '000002';\n"); break;
            case 463: RevogarOCscDoCaixa(); break;
            case 464: autoridade->DefinirCsc(1, "FEDCBA9876543210FEDCBA9876543210"); break;
            default:
                autoridade->Injetar(
                    {.servico = TServico::Autorizacao, .tipo = TTipoFalha::CStat, .vezes = 100, .cStat = GetParam()});
        }
    }
    // The till's row set right: its id back, or after a revocation the store's new code, which the
    // authority holds as id 2.
    void Liberar() {
        autoridade->LimparFalhas();
        if (GetParam() == 464) autoridade->DefinirCsc(1, kCscDoCaixa);
        if (GetParam() == 462) db.Execute("UPDATE MSAUT SET NFCEIDTOKEN = '000001';\n");
        if (GetParam() == 463) {
            autoridade->DefinirCsc(2, kCscDoCaixa);
            db.Execute("UPDATE MSAUT SET NFCEIDTOKEN = '000002';\n");
        }
    }
    // The store revokes the till's CSC id (1) at the CSC administration, a minute before the
    // sales are issued. A cycle without coupons configures the component first.
    void RevogarOCscDoCaixa() {
        Ciclo();
        zori::TZORiNFeCompleto& nfce = dm->NFCE;
        autoridade->AvancarRelogio(std::chrono::seconds(-60));
        ASSERT_TRUE(nfce.AdministrarCSC("11222333", zori::TpcnIndOperacao::ioNovoCSC, 0, {}));
        const zori::TRetdadosCscCollection criado = nfce.WebServices().AdministrarCSCNFCe().retAdmCSCNFCe().dadosCsc;
        ASSERT_EQ(criado.size(), 1u);
        ASSERT_EQ(criado[0].idCsc, 1);
        ASSERT_TRUE(nfce.AdministrarCSC("11222333", zori::TpcnIndOperacao::ioRevogaCSC, 1, criado[0].codigoCsc));
        ASSERT_EQ(nfce.WebServices().AdministrarCSCNFCe().retAdmCSCNFCe().cStat, 152);
        autoridade->AvancarRelogio(std::chrono::seconds(60));
    }
};

TEST_P(EnvioQueNadaDizDaVenda, RecordsNothingSendsNoFurtherSaleAndEverySaleGoesOnceItEnds) {
    const std::string codigo = std::to_string(GetParam());
    // The flag as the last outage left it: a refusal that is not the sale's neither raises nor
    // lowers it.
    db.Execute("UPDATE MSAUT SET EMITIRCONTIGENCIA = 'Y';\n");
    ASSERT_NO_FATAL_FAILURE(Recusar());
    for (int sequencial : {1, 2, 3}) InserirCupomComXml(sequencial, 20 + sequencial, "G");

    for (int ciclo = 0; ciclo < 3; ++ciclo) Ciclo();

    for (int sequencial : {1, 2, 3}) EXPECT_EQ(Situacao(sequencial), "G/-/-") << LogDoMes();
    EXPECT_EQ(Pedidos("autorizacao"), 3) << "one send a cycle: every other sale would meet the same refusal";
    EXPECT_EQ(Contingencia(), "Y");
    EXPECT_EQ(Faixa().rfind("Envio recusado pela SEFAZ (" + codigo + " - ", 0), 0u) << Faixa();
    EXPECT_NE(Faixa().find("nenhum outro cupom é enviado neste ciclo"), std::string::npos) << Faixa();
    EXPECT_EQ(LinhasDoLog({"Envio recusado com " + codigo, "uma recusa que não é desta venda"}), 3) << LogDoMes();
    EXPECT_EQ(view.LblPendentes, "Cupons Pendentes: 3");

    Liberar();
    Ciclo();

    for (int sequencial : {1, 2, 3}) EXPECT_EQ(Situacao(sequencial), "E/-/-") << LogDoMes();
    EXPECT_EQ(Contingencia(), "N");
    EXPECT_EQ(Faixa(), TDM::kFaixaEmHomologacao) << "no refusal left to tell";
    ConferirPromessa(db, *autoridade, vendas);
}

INSTANTIATE_TEST_SUITE_P(Codigos, EnvioQueNadaDizDaVenda, ::testing::Values(656, 280, 252, 462, 463, 464),
                         [](const auto& info) { return "cStat" + std::to_string(info.param); });

// ---- A denial is a final state of the number, whichever service tells it.

TEST_F(VendaNaAutoridade, ADenialIsRecordedWhetherTheSendOrTheConsultationTellsIt) {
    // A sale the till asks to settle, whose key the consultation shows denied.
    CupomAutorizado(2, 21, "?");
    autoridade->Injetar(Falha(TServico::Consulta, TTipoFalha::CStat, 302));
    // A new sale whose send the authority answers with a denial.
    InserirCupomComXml(1, 20, "G");
    autoridade->Injetar(Falha(TServico::Autorizacao, TTipoFalha::CStatItem, 301));

    Ciclo();
    Ciclo();

    EXPECT_EQ(Situacao(1), "G/-/301") << LogDoMes();
    EXPECT_EQ(Situacao(2), "?/-/302") << LogDoMes();
    EXPECT_EQ(Pedidos("autorizacao"), 2) << "a denied sale is not sent again";
    EXPECT_EQ(Pedidos("evento") + Pedidos("inutilizacao"), 0);
    EXPECT_EQ(LinhasDoLog({"denegad", "registrada"}), 2) << LogDoMes();
}

// ---- A cancellation answered 580 (the event needs an authorised document).

TEST_F(VendaNaAutoridade, ACancellationAnswered580IsSettledByTheConsultationNeverRecordedAsARefusal) {
    // Cancelled at the authority by an exchange whose answer was lost; the next cycle's
    // consultation says nothing, the event goes with the row's protocol and is answered 580:
    // the consultation of the key shows it cancelled, with its event.
    CupomAutorizado(1, 20, "*");
    autoridade->Injetar(Falha(TServico::Evento, TTipoFalha::Cortar));
    Ciclo();
    ASSERT_EQ(Situacao(1), "*/-/-") << LogDoMes();
    autoridade->Injetar(Falha(TServico::Consulta, TTipoFalha::CStat, 656));
    autoridade->Injetar(Falha(TServico::Evento, TTipoFalha::CStatItem, 580));
    Ciclo();
    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    EXPECT_EQ(Registros("XML_CANCELAMENTO"), 1);

    // The event answered 580 while the key stands authorised: the consultation shows nothing
    // to settle, and the row waits for the next cycle, which cancels it.
    CupomAutorizado(2, 21, "*");
    autoridade->Injetar(Falha(TServico::Evento, TTipoFalha::CStatItem, 580));
    Ciclo();
    EXPECT_EQ(Situacao(2), "*/-/-") << LogDoMes();
    EXPECT_EQ(LinhasDoLog({"respondeu 580", "não a mostra cancelada nem denegada"}), 1) << LogDoMes();
    Ciclo();
    EXPECT_EQ(Situacao(2), "E/Y/-") << LogDoMes();
    ConferirPromessa(db, *autoridade, vendas);
}

// ---- The window is the authority's: a monitor's clock ahead of it never closes it early.

TEST_F(VendaNaAutoridade, ANumberHeldUnderAKeyNotShownToBeTheSalesWaitsForTheWindowOnTheAuthoritysClock) {
    OutraVendaDoMesmoNumero();
    // By the monitor's own clock, 40 minutes ahead, SP's 30 minutes are over.
    AdiantarMonitor(40 * 60);

    Ciclo();

    EXPECT_EQ(Situacao(2), "?/-/-") << LogDoMes();
    EXPECT_EQ(LinhasDoLog({Chave(1), "nada é inutilizado nem cancelado"}), 1) << LogDoMes();
    autoridade->AvancarRelogio(std::chrono::minutes(31));

    Ciclo();

    EXPECT_EQ(Situacao(2), "?/-/241") << LogDoMes();
    EXPECT_EQ(Pedidos("inutilizacao") + Pedidos("evento"), 0);
}

// ---- An answer that says nothing settles nothing.

class ConsultaQueNadaDiz : public VendaNaAutoridade, public ::testing::WithParamInterface<int> {};

TEST_P(ConsultaQueNadaDiz, NothingIsVoidedOrRecordedOnItButARowHoldingItsOwnAuthorisationIsCancelled) {
    // A sale the till asks to cancel, whose row holds its authorised document and protocol: the
    // event needs nothing a consultation gives, and its window does not wait for one.
    CupomAutorizado(1, 20, "*");
    // A sale that never reached the authority: only a consultation tells whether it may be voided.
    InserirCupomComXml(2, 21, "X");
    autoridade->Injetar({.servico = TServico::Consulta, .tipo = TTipoFalha::CStat, .vezes = 100, .cStat = GetParam()});

    Ciclo();

    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    EXPECT_EQ(Situacao(2), "X/-/-") << LogDoMes();
    EXPECT_EQ(Pedidos("inutilizacao"), 0);
    EXPECT_EQ(Registros("XML_INUTILIZACAO"), 0);
    EXPECT_EQ(Registros("XML_CANCELAMENTO"), 1);
    EXPECT_EQ(LinhasDoLog({Chave(1), "sem resposta conclusiva: " + std::to_string(GetParam())}), 1) << LogDoMes();
    EXPECT_EQ(LinhasDoLog({Chave(2), "sem resposta conclusiva: " + std::to_string(GetParam())}), 1) << LogDoMes();
    EXPECT_EQ(LinhasDoLog({"o cancelamento é pedido com ele, sem esperar a consulta"}), 1) << LogDoMes();

    autoridade->LimparFalhas();
    Ciclo();

    EXPECT_EQ(Situacao(2), "I/Y/-") << LogDoMes();
    ConferirPromessa(db, *autoridade, vendas);
}

INSTANTIATE_TEST_SUITE_P(Codigos, ConsultaQueNadaDiz, ::testing::Values(656, 215, 478),
                         [](const auto& info) { return "cStat" + std::to_string(info.param); });

class AutoridadeQueLimita : public VendaNaAutoridade, public ::testing::WithParamInterface<const char*> {};

TEST_P(AutoridadeQueLimita, AKeyIsAskedAboutOnceSoALostAnswerEndsAuthorisedWithItsDocument) {
    // The answer to the send is lost; the till then leaves the sale to send, or asks for its
    // cancellation. The next cycle's send is refused 204, or the sale is looked for by its kept
    // send: either way its key is asked about once, and the kept send takes its protocol from
    // that one answer.
    const std::string status = GetParam();
    InserirCupomComXml(1, 20, "G");
    autoridade->Injetar(Falha(TServico::Autorizacao, TTipoFalha::Cortar));
    Ciclo();
    ASSERT_EQ(NotasNaAutoridade().size(), 1u);
    const std::string enviada = NotasNaAutoridade()[0].substr(4, 44);
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = '" + status + "' WHERE SEQUENCIAL = 1;\n");
    autoridade->DefinirConsumoIndevido(600);
    AdiantarMonitor(120);

    Ciclo();

    EXPECT_EQ(Situacao(1), status == "G" ? "E/-/-" : "E/Y/-") << LogDoMes();
    EXPECT_EQ(ConsultasDaChave(enviada), 1);
    EXPECT_NE(ColunaDoCupom(1, "XMLNFE").find("<nProt>" + ColunaDoCupom(1, "PROTOCOLO") + "</nProt>"),
              std::string::npos);
    ConferirPromessa(db, *autoridade, vendas);
}

INSTANTIATE_TEST_SUITE_P(Pedidos, AutoridadeQueLimita, ::testing::Values("G", "*"),
                         [](const auto& info) { return std::string(info.param[0] == 'G' ? "Enviar" : "Cancelar"); });

// ---- A voiding refused 241: a fact about the number.

TEST_F(VendaNaAutoridade, ANumberUsedUnderAKeyNotHeldIsVoidedOnceAndRecordedOnlyOnceItsWindowIsOver) {
    InserirCupomComXml(1, 20, "?");
    autoridade->Injetar(Falha(TServico::Inutilizacao, TTipoFalha::CStat, 241));

    Ciclo();
    Ciclo();

    EXPECT_EQ(Situacao(1), "?/-/-") << LogDoMes();
    EXPECT_EQ(Pedidos("inutilizacao"), 1);
    // SP takes a cancellation for 30 minutes after the authorisation, which came before 241,
    // on the authority's clock: the monitor's own, however far ahead, decides nothing.
    AdiantarMonitor(31 * 60);
    Ciclo();
    EXPECT_EQ(Situacao(1), "?/-/-") << LogDoMes();
    autoridade->AvancarRelogio(std::chrono::minutes(31));

    Ciclo();

    EXPECT_EQ(Situacao(1), "?/-/241") << LogDoMes();
    EXPECT_NE(ColunaDoCupom(1, "MOTIVO").find("usado sob uma chave que este monitor não tem"), std::string::npos)
        << ColunaDoCupom(1, "MOTIVO");
    EXPECT_EQ(Pedidos("inutilizacao"), 1);
}

TEST_F(VendaNaAutoridade, ASaleFoundUnderNoKeyOfItsOwnIsNotTakenForVoidAndIsCancelledOnceItsKeyAnswers) {
    // The row's key answered as not held (226): the other candidates are asked, the number's
    // voiding is refused (the sale holds it), and nothing is written; the next cycle finds the
    // sale and cancels it.
    CupomAutorizado(1, 20, "*");
    autoridade->Injetar(Falha(TServico::Consulta, TTipoFalha::CStat, 226));

    Ciclo();

    EXPECT_EQ(Situacao(1), "*/-/-") << LogDoMes();
    EXPECT_EQ(Pedidos("inutilizacao"), 1);
    EXPECT_EQ(Registros("XML_INUTILIZACAO"), 0);

    Ciclo();

    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    EXPECT_EQ(Pedidos("inutilizacao"), 1);
    ConferirPromessa(db, *autoridade, vendas);
}

// ---- A key acts only for the sale it is shown to be.

// CHAVENFE of another sale, or the sale's own key with a wrong check digit.
class ChaveDaLinha : public VendaNaAutoridade, public ::testing::WithParamInterface<bool> {};

TEST_P(ChaveDaLinha, IsNotActedOnAndTheDocumentsKeyIsCancelled) {
    const bool deOutraVenda = GetParam();
    CupomAutorizado(2, 21, "E");
    const std::string outra = Chave(2);
    CupomAutorizado(1, 20, "*");
    const std::string daVenda = Chave(1);
    const std::string chavenfe =
        deOutraVenda ? outra : daVenda.substr(0, 43) + std::to_string((daVenda[43] - '0' + 1) % 10);
    DefinirTexto(1, "CHAVENFE", "NFe" + chavenfe);

    Ciclo();

    EXPECT_NE(NaAutoridade(daVenda).find("cancelada"), std::string::npos) << LogDoMes();
    EXPECT_EQ(NaAutoridade(outra).find("cancelada"), std::string::npos);
    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    EXPECT_EQ(Chave(1), daVenda);
    EXPECT_EQ(LinhasDoLog({chavenfe, "usada a chave do documento do cupom, " + daVenda}), 1) << LogDoMes();
    ConferirPromessa(db, *autoridade, vendas);
}

INSTANTIATE_TEST_SUITE_P(Chaves, ChaveDaLinha, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "DeOutraVenda" : "ComDigitoErrado"); });

TEST_F(VendaNaAutoridade, ACHAVENFEThatIsNoKeyGivesItsPlaceToTheDocumentsKeyAskedBeforeAnyVoiding) {
    // Another till's monitor sent the sale and lost the answer: this one keeps no copy of it.
    InserirCupomComXml(1, 20, "G");
    autoridade->Injetar(Falha(TServico::Autorizacao, TTipoFalha::Cortar));
    Ciclo();
    ASSERT_EQ(NotasNaAutoridade().size(), 1u);
    const std::string enviada = NotasNaAutoridade()[0].substr(4, 44);
    std::filesystem::remove_all(Enviados());
    // The till then asks to settle it, its CHAVENFE spoilt.
    DefinirTextos(1, {{"STATUSNFE", "?"}, {"CHAVENFE", "NFe123"}});

    Ciclo();

    // The key the log names is asked about, and the sale found under the other emission type
    // keeps the number from being voided.
    const std::string doDocumento = zori::test::ChaveNfceDeTeste(OpcoesDoCupom(20));
    EXPECT_EQ(LinhasDoLog({"(NFe123)", "usada a chave do documento do cupom, " + doDocumento}), 1) << LogDoMes();
    EXPECT_EQ(ConsultasDaChave(doDocumento), 1) << LogDoMes();
    EXPECT_EQ(Pedidos("inutilizacao"), 0) << LogDoMes();
    EXPECT_EQ(Situacao(1), "?/-/-") << LogDoMes();
    EXPECT_EQ(LinhasDoLog({enviada, "nada é inutilizado nem cancelado"}), 1) << LogDoMes();
}

TEST_F(VendaNaAutoridade, AFilePlantedAmongTheKeptSendsCancelsNoSaleAndIsSetAside) {
    CupomAutorizado(2, 21, "E");
    // Another user of the till's group names an empty file, and then a copy of another sale's
    // document, after that sale's key, in the folder of an unsent coupon the till asks to cancel.
    InserirCupomComXml(1, 20, "*");
    const std::filesystem::path pasta = Enviados() / "1";
    std::filesystem::create_directories(pasta);
    std::ofstream(pasta / (Chave(2) + "-0000000000000000-nfe.xml"));
    std::ofstream(pasta / (Chave(2) + "-0000000000000001-nfe.xml")) << vendas[2];

    Ciclo();

    EXPECT_EQ(NaAutoridade(Chave(2)).find("cancelada"), std::string::npos) << LogDoMes();
    EXPECT_EQ(Situacao(2), "E/-/-");
    EXPECT_EQ(Registros("XML_CANCELAMENTO"), 0);
    EXPECT_EQ(Situacao(1), "I/Y/-") << LogDoMes();
    // Both moved, and the folder they left empty with them.
    EXPECT_FALSE(std::filesystem::exists(pasta));
    EXPECT_EQ(LinhasDoLog({"não é da venda deste cupom", "SEM_CUPOM"}), 2) << LogDoMes();
    ConferirPromessa(db, *autoridade, vendas);
}

// ---- A restored database: the lost sale's kept send is not the new sale's, and a voided number
// is not a new sale's.

class BancoRestaurado : public VendaNaAutoridade, public ::testing::WithParamInterface<const char*> {
protected:
    void Gbak(const std::vector<std::string>& argumentos) {
        const FirebirdTestServer& servidor = db.Server();
        std::vector<std::string> comando{"gbak", "-user", servidor.user, "-password", servidor.password};
        comando.insert(comando.end(), argumentos.begin(), argumentos.end());
        const TResultadoPrograma resultado = ExecutarPrograma(comando);
        ASSERT_EQ(resultado.codigo, 0) << resultado.saida << resultado.erros;
    }
    std::string Banco() const { return db.Server().host + "/" + db.Server().port + ":" + db.Path(); }
    TempFolder copias;
};

TEST_P(BancoRestaurado, TheNextSaleIsWorkedAsItselfAndTheLostSaleIsLoggedWithItsKeyAndProtocol) {
    const std::string status = GetParam();
    const std::string copia = (copias.Path() / "loja.fbk").string();
    ASSERT_NO_FATAL_FAILURE(Gbak({"-b", Banco(), copia}));
    // Sale 1 reaches the authority, its answer lost; then the store goes back to its copy.
    zori::test::TOpcoesNfce perdida = OpcoesDoCupom(20);
    InserirCupomComXml(1, "G", perdida);
    autoridade->Injetar(Falha(TServico::Autorizacao, TTipoFalha::Cortar));
    Ciclo();
    ASSERT_EQ(NotasNaAutoridade().size(), 1u);
    std::istringstream nota(NotasNaAutoridade()[0]);
    std::string tipo, chavePerdida, protocolo;
    nota >> tipo >> chavePerdida >> protocolo;
    ASSERT_NO_FATAL_FAILURE(Gbak({"-rep", copia, Banco()}));
    // The till's next sale takes the same SEQUENCIAL and number.
    zori::test::TOpcoesNfce nova = OpcoesDoCupom(20);
    nova.CodigoNumerico = 30000020;
    nova.CentavosPorItem = 1520;
    InserirCupomComXml(1, status, nova);
    vendas[100] = zori::test::NfceDeTeste(perdida);

    Ciclo();

    EXPECT_EQ(NaAutoridade(chavePerdida).find("cancelada"), std::string::npos) << LogDoMes();
    EXPECT_EQ(Registros("XML_CANCELAMENTO"), 0);
    if (status == "G") {
        EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
        EXPECT_EQ(ColunaDoCupom(1, "NUMERONOTAFISCAL"), "21");
        EXPECT_EQ(LinhasDoLog({chavePerdida, protocolo, "outra venda"}), 1) << LogDoMes();
        ConferirPromessa(db, *autoridade, vendas);
    } else {
        EXPECT_EQ(Situacao(1), "*/-/-") << LogDoMes();
    }
}

INSTANTIATE_TEST_SUITE_P(Pedidos, BancoRestaurado, ::testing::Values("G", "*"),
                         [](const auto& info) { return std::string(info.param[0] == 'G' ? "Enviar" : "Cancelar"); });

// The store goes back to a copy taken before a number was voided, and the till gives that number
// to its next sale: the authority refuses it as voided (206), and the sale takes the series' next
// number, as the till's coupon or as one to cancel at once.
class NumeroInutilizadoRestaurado : public BancoRestaurado {};

TEST_P(NumeroInutilizadoRestaurado, TheNewSaleIsRenumberedAndAuthorisedAndNo206IsRecorded) {
    const std::string status = GetParam();
    const std::string copia = (copias.Path() / "loja.fbk").string();
    ASSERT_NO_FATAL_FAILURE(Gbak({"-b", Banco(), copia}));
    // A coupon the till asked to settle, never sent: its number is voided, the acceptance kept.
    InserirCupomComXml(1, 20, "X");
    Ciclo();
    ASSERT_EQ(Situacao(1), "I/Y/-") << LogDoMes();
    ASSERT_NO_FATAL_FAILURE(Gbak({"-rep", copia, Banco()}));
    zori::test::TOpcoesNfce nova = OpcoesDoCupom(20);
    nova.CodigoNumerico = 30000020;
    nova.CentavosPorItem = 1520;
    InserirCupomComXml(1, status, nova);

    Ciclo();

    EXPECT_EQ(Situacao(1), status == "G" ? "E/-/-" : "E/Y/-") << LogDoMes();
    EXPECT_EQ(ColunaDoCupom(1, "NUMERONOTAFISCAL"), "21");
    EXPECT_EQ(Pedidos("inutilizacao"), 1);
    EXPECT_EQ(Registros("XML_CANCELAMENTO"), status == "C" ? 1 : 0);
    ConferirPromessa(db, *autoridade, vendas);
    ConferirInutilizacoesGuardadas(db, {program.Path()});
}

INSTANTIATE_TEST_SUITE_P(Pedidos, NumeroInutilizadoRestaurado, ::testing::Values("G", "C"),
                         [](const auto& info) { return std::string(info.param[0] == 'G' ? "Enviar" : "Cancelar"); });

// ---- One sale written twice by the till is authorised once; two sales of one number, twice.

struct CasoVendaRepetida {
    const char* nome;
    // The second row is a byte-for-byte copy of the first, worked 20 days later.
    bool copiaExata = false;
    // The second row is another sale of the same items, issued a minute earlier, that the till
    // gave the same number: it is renumbered.
    bool outraVenda = false;
};

void PrintTo(const CasoVendaRepetida& caso, std::ostream* os) { *os << caso.nome; }

class VendaRepetida : public VendaNaAutoridade, public ::testing::WithParamInterface<CasoVendaRepetida> {};

TEST_P(VendaRepetida, TheSecondRowOfTheSameSaleRecordsTheRefusalAndAnotherSaleIsRenumbered) {
    const CasoVendaRepetida& caso = GetParam();
    const zori::test::TOpcoesNfce venda = OpcoesDoCupom(20);
    InserirCupomComXml(1, "G", venda);
    Ciclo();
    ASSERT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    zori::test::TOpcoesNfce deNovo = venda;
    if (caso.copiaExata) {
        AdiantarRelogios(std::chrono::hours(24 * 20));
    } else {
        deNovo.CodigoNumerico = 20202020;
    }
    if (caso.outraVenda) {
        // The same day, at another moment: "YYYY-MM-DDThh:mm:ss" and its offset.
        const std::string outroMomento = deNovo.Emissao.substr(11, 8) == "00:00:01" ? "00:00:02" : "00:00:01";
        deNovo.Emissao.replace(11, 8, outroMomento);
    }
    InserirCupomComXml(2, "G", deNovo);

    Ciclo();

    if (caso.outraVenda) {
        EXPECT_EQ(Situacao(2), "E/-/-") << LogDoMes();
        EXPECT_EQ(ColunaDoCupom(2, "NUMERONOTAFISCAL"), "21");
        EXPECT_EQ(NotasNaAutoridade().size(), 2u);
    } else {
        EXPECT_EQ(NotasNaAutoridade().size(), 1u) << LogDoMes();
        EXPECT_EQ(ColunaDoCupom(2, "NUMERONOTAFISCAL"), "20");
        EXPECT_TRUE(Situacao(2) == "G/-/539" || Situacao(2) == "G/-/204") << Situacao(2) << "\n" << LogDoMes();
        EXPECT_EQ(LinhasDoLog({"o cupom 1 tem esta mesma venda"}), 1) << LogDoMes();
    }
    ConferirPromessa(db, *autoridade, vendas);
}

INSTANTIATE_TEST_SUITE_P(Tabela, VendaRepetida,
                         ::testing::Values(CasoVendaRepetida{.nome = "OutroCodigo"},
                                           CasoVendaRepetida{.nome = "CopiaVinteDiasDepois", .copiaExata = true},
                                           CasoVendaRepetida{.nome = "OutraVendaDosMesmosItens", .outraVenda = true}),
                         [](const auto& info) { return std::string(info.param.nome); });

// ---- A late cancellation, settled by its consultation.

// Outside SP a cancellation after the first 30 minutes is answered 155 (late). The consultation
// of the key then shows situation 151 beside the authorisation's protocol, or 155 where the
// state gives the late cancellation's own code.
class CancelamentoTardio : public VendaNaAutoridade, public ::testing::WithParamInterface<int> {
protected:
    CancelamentoTardio()
        : VendaNaAutoridade("PR",
                            {"--regras-opcionais", GetParam() == 155 ? "substituicao,situacao155" : "substituicao"}) {}
};

TEST_P(CancelamentoTardio, WhoseAnswerWasLostIsSettledCancelledWithItsRecord) {
    // The cancellation's answer is lost.
    CupomAutorizado(1, 20, "E");
    AdiantarRelogios(std::chrono::minutes(31));
    DefinirTexto(1, "STATUSNFE", "*");
    autoridade->Injetar(Falha(TServico::Evento, TTipoFalha::Cortar));
    Ciclo();
    ASSERT_NE(NaAutoridade(Chave(1)).find("cancelada"), std::string::npos) << LogDoMes();
    EXPECT_EQ(Situacao(1), "*/-/-") << LogDoMes();

    Ciclo();

    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    EXPECT_EQ(Registros("XML_CANCELAMENTO"), 1);
    EXPECT_EQ(Pedidos("evento"), 1) << "the cancellation is known from its consultation, not asked again";
    ConferirPromessa(db, *autoridade, vendas);
}

INSTANTIATE_TEST_SUITE_P(Situacao, CancelamentoTardio, ::testing::Values(151, 155),
                         [](const auto& info) { return "cStat" + std::to_string(info.param); });

// ---- A "?" outside SP, with no real substitute, is cancelled plainly.

class ForaDeSaoPaulo : public VendaNaAutoridade {
protected:
    // The authority refuses a substitution that names a document it does not hold.
    ForaDeSaoPaulo() : VendaNaAutoridade("PR", {"--regras-opcionais", "substituicao"}) {}
};

TEST_F(ForaDeSaoPaulo, ACopyTheMonitorSignedIsTheSalesWhateverOffsetItsWriterGave) {
    // The till writes its instant with another offset than the machine's; the monitor's writer
    // keeps the wall time and gives it the machine's.
    zori::test::TOpcoesNfce venda = OpcoesDoCupom(20);
    const std::string fuso = venda.Emissao.substr(venda.Emissao.size() - 6);
    venda.Emissao.replace(venda.Emissao.size() - 6, 6, fuso == "-04:00" ? "-03:00" : "-04:00");
    InserirCupomComXml(1, "G", venda);
    autoridade->Injetar(Falha(TServico::Autorizacao, TTipoFalha::Cortar));
    Ciclo();
    ASSERT_EQ(NotasNaAutoridade().size(), 1u) << LogDoMes();
    // The copy as an earlier version kept it: under the row's SEQUENCIAL, named by the key and
    // the digest's hash alone.
    std::filesystem::path copia;
    for (const auto& pasta : std::filesystem::directory_iterator(Enviados()))
        for (const auto& arquivo : std::filesystem::directory_iterator(pasta)) copia = arquivo.path();
    ASSERT_FALSE(copia.empty());
    const std::string nome = copia.filename().string();
    const std::string chave = nome.substr(0, 44);
    const std::string hash = nome.substr(nome.size() - std::string("-nfe.xml").size() - 16, 16);
    std::filesystem::create_directories(Enviados() / "1");
    std::filesystem::rename(copia, Enviados() / "1" / (chave + "-" + hash + "-nfe.xml"));

    Ciclo();

    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    EXPECT_EQ(LinhasDoLog({"não é da venda deste cupom"}), 0) << LogDoMes();
    EXPECT_FALSE(std::filesystem::exists(Enviados() / "SEM_CUPOM"));
    ConferirPromessa(db, *autoridade, vendas);
}

TEST_F(ForaDeSaoPaulo, ACouponToSettleIsCancelledPlainlyWhenNoDocumentHoldsTheSubstitutesKey) {
    CupomAutorizado(1, 20, "?");

    Ciclo();

    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    EXPECT_NE(UltimoCorpo("evento").find("<tpEvento>110111</tpEvento>"), std::string::npos) << UltimoCorpo("evento");
    EXPECT_EQ(UltimoCorpo("evento").find("chNFeRef"), std::string::npos);
    ConferirPromessa(db, *autoridade, vendas);
}

TEST_F(ForaDeSaoPaulo, AKeyTheAuthorityNamesForTheNumberIsAskedAboutAndNothingIsVoidedOverIt) {
    // The number is authorised under a key that differs from this row's only in its numeric
    // code: the consultation answers 562 naming it. Its document is not shown to be this
    // sale's, so the number is neither voided nor the other key cancelled.
    OutraVendaDoMesmoNumero();

    Ciclo();

    EXPECT_EQ(Situacao(2), "?/-/-") << LogDoMes();
    EXPECT_EQ(Pedidos("inutilizacao"), 0);
    EXPECT_EQ(Pedidos("evento"), 0);
    EXPECT_EQ(ConsultasDaChave(Chave(1)), 1);
    EXPECT_EQ(LinhasDoLog({Chave(1), "nomeada pela resposta 562", "nada é inutilizado nem cancelado"}), 1)
        << LogDoMes();
}

}  // namespace
}  // namespace quiravel::test
