#include "app/cupom/autoridade/AutoridadeComponente.h"

#include <cstdint>
#include <exception>
#include <optional>

#include "app/cupom/decisoes/DecisoesCupom.h"
#include "app/cupom/venda/CopiasDoCupom.h"
#include "component/validador/Validador.h"
#include "platform/StrUtils.h"
#include "platform/ZORiDFeException.h"
#include "webservices/mensagens/ProtocoloDocumento.h"

namespace quiravel {
namespace {

constexpr int kCodigoLoteRecebido = 103;
constexpr std::string_view kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

// The processed event as a document of its own: an element cut out of the reply may lean on
// the namespace its parent declares.
std::string ComNamespaceProprio(const std::string& Elemento) {
    const std::size_t fimDaTag = Elemento.find('>');
    if (fimDaTag == std::string::npos || Elemento.substr(0, fimDaTag).find("xmlns=") != std::string::npos)
        return Elemento;
    std::size_t insercao = fimDaTag;
    if (insercao > 0 && Elemento[insercao - 1] == '/') --insercao;
    return Elemento.substr(0, insercao) + " xmlns=\"" + std::string(kNamespaceNFe) + "\"" + Elemento.substr(insercao);
}

// The first cancellation of the reply's events the authority accepted.
TRespostaEvento CancelamentoDaConsulta(const zori::TNFeConsulta& Consulta) {
    TRespostaEvento cancelamento;
    const auto& eventos = Consulta.procEventoNFe();
    for (std::size_t i = 0; i < eventos.Count(); ++i) {
        const zori::TRetEventoNFe& evento = eventos[i].RetEventoNFe;
        const bool ehCancelamento = evento.InfEvento.tpEvento == zori::TpcnTpEvento::teCancelamento ||
                                    evento.InfEvento.tpEvento == zori::TpcnTpEvento::teCancSubst;
        if (!ehCancelamento || evento.retEvento.Empty()) continue;
        const int cStat = evento.retEvento[0].RetInfEvento.cStat;
        if (RespostaDoCancelamento(cStat) != TDecisaoCancelamento::CanceladoComRegistro) continue;
        cancelamento.cStat = cStat;
        cancelamento.xMotivo = evento.retEvento[0].RetInfEvento.xMotivo;
        cancelamento.nProt = evento.retEvento[0].RetInfEvento.nProt;
        cancelamento.XML = ComNamespaceProprio(evento.XmlRetorno);
        cancelamento.Id = evento.InfEvento.id;
        cancelamento.chNFe = evento.InfEvento.chNFe;
        return cancelamento;
    }
    return cancelamento;
}

}  // namespace

TAutoridadeComponente::TAutoridadeComponente(zori::TZORiNFeCompleto& NFCE) : FNFCe(NFCE) {}

TRespostaEnvio TAutoridadeComponente::Enviar(int, const TVenda& Venda) {
    // The coupon was signed and validated by the road: the service set sends it as it is.
    zori::TWebServices& servicos = FNFCe.WebServices();
    zori::TNFeRecepcao& envio = servicos.Enviar();
    envio.Clear();
    servicos.Retorno().Clear();
    TRespostaEnvio resposta;
    bool porRecibo = false;
    std::string protocoloAntes;
    std::optional<TEnvioMantido> mantido;
    try {
        zori::NotaFiscal& nota = FNFCe.NotasFiscais().Items(0);
        protocoloAntes = nota.NFe().procNFe.nProt;
        mantido = GuardarEnviado(FNFCe, Venda, nota);
        servicos.Envia(std::int64_t{nota.NFe().Ide.nNF}, true, false);
        porRecibo = envio.cStat() == kCodigoLoteRecebido;
    } catch (const std::exception& e) {
        resposta.Falhou = true;
        resposta.Mensagem = e.what();
        // Nothing of this send reached the authority: its copy would only pile up.
        if (mantido && !mantido->Existia && envio.NadaDoPedidoSaiu()) {
            DescartarEnvio(mantido->Envio);
            mantido.reset();
        }
    }
    if (mantido) resposta.Guardado = std::move(mantido->Envio);
    resposta.cStat = envio.cStat();
    resposta.xMotivo = envio.xMotivo();
    resposta.Recibo = envio.Recibo();
    resposta.HoraDaResposta = envio.dhRecbto();
    if (resposta.Falhou && AutorizadoPorEsteEnvio(protocoloAntes)) {
        // The answer is in the document already: a failure after it is local and never hides
        // the authorisation.
        const zori::TProcNFe& protocolo = FNFCe.NotasFiscais().Items(0).NFe().procNFe;
        resposta.FalhaAposResposta = std::move(resposta.Mensagem);
        resposta.Mensagem.clear();
        resposta.Falhou = false;
        resposta.cStat = protocolo.cStat;
        resposta.xMotivo = protocolo.xMotivo;
        return resposta;
    }
    if (porRecibo) {
        // Answered later through the receipt: the outcome is the document's protocol.
        const zori::TProcNFe& protocolo = FNFCe.NotasFiscais().Items(0).NFe().procNFe;
        resposta.cStat = protocolo.cStat;
        resposta.xMotivo = protocolo.xMotivo;
    }
    return resposta;
}

bool TAutoridadeComponente::AutorizadoPorEsteEnvio(const std::string& ProtocoloAntes) {
    if (FNFCe.NotasFiscais().Count() == 0) return false;
    zori::NotaFiscal& nota = FNFCe.NotasFiscais().Items(0);
    const zori::TProcNFe& protocolo = nota.NFe().procNFe;
    // A protocol the document held before (a consultation's) is not this send's answer.
    if (!EhAutorizacao(protocolo.cStat) || protocolo.nProt.empty() || protocolo.nProt == ProtocoloAntes) return false;
    const std::optional<zori::TChaveAcesso> autorizada = zori::TChaveAcesso::Ler(protocolo.chNFe);
    return autorizada && autorizada == zori::TChaveAcesso::Ler(nota.NFe().infNFe.ID);
}

TRespostaConsulta TAutoridadeComponente::Consultar(const std::string& Chave) {
    // The query goes straight to the service: the component's own Consultar would empty the
    // collection, which still holds the coupon's document.
    zori::TNFeConsulta& consulta = FNFCe.WebServices().Consulta();
    consulta.Clear();
    consulta.SetNFeChave(Chave);
    TRespostaConsulta resposta;
    try {
        consulta.Executar();
    } catch (const std::exception& e) {
        // The reply was read and holds the key's protocol (an authorisation, or a denial): only
        // the document's processed form failed.
        const int protocolo = consulta.protNFe().cStat;
        if (!EhAutorizacao(protocolo) && !EhDenegacao(protocolo)) throw;
        resposta.DocumentoDiferente = e.what();
    }
    resposta.cStat = consulta.cStat();
    resposta.xMotivo = consulta.XMotivo();
    resposta.cStatProtocolo = consulta.protNFe().cStat;
    resposta.nProt = consulta.protNFe().nProt;
    resposta.chNFe = consulta.protNFe().chNFe;
    resposta.digVal = consulta.protNFe().digVal;
    resposta.dhRecbto = consulta.protNFe().dhRecbto;
    resposta.HoraDaResposta = consulta.DhResposta();
    resposta.protNFe = consulta.XMLprotNFe();
    resposta.versao = consulta.versao();
    resposta.Cancelamento = CancelamentoDaConsulta(consulta);
    return resposta;
}

void TAutoridadeComponente::AnexarProtocolo(const TRespostaConsulta& Consulta) {
    zori::NotaFiscal& nota = FNFCe.NotasFiscais().Items(0);
    if (Consulta.protNFe.empty() ||
        zori::TChaveAcesso::Ler(nota.NFe().infNFe.ID) != zori::TChaveAcesso::Ler(Consulta.chNFe))
        FNFCe.GerarException("A resposta da consulta não traz o protocolo do documento " + nota.NFe().infNFe.ID);
    // As the protocol query attaches its own reply's protocol.
    zori::TNFeConsulta& servico = FNFCe.WebServices().Consulta();
    zori::TGeradorOpcoes opcoes;
    servico.AjustarOpcoes(opcoes);
    zori::TDadosProtocolo protocolo;
    protocolo.chDFe = Consulta.chNFe;
    protocolo.dhRecbto = Consulta.dhRecbto;
    protocolo.nProt = Consulta.nProt;
    protocolo.digVal = Consulta.digVal;
    protocolo.cStat = Consulta.cStatProtocolo;
    protocolo.xMotivo = Consulta.xMotivo;
    zori::AnexarProtocoloDaConsulta(nota, protocolo, Consulta.protNFe, Consulta.versao, servico.VersaoServico(),
                                    opcoes);
}

TRespostaEvento TAutoridadeComponente::Cancelar(const TPedidoCancelamento& Pedido) {
    // The event is complete as the request gives it, so it goes through the event service
    // alone: the component's EnviarEvento would match it against the coupon's document.
    zori::TEventoNFe& eventos = FNFCe.EventoNFe();
    zori::TNFeEnvEvento& envio = FNFCe.WebServices().EnvEvento();
    eventos.Evento.Clear();
    eventos.idLote = Pedido.idLote;
    zori::TInfEvento& evento = eventos.Evento.New().InfEvento;
    evento.chNFe = Pedido.chNFe.Digitos();
    evento.CNPJ = Pedido.CNPJ;
    evento.dhEvento = Pedido.dhEvento;
    evento.tpEvento = Pedido.tpEvento;
    evento.SetcOrgao(Pedido.cOrgao);
    evento.nSeqEvento = 1;
    evento.tpAmb = FNFCe.Configuracoes().WebServices().Ambiente;
    evento.detEvento.xJust = Pedido.xJust;
    evento.detEvento.nProt = Pedido.nProt;
    evento.detEvento.cOrgaoAutor = Pedido.cOrgaoAutor;
    evento.detEvento.verAplic = Pedido.verAplic;
    if (Pedido.chNFeRef) evento.detEvento.chNFeRef = Pedido.chNFeRef->Digitos();

    envio.Clear();
    envio.idLote = Pedido.idLote;
    if (!envio.Executar()) FNFCe.GerarException(envio.Msg());
    TRespostaEvento resposta;
    const auto& respostas = envio.EventoRetorno().retEvento;
    if (respostas.Empty()) return resposta;
    const zori::TRetInfEvento& primeira = respostas[0].RetInfEvento;
    resposta.cStat = primeira.cStat;
    resposta.xMotivo = primeira.xMotivo;
    resposta.nProt = primeira.nProt;
    resposta.HoraDaResposta = primeira.dhRegEvento;
    resposta.XML = primeira.XML;
    if (!resposta.XML.empty()) {
        // The processed event read back: its own Id and key are what the record keeps.
        eventos.Evento.Clear();
        eventos.LerXMLFromString(resposta.XML);
        if (!eventos.Evento.Empty()) {
            resposta.Id = eventos.Evento[0].InfEvento.id;
            resposta.chNFe = eventos.Evento[0].InfEvento.chNFe;
        }
    }
    return resposta;
}

TRespostaInutilizacao TAutoridadeComponente::Inutilizar(const TPedidoInutilizacao& Pedido) {
    zori::TNFeInutilizacao& inutilizacao = FNFCe.WebServices().Inutilizacao();
    TRespostaInutilizacao resposta;
    inutilizacao.Clear();
    try {
        const std::string cnpj = zori::OnlyNumber(Pedido.CNPJ);
        if (!zori::validador::ValidarCNPJ(cnpj).empty()) throw zori::EZORiNFeException("CNPJ: " + cnpj + ", inválido.");
        FNFCe.WebServices().Inutiliza(cnpj, Pedido.Justificativa, Pedido.Ano, Pedido.Modelo, Pedido.Serie,
                                      Pedido.Numero, Pedido.Numero);
    } catch (const std::exception& e) {
        // An answer other than the voiding raises with the service's message; the answer
        // itself is still read from the service below, so the row records it.
        resposta.MensagemErro = e.what();
    }
    resposta.cStat = inutilizacao.cStat();
    resposta.xMotivo = inutilizacao.xMotivo();
    resposta.Protocolo = inutilizacao.Protocolo();
    resposta.XML = inutilizacao.XML_ProcInutNFe();
    resposta.HoraDaResposta = inutilizacao.dhRecbto();
    if (resposta.cStat != 0) resposta.ID = inutilizacao.ID();
    return resposta;
}

}  // namespace quiravel
