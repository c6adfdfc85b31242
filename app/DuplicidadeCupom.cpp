#include "app/DuplicidadeCupom.h"

#include <exception>
#include <optional>

#include "app/CopiasDoCupom.h"
#include "app/DecisoesCupom.h"
#include "app/RegistroCupom.h"
#include "app/TextosCupom.h"
#include "app/UDM.h"
#include "app/UPrincipal.h"

namespace quiravel {
namespace {

// Position of the emission-type digit in the key (from 0).
constexpr std::size_t kPosicaoTipoEmissao = 34;

TResultadoDuplicidade NaoResolvido(const TRespostaEnvio& Resposta) {
    TResultadoDuplicidade resultado;
    if (EhRejeicaoRegistravel(Resposta.cStat)) {
        resultado.CStatARegistrar = Resposta.cStat;
        resultado.Motivo = Resposta.xMotivo;
    }
    resultado.Mensagem = Resposta.Mensagem;
    return resultado;
}

TResultadoDuplicidade SoLog(std::string Mensagem) {
    TResultadoDuplicidade resultado;
    resultado.Mensagem = std::move(Mensagem);
    return resultado;
}

void GerarAssinarEValidar(TContextoCupom& C) {
    C.Documento().NFe().signature.Clear();
    C.Notas.GerarNFe();
    C.Notas.Assinar();
    C.Notas.Validar();
}

// The other emission type: a coupon sent as normal is looked for as an offline issue
// (contingency since its emission), one sent offline as a normal issue.
void TrocarTipoEmissao(zori::NotaFiscal& Nota) {
    zori::TIde& ide = Nota.NFe().Ide;
    const std::string chave = Nota.NumID();
    if (chave.size() > kPosicaoTipoEmissao && chave[kPosicaoTipoEmissao] == '1') {
        ide.tpEmis = zori::TpcnTipoEmissao::teOffLine;
        ide.dhCont = ide.dEmi;
        ide.xJust = kJustificativaContingencia;
    } else {
        ide.tpEmis = zori::TpcnTipoEmissao::teNormal;
        ide.dhCont = zori::TDateTime();
        ide.xJust.clear();
    }
}

// The processed document of a coupon the authority authorised from an earlier send (the
// answer or the row write was lost, and this send's document is dated otherwise): the copy
// the component saved with the protocol, else the copy of the document sent, consulted again
// to get its protocol. When neither is at hand the row gets this send's document, which has
// the same key, items and values, and the log says so.
std::string DocumentoAutorizadoAntes(TContextoCupom& C, const TRespostaConsulta& Consulta, const std::string& Protocolo) {
    const std::string chave = C.Documento().NumID();
    if (std::string processado = ProcessadoSalvo(C.DM.NFCE, chave, Protocolo); !processado.empty()) return processado;
    const std::string enviado = EnviadoComDigest(C.DM.NFCE, chave, Consulta.digVal);
    if (!enviado.empty()) {
        const std::string desteEnvio = C.Documento().XMLAssinado();
        C.Notas.Clear();
        C.Notas.LoadFromString(enviado);
        const TRespostaConsulta novamente = C.Autoridade.Consultar(chave);
        if (novamente.DocumentoDiferente.empty() && EhAutorizacao(novamente.cStatProtocolo))
            return C.Documento().XMLOriginal();
        C.Notas.Clear();
        C.Notas.LoadFromString(desteEnvio);
    }
    C.Frm.DoSaveLog("Cupom " + chave + " autorizado (protocolo " + Protocolo +
                    ") em um envio anterior cujo documento não está mais disponível; gravados o protocolo, a " +
                    "chave e o documento deste envio: " + Consulta.DocumentoDiferente);
    return C.Documento().XMLAssinado();
}

// Consults the document by its present key and writes it into the row when the authority
// holds it authorised. Renumerado is the number a renumbered coupon was authorised with.
TResultadoDuplicidade ConsultarEAssentar(TContextoCupom& C, const TRespostaEnvio& Recusa,
                                         std::optional<int> Renumerado) {
    zori::NotaFiscal& nota = C.Documento();
    const TRespostaConsulta consulta = C.Autoridade.Consultar(nota.NFe().infNFe.ID);
    switch (SituacaoDaConsulta(consulta.cStat, consulta.cStatProtocolo)) {
        case TSituacaoConsulta::Autorizado: break;
        case TSituacaoConsulta::Aguardar:
            // Without an answer nothing is known: the coupon is tried again at the next cycle.
            return SoLog("Consulta da chave " + nota.NumID() + " sem resposta conclusiva: " +
                         std::to_string(consulta.cStat) + " - " + consulta.xMotivo);
        default: return NaoResolvido(Recusa);
    }
    if (!ReabrirCupom(C.DM, C.Sequencial)) return SoLog("Cupom " + std::to_string(C.Sequencial) + " não existe mais");
    TGravacaoAutorizacao gravacao;
    gravacao.Protocolo = nota.NFe().procNFe.nProt.empty() ? consulta.nProt : nota.NFe().procNFe.nProt;
    gravacao.Chave = nota.NFe().infNFe.ID;
    gravacao.XML = consulta.DocumentoDiferente.empty() ? nota.XMLOriginal()
                                                       : DocumentoAutorizadoAntes(C, consulta, gravacao.Protocolo);
    if (Renumerado) {
        gravacao.Numero = *Renumerado;
        gravacao.Data = C.Frm.Agora();
    }
    TResultadoDuplicidade resultado;
    resultado.StatusGravado = GravarAutorizacao(C.DM, C.Sequencial, gravacao);
    resultado.Resolvido = true;
    DescartarEnviados(C.DM.NFCE, ExtraiNumero(gravacao.Chave));
    if (!consulta.DocumentoDiferente.empty()) return resultado;
    try {
        nota.GravarXML();
    } catch (const std::exception& e) {
        // The row holds the document; only the copy beside the program is missing.
        C.Frm.DoSaveLog(e.what());
    }
    return resultado;
}

TResultadoDuplicidade Renumerar(TContextoCupom& C, const std::string& Serie) {
    const int numero = MaiorNumeroDaSerie(C.DM, Serie) + 1;
    zori::NotaFiscal& nota = C.Documento();
    nota.NFe().Ide.nNF = numero;
    nota.NFe().Ide.cNF = CodigoNumericoRenumerado(numero);
    GerarAssinarEValidar(C);

    const TRespostaEnvio resposta = C.Autoridade.Enviar();
    if (!resposta.Falhou && EhAutorizacao(resposta.cStat)) {
        TGravacaoAutorizacao gravacao;
        gravacao.Protocolo = nota.NFe().procNFe.nProt;
        gravacao.Chave = nota.NFe().infNFe.ID;
        gravacao.XML = nota.XMLOriginal();
        gravacao.Recibo = resposta.Recibo;
        gravacao.Data = C.Frm.Agora();
        gravacao.Numero = numero;
        TResultadoDuplicidade resultado;
        try {
            resultado.StatusGravado = GravarAutorizacao(C.DM, C.Sequencial, gravacao);
        } catch (const std::exception& e) {
            return SoLog("Cupom renumerado para " + std::to_string(numero) + " e autorizado (protocolo " +
                         gravacao.Protocolo + ", chave " + gravacao.Chave + "), mas a gravação no banco falhou: " +
                         e.what());
        }
        resultado.Resolvido = true;
        DescartarEnviados(C.DM.NFCE, ExtraiNumero(gravacao.Chave));
        return resultado;
    }
    // The renumbered document was authorised before without its answer being recorded (an
    // earlier cycle lost the answer or the write): the consultation finds it.
    if (resposta.Falhou && resposta.cStat == 204) return ConsultarEAssentar(C, resposta, numero);
    return NaoResolvido(resposta);
}

}  // namespace

int CodigoNumericoRenumerado(int Numero) { return Numero + kDeslocamentoLote; }

TResultadoDuplicidade ResolveDuplicidadeNFCe(TContextoCupom& C, const TRespostaEnvio& Recusa) {
    if (!ReabrirCupom(C.DM, C.Sequencial)) return SoLog("Cupom " + std::to_string(C.Sequencial) + " não existe mais");
    const std::string serie = C.Coluna("SERIENOTAFISCAL");
    const int numero = C.ColunaInteira("NUMERONOTAFISCAL");
    if (numero < MaiorNumeroDaSerie(C.DM, serie, C.Sequencial)) return Renumerar(C, serie);

    if (Recusa.cStat == 204) {
        C.Notas.GerarNFe();
        C.Notas.Assinar();
        return ConsultarEAssentar(C, Recusa, std::nullopt);
    }
    if (Recusa.cStat == 539) {
        TrocarTipoEmissao(C.Documento());
        C.Notas.GerarNFe();
        C.Notas.Assinar();
        return ConsultarEAssentar(C, Recusa, std::nullopt);
    }
    return NaoResolvido(Recusa);
}

}  // namespace quiravel
