#include "app/AutoridadeComponente.h"

#include <cstdint>
#include <exception>

#include "app/CopiasDoCupom.h"
#include "app/DecisoesCupom.h"
#include "app/TextosCupom.h"
#include "component/Validador.h"
#include "platform/ZORiDFeException.h"

namespace quiravel {
namespace {

constexpr int kCodigoLoteRecebido = 103;

}  // namespace

TAutoridadeComponente::TAutoridadeComponente(zori::TZORiNFeCompleto& NFCE) : FNFCe(NFCE) {}

TRespostaEnvio TAutoridadeComponente::Enviar() {
    // The coupon was signed and validated by the road: the service set sends it as it is.
    zori::TWebServices& servicos = FNFCe.WebServices();
    zori::TNFeRecepcao& envio = servicos.Enviar();
    envio.Clear();
    servicos.Retorno().Clear();
    TRespostaEnvio resposta;
    bool porRecibo = false;
    try {
        zori::NotaFiscal& nota = FNFCe.NotasFiscais().Items(0);
        GuardarEnviado(FNFCe, nota);
        servicos.Envia(std::int64_t{nota.NFe().Ide.nNF}, true, false);
        porRecibo = envio.cStat() == kCodigoLoteRecebido;
    } catch (const std::exception& e) {
        resposta.Falhou = true;
        resposta.Mensagem = e.what();
    }
    resposta.cStat = envio.cStat();
    resposta.xMotivo = envio.xMotivo();
    resposta.Recibo = envio.Recibo();
    if (porRecibo) {
        // Answered later through the receipt: the outcome is the document's protocol.
        const zori::TProcNFe& protocolo = FNFCe.NotasFiscais().Items(0).NFe().procNFe;
        resposta.cStat = protocolo.cStat;
        resposta.xMotivo = protocolo.xMotivo;
    }
    return resposta;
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
        // The reply was read and authorises the key: only the document's processed form failed.
        if (!EhAutorizacao(consulta.protNFe().cStat)) throw;
        resposta.DocumentoDiferente = e.what();
    }
    resposta.cStat = consulta.cStat();
    resposta.xMotivo = consulta.XMotivo();
    resposta.cStatProtocolo = consulta.protNFe().cStat;
    resposta.nProt = consulta.protNFe().nProt;
    resposta.chNFe = consulta.protNFe().chNFe;
    resposta.digVal = consulta.protNFe().digVal;
    return resposta;
}

TRespostaEvento TAutoridadeComponente::Cancelar(const TPedidoCancelamento& Pedido) {
    // The event is complete as the request gives it, so it goes through the event service
    // alone: the component's EnviarEvento would match it against the coupon's document.
    zori::TEventoNFe& eventos = FNFCe.EventoNFe();
    zori::TNFeEnvEvento& envio = FNFCe.WebServices().EnvEvento();
    eventos.Evento.Clear();
    eventos.idLote = Pedido.idLote;
    zori::TInfEvento& evento = eventos.Evento.New().InfEvento;
    evento.chNFe = Pedido.chNFe;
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
    evento.detEvento.chNFeRef = Pedido.chNFeRef;

    envio.Clear();
    envio.idLote = Pedido.idLote;
    if (!envio.Executar()) FNFCe.GerarException(envio.Msg());
    TRespostaEvento resposta;
    const auto& respostas = envio.EventoRetorno().retEvento;
    if (respostas.Empty()) return resposta;
    const zori::TRetInfEvento& primeira = respostas[0].RetInfEvento;
    resposta.cStat = primeira.cStat;
    resposta.xMotivo = primeira.xMotivo;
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
        const std::string cnpj = ExtraiNumero(Pedido.CNPJ);
        if (!zori::validador::ValidarCNPJ(cnpj).empty())
            throw zori::EZORiNFeException("CNPJ: " + cnpj + ", inválido.");
        FNFCe.WebServices().Inutiliza(cnpj, Pedido.Justificativa, Pedido.Ano, Pedido.Modelo, Pedido.Serie,
                                      Pedido.Numero, Pedido.Numero);
    } catch (const std::exception& e) {
        // An answer other than the voiding raises with the service's message; the answer
        // itself is still read from the service below, so the row records it.
        resposta.MensagemErro = e.what();
    }
    resposta.cStat = inutilizacao.cStat();
    resposta.xMotivo = inutilizacao.xMotivo();
    resposta.XML = inutilizacao.XML_ProcInutNFe();
    if (resposta.cStat != 0) resposta.ID = inutilizacao.ID();
    return resposta;
}

}  // namespace quiravel
