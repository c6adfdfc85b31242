#include "app/cupom/DuplicidadeCupom.h"

#include <exception>
#include <optional>
#include <vector>

#include "app/cupom/DecisoesCupom.h"
#include "app/cupom/TextosCupom.h"

namespace quiravel {
namespace {

// Position of the emission-type digit in the key (from 0).
constexpr std::size_t kPosicaoTipoEmissao = 34;
constexpr std::size_t kDigitosChave = 44;

TResultadoDuplicidade NaoResolvido(const TRespostaEnvio& Resposta) {
    TResultadoDuplicidade resultado;
    if (EhRejeicaoRegistravel(Resposta.cStat)) {
        resultado.CStatARegistrar = Resposta.cStat;
        resultado.Motivo = Resposta.xMotivo;
    } else {
        resultado.Mensagem = Resposta.Mensagem;
    }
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

// The key a refusal's reason names ("... [chNFe:<44 digits>]"), or empty.
std::string ChaveDoMotivo(const std::string& Motivo) {
    constexpr std::string_view marca = "chNFe:";
    const std::size_t inicio = Motivo.find(marca);
    if (inicio == std::string::npos) return {};
    const std::string chave = ExtraiNumero(Motivo.substr(inicio + marca.size(), kDigitosChave));
    return chave.size() == kDigitosChave ? chave : std::string();
}

// An authorisation found for this coupon: the key, its protocol and the processed document
// whose own digest is the protocol's.
struct TAutorizacaoEncontrada {
    std::string Chave;
    std::string Protocolo;
    std::string XML;
    // The document is the collection's own (its file is saved as any processed document).
    bool DaColecao = false;
};

// What the consultations of a duplicate found.
struct TBusca {
    std::optional<TAutorizacaoEncontrada> Encontrada;
    // A consultation got no conclusive answer: nothing is known yet.
    std::string SemResposta;
    std::vector<std::string> ChavesConsultadas;
};

bool Contem(const std::string& Texto, const std::string& Parte) { return Texto.find(Parte) != std::string::npos; }

// The document of this coupon the protocol authorised: the collection's own when its digest
// is the protocol's, else a kept send of this coupon with that digest, consulted again so
// that it gets its protocol. (A processed copy saved under the key is not looked at: it may
// be another sale's that holds the same number.) Nothing when none is this coupon's: a
// document is never stored with a protocol whose digest is not its own.
std::optional<TAutorizacaoEncontrada> DocumentoDoProtocolo(TContextoCupom& C, const std::string& Chave,
                                                           const TRespostaConsulta& Consulta) {
    if (Consulta.digVal.empty() || Consulta.nProt.empty()) return std::nullopt;
    zori::NotaFiscal& nota = C.Documento();
    if (nota.NumID() == Chave && nota.NFe().signature.DigestValue == Consulta.digVal &&
        Contem(nota.XMLOriginal(), "<nProt>" + Consulta.nProt + "</nProt>"))
        return TAutorizacaoEncontrada{Chave, Consulta.nProt, nota.XMLOriginal(), true};
    const std::string enviado = C.Ambiente.EnviadoComDigest(Chave, Consulta.digVal);
    if (enviado.empty()) return std::nullopt;
    const std::string desteEnvio = nota.XMLAssinado();
    C.Notas.Clear();
    C.Notas.LoadFromString(enviado);
    const TRespostaConsulta novamente = C.Autoridade.Consultar(Chave);
    zori::NotaFiscal& guardado = C.Documento();
    if (EhAutorizacao(novamente.cStatProtocolo) && novamente.nProt == Consulta.nProt &&
        guardado.NFe().signature.DigestValue == Consulta.digVal &&
        Contem(guardado.XMLOriginal(), "<nProt>" + Consulta.nProt + "</nProt>"))
        return TAutorizacaoEncontrada{Chave, Consulta.nProt, guardado.XMLOriginal(), false};
    C.Notas.Clear();
    C.Notas.LoadFromString(desteEnvio);
    return std::nullopt;
}

// Consults one key; an authorisation whose document is this coupon's ends the search.
bool ConsultarChave(TContextoCupom& C, const std::string& Chave, TBusca& Busca) {
    Busca.ChavesConsultadas.push_back(Chave);
    const TRespostaConsulta consulta = C.Autoridade.Consultar(Chave);
    switch (SituacaoDaConsulta(consulta.cStat, consulta.cStatProtocolo)) {
        case TSituacaoConsulta::Autorizado: Busca.Encontrada = DocumentoDoProtocolo(C, Chave, consulta); break;
        case TSituacaoConsulta::Aguardar:
            Busca.SemResposta = "Consulta da chave " + Chave +
                                " sem resposta conclusiva: " + std::to_string(consulta.cStat) + " - " +
                                consulta.xMotivo;
            break;
        default: break;
    }
    return Busca.Encontrada || !Busca.SemResposta.empty();
}

// The consultations a refusal as a duplicate calls for: 204, this very key; 539, the key its
// reason names, then this document under the other emission type. The collection's document
// is left as it was sent.
TBusca BuscarAutorizacao(TContextoCupom& C, const TRespostaEnvio& Recusa) {
    TBusca busca;
    zori::NotaFiscal& nota = C.Documento();
    if (Recusa.cStat == 204) {
        ConsultarChave(C, nota.NumID(), busca);
        return busca;
    }
    if (const std::string nomeada = ChaveDoMotivo(Recusa.xMotivo); !nomeada.empty())
        if (ConsultarChave(C, nomeada, busca)) return busca;
    const std::string comoEnviado = nota.XMLAssinado();
    TrocarTipoEmissao(nota);
    C.Notas.GerarNFe();
    C.Notas.Assinar();
    if (ConsultarChave(C, C.Documento().NumID(), busca)) return busca;
    C.Notas.Clear();
    C.Notas.LoadFromString(comoEnviado);
    return busca;
}

// Writes the authorisation found into the row. Renumerado is the number the coupon was
// renumbered to.
TResultadoDuplicidade Assentar(TContextoCupom& C, const TAutorizacaoEncontrada& Encontrada,
                               std::optional<int> Renumerado) {
    if (!C.Ambiente.ReabrirCupom(C.Sequencial))
        return SoLog("Cupom " + std::to_string(C.Sequencial) + " não existe mais");
    TGravacaoAutorizacao gravacao;
    gravacao.Protocolo = Encontrada.Protocolo;
    gravacao.Chave = "NFe" + Encontrada.Chave;
    gravacao.XML = Encontrada.XML;
    if (Renumerado) {
        gravacao.Numero = *Renumerado;
        gravacao.Data = C.Ambiente.Agora();
    }
    TResultadoDuplicidade resultado;
    resultado.StatusGravado = C.Ambiente.GravarAutorizacao(C.Sequencial, gravacao);
    resultado.Resolvido = true;
    C.Ambiente.DescartarEnviados(Encontrada.Chave);
    if (!Encontrada.DaColecao) return resultado;
    try {
        C.Documento().GravarXML();
    } catch (const std::exception& e) {
        // The row holds the document; only the copy beside the program is missing.
        C.Ambiente.DoSaveLog(e.what());
    }
    return resultado;
}

// Nothing of this coupon is authorised under the keys the refusal concerns: the refusal is
// recorded, and the log says which keys were looked at.
TResultadoDuplicidade RecusaSemAutorizacao(TContextoCupom& C, const TRespostaEnvio& Recusa, const TBusca& Busca) {
    TResultadoDuplicidade resultado = NaoResolvido(Recusa);
    std::string chaves;
    for (const std::string& chave : Busca.ChavesConsultadas) chaves += (chaves.empty() ? "" : ", ") + chave;
    resultado.Mensagem =
        "Cupom " + C.Coluna("SERIENOTAFISCAL") + "/" + C.Coluna("NUMERONOTAFISCAL") + " (chave " +
        C.Documento().NumID() + ") recusado com " + std::to_string(Recusa.cStat) + " - " + Recusa.xMotivo +
        "; nenhuma autorização deste cupom nas chaves consultadas: " + (chaves.empty() ? "nenhuma" : chaves);
    return resultado;
}

TResultadoDuplicidade Resolver(TContextoCupom& C, const TRespostaEnvio& Recusa, bool PodeRenumerar,
                               std::optional<int> Renumerado);

TResultadoDuplicidade Renumerar(TContextoCupom& C) {
    const int numero = C.Ambiente.MaiorNumeroDaSerie(C.Coluna("SERIENOTAFISCAL"), std::nullopt) + 1;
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
        gravacao.Data = C.Ambiente.Agora();
        gravacao.Numero = numero;
        if (!resposta.FalhaAposResposta.empty())
            C.Ambiente.DoSaveLog("Cupom renumerado para " + std::to_string(numero) + " e autorizado (protocolo " +
                                 gravacao.Protocolo + ", chave " + gravacao.Chave +
                                 "); falha local após a resposta: " + resposta.FalhaAposResposta);
        TResultadoDuplicidade resultado;
        try {
            resultado.StatusGravado = C.Ambiente.GravarAutorizacao(C.Sequencial, gravacao);
        } catch (const std::exception& e) {
            return SoLog("Cupom renumerado para " + std::to_string(numero) + " e autorizado (protocolo " +
                         gravacao.Protocolo + ", chave " + gravacao.Chave +
                         "), mas a gravação no banco falhou: " + e.what());
        }
        resultado.Resolvido = true;
        C.Ambiente.DescartarEnviados(ExtraiNumero(gravacao.Chave));
        return resultado;
    }
    // The renumbered document may have been authorised by an earlier cycle whose answer or
    // write was lost: the same rule finds it; it is never renumbered a second time.
    if (resposta.Falhou && (resposta.cStat == 204 || resposta.cStat == 539))
        return Resolver(C, resposta, false, numero);
    return NaoResolvido(resposta);
}

TResultadoDuplicidade Resolver(TContextoCupom& C, const TRespostaEnvio& Recusa, bool PodeRenumerar,
                               std::optional<int> Renumerado) {
    TBusca busca;
    if (Recusa.cStat == 204 || Recusa.cStat == 539) {
        busca = BuscarAutorizacao(C, Recusa);
        if (!busca.SemResposta.empty()) return SoLog(busca.SemResposta);
        if (busca.Encontrada) return Assentar(C, *busca.Encontrada, Renumerado);
    }
    if (PodeRenumerar) return Renumerar(C);
    if (Recusa.cStat == 204 || Recusa.cStat == 539) return RecusaSemAutorizacao(C, Recusa, busca);
    return NaoResolvido(Recusa);
}

}  // namespace

int CodigoNumericoRenumerado(int Numero) { return Numero + kDeslocamentoLote; }

TResultadoDuplicidade ResolveDuplicidadeNFCe(TContextoCupom& C, const TRespostaEnvio& Recusa) {
    if (!C.Ambiente.ReabrirCupom(C.Sequencial))
        return SoLog("Cupom " + std::to_string(C.Sequencial) + " não existe mais");
    const std::string serie = C.Coluna("SERIENOTAFISCAL");
    const int numero = C.ColunaInteira("NUMERONOTAFISCAL");
    // An earlier row of the series holds a higher number: this coupon's number was reused.
    const bool podeRenumerar = numero < C.Ambiente.MaiorNumeroDaSerie(serie, C.Sequencial);
    return Resolver(C, Recusa, podeRenumerar, std::nullopt);
}

}  // namespace quiravel
