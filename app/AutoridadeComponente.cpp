#include "app/AutoridadeComponente.h"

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

TAutoridadeComponente::TAutoridadeComponente(zori::TZORiNFe& NFCE, zori::TNotasFiscais& Notas)
    : FNFCe(NFCE),
      FNotas(Notas),
      FEnvio(NFCE, Notas),
      FRetorno(NFCE, Notas),
      FConsulta(NFCE, Notas),
      FInutilizacao(NFCE),
      FEnvioEventos(NFCE, FEventos) {}

void TAutoridadeComponente::EnviarLote(int Lote) {
    FEnvio.SetLote(std::to_string(Lote));
    FEnvio.SetSincrono(true);
    FEnvio.SetZipado(false);
    if (!FEnvio.Executar()) FNFCe.GerarException(FEnvio.Msg());
    if (FEnvio.Recibo().empty() || FEnvio.cStat() != kCodigoLoteRecebido) return;
    FRetorno.SetRecibo(FEnvio.Recibo());
    if (!FRetorno.Executar()) FNFCe.GerarException(FRetorno.Msg());
}

TRespostaEnvio TAutoridadeComponente::Enviar() {
    TRespostaEnvio resposta;
    FEnvio.Clear();
    FRetorno.Clear();
    bool porRecibo = false;
    try {
        GuardarEnviado(FNFCe, FNotas.Items(0));
        EnviarLote(FNotas.Items(0).NFe().Ide.nNF);
        porRecibo = FEnvio.cStat() == kCodigoLoteRecebido;
    } catch (const std::exception& e) {
        resposta.Falhou = true;
        resposta.Mensagem = e.what();
    }
    resposta.cStat = FEnvio.cStat();
    resposta.xMotivo = FEnvio.xMotivo();
    resposta.Recibo = FEnvio.Recibo();
    if (porRecibo) {
        // Answered later through the receipt: the outcome is the document's protocol.
        const zori::TProcNFe& protocolo = FNotas.Items(0).NFe().procNFe;
        resposta.cStat = protocolo.cStat;
        resposta.xMotivo = protocolo.xMotivo;
    }
    return resposta;
}

TRespostaConsulta TAutoridadeComponente::Consultar(const std::string& Chave) {
    FConsulta.Clear();
    FConsulta.SetNFeChave(Chave);
    TRespostaConsulta resposta;
    try {
        FConsulta.Executar();
    } catch (const std::exception& e) {
        // The reply was read and authorises the key: only the document's processed form failed.
        if (!EhAutorizacao(FConsulta.protNFe().cStat)) throw;
        resposta.DocumentoDiferente = e.what();
    }
    resposta.cStat = FConsulta.cStat();
    resposta.xMotivo = FConsulta.XMotivo();
    resposta.cStatProtocolo = FConsulta.protNFe().cStat;
    resposta.nProt = FConsulta.protNFe().nProt;
    resposta.chNFe = FConsulta.protNFe().chNFe;
    resposta.digVal = FConsulta.protNFe().digVal;
    return resposta;
}

TRespostaEvento TAutoridadeComponente::Cancelar(const TPedidoCancelamento& Pedido) {
    FEventos.Evento.Clear();
    FEventos.idLote = Pedido.idLote;
    zori::TInfEvento& evento = FEventos.Evento.New().InfEvento;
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

    FEnvioEventos.idLote = Pedido.idLote;
    if (!FEnvioEventos.Executar()) FNFCe.GerarException(FEnvioEventos.Msg());
    TRespostaEvento resposta;
    const auto& respostas = FEnvioEventos.EventoRetorno().retEvento;
    if (respostas.Empty()) return resposta;
    const zori::TRetInfEvento& primeira = respostas[0].RetInfEvento;
    resposta.cStat = primeira.cStat;
    resposta.xMotivo = primeira.xMotivo;
    resposta.XML = primeira.XML;
    if (!resposta.XML.empty()) {
        // The processed event read back: its own Id and key are what the record keeps.
        FEventos.Evento.Clear();
        FEventos.LerXMLFromString(resposta.XML);
        if (!FEventos.Evento.Empty()) {
            resposta.Id = FEventos.Evento[0].InfEvento.id;
            resposta.chNFe = FEventos.Evento[0].InfEvento.chNFe;
        }
    }
    return resposta;
}

TRespostaInutilizacao TAutoridadeComponente::Inutilizar(const TPedidoInutilizacao& Pedido) {
    TRespostaInutilizacao resposta;
    FInutilizacao.Clear();
    try {
        const std::string cnpj = ExtraiNumero(Pedido.CNPJ);
        if (!zori::validador::ValidarCNPJ(cnpj).empty())
            throw zori::EZORiNFeException("CNPJ: " + cnpj + ", inválido.");
        FInutilizacao.SetCNPJ(cnpj);
        FInutilizacao.SetJustificativa(Pedido.Justificativa);
        FInutilizacao.SetAno(Pedido.Ano);
        FInutilizacao.SetModelo(Pedido.Modelo);
        FInutilizacao.SetSerie(Pedido.Serie);
        FInutilizacao.SetNumeroInicial(Pedido.Numero);
        FInutilizacao.SetNumeroFinal(Pedido.Numero);
        if (!FInutilizacao.Executar()) FNFCe.GerarException(FInutilizacao.Msg());
    } catch (const std::exception& e) {
        resposta.MensagemErro = e.what();
    }
    resposta.cStat = FInutilizacao.cStat();
    resposta.xMotivo = FInutilizacao.xMotivo();
    resposta.XML = FInutilizacao.XML_ProcInutNFe();
    if (resposta.cStat != 0) resposta.ID = FInutilizacao.ID();
    return resposta;
}

}  // namespace quiravel
