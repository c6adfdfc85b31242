// The component with its documents, events and services, driven as the application drives
// it, against the authority double: the checks each operation makes before it sends
// anything, the completion of events from the loaded documents, the service set's batch and
// voiding, and the life of one coupon from authorisation to the voiding of the next number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component/DataHoraTimeZone.h"
#include "tests/webservices/ServicosComAutoridade.h"
#include "webservices/ZORiNFeCompleto.h"

namespace zori {
namespace {

using test::NfceDeAgora;
using test::NfceDeTeste;
using test::TFalha;
using test::TOpcoesNfce;
using test::TServico;
using test::TTipoFalha;

constexpr std::string_view kCNPJ = "11222333000181";
constexpr std::string_view kJustificativa = "Cliente desistiu da compra";

class ZORiNFeCompletoTest : public test::ServicosComAutoridadeDe<TZORiNFeCompleto> {
protected:
    ZORiNFeCompletoTest() {
        c.nfe.Configuracoes().WebServices().AguardarConsultaRet = 0;
        c.nfe.WebServices().Retorno().Aguardar = [](std::chrono::milliseconds) {};
    }

    TNotasFiscais& Notas() { return c.nfe.NotasFiscais(); }

    // Loads the coupon, unsigned, into the component's collection.
    NotaFiscal& Carregar(const TOpcoesNfce& o) {
        Notas().LoadFromString(NfceDeTeste(o));
        return Notas()[Notas().Count() - 1];
    }

    // Authorises the coupon through the component; its key and protocol.
    std::pair<std::string, std::string> Autorizar(const TOpcoesNfce& o) {
        Notas().Clear();
        NotaFiscal& nota = Carregar(o);
        EXPECT_TRUE(c.nfe.Enviar(o.Numero, false, true, false)) << c.nfe.WebServices().Enviar().Msg();
        EXPECT_EQ(nota.NFe().procNFe.cStat, 100);
        return {nota.NumID(), nota.NFe().procNFe.nProt};
    }

    // A cancellation event without protocol, and without key unless one is given.
    TInfEvento& NovoCancelamento(std::string_view chave = {}) {
        TInfEvento& evento = c.nfe.EventoNFe().Evento.New().InfEvento;
        evento.chNFe = chave;
        evento.dhEvento = dfeutil::DataHoraTimeZoneModoDeteccao(c.nfe.Configuracoes().WebServices().TimeZoneConf, "SP");
        evento.tpEvento = TpcnTpEvento::teCancelamento;
        evento.detEvento.xJust = kJustificativa;
        return evento;
    }

    // The component's error: raised, and then, with errors handled, the operation's false
    // result and the error's log line.
    template <class F>
    void EsperarRecusa(F&& operacao, const std::string& mensagem) {
        EXPECT_EQ(test::ErroDe(operacao), mensagem);
        c.tratarErros = true;
        c.log.clear();
        EXPECT_FALSE(operacao());
        EXPECT_NE(std::find(c.log.begin(), c.log.end(), "ERRO: " + mensagem), c.log.end()) << mensagem;
        c.tratarErros = false;
    }
};

// ---- Enviar ---------------------------------------------------------------------------------

TEST_F(ZORiNFeCompletoTest, OneDocumentIsSignedValidatedAndAuthorisedWithoutAReceiptQuery) {
    NotaFiscal& nota = Carregar(NfceDeAgora(1));
    ASSERT_TRUE(c.nfe.Enviar(std::int64_t{1}, false, false, false)) << c.nfe.WebServices().Enviar().Msg();
    EXPECT_EQ(c.nfe.WebServices().Enviar().cStat(), 100);
    EXPECT_EQ(nota.NFe().procNFe.cStat, 100);
    EXPECT_EQ(nota.NFe().procNFe.nProt, c.nfe.WebServices().Enviar().Protocolo());
    EXPECT_TRUE(test::ValidoContra(nota.XMLOriginal(), "procNFe_v4.00.xsd"));
    EXPECT_EQ(PedidosDe(TServico::Autorizacao), 1);
    EXPECT_EQ(PedidosDe(TServico::RetAutorizacao), 0);
}

TEST_F(ZORiNFeCompletoTest, ABatchOfNoneOrMoreThanFiftyIsRefusedBeforeAnythingIsSignedOrSent) {
    EsperarRecusa([&] { return c.nfe.Enviar("1", false, true, false); }, "ERRO: Nenhuma NF-e adicionada ao Lote");

    for (int numero = 1; numero <= 51; ++numero) Carregar(NfceDeAgora(numero));
    EsperarRecusa([&] { return c.nfe.Enviar("1", false, true, false); },
                  "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: 51");
    for (std::size_t i = 0; i < Notas().Count(); ++i)
        EXPECT_EQ(Notas()[i].XMLOriginal().find("<Signature"), std::string::npos) << i;

    // Fifty pass the component's check and reach the batch service, which sends an NFC-e
    // only on its own.
    Notas().Clear();
    for (int numero = 1; numero <= 50; ++numero) Carregar(NfceDeAgora(numero));
    EXPECT_EQ(test::ErroDe([&] { c.nfe.Enviar("1", false, true, false); }),
              "ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. Quantidade atual: 50");
    EXPECT_NE(Notas()[49].XMLOriginal().find("<Signature"), std::string::npos);
    EXPECT_TRUE(autoridade_->Pedidos().empty());
}

TEST_F(ZORiNFeCompletoTest, ABusyAuthoritysReceiptIsQueriedAndAFailedSendQueriesNoReceipt) {
    NotaFiscal& nota = Carregar(NfceDeAgora(2));
    autoridade_->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::Ocupado});
    ASSERT_TRUE(c.nfe.Enviar("2", false, true, false)) << c.nfe.WebServices().Retorno().Msg();
    EXPECT_EQ(c.nfe.WebServices().Enviar().cStat(), 103);
    EXPECT_EQ(PedidosDe(TServico::RetAutorizacao), 1);
    EXPECT_EQ(nota.NFe().procNFe.cStat, 100);
    EXPECT_EQ(nota.NFe().procNFe.nProt, c.nfe.WebServices().Retorno().Protocolo());

    Notas().Clear();
    Carregar(NfceDeAgora(3));
    autoridade_->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::Http503});
    c.tratarErros = true;
    EXPECT_FALSE(c.nfe.Enviar("3", false, false, false));
    EXPECT_EQ(c.nfe.WebServices().Enviar().cStat(), 0);
    EXPECT_EQ(PedidosDe(TServico::RetAutorizacao), 1);
}

TEST_F(ZORiNFeCompletoTest, AnAsynchronousBatchIsFollowedByTheReceiptQueryUnlessItsSendFailed) {
    // An NF-e configuration sends its batches asynchronously when asked to.
    c.nfe.Configuracoes().Geral().ModeloDF = TpcnModeloDF::moNFe;
    NotaFiscal& nota = Carregar(NfceDeAgora(12));
    ASSERT_TRUE(c.nfe.Enviar("12", false, false, false)) << c.nfe.WebServices().Retorno().Msg();
    EXPECT_FALSE(c.nfe.WebServices().Enviar().Sincrono());
    EXPECT_EQ(c.nfe.WebServices().Enviar().cStat(), 103);
    EXPECT_EQ(c.nfe.WebServices().Retorno().Recibo(), c.nfe.WebServices().Enviar().Recibo());
    EXPECT_EQ(PedidosDe(TServico::RetAutorizacao), 1);
    EXPECT_EQ(nota.NFe().procNFe.cStat, 100);

    Notas().Clear();
    Carregar(NfceDeAgora(13));
    autoridade_->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::Http503});
    c.tratarErros = true;
    EXPECT_FALSE(c.nfe.Enviar("13", false, false, false));
    EXPECT_EQ(c.nfe.WebServices().Enviar().Recibo(), "");
    EXPECT_EQ(PedidosDe(TServico::RetAutorizacao), 1);
}

// ---- EnviarEvento ---------------------------------------------------------------------------

TEST_F(ZORiNFeCompletoTest, AnEventBatchOfNoneOrMoreThanTwentyIsRefusedBeforeSending) {
    EsperarRecusa([&] { return c.nfe.EnviarEvento(1); }, "ERRO: Nenhum Evento adicionado ao Lote");
    for (int i = 0; i < 21; ++i) NovoCancelamento(test::ChaveNfceDeTeste(NfceDeAgora(i + 1))).nSeqEvento = 1;
    EsperarRecusa([&] { return c.nfe.EnviarEvento(1); },
                  "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21");
    EXPECT_EQ(PedidosDe(TServico::Evento), 0);
}

TEST_F(ZORiNFeCompletoTest, AnEventForAKeyOfNoLoadedDocumentIsRefusedBeforeSending) {
    Carregar(NfceDeAgora(4));
    const std::string outra = test::ChaveNfceDeTeste(NfceDeAgora(5));
    NovoCancelamento("NFe" + outra).detEvento.nProt = "135260000000001";
    EsperarRecusa([&] { return c.nfe.EnviarEvento(1); }, "Não existe NFe com a chave [" + outra + "] carregada");
    EXPECT_EQ(PedidosDe(TServico::Evento), 0);
}

TEST_F(ZORiNFeCompletoTest, ACancellationWithoutProtocolTakesTheDocumentsOrElseQueriesIt) {
    // The loaded document carries its protocol: the event takes it, and its blanks (key,
    // author, sequence, environment) from the document and the configuration.
    const auto [chave, nProt] = Autorizar(NfceDeAgora(6));
    TInfEvento& evento = NovoCancelamento();
    ASSERT_TRUE(c.nfe.EnviarEvento(6)) << c.nfe.WebServices().EnvEvento().Msg();
    EXPECT_EQ(evento.chNFe, chave);
    EXPECT_EQ(evento.CNPJ, kCNPJ);
    EXPECT_EQ(evento.nSeqEvento, 1);
    EXPECT_EQ(evento.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(evento.detEvento.nProt, nProt);
    EXPECT_EQ(c.nfe.EventoNFe().Evento[0].RetInfEvento.cStat, 135);
    EXPECT_EQ(PedidosDe(TServico::Consulta), 0);

    // The document loaded again from its unprocessed text has none: the query gives it.
    const TOpcoesNfce o = NfceDeAgora(7);
    const auto [outraChave, outroProt] = Autorizar(o);
    Notas().Clear();
    Carregar(o);
    c.nfe.EventoNFe().Evento.Clear();
    TInfEvento& semProtocolo = NovoCancelamento(outraChave);
    semProtocolo.nSeqEvento = 3;
    ASSERT_TRUE(c.nfe.EnviarEvento(7)) << c.nfe.WebServices().EnvEvento().Msg();
    EXPECT_EQ(PedidosDe(TServico::Consulta), 1);
    EXPECT_EQ(semProtocolo.detEvento.nProt, outroProt);
    // The sequence given goes as it is: the authority takes a cancellation as the first only.
    EXPECT_EQ(semProtocolo.nSeqEvento, 3);
    EXPECT_EQ(c.nfe.EventoNFe().Evento[0].RetInfEvento.cStat, 594);

    // Without any document loaded the event is matched to none, and the query gives it.
    const auto [terceiraChave, terceiroProt] = Autorizar(NfceDeAgora(8));
    Notas().Clear();
    c.nfe.EventoNFe().Evento.Clear();
    TInfEvento& avulso = NovoCancelamento(terceiraChave);
    avulso.CNPJ = kCNPJ;
    ASSERT_TRUE(c.nfe.EnviarEvento(8)) << c.nfe.WebServices().EnvEvento().Msg();
    EXPECT_EQ(PedidosDe(TServico::Consulta), 2);
    EXPECT_EQ(avulso.detEvento.nProt, terceiroProt);
    EXPECT_EQ(c.nfe.EventoNFe().Evento[0].RetInfEvento.cStat, 135);
}

TEST_F(ZORiNFeCompletoTest, ACancellationFailsWithTheAuthoritysReasonOrElseTheFailuresOwnText) {
    Autorizar(NfceDeAgora(8));
    // Refused before it is sent (the justification is too short for the schema): the
    // authority gave no reason, so the failure's own text stays.
    const std::string erro = test::ErroDe([&] { c.nfe.Cancelamento("curta", 8); });
    EXPECT_TRUE(erro.starts_with("Falha na validação dos dados do Evento: ")) << erro;
    EXPECT_NE(erro.find("xJust"), std::string::npos) << erro;
    EXPECT_EQ(PedidosDe(TServico::Evento), 0);

    // A batch the authority refuses: its reason.
    autoridade_->Injetar({.servico = TServico::Evento, .tipo = TTipoFalha::CStat, .cStat = 999});
    const std::string recusa = test::ErroDe([&] { c.nfe.Cancelamento(kJustificativa, 8); });
    EXPECT_EQ(recusa, c.nfe.WebServices().EnvEvento().EventoRetorno().xMotivo);
    EXPECT_FALSE(recusa.empty());

    // Once the authority takes it, the cancellation is the batch's only event.
    ASSERT_TRUE(c.nfe.Cancelamento(kJustificativa, 8)) << c.nfe.WebServices().EnvEvento().Msg();
    ASSERT_EQ(c.nfe.EventoNFe().Evento.Count(), 1u);
    EXPECT_EQ(c.nfe.EventoNFe().Evento[0].RetInfEvento.cStat, 135);
    c.nfe.Consultar(Notas()[0].NumID());
    EXPECT_EQ(c.nfe.WebServices().Consulta().cStat(), 101);
}

// ---- Consultar, Inutilizar ------------------------------------------------------------------

TEST_F(ZORiNFeCompletoTest, AConsultationOrCancellationNeedsADocumentOrAValidKey) {
    EsperarRecusa([&] { return c.nfe.Consultar(); }, "ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
    EsperarRecusa([&] { return c.nfe.Cancelamento(kJustificativa); },
                  "ERRO: Nenhuma Nota Fiscal Eletrônica Informada!");

    // An invalid key is refused and the loaded documents stay.
    Carregar(NfceDeAgora(1));
    EXPECT_EQ(test::ErroDe([&] { c.nfe.Consultar("3526"); }), "Chave \"3526\" inválida.");
    EXPECT_EQ(Notas().Count(), 1u);
    EXPECT_TRUE(autoridade_->Pedidos().empty());
}

TEST_F(ZORiNFeCompletoTest, AVoidingWithAnInvalidCNPJIsRefusedBeforeAnyRequest) {
    c.tratarErros = true;
    EXPECT_EQ(test::ErroDe([&] { c.nfe.Inutilizar("11.222.333/0001-82", kJustificativa, 2026, 1, 10, 10); }),
              "CNPJ: 11222333000182, inválido.");
    EXPECT_TRUE(autoridade_->Pedidos().empty());
}

TEST_F(ZORiNFeCompletoTest, AVoidingTheAuthorityDoesNotGrantRaisesItsReasonAndKeepsItsResult) {
    const int ano = std::stoi(NfceDeAgora(1).Emissao.substr(0, 4));
    ASSERT_TRUE(c.nfe.Inutilizar(kCNPJ, "Numeros pulados pelo caixa", ano, 1, 30, 32));
    // The same range again: the authority answers that it is voided already (563).
    const std::string erro =
        test::ErroDe([&] { c.nfe.Inutilizar(kCNPJ, "Numeros pulados pelo caixa", ano, 1, 30, 32); });
    const TNFeInutilizacao& inutilizacao = c.nfe.WebServices().Inutilizacao();
    EXPECT_EQ(inutilizacao.cStat(), 563);
    EXPECT_EQ(erro, inutilizacao.Msg());
    EXPECT_FALSE(inutilizacao.XML_ProcInutNFe().empty());
}

// ---- Correction letters and the periphery services ------------------------------------------

TEST_F(ZORiNFeCompletoTest, ACorrectionLetterIsCopiedIntoTheEventBatchAndSentLeavingTheLetterAsItWas) {
    const auto [chave, nProt] = Autorizar(NfceDeAgora(9));
    TInfEvento& carta = c.nfe.CartaCorrecao().CCe().Evento.New().InfEvento;
    carta.chNFe = chave;
    carta.CNPJ = kCNPJ;
    carta.dhEvento = dfeutil::DataHoraTimeZoneModoDeteccao(c.nfe.Configuracoes().WebServices().TimeZoneConf, "SP");
    carta.nSeqEvento = 2;
    carta.versaoEvento = "1.00";
    carta.detEvento.versao = "1.00";
    carta.detEvento.descEvento = "Carta de Correcao";
    carta.detEvento.xCorrecao = "Nome do produto corrigido para dipirona";
    NovoCancelamento(chave);  // an earlier batch, which the letter replaces

    ASSERT_TRUE(c.nfe.EnviarCartaCorrecao(9)) << c.nfe.WebServices().EnvEvento().Msg();
    ASSERT_EQ(c.nfe.EventoNFe().Evento.Count(), 1u);
    const TInfEventoCollectionItem& enviado = c.nfe.EventoNFe().Evento[0];
    EXPECT_EQ(enviado.InfEvento.tpEvento, TpcnTpEvento::teCCe);
    EXPECT_EQ(enviado.InfEvento.cOrgao(), 35);
    EXPECT_EQ(enviado.InfEvento.nSeqEvento, 2);
    EXPECT_EQ(enviado.InfEvento.detEvento.xCondUso(), kCondicaoUsoCCe);
    // Sent and answered: the authority takes no correction letter of an NFC-e.
    EXPECT_EQ(enviado.RetInfEvento.cStat, 784);
    EXPECT_EQ(carta.tpEvento, TpcnTpEvento::teNaoMapeado);
    EXPECT_EQ(carta.detEvento.xCondUso(), "");
}

TEST_F(ZORiNFeCompletoTest, ThePeripheryOperationsSendTheirInputsAndRaiseTheServicesMessage) {
    ASSERT_TRUE(c.nfe.AdministrarCSC("11222333", TpcnIndOperacao::ioConsultaCSC, 0, {}));
    EXPECT_EQ(c.nfe.WebServices().AdministrarCSCNFCe().retAdmCSCNFCe().cStat, 150);
    const std::string erro =
        test::ErroDe([&] { c.nfe.AdministrarCSC("11222333", TpcnIndOperacao::ioRevogaCSC, 7, "CODIGOINEXISTENTE"); });
    EXPECT_FALSE(erro.empty());
    EXPECT_EQ(erro, c.nfe.WebServices().AdministrarCSCNFCe().Msg());

    const std::string chave = Autorizar(NfceDeAgora(10)).first;
    const TDistribuicaoDFe& distribuicao = c.nfe.WebServices().DistribuicaoDFe();
    ASSERT_TRUE(c.nfe.DistribuicaoDFePorNSU(35, kCNPJ, "1")) << distribuicao.Msg();
    EXPECT_NE(distribuicao.DadosMsg().find("<consNSU><NSU>000000000000001</NSU></consNSU>"), std::string::npos)
        << distribuicao.DadosMsg();
    // Each form asks by its own selector only.
    ASSERT_TRUE(c.nfe.DistribuicaoDFePorChaveNFe(35, kCNPJ, chave)) << distribuicao.Msg();
    EXPECT_NE(distribuicao.DadosMsg().find("<consChNFe><chNFe>" + chave + "</chNFe></consChNFe>"), std::string::npos)
        << distribuicao.DadosMsg();
    EXPECT_EQ(distribuicao.DadosMsg().find("NSU>"), std::string::npos);
    ASSERT_EQ(distribuicao.retDistDFeInt().docZip.size(), 1u);

    autoridade_->Injetar({.servico = TServico::Distribuicao, .tipo = TTipoFalha::CStat, .cStat = 656});
    const std::string consumoIndevido = test::ErroDe([&] { c.nfe.DistribuicaoDFePorUltNSU(35, kCNPJ, "0"); });
    EXPECT_EQ(distribuicao.retDistDFeInt().cStat, 656);
    EXPECT_FALSE(consumoIndevido.empty());
    EXPECT_EQ(consumoIndevido, distribuicao.Msg());
}

TEST_F(ZORiNFeCompletoTest, TheContingencyKeyTakesTheRecipientsStateAndNumberOfAnOutgoingDocument) {
    NotaFiscal& nota = Carregar(NfceDeAgora(11));
    TNFe& nfe = nota.NFe();
    nfe.Ide.tpNF = TpcnTipoNFe::tnSaida;
    nfe.Ide.tpEmis = TpcnTipoEmissao::teFSDA;
    nfe.Dest.CNPJCPF = "12345678000195";
    nfe.Dest.EnderDest.UF = "RJ";
    nfe.Dest.EnderDest.cMun = 3304557;
    const std::string chave = c.nfe.GerarChaveContingencia(nfe);
    ASSERT_EQ(chave.size(), 36u);
    EXPECT_EQ(chave.substr(0, 17),
              "33"
              "5"
              "12345678000195");
    // An incoming document takes the issuer's state.
    nfe.Ide.tpNF = TpcnTipoNFe::tnEntrada;
    EXPECT_EQ(c.nfe.GerarChaveContingencia(nfe).substr(0, 2), "35");
}

// ---- One coupon's life ----------------------------------------------------------------------

TEST_F(ZORiNFeCompletoTest, ACouponIsAuthorisedConsultedCancelledConsultedAgainAndTheNextNumberVoided) {
    std::vector<TStatusZORiNFe> estados;
    c.nfe.OnStatusChange = [&] { estados.push_back(c.nfe.Status()); };

    const TOpcoesNfce o = NfceDeAgora(20);
    NotaFiscal& nota = Carregar(o);
    ASSERT_TRUE(c.nfe.Enviar(std::int64_t{20}, false, true, false)) << c.nfe.WebServices().Enviar().Msg();
    ASSERT_EQ(nota.NFe().procNFe.cStat, 100);
    const std::string chave = nota.NumID();
    const std::string nProt = nota.NFe().procNFe.nProt;
    // One change into the send and one out of it: setting the same status fires nothing.
    EXPECT_EQ(estados, (std::vector<TStatusZORiNFe>{TStatusZORiNFe::stNFeRecepcao, TStatusZORiNFe::stIdle}));

    ASSERT_TRUE(c.nfe.Consultar(chave));
    EXPECT_EQ(Notas().Count(), 0u);
    EXPECT_EQ(c.nfe.WebServices().Consulta().cStat(), 100);
    EXPECT_EQ(c.nfe.WebServices().Consulta().Protocolo(), nProt);

    c.nfe.EventoNFe().Evento.Clear();
    TInfEvento& cancelamento = NovoCancelamento(chave);
    cancelamento.CNPJ = kCNPJ;
    cancelamento.detEvento.nProt = nProt;
    ASSERT_TRUE(c.nfe.EnviarEvento(20)) << c.nfe.WebServices().EnvEvento().Msg();
    const TRetInfEvento& resposta = c.nfe.EventoNFe().Evento[0].RetInfEvento;
    EXPECT_EQ(resposta.cStat, 135);
    EXPECT_TRUE(test::ValidoContra(resposta.XML, "procEventoNFe_v1.00.xsd"));

    ASSERT_TRUE(c.nfe.Consultar(chave));
    EXPECT_EQ(c.nfe.WebServices().Consulta().cStat(), 101);
    EXPECT_EQ(c.nfe.WebServices().Consulta().Protocolo(), resposta.nProt);

    const int ano = std::stoi(o.Emissao.substr(0, 4));
    ASSERT_TRUE(c.nfe.Inutilizar(kCNPJ, "Numero pulado pelo caixa", ano, 1, 21, 21))
        << c.nfe.WebServices().Inutilizacao().Msg();
    const TNFeInutilizacao& inutilizacao = c.nfe.WebServices().Inutilizacao();
    EXPECT_EQ(inutilizacao.cStat(), 102);
    EXPECT_EQ(inutilizacao.ID().size(), 43u);
    EXPECT_TRUE(test::ValidoContra(inutilizacao.XML_ProcInutNFe(), "procInutNFe_v4.00.xsd"));

    // The voided number can no longer be authorised.
    Notas().Clear();
    Carregar(NfceDeAgora(21));
    EXPECT_FALSE(test::ErroDe([&] { c.nfe.Enviar(std::int64_t{21}, false, true, false); }).empty());
    EXPECT_EQ(c.nfe.WebServices().Enviar().cStat(), 206);
}

}  // namespace
}  // namespace zori
