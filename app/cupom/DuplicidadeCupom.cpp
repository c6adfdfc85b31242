#include "app/cupom/DuplicidadeCupom.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "app/cupom/AutorizacaoEncontrada.h"
#include "app/cupom/DecisoesCupom.h"
#include "app/cupom/TextosCupom.h"
#include "platform/StrUtils.h"

namespace quiravel {
namespace {

// The emission type of a key of a normal issue.
constexpr int kEmissaoNormal = 1;
// How often a renumbering takes the series' next number again when another row took the one
// it chose at the same moment.
constexpr int kTentativasDeNumero = 3;
// How often one work renumbers a coupon whose new number another row turns out to hold; past
// that, the next cycle goes on.
constexpr int kRenumeracoesPorTrabalho = 3;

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
void TrocarTipoEmissao(TContextoCupom& C) {
    zori::TIde& ide = C.Documento().NFe().Ide;
    if (C.ChaveDoDocumento().Partes().TipoEmissao == kEmissaoNormal) {
        ide.tpEmis = zori::TpcnTipoEmissao::teOffLine;
        ide.dhCont = ide.dEmi;
        ide.xJust = kJustificativaContingencia;
    } else {
        ide.tpEmis = zori::TpcnTipoEmissao::teNormal;
        ide.dhCont = zori::TDateTime();
        ide.xJust.clear();
    }
}

// The key a refusal's reason names ("... [chNFe:<44 digits>]"); nothing when no 44 digits
// follow the mark. 44 digits that are no key raise EChaveAcessoInvalida, with the text
// consulting them would raise.
std::optional<zori::TChaveAcesso> ChaveDoMotivo(const std::string& Motivo) {
    constexpr std::string_view marca = "chNFe:";
    const std::size_t inicio = Motivo.find(marca);
    if (inicio == std::string::npos) return std::nullopt;
    const std::string digitos = Motivo.substr(inicio + marca.size(), zori::TChaveAcesso::kDigitos);
    if (digitos.size() != zori::TChaveAcesso::kDigitos || !zori::IsAllDigits(digitos)) return std::nullopt;
    return zori::TChaveAcesso(digitos);
}

// A key the authority holds authorised with a document that is not one this coupon sent.
struct TAutorizacaoAlheia {
    zori::TChaveAcesso Chave;
    std::string Protocolo;
};

// What the consultations of a duplicate found.
struct TBusca {
    std::optional<TAutorizacaoEncontrada> Encontrada;
    // A consultation got no conclusive answer: nothing is known yet.
    std::string SemResposta;
    std::vector<zori::TChaveAcesso> ChavesConsultadas;
    std::vector<TAutorizacaoAlheia> Alheias;

    bool Consultada(const zori::TChaveAcesso& Chave) const {
        return std::find(ChavesConsultadas.begin(), ChavesConsultadas.end(), Chave) != ChavesConsultadas.end();
    }
    bool Concluida() const { return Encontrada || !SemResposta.empty(); }
};

// Consults one key; an authorisation whose document is this coupon's ends the search, and
// one whose document is not is remembered.
bool ConsultarChave(TContextoCupom& C, const zori::TChaveAcesso& Chave, TBusca& Busca) {
    Busca.ChavesConsultadas.push_back(Chave);
    const TRespostaConsulta consulta = C.Autoridade.Consultar(Chave.Digitos());
    switch (SituacaoDaConsulta(consulta.cStat, consulta.cStatProtocolo)) {
        case TSituacaoConsulta::Autorizado:
            Busca.Encontrada = DocumentoDoProtocolo(C, Chave, consulta);
            if (!Busca.Encontrada) Busca.Alheias.push_back({Chave, consulta.nProt});
            break;
        case TSituacaoConsulta::Aguardar:
            Busca.SemResposta = TextoSemRespostaConclusiva(Chave.Digitos(), consulta);
            break;
        default: break;
    }
    return Busca.Concluida();
}

// The consultations a refusal as a duplicate calls for: 204, this very key; 539, the key its
// reason names, then this document under the other emission type. The collection's document
// is left as it was sent.
void BuscarAutorizacao(TContextoCupom& C, const TRespostaEnvio& Recusa, TBusca& Busca) {
    if (DuplicidadeDaRecusa(Recusa.cStat) == TDuplicidade::MesmaChave) {
        ConsultarChave(C, C.ChaveDoDocumento(), Busca);
        return;
    }
    if (const std::optional<zori::TChaveAcesso> nomeada = ChaveDoMotivo(Recusa.xMotivo))
        if (ConsultarChave(C, *nomeada, Busca)) return;
    const std::string comoEnviado = C.Documento().XMLAssinado();
    TrocarTipoEmissao(C);
    C.Notas.GerarNFe();
    C.Notas.Assinar();
    if (ConsultarChave(C, C.ChaveDoDocumento(), Busca)) return;
    C.Notas.Clear();
    C.Notas.LoadFromString(comoEnviado);
}

// The keys this coupon's own kept sends went under that the search has not consulted yet
// (an earlier renumbering of it among them, whose answer was lost): an authorisation of one
// of them is this sale's, and the coupon is never renumbered again over it.
void ConsultarCopiasDoCupom(TContextoCupom& C, TBusca& Busca) {
    for (const zori::TChaveAcesso& chave : C.Ambiente.ChavesEnviadas())
        if (!Busca.Consultada(chave) && ConsultarChave(C, chave, Busca)) return;
}

// An authorisation of a key that no other row holds, with the numeric code this sale carries:
// most likely this very sale, sent by another monitor working the same coupon (whose answer
// is on its way) or by this one with its kept copy lost. Neither a refusal nor a new number
// may then be written: the row is left as it is.
const TAutorizacaoAlheia* TalvezDestaVenda(TContextoCupom& C, const TBusca& Busca) {
    const int codigo = C.ChaveDoDocumento().Partes().Codigo;
    for (const TAutorizacaoAlheia& alheia : Busca.Alheias) {
        const bool mesmoCodigo = alheia.Chave.Partes().Codigo == codigo;
        if (mesmoCodigo && !C.Ambiente.OutroCupomComChave(alheia.Chave)) return &alheia;
    }
    return nullptr;
}

TResultadoDuplicidade DeixarParaOProximoCiclo(TContextoCupom& C, const TRespostaEnvio& Recusa,
                                              const TAutorizacaoAlheia& Alheia) {
    return SoLog("Cupom " + C.Coluna("SERIENOTAFISCAL") + "/" + C.Coluna("NUMERONOTAFISCAL") + " (chave " +
                 C.ChaveDoDocumento().Digitos() + ") recusado com " + std::to_string(Recusa.cStat) + " - " +
                 Recusa.xMotivo + "; a chave " + Alheia.Chave.Digitos() + " está autorizada (protocolo " +
                 Alheia.Protocolo +
                 ") com um documento que este monitor não enviou para este cupom, e nenhum outro cupom a tem: "
                 "pode ser esta venda, enviada por outro monitor; nada foi gravado, fica para o próximo ciclo.");
}

// Settles the row with the authorisation found (a row gone meanwhile is settled with nothing
// recorded).
TResultadoDuplicidade Assentar(TContextoCupom& C, const TAutorizacaoEncontrada& Encontrada) {
    TResultadoDuplicidade resultado;
    resultado.Resolvido = true;
    if (const std::optional<std::string> status = GravarAutorizacaoEncontrada(C, Encontrada))
        resultado.StatusGravado = *status;
    return resultado;
}

// Nothing of this coupon is authorised under the keys the refusal concerns: the refusal is
// recorded, and the log says which keys were looked at, and which of them another sale holds.
TResultadoDuplicidade RecusaSemAutorizacao(TContextoCupom& C, const TRespostaEnvio& Recusa, const TBusca& Busca) {
    TResultadoDuplicidade resultado = NaoResolvido(Recusa);
    std::string chaves;
    for (const zori::TChaveAcesso& chave : Busca.ChavesConsultadas)
        chaves += (chaves.empty() ? "" : ", ") + chave.Digitos();
    std::string alheias;
    for (const TAutorizacaoAlheia& alheia : Busca.Alheias)
        alheias += "; a chave " + alheia.Chave.Digitos() + " está autorizada (protocolo " + alheia.Protocolo +
                   ") para outra venda";
    resultado.Mensagem =
        "Cupom " + C.Coluna("SERIENOTAFISCAL") + "/" + C.Coluna("NUMERONOTAFISCAL") + " (chave " +
        C.ChaveDoDocumento().Digitos() + ") recusado com " + std::to_string(Recusa.cStat) + " - " + Recusa.xMotivo +
        "; nenhuma autorização deste cupom nas chaves consultadas: " + (chaves.empty() ? "nenhuma" : chaves) + alheias;
    return resultado;
}

// A 539 names the key the authority holds the number under. Another row of the series that
// holds that key under this very number is another sale given the same number: the till
// numbered its next sale while a renumbering's new number was not yet committed, or numbers
// without looking at the rows. This coupon then needs a number of its own.
bool NumeroDeOutroCupom(TContextoCupom& C, const TRespostaEnvio& Recusa, int Numero) {
    if (DuplicidadeDaRecusa(Recusa.cStat) != TDuplicidade::OutraChave) return false;
    const std::optional<zori::TChaveAcesso> nomeada = ChaveDoMotivo(Recusa.xMotivo);
    return nomeada && C.Ambiente.OutroCupomComNumeroEChave(C.Coluna("SERIENOTAFISCAL"), Numero, *nomeada);
}

// Renumeracoes: how often this work has renumbered the coupon already.
TResultadoDuplicidade Resolver(TContextoCupom& C, const TRespostaEnvio& Recusa, bool PodeRenumerar, int Renumeracoes);

// Takes the series' next number for the coupon: the document is renumbered, signed and
// validated, and the row takes the number with that document before anything is sent. A
// number another row took at the same moment is given up for the next one.
std::optional<int> ReservarProximoNumero(TContextoCupom& C) {
    const std::string serie = C.Coluna("SERIENOTAFISCAL");
    zori::NotaFiscal& nota = C.Documento();
    for (int tentativa = 0; tentativa < kTentativasDeNumero; ++tentativa) {
        const int numero = C.Ambiente.MaiorNumeroDaSerie(serie, std::nullopt) + 1;
        nota.NFe().Ide.nNF = numero;
        nota.NFe().Ide.cNF = CodigoNumericoRenumerado(numero);
        GerarAssinarEValidar(C);
        if (C.Ambiente.ReservarNumero(
                {.Serie = serie, .Numero = numero, .Chave = C.ChaveDoDocumento(), .XML = nota.XMLAssinado()}))
            return numero;
    }
    return std::nullopt;
}

TResultadoDuplicidade Renumerar(TContextoCupom& C, int Renumeracoes) {
    const std::optional<int> reservado = ReservarProximoNumero(C);
    if (!reservado)
        return SoLog("Cupom " + std::to_string(C.Sequencial) +
                     ": outro programa tomou cada número seguinte da série escolhido para renumerá-lo; nada foi "
                     "enviado, fica para o próximo ciclo.");
    const int numero = *reservado;
    zori::NotaFiscal& nota = C.Documento();

    const TRespostaEnvio resposta = C.Autoridade.Enviar(C.Sequencial);
    if (!resposta.Falhou && EhAutorizacao(resposta.cStat)) {
        const TGravacaoAutorizacao gravacao{.Protocolo = nota.NFe().procNFe.nProt,
                                            .Chave = C.ChaveDoDocumento(),
                                            .XML = nota.XMLOriginal(),
                                            .Recibo = resposta.Recibo,
                                            .Data = C.Ambiente.Agora(),
                                            .Numero = numero};
        if (!resposta.FalhaAposResposta.empty())
            C.Ambiente.DoSaveLog("Cupom renumerado para " + std::to_string(numero) + " e autorizado (protocolo " +
                                 gravacao.Protocolo + ", chave " + gravacao.Chave.ComPrefixo() +
                                 "); falha local após a resposta: " + resposta.FalhaAposResposta);
        TResultadoDuplicidade resultado;
        try {
            resultado.StatusGravado = C.Ambiente.GravarAutorizacao(gravacao);
        } catch (const std::exception& e) {
            return SoLog("Cupom renumerado para " + std::to_string(numero) + " e autorizado (protocolo " +
                         gravacao.Protocolo + ", chave " + gravacao.Chave.ComPrefixo() +
                         "), mas a gravação no banco falhou: " + e.what());
        }
        resultado.Resolvido = true;
        C.Ambiente.DescartarEnviados(gravacao.Chave);
        return resultado;
    }
    // The renumbered document may have been authorised by an earlier cycle whose answer or
    // write was lost: the same rule finds it, and it is not renumbered over it. It is renumbered
    // again only when another row of the series turns out to hold the new number.
    if (resposta.Falhou && DuplicidadeDaRecusa(resposta.cStat) != TDuplicidade::Nenhuma) {
        const bool deOutroCupom = NumeroDeOutroCupom(C, resposta, numero);
        if (deOutroCupom && Renumeracoes + 1 >= kRenumeracoesPorTrabalho)
            return SoLog("Cupom renumerado para " + std::to_string(numero) + " e recusado com " +
                         std::to_string(resposta.cStat) + " - " + resposta.xMotivo +
                         ": outro cupom da série tem esse número; fica para o próximo ciclo.");
        return Resolver(C, resposta, deOutroCupom, Renumeracoes + 1);
    }
    return NaoResolvido(resposta);
}

TResultadoDuplicidade Resolver(TContextoCupom& C, const TRespostaEnvio& Recusa, bool PodeRenumerar, int Renumeracoes) {
    TBusca busca;
    const bool consultavel = DuplicidadeDaRecusa(Recusa.cStat) != TDuplicidade::Nenhuma;
    if (consultavel) BuscarAutorizacao(C, Recusa, busca);
    if (!busca.Concluida() && PodeRenumerar) ConsultarCopiasDoCupom(C, busca);
    if (!busca.SemResposta.empty()) return SoLog(busca.SemResposta);
    if (busca.Encontrada) return Assentar(C, *busca.Encontrada);
    if (const TAutorizacaoAlheia* alheia = TalvezDestaVenda(C, busca))
        return DeixarParaOProximoCiclo(C, Recusa, *alheia);
    if (PodeRenumerar) return Renumerar(C, Renumeracoes);
    if (consultavel) return RecusaSemAutorizacao(C, Recusa, busca);
    return NaoResolvido(Recusa);
}

}  // namespace

int CodigoNumericoRenumerado(int Numero) { return Numero + kDeslocamentoLote; }

TResultadoDuplicidade ResolveDuplicidadeNFCe(TContextoCupom& C, const TRespostaEnvio& Recusa) {
    if (!C.Ambiente.ReabrirCupom(C.Sequencial))
        return SoLog("Cupom " + std::to_string(C.Sequencial) + " não existe mais");
    const std::string serie = C.Coluna("SERIENOTAFISCAL");
    const int numero = C.ColunaInteira("NUMERONOTAFISCAL");
    // This coupon's number was reused: an earlier row of the series holds a higher number, or
    // another row holds this very number with the key the authority has it under.
    const bool podeRenumerar =
        numero < C.Ambiente.MaiorNumeroDaSerie(serie, C.Sequencial) || NumeroDeOutroCupom(C, Recusa, numero);
    return Resolver(C, Recusa, podeRenumerar, 0);
}

}  // namespace quiravel
