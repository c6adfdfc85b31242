// The coupon work over the real road: the monitor's cycle with its default authority (the
// component's services) against the local double, on a store database of the real server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FileReading.h"
#include "tests/app/AutoridadeComEfeito.h"
#include "tests/app/ConferenciaDaLoja.h"
#include "tests/app/LojaFixture.h"

namespace quiravel::test {
namespace {

using zori::test::TFalha;
using zori::test::TServico;
using zori::test::TTipoFalha;

using zori::test::Falha;
class CupomNaAutoridade : public LojaFixture {
protected:
    // The files of the key under the program folder's named folder (at any depth).
    int ArquivosDaChave(const std::string& chave, const std::string& pasta) {
        int arquivos = 0;
        for (const auto& arquivo : std::filesystem::recursive_directory_iterator(program.Path())) {
            const std::string caminho = arquivo.path().string();
            if (arquivo.is_regular_file() && caminho.find("/" + pasta + "/") != std::string::npos &&
                arquivo.path().filename().string().starts_with(chave))
                ++arquivos;
        }
        return arquivos;
    }

    std::string PrimeiroCorpo(const std::string& servico) {
        for (const auto& pedido : autoridade->Pedidos())
            if (pedido.servico == servico) return autoridade->CorpoDoPedido(pedido.numero);
        return {};
    }
};

// ---- Transmission: the outcome of each answer to the send, and the corrected resends.

struct CasoEnvio {
    const char* nome;
    std::string status;
    std::optional<TFalha> falha{};
    // The coupon's payment type and emission type as the till wrote them.
    std::string tPag = "01";
    int tipoEmissao = 9;
    std::string situacao;
    int envios = 1;
    std::string contingencia = "N";
    // What the resend carries that the first send did not.
    std::string correcao{};
};

void PrintTo(const CasoEnvio& caso, std::ostream* os) { *os << caso.nome; }

class EnvioDoCupom : public CupomNaAutoridade, public ::testing::WithParamInterface<CasoEnvio> {};

TEST_P(EnvioDoCupom, TheAnswerDecidesTheRowTheResendAndTheFlag) {
    const CasoEnvio& caso = GetParam();
    db.Execute("UPDATE MSAUT SET EMITIRCONTIGENCIA = 'Y';\n");
    zori::test::TOpcoesNfce opcoes = OpcoesDoCupom(20);
    opcoes.TipoEmissao = caso.tipoEmissao;
    std::string xml = zori::test::NfceDeTeste(opcoes);
    InserirCupomComXml(1, caso.status, opcoes);
    xml.replace(xml.find("<tPag>01</tPag>"), 15, "<tPag>" + caso.tPag + "</tPag>");
    DefinirTexto(1, "XMLNFE", xml);
    if (caso.falha) autoridade->Injetar(*caso.falha);

    Ciclo();

    EXPECT_EQ(Situacao(1), caso.situacao) << LogDoMes();
    EXPECT_EQ(Pedidos("autorizacao"), caso.envios);
    EXPECT_EQ(Contingencia(), caso.contingencia);
    if (!caso.correcao.empty()) {
        EXPECT_EQ(PrimeiroCorpo("autorizacao").find(caso.correcao), std::string::npos);
        EXPECT_NE(UltimoCorpo("autorizacao").find(caso.correcao), std::string::npos);
    }
    if (caso.situacao == "E/-/-") {
        const std::string chave = ColunaDoCupom(1, "CHAVENFE");
        const std::string gravado = ColunaDoCupom(1, "XMLNFE");
        EXPECT_NE(gravado.find("<nfeProc"), std::string::npos);
        EXPECT_NE(gravado.find("Id=\"" + chave + "\""), std::string::npos);
        EXPECT_NE(gravado.find("<nProt>" + ColunaDoCupom(1, "PROTOCOLO") + "</nProt>"), std::string::npos);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Tabela, EnvioDoCupom,
    ::testing::Values(
        CasoEnvio{.nome = "Autorizado", .status = "G", .situacao = "E/-/-"},
        CasoEnvio{.nome = "AutorizadoFora", .status = "G",
                  .falha = Falha(TServico::Autorizacao, TTipoFalha::CStatItem, 150), .situacao = "E/-/-"},
        CasoEnvio{.nome = "Http503", .status = "G", .falha = Falha(TServico::Autorizacao, TTipoFalha::Http503),
                  .situacao = "G/-/-", .contingencia = "Y"},
        CasoEnvio{.nome = "Paralisado108", .status = "G",
                  .falha = Falha(TServico::Autorizacao, TTipoFalha::CStat, 108), .situacao = "G/-/-",
                  .contingencia = "Y"},
        CasoEnvio{.nome = "Erro999", .status = "G", .falha = Falha(TServico::Autorizacao, TTipoFalha::CStat, 999),
                  .situacao = "G/-/-", .contingencia = "Y"},
        // An answer "cancelled" that the consultation of the key does not confirm finishes
        // nothing: the cancellation and its record are taken only from the authority's event.
        CasoEnvio{.nome = "Cancelada218", .status = "G",
                  .falha = Falha(TServico::Autorizacao, TTipoFalha::CStatItem, 218), .situacao = "G/-/-"},
        // In SP the resend is a normal emission dated now, which names no contingency (556).
        CasoEnvio{.nome = "Datas228", .status = "G",
                  .falha = Falha(TServico::Autorizacao, TTipoFalha::CStatItem, 228), .tipoEmissao = 1,
                  .situacao = "E/-/-", .envios = 2},
        CasoEnvio{.nome = "PixEstatico391", .status = "G",
                  .falha = Falha(TServico::Autorizacao, TTipoFalha::CStatItem, 391), .tPag = "17",
                  .situacao = "E/-/-", .envios = 2, .correcao = "<tPag>20</tPag>"},
        CasoEnvio{.nome = "Pbm441", .status = "G", .falha = Falha(TServico::Autorizacao, TTipoFalha::CStatItem, 441),
                  .tPag = "99", .situacao = "E/-/-", .envios = 2, .correcao = "<xPag>PBM</xPag>"},
        CasoEnvio{.nome = "RespTec972", .status = "G",
                  .falha = Falha(TServico::Autorizacao, TTipoFalha::CStatItem, 972), .situacao = "E/-/-",
                  .envios = 2, .correcao = "<infRespTec>"},
        CasoEnvio{.nome = "Rejeitada213", .status = "G",
                  .falha = Falha(TServico::Autorizacao, TTipoFalha::CStatItem, 213), .situacao = "G/-/213"},
        CasoEnvio{.nome = "PedidaParaCancelar", .status = "C", .situacao = "E/Y/-"}),
    [](const auto& info) { return std::string(info.param.nome); });
// clang-format on

// ---- The cancellation right after an authorisation.

struct CasoCancelamentoImediato {
    const char* nome;
    std::optional<TFalha> falha{};
    std::string situacao;
    int registros;
    // The till's contingency flag after the cycle: a cancellation that cannot reach the
    // authority raises it, as any exchange that cannot.
    std::string contingencia = "N";
};

void PrintTo(const CasoCancelamentoImediato& caso, std::ostream* os) { *os << caso.nome; }

class CancelamentoImediato : public CupomNaAutoridade,
                             public ::testing::WithParamInterface<CasoCancelamentoImediato> {};

TEST_P(CancelamentoImediato, OnlyAnAcceptedEventCancelsTheRowAndNoFailureThereSendsTheSaleAgain) {
    const CasoCancelamentoImediato& caso = GetParam();
    InserirCupomComXml(1, 20, "C");
    if (caso.falha) autoridade->Injetar(*caso.falha);

    Ciclo();

    EXPECT_EQ(Situacao(1), caso.situacao) << LogDoMes();
    EXPECT_EQ(Registros("XML_CANCELAMENTO"), caso.registros);
    EXPECT_EQ(Pedidos("autorizacao"), 1);
    EXPECT_EQ(Pedidos("evento"), 1);
    EXPECT_EQ(Contingencia(), caso.contingencia);
    if (caso.situacao != "*/-/-") return;
    // The next cycle cancels it through the consultation.
    autoridade->LimparFalhas();
    Ciclo();
    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    EXPECT_EQ(Pedidos("autorizacao"), 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Tabela, CancelamentoImediato,
    ::testing::Values(
        CasoCancelamentoImediato{.nome = "Aceito", .situacao = "E/Y/-", .registros = 1},
        CasoCancelamentoImediato{.nome = "ForaDoPrazo501",
                                 .falha = Falha(TServico::Evento, TTipoFalha::CStatItem, 501),
                                 .situacao = "*/-/-", .registros = 0},
        CasoCancelamentoImediato{.nome = "Http503", .falha = Falha(TServico::Evento, TTipoFalha::Http503),
                                 .situacao = "*/-/-", .registros = 0, .contingencia = "Y"},
        // A "duplicidade" in the event's answer is no duplicate sale.
        CasoCancelamentoImediato{.nome = "DuplicidadeDeEvento",
                                 .falha = Falha(TServico::Evento, TTipoFalha::CStat, 573,
                                                "Rejeicao: Duplicidade de evento"),
                                 .situacao = "*/-/-", .registros = 0}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---- Duplicate numbers.
// clang-format on

TEST_F(CupomNaAutoridade, ALowerNumberThanAnEarlierRowIsRenumberedAfterTheSeriesHighestAndWritten) {
    // Another sale holds number 10 at the authority. Earlier row 12, series maximum 15: this
    // coupon, numbered 10 again (its own numeric code, so its own key), goes out as 16,
    // numeric code 1990. Its document is larger than 64 KB.
    InserirCupomComXml(1, 10, "G");
    Ciclo();
    ASSERT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    InserirCupom(2, "1", 12, "E");
    zori::test::TOpcoesNfce opcoes = OpcoesDoCupom(10);
    opcoes.Itens = 150;
    opcoes.CodigoNumerico = 30000010;
    InserirCupomComXml(3, "G", opcoes);
    InserirCupom(4, "1", 15, "E");
    ASSERT_GT(ColunaDoCupom(3, "XMLNFE").size(), 64u * 1024u);

    Ciclo();

    EXPECT_EQ(Situacao(3), "E/-/-") << LogDoMes();
    EXPECT_EQ(ColunaDoCupom(3, "NUMERONOTAFISCAL"), "16");
    EXPECT_EQ(Coluna("SELECT CASE WHEN DATA = CURRENT_DATE THEN 'hoje' ELSE 'outro' END FROM NOTASENTRADASESAIDAS "
                     "WHERE SEQUENCIAL = 3"),
              "hoje");
    const std::string chave = ColunaDoCupom(3, "CHAVENFE");
    EXPECT_EQ(chave.substr(3 + 25, 9), "000000016");
    EXPECT_EQ(chave.substr(3 + 35, 8), "00001990");
    const std::string gravado = ColunaDoCupom(3, "XMLNFE");
    EXPECT_GT(gravado.size(), 64u * 1024u);
    EXPECT_NE(gravado.find("<nProt>" + ColunaDoCupom(3, "PROTOCOLO") + "</nProt>"), std::string::npos);
    // The other sale keeps its own authorisation: two sales, two documents.
    EXPECT_EQ(NotasNaAutoridade().size(), 2u);
    EXPECT_EQ(ColunaDoCupom(1, "NUMERONOTAFISCAL"), "10");
    ConferirPromessa(db, *autoridade, vendas);
}

TEST_F(CupomNaAutoridade, AnAuthorisationWhoseAnswerWasLostIsFoundByTheConsultationAndNotMadeTwice) {
    InserirCupomComXml(1, 20, "G");
    autoridade->Injetar(Falha(TServico::Autorizacao, TTipoFalha::Cortar));
    Ciclo();
    ASSERT_EQ(Situacao(1), "G/-/-");
    ASSERT_EQ(Contingencia(), "Y");
    ASSERT_EQ(NotasNaAutoridade().size(), 1u);
    // A store in SP dates the coupon at each send: this one differs from the authorised one.
    form->Agora = [] { return zori::TDateTime::Now().AddSeconds(120); };

    Ciclo();

    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    EXPECT_EQ(Contingencia(), "N");
    const std::vector<std::string> notas = NotasNaAutoridade();
    ASSERT_EQ(notas.size(), 1u);
    const std::string chave = ColunaDoCupom(1, "CHAVENFE");
    EXPECT_NE(notas[0].find(chave.substr(3) + " " + ColunaDoCupom(1, "PROTOCOLO") + " 100"), std::string::npos)
        << notas[0];
    // The row holds the document the authority authorised (the copy kept when it was sent),
    // with its protocol.
    const std::string gravado = ColunaDoCupom(1, "XMLNFE");
    EXPECT_NE(gravado.find("<nfeProc"), std::string::npos);
    EXPECT_NE(gravado.find("Id=\"" + chave + "\""), std::string::npos);
    EXPECT_NE(gravado.find("<nProt>" + ColunaDoCupom(1, "PROTOCOLO") + "</nProt>"), std::string::npos);
    // The processed document is saved beside the program, and the copies kept of its sends
    // (in the folder of its row) are gone once it is recorded.
    EXPECT_EQ(ArquivosDaChave(chave.substr(3), "NFCE_XML"), 1);
    EXPECT_EQ(ArquivosDaChave(chave.substr(3), "ENVIADOS"), 0);
}

TEST_F(CupomNaAutoridade, AnAuthorisationFoundForARowThatVanishedIsSavedAndLoggedWithItsKeyAndProtocol) {
    InserirCupomComXml(1, 20, "G");
    autoridade->Injetar(Falha(TServico::Autorizacao, TTipoFalha::Cortar));
    Ciclo();
    ASSERT_EQ(NotasNaAutoridade().size(), 1u);
    form->Agora = [] { return zori::TDateTime::Now().AddSeconds(120); };
    // The till deletes the row while the monitor consults the key the duplicate names.
    std::unique_ptr<IAutoridadeNFCe> real = std::move(form->Autoridade);
    auto comEfeito = std::make_unique<TAutoridadeComEfeito>(*real, nullptr);
    comEfeito->DepoisDaConsulta = [this](const std::string&) {
        db.Execute("DELETE FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1;\n");
    };
    form->Autoridade = std::move(comEfeito);

    Ciclo();

    std::istringstream campos(NotasNaAutoridade().at(0));
    std::string tipo, chave, protocolo;
    campos >> tipo >> chave >> protocolo;
    EXPECT_EQ(ArquivosDaChave(chave, "NFCE_XML"), 1);
    bool registrado = false;
    std::istringstream log(LogDoMes());
    for (std::string linha; std::getline(log, linha);)
        registrado |= linha.find(chave) != std::string::npos && linha.find(protocolo) != std::string::npos &&
                      linha.find("não existe mais") != std::string::npos;
    EXPECT_TRUE(registrado) << LogDoMes();
    EXPECT_EQ(Coluna("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), "0");
}

TEST_F(CupomNaAutoridade, A539IsConsultedUnderTheOtherEmissionTypeAndRecordedWhenNotFound) {
    // Sent as a normal issue (SP), looked for as the offline issue the till made: its key.
    InserirCupomComXml(1, 20, "G");
    autoridade->Injetar(Falha(TServico::Autorizacao, TTipoFalha::CStatItem, 539));

    Ciclo();

    EXPECT_EQ(Situacao(1), "G/-/539") << LogDoMes();
    EXPECT_EQ(Pedidos("autorizacao"), 1);
    ASSERT_EQ(Pedidos("consulta"), 1);
    EXPECT_NE(UltimoCorpo("consulta").find("<chNFe>" + zori::test::ChaveNfceDeTeste(OpcoesDoCupom(20)) + "</chNFe>"),
              std::string::npos);
}

TEST_F(CupomNaAutoridade, A205IsConsultedUnderTheSalesKeysAndRecordedWhenNoDenialIsFound) {
    // The authority answers 205 for a sale it holds under no key: the key sent and the till's
    // offline key are asked about, and the refusal is recorded with them in the log.
    InserirCupomComXml(1, 20, "G");
    autoridade->Injetar(Falha(TServico::Autorizacao, TTipoFalha::CStatItem, 205));

    Ciclo();

    EXPECT_EQ(Situacao(1), "G/-/205") << LogDoMes();
    EXPECT_EQ(Contingencia(), "N");
    const std::string doCaixa = zori::test::ChaveNfceDeTeste(OpcoesDoCupom(20));
    const std::map<std::string, int> consultas = ConsultasPorChave();
    ASSERT_EQ(consultas.size(), 2u);
    EXPECT_EQ(consultas.count(doCaixa), 1u);
    std::string enviada;
    for (const auto& [chave, vezes] : consultas)
        if (chave != doCaixa) enviada = chave;
    EXPECT_EQ(LinhasDoLog({"recusado com 205",
                           "nenhuma denegação desta venda nas chaves consultadas: " + enviada + ", " + doCaixa}),
              1)
        << LogDoMes();
    ConferirPromessa(db, *autoridade, vendas);
}

TEST_F(CupomNaAutoridade, ANumberOnlyTheCorrectedResendMeetsVoidedGoesToTheNextNumberAsAfterTheFirstSend) {
    // An authority that judges the dates (228) before the number: the resend dated now meets the
    // number voided (206), and the sale takes the series' next one.
    zori::test::TOpcoesNfce opcoes = OpcoesDoCupom(20);
    opcoes.TipoEmissao = 1;
    InserirCupomComXml(1, "G", opcoes);
    autoridade->Injetar(Falha(TServico::Autorizacao, TTipoFalha::CStatItem, 228));
    autoridade->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::CStat, .apos = 1, .cStat = 206});

    Ciclo();

    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    EXPECT_EQ(ColunaDoCupom(1, "NUMERONOTAFISCAL"), "21");
    EXPECT_EQ(Pedidos("autorizacao"), 3);
    ConferirPromessa(db, *autoridade, vendas);
}

// ---- Consultation, cancellation and voiding of the coupons the till settled.

struct CasoConsulta {
    const char* nome;
    // Authorised by an earlier cycle, or never sent; the key of "00" never left the till.
    bool autorizado;
    std::string status;
    std::optional<TFalha> falha{};
    std::string situacao;
    int cancelamentos = 0;
    int inutilizacoes = 0;
    bool chaveZerada = false;
    // Keys asked about: the row's, and for a sale never found the row's key under the other
    // emission type too (the monitor sends a till's offline coupon as a normal one in SP).
    int consultas = 1;
};

void PrintTo(const CasoConsulta& caso, std::ostream* os) { *os << caso.nome; }

class ConsultaDoCupom : public CupomNaAutoridade, public ::testing::WithParamInterface<CasoConsulta> {};

TEST_P(ConsultaDoCupom, TheAuthoritysSituationDecidesBetweenCancellingVoidingAndWaiting) {
    const CasoConsulta& caso = GetParam();
    if (caso.autorizado)
        CupomAutorizado(1, 20, caso.status);
    else
        InserirCupomComXml(1, 20, caso.status);
    if (caso.chaveZerada) DefinirTexto(1, "CHAVENFE", "NFe" + std::string(44, '0'));
    if (caso.falha) autoridade->Injetar(*caso.falha);
    const int consultasAntes = Pedidos("consulta");

    Ciclo();

    EXPECT_EQ(Situacao(1), caso.situacao) << LogDoMes();
    EXPECT_EQ(Registros("XML_CANCELAMENTO"), caso.cancelamentos);
    EXPECT_EQ(Registros("XML_INUTILIZACAO"), caso.inutilizacoes);
    EXPECT_EQ(Pedidos("consulta") - consultasAntes, caso.consultas);
    if (caso.cancelamentos == 1) {
        const std::string registro = Coluna("SELECT CHAVE_CANC || '|' || XML FROM XML_CANCELAMENTO");
        EXPECT_TRUE(registro.starts_with(ColunaDoCupom(1, "CHAVENFE").substr(3) + "|")) << registro;
        EXPECT_NE(registro.find("<procEventoNFe"), std::string::npos);
    }
    if (caso.inutilizacoes == 1) {
        EXPECT_NE(Coluna("SELECT XML FROM XML_INUTILIZACAO").find("<ProcInutNFe"), std::string::npos);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Tabela, ConsultaDoCupom,
    ::testing::Values(
        CasoConsulta{.nome = "AutorizadoCancelado", .autorizado = true, .status = "X", .situacao = "E/Y/-",
                     .cancelamentos = 1},
        CasoConsulta{.nome = "AutorizadoComAsteriscoCancelado", .autorizado = true, .status = "*",
                     .situacao = "E/Y/-", .cancelamentos = 1},
        CasoConsulta{.nome = "DesconhecidoInutilizado", .autorizado = false, .status = "?", .situacao = "I/Y/-",
                     .inutilizacoes = 1, .consultas = 2},
        CasoConsulta{.nome = "ChaveZeradaInutilizadaSemConsulta", .autorizado = false, .status = "X",
                     .situacao = "I/Y/-", .inutilizacoes = 1, .chaveZerada = true, .consultas = 0},
        CasoConsulta{.nome = "ConsultaSemRespostaNaoInutiliza", .autorizado = false, .status = "?",
                     .falha = Falha(TServico::Consulta, TTipoFalha::Http503), .situacao = "?/-/-"},
        CasoConsulta{.nome = "Consulta108NaoInutiliza", .autorizado = false, .status = "?",
                     .falha = Falha(TServico::Consulta, TTipoFalha::CStat, 108), .situacao = "?/-/-"},
        CasoConsulta{.nome = "CancelamentoForaDoPrazoRegistrado", .autorizado = true, .status = "X",
                     .falha = Falha(TServico::Evento, TTipoFalha::CStatItem, 501), .situacao = "X/-/501"},
        CasoConsulta{.nome = "CancelamentoAtrasado770Registrado", .autorizado = true, .status = "X",
                     .falha = Falha(TServico::Evento, TTipoFalha::CStatItem, 770), .situacao = "X/-/770"},
        CasoConsulta{.nome = "InutilizacaoRecusadaRegistrada", .autorizado = false, .status = "?",
                     .falha = Falha(TServico::Inutilizacao, TTipoFalha::CStat, 224), .situacao = "?/-/224",
                     .consultas = 2}),
    [](const auto& info) { return std::string(info.param.nome); });
// clang-format on

// ---- A sale whose authorisation answer was lost, which the till then asks to settle.

struct CasoEnvioPerdido {
    const char* nome;
    std::string status;
    bool chaveZerada = false;
};

void PrintTo(const CasoEnvioPerdido& caso, std::ostream* os) { *os << caso.nome; }

class EnvioPerdidoACancelar : public CupomNaAutoridade, public ::testing::WithParamInterface<CasoEnvioPerdido> {};

TEST_P(EnvioPerdidoACancelar, TheSaleIsCancelledUnderTheKeyItWasSentWithAndNothingIsVoided) {
    const CasoEnvioPerdido& caso = GetParam();
    // In SP the monitor sends the till's offline coupon as a normal issue: a key of its own.
    InserirCupomComXml(1, 20, "G");
    autoridade->Injetar(Falha(TServico::Autorizacao, TTipoFalha::Cortar));
    Ciclo();
    ASSERT_EQ(Situacao(1), "G/-/-") << LogDoMes();
    ASSERT_EQ(NotasNaAutoridade().size(), 1u);
    std::istringstream nota(NotasNaAutoridade()[0]);
    std::string tipo, chaveEnviada, protocolo;
    nota >> tipo >> chaveEnviada >> protocolo;
    ASSERT_NE("NFe" + chaveEnviada, ColunaDoCupom(1, "CHAVENFE"));
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = '" + caso.status + "' WHERE SEQUENCIAL = 1;\n");
    if (caso.chaveZerada) DefinirTexto(1, "CHAVENFE", "NFe" + std::string(44, '0'));

    Ciclo();

    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    EXPECT_NE(NotasNaAutoridade().at(0).find(chaveEnviada + " " + protocolo + " 100 cancelada"), std::string::npos)
        << NotasNaAutoridade().at(0);
    EXPECT_EQ(Pedidos("inutilizacao"), 0);
    EXPECT_EQ(Registros("XML_INUTILIZACAO"), 0);
    EXPECT_EQ(Coluna("SELECT LIST(CHAVE_CANC) FROM XML_CANCELAMENTO"), chaveEnviada);
    // The row holds the authorised document it was sent with, and the event carries the
    // justification the row asks for.
    EXPECT_EQ(ColunaDoCupom(1, "CHAVENFE"), "NFe" + chaveEnviada);
    EXPECT_EQ(ColunaDoCupom(1, "PROTOCOLO"), protocolo);
    const bool justificativaDoCaixa =
        UltimoCorpo("evento").find("Cliente desistiu da compra no caixa") != std::string::npos;
    EXPECT_EQ(justificativaDoCaixa, caso.status == "*");
    ConferirPromessa(db, *autoridade, vendas);
}

INSTANTIATE_TEST_SUITE_P(Tabela, EnvioPerdidoACancelar,
                         ::testing::Values(CasoEnvioPerdido{.nome = "Asterisco", .status = "*"},
                                           CasoEnvioPerdido{.nome = "X", .status = "X"},
                                           CasoEnvioPerdido{.nome = "Interrogacao", .status = "?"},
                                           CasoEnvioPerdido{
                                               .nome = "XComChaveZerada", .status = "X", .chaveZerada = true}),
                         [](const auto& info) { return std::string(info.param.nome); });

// ---- A voiding answered 563: an earlier request voided the same number.

class InutilizacaoRepetida : public CupomNaAutoridade, public ::testing::WithParamInterface<bool> {
protected:
    static std::string Ler(const std::filesystem::path& arquivo) { return zori::ReadFileBytes(arquivo); }
};

TEST_P(InutilizacaoRepetida, TheRecordIsTheMonitorsOwnAcceptanceWhenSavedAndNeverTheRefusal) {
    const bool aceitaGuardada = GetParam();
    InserirCupomComXml(1, 20, "?");
    Ciclo();
    ASSERT_EQ(Situacao(1), "I/Y/-") << LogDoMes();
    std::string protocoloAceito;
    for (const std::string& linha : autoridade->Situacao())
        if (linha.starts_with("inutilizacao ")) protocoloAceito = linha.substr(linha.rfind(' ') + 1);
    ASSERT_EQ(InutilizacoesGuardadas().size(), 1u);
    // The record was lost, as by a power cut right after the answer; without the accepted
    // voiding saved, the earlier request is as another monitor's.
    db.Execute(
        "DELETE FROM XML_INUTILIZACAO;\n"
        "UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = '?', CANCELADO = NULL WHERE SEQUENCIAL = 1;\n");
    if (!aceitaGuardada) std::filesystem::remove(InutilizacoesGuardadas().at(0));

    Ciclo();

    // With the accepted voiding saved no request is sent again; without it, the repetition
    // is answered 563.
    EXPECT_EQ(Pedidos("inutilizacao"), aceitaGuardada ? 1 : 2);
    EXPECT_EQ(Situacao(1), "I/Y/-") << LogDoMes();
    if (aceitaGuardada) {
        const std::string registro = Coluna("SELECT LIST(XML) FROM XML_INUTILIZACAO");
        EXPECT_NE(registro.find("<cStat>102</cStat>"), std::string::npos) << registro;
        EXPECT_NE(registro.find("<nProt>" + protocoloAceito + "</nProt>"), std::string::npos) << registro;
        // The accepted voiding's file is still the accepted voiding.
        ASSERT_EQ(InutilizacoesGuardadas().size(), 1u);
        EXPECT_NE(Ler(InutilizacoesGuardadas()[0]).find("<nProt>" + protocoloAceito + "</nProt>"), std::string::npos);
        ConferirPromessa(db, *autoridade, vendas);
    } else {
        EXPECT_EQ(Registros("XML_INUTILIZACAO"), 0);
        EXPECT_NE(LogDoMes().find("o protocolo da inutilização não está com este monitor"), std::string::npos)
            << LogDoMes();
    }
}

INSTANTIATE_TEST_SUITE_P(Tabela, InutilizacaoRepetida, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "ComAAceitaGuardada" : "SemAAceita");
});

TEST_F(CupomNaAutoridade, ADocumentAuthorisedWith150IsCancelledLikeOneWith100) {
    InserirCupomComXml(1, 20, "G");
    autoridade->Injetar(Falha(TServico::Autorizacao, TTipoFalha::CStatItem, 150));
    Ciclo();
    ASSERT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = 'X' WHERE SEQUENCIAL = 1;\n");

    Ciclo();

    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    EXPECT_EQ(Registros("XML_INUTILIZACAO"), 0);
    EXPECT_NE(NotasNaAutoridade().at(0).find("cancelada"), std::string::npos);
}

}  // namespace
}  // namespace quiravel::test

namespace quiravel::test {
namespace {

TEST_F(CupomNaAutoridade, AVoidingWithoutAnswerIsNotTakenForTheVoidingBeforeIt) {
    InserirCupomComXml(1, 20, "?");
    InserirCupomComXml(2, 21, "?");
    autoridade->Injetar({.servico = TServico::Inutilizacao, .tipo = TTipoFalha::Http503, .apos = 1});

    Ciclo();

    EXPECT_EQ(Situacao(1), "I/Y/-") << LogDoMes();
    EXPECT_EQ(Situacao(2), "?/-/-");
    EXPECT_EQ(Registros("XML_INUTILIZACAO"), 1);
}

TEST_F(CupomNaAutoridade, ATillThatAsksToCancelDuringTheSendGetsItsCouponCancelledRightAfter) {
    InserirCupomComXml(1, 20, "G");
    std::unique_ptr<IAutoridadeNFCe> real = std::move(form->Autoridade);
    form->Autoridade = std::make_unique<TAutoridadeComEfeito>(*real, nullptr, [this](int) {
        db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = 'C' WHERE SEQUENCIAL = 1;\n");
    });

    Ciclo();

    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    EXPECT_EQ(Registros("XML_CANCELAMENTO"), 1);
    EXPECT_NE(NotasNaAutoridade().at(0).find("cancelada"), std::string::npos);
}

TEST_F(CupomNaAutoridade, TheTillsCancellationsAndVoidingsGoBeforeABacklogOfTransmissions) {
    // Two sales authorised earlier that the till now asks to cancel, a number to void, and a
    // backlog of sales to send (one to be cancelled once authorised).
    InserirCupomComXml(1, 10, "G");
    InserirCupomComXml(2, 11, "G");
    Ciclo();
    ASSERT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    ASSERT_EQ(Situacao(2), "E/-/-") << LogDoMes();
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = '*' WHERE SEQUENCIAL IN (1, 2);\n");
    InserirCupomComXml(3, 12, "?");
    for (int s = 4; s <= 7; ++s) InserirCupomComXml(s, 16 + s, "G");
    InserirCupomComXml(8, 5, "C");
    int antes = 0;
    for (const auto& pedido : autoridade->Pedidos()) antes = std::max(antes, pedido.numero);

    Ciclo();

    // The double's journal, consultations aside: the voiding and both cancellations first,
    // then the transmissions, the "C" cancelled right after its own authorisation.
    std::vector<std::string> diario;
    for (const auto& pedido : autoridade->Pedidos())
        if (pedido.numero > antes && pedido.servico != "consulta") diario.push_back(pedido.servico);
    EXPECT_EQ(diario, (std::vector<std::string>{"inutilizacao", "evento", "evento", "autorizacao", "autorizacao",
                                                "autorizacao", "autorizacao", "autorizacao", "evento"}))
        << LogDoMes();
    EXPECT_EQ(Situacao(1), "E/Y/-");
    EXPECT_EQ(Situacao(3), "I/Y/-");
    EXPECT_EQ(Situacao(8), "E/Y/-");
    ConferirPromessa(db, *autoridade, vendas);
}

TEST_F(CupomNaAutoridade, AnAuthorisationLowersTheFlagBeforeItsRowIsWrittenSoAFailedRowWriteLeavesItLowered) {
    db.Execute("UPDATE MSAUT SET EMITIRCONTIGENCIA = 'Y';\n");
    InserirCupomComXml(1, 20, "G");
    std::unique_ptr<IAutoridadeNFCe> real = std::move(form->Autoridade);
    // The row goes away while the answer is on its way.
    form->Autoridade = std::make_unique<TAutoridadeComEfeito>(*real, nullptr, [this](int) {
        db.Execute("DELETE FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1;\n");
    });

    Ciclo();

    EXPECT_EQ(Contingencia(), "N");
    ASSERT_EQ(NotasNaAutoridade().size(), 1u);
    EXPECT_NE(LogDoMes().find("mas a gravação no banco falhou"), std::string::npos) << LogDoMes();
}

TEST_F(CupomNaAutoridade, ADocumentTheSchemaRefusesIsRecordedNotSentAndLeavesTheFlagWhateverItsMessageSays) {
    // The product's CEST is refused by the schema, and the refusal quotes it: "503".
    db.Execute(
        "INSERT INTO PRODUTOS (CODIGO, TRIBUTACAO, NCM, CEST) VALUES "
        "('7891234567895', 'Tributado', '30049099', '503');\n");
    InserirCupomComXml(1, 20, "G");
    std::string xml = ColunaDoCupom(1, "XMLNFE");
    xml.replace(xml.find("<cEAN>SEM GTIN</cEAN>"), 21, "<cEAN>7891234567895</cEAN>");
    DefinirTexto(1, "XMLNFE", xml);

    Ciclo();

    EXPECT_EQ(Situacao(1), "G/-/1");
    EXPECT_NE(ColunaDoCupom(1, "MOTIVO").find("503"), std::string::npos);
    EXPECT_EQ(Pedidos("autorizacao"), 0);
    EXPECT_EQ(Contingencia(), "N");
    EXPECT_NE(LogDoMes().find("'503'"), std::string::npos) << LogDoMes();
}

}  // namespace
}  // namespace quiravel::test
