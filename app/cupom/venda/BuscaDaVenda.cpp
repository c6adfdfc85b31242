/*
 * Finds the access key under which the authority holds the row's sale. CandidatosDaLinha turns the
 * row, its document and the kept sends into an ordered list without duplicates; BuscarVenda asks
 * about the keys through TConsultasDaVenda until one answer decides, and may lengthen the list as
 * it goes. The ComDocumento mark travels with each candidate and decides whether a held key is
 * reported as the sale's or as NaoMostrada. One TConsultasDaVenda has to serve the whole
 * settlement, since its stored answers are what prevent a second question.
 */
#include "app/cupom/venda/BuscaDaVenda.h"

#include <algorithm>

#include "app/cupom/decisoes/DecisoesCupom.h"
#include "app/cupom/venda/AutorizacaoEncontrada.h"
#include "app/cupom/venda/EnviosDaVenda.h"
#include "platform/StrUtils.h"

namespace quiravel {
namespace {

constexpr int kEmissaoNormal = 1;
constexpr int kEmissaoOffLine = 9;

// What the row's CHAVENFE gives: its key, when it may be the sale's; or that it holds one the
// work cannot use (no key, or another sale's), which is logged, and whose place the
// document's own key takes. The till's zeros, a key it never had, are neither.
struct TChaveDaLinha {
    std::optional<zori::TChaveAcesso> Chave;
    bool Recusada = false;
};

// Recusada lets CandidatosDaLinha count the document's key even when it carries no digest. Without
// C.Venda there is no header to compare with, so a key that can be read is accepted as it is.
TChaveDaLinha ChaveDaLinha(TContextoCupom& C) {
    const std::string texto = C.Coluna("CHAVENFE");
    const std::string digitos = zori::OnlyNumber(texto);
    // The key's state code comes first: "00" is none.
    if (digitos.empty() || digitos.starts_with("00")) return {};
    const std::optional<zori::TChaveAcesso> chave = zori::TChaveAcesso::Ler(texto);
    const std::string emSeuLugar = C.Venda && C.Venda->Chave
                                       ? "; é usada a chave do documento do cupom, " + C.Venda->Chave->Digitos()
                                       : "; o documento do cupom não tem chave que a substitua";
    if (!chave) {
        C.Ambiente.DoSaveLog("O CHAVENFE do cupom (" + texto + ") não é uma chave de acesso válida" + emSeuLugar + ".");
        return {.Chave = std::nullopt, .Recusada = true};
    }
    if (C.Venda && !ChavePodeSerDaVenda(*C.Venda, *chave)) {
        C.Ambiente.DoSaveLog("O CHAVENFE do cupom (" + chave->Digitos() +
                             ") não é chave desta venda (outro emitente, modelo, série ou número): nada é feito com "
                             "ela" +
                             emSeuLugar + ".");
        return {.Chave = std::nullopt, .Recusada = true};
    }
    return {.Chave = chave, .Recusada = false};
}

std::string TextoDoCandidato(const TCandidato& Candidato) {
    return Candidato.Chave.Digitos() + " (" + Candidato.Origem + ")";
}

}  // namespace

// The first entry for a key wins and keeps its ComDocumento and Origem, so candidates with a
// document must be added before those without.
void AcrescentarCandidato(std::vector<TCandidato>& Candidatos, TCandidato Candidato) {
    const bool jaHa = std::any_of(Candidatos.begin(), Candidatos.end(),
                                  [&](const TCandidato& c) { return c.Chave == Candidato.Chave; });
    if (!jaHa) Candidatos.push_back(std::move(Candidato));
}

void AcrescentarEnviosGuardados(TContextoCupom& C, std::vector<TCandidato>& Candidatos) {
    if (!C.Venda) return;
    for (const zori::TChaveAcesso& chave : ChavesEnviadas(C.Envios, *C.Venda))
        AcrescentarCandidato(Candidatos, {chave, true, "envio guardado"});
}

// When the consultation raises, nothing is stored and the key can be asked about again. The
// returned reference survives later calls, because std::map does not move its elements on
// insertion.
const TRespostaConsulta& TConsultasDaVenda::Consultar(const zori::TChaveAcesso& Chave) {
    const auto achada = respostas_.find(Chave.Digitos());
    if (achada != respostas_.end()) return achada->second;
    const TRespostaConsulta resposta = C.Autoridade.Consultar(Chave.Digitos());
    consultadas_.push_back(Chave);
    return respostas_.emplace(Chave.Digitos(), resposta).first->second;
}

std::optional<zori::TChaveAcesso> ChaveDoMotivo(const std::string& Motivo) {
    constexpr std::string_view marca = "chNFe:";
    const std::size_t inicio = Motivo.find(marca);
    if (inicio == std::string::npos) return std::nullopt;
    // The position never passes the end of the text, so substr cannot throw; a reason cut short
    // gives too few characters and fails the size test.
    std::size_t posicao = inicio + marca.size();
    while (posicao < Motivo.size() && Motivo[posicao] == ' ') ++posicao;
    const std::string digitos = Motivo.substr(posicao, zori::TChaveAcesso::kDigitos);
    if (digitos.size() != zori::TChaveAcesso::kDigitos || !zori::IsAllDigits(digitos)) return std::nullopt;
    return zori::TChaveAcesso::Ler(digitos);
}

std::optional<zori::TChaveAcesso> ChaveComOutroTipoDeEmissao(const zori::TChaveAcesso& Chave) {
    const int tipo = Chave.Partes().TipoEmissao;
    if (tipo != kEmissaoNormal && tipo != kEmissaoOffLine) return std::nullopt;
    // The last digit is dropped and computed anew, as it depends on the one changed. Posicao
    // counts from 1, hence the index one lower.
    std::string corpo = Chave.Digitos().substr(0, zori::TChaveAcesso::kDigitos - 1);
    corpo[zori::TChaveAcesso::kTipoEmissao.Posicao - 1] = tipo == kEmissaoNormal ? '9' : '1';
    return zori::TChaveAcesso::Ler(corpo + std::to_string(zori::TChaveAcesso::DigitoVerificador(corpo)));
}

std::vector<TCandidato> CandidatosDaLinha(TContextoCupom& C) {
    std::vector<TCandidato> candidatos;
    const TChaveDaLinha chaveDaLinha = ChaveDaLinha(C);
    const std::optional<zori::TChaveAcesso>& daLinha = chaveDaLinha.Chave;
    const std::optional<zori::TChaveAcesso> doDocumento = C.Venda ? C.Venda->Chave : std::nullopt;
    // The row's document is the sale: its key counts once it was signed (sent), when the row
    // names it, or in the place of a CHAVENFE the work cannot use.
    const bool documentoConta =
        doDocumento && (!C.Venda->Digest.empty() || daLinha == doDocumento || chaveDaLinha.Recusada);
    // Goes in first so that the key keeps its document mark when CHAVENFE repeats it.
    if (documentoConta) AcrescentarCandidato(candidatos, {*doDocumento, true, "documento do cupom"});
    AcrescentarEnviosGuardados(C, candidatos);
    if (daLinha) AcrescentarCandidato(candidatos, {*daLinha, false, "CHAVENFE"});
    // The swap starts from CHAVENFE when it is usable, else from the document's key if that
    // counts. The swapped key comes without a document, so unless a kept send already brought it,
    // an authorisation under it ends as NaoMostrada.
    const std::optional<zori::TChaveAcesso> base = daLinha ? daLinha : documentoConta ? doDocumento : std::nullopt;
    if (base && C.Venda)
        if (const std::optional<zori::TChaveAcesso> outra = ChaveComOutroTipoDeEmissao(*base))
            AcrescentarCandidato(candidatos, {*outra, false, "outro tipo de emissão"});
    return candidatos;
}

TResultadoBusca BuscarVenda(TContextoCupom& C, TConsultasDaVenda& Consultas, std::vector<TCandidato> Candidatos) {
    for (std::size_t i = 0; i < Candidatos.size(); ++i) {
        // A copy, not a reference: adding a named key can reallocate the vector while this
        // candidate is still in use.
        const TCandidato candidato = Candidatos[i];
        const TRespostaConsulta& consulta = Consultas.Consultar(candidato.Chave);
        switch (SituacaoDaConsulta(consulta.cStat, consulta.cStatProtocolo)) {
            case TSituacaoConsulta::Autorizado:
                return {candidato.ComDocumento ? TAchado::Autorizada : TAchado::NaoMostrada, candidato, consulta};
            case TSituacaoConsulta::JaCancelado:
                return {candidato.ComDocumento ? TAchado::Cancelada : TAchado::NaoMostrada, candidato, consulta};
            case TSituacaoConsulta::Denegado:
                return {candidato.ComDocumento ? TAchado::Denegada : TAchado::NaoMostrada, candidato, consulta};
            case TSituacaoConsulta::NaoConsta: break;
            case TSituacaoConsulta::EmOutraChave: {
                const std::optional<zori::TChaveAcesso> nomeada = ChaveDoMotivo(consulta.xMotivo);
                // A named key goes to the end: with A and B listed and A's answer naming D, the
                // order asked is A, B, D. A key already listed is not added again, so two keys
                // naming each other cannot loop for ever.
                if (nomeada && C.Venda && ChavePodeSerDaVenda(*C.Venda, *nomeada)) {
                    AcrescentarCandidato(Candidatos,
                                         {*nomeada, false, "nomeada pela resposta " + std::to_string(consulta.cStat)});
                } else {
                    C.Ambiente.DoSaveLog("A consulta da chave " + TextoDoCandidato(candidato) + " respondeu " +
                                         std::to_string(consulta.cStat) + " - " + consulta.xMotivo +
                                         ": a chave nomeada não é desta venda, e nada é feito com ela.");
                }
                break;
            }
            case TSituacaoConsulta::NadaDiz:
                C.Ambiente.DoSaveLog(TextoSemRespostaConclusiva(TextoDoCandidato(candidato), consulta) +
                                     "; nada foi gravado, fica para o próximo ciclo.");
                // Ends the search even if candidates remain: going on to Nenhum with one key
                // undecided would let a number be voided while the authority may hold its sale.
                return {TAchado::SemResposta, candidato, consulta};
        }
    }
    // Reached when every candidate was passed over, and also for an empty list; Achado is then its
    // default, Nenhum.
    return {};
}

}  // namespace quiravel
