#include "app/cupom/envio/DuplicidadeCupom.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "app/cupom/consulta/CancelamentoNaAutoridade.h"
#include "app/cupom/decisoes/DecisoesCupom.h"
#include "app/cupom/decisoes/TextosCupom.h"
#include "app/cupom/venda/AutorizacaoEncontrada.h"
#include "app/cupom/venda/BuscaDaVenda.h"
#include "app/cupom/venda/EnviosDaVenda.h"
#include "platform/StrUtils.h"

namespace quiravel {
namespace {

// How often a renumbering takes the series' next number again when another row took the one
// it chose at the same moment.
constexpr int kTentativasDeNumero = 3;
// How often one work renumbers a coupon whose new number another row turns out to hold; past
// that, the next cycle goes on.
constexpr int kRenumeracoesPorTrabalho = 3;

TResultadoDuplicidade NaoResolvido(const TRespostaEnvio& Resposta) {
    TResultadoDuplicidade resultado;
    if (Resposta.Destino.Registravel) {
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

// A key the authority holds authorised with a document that is not one of this sale's sends.
struct TAutorizacaoAlheia {
    zori::TChaveAcesso Chave;
    std::string Protocolo;
    std::string Digest;
};

// A key with the sale's document that the authority holds denied, and the answer that says so.
struct TDenegacaoEncontrada {
    zori::TChaveAcesso Chave;
    TRespostaConsulta Consulta;
};

// What the search for the sale found (BuscaDaVenda.h), read as a duplicate's recovery reads it:
// an authorisation whose document is one of this sale's (the document sent, or a kept send
// with the protocol's digest) is found; one whose document is not is another's.
struct TBusca {
    explicit TBusca(TContextoCupom& C) : Consultas(C) {}

    TConsultasDaVenda Consultas;
    std::optional<TAutorizacaoEncontrada> Encontrada;
    // The authority answered nothing conclusive (the search logged it): nothing is known yet.
    bool SemResposta = false;
    // The last authorisation found whose document is not this sale's.
    std::optional<TAutorizacaoAlheia> Alheia;
    // A key with the sale's document found denied.
    std::optional<TDenegacaoEncontrada> Denegacao;

    // Searches the candidates, none asked twice in the recovery.
    void Buscar(TContextoCupom& C, std::vector<TCandidato> Candidatos) {
        const TResultadoBusca busca = BuscarVenda(C, Consultas, std::move(Candidatos));
        SemResposta = busca.Achado == TAchado::SemResposta;
        if (busca.Achado == TAchado::Denegada) Denegacao = TDenegacaoEncontrada{busca.Candidato->Chave, busca.Consulta};
        const bool autorizada =
            busca.Candidato &&
            SituacaoDaConsulta(busca.Consulta.cStat, busca.Consulta.cStatProtocolo) == TSituacaoConsulta::Autorizado;
        if (!autorizada) return;
        Encontrada = DocumentoDoProtocolo(C, busca.Candidato->Chave, busca.Consulta);
        if (!Encontrada)
            Alheia = TAutorizacaoAlheia{busca.Candidato->Chave, busca.Consulta.nProt, busca.Consulta.digVal};
    }
};

// The key the authority holds the number under, as the refusal tells: 204, the key sent; 539,
// the key its reason names.
std::optional<zori::TChaveAcesso> ChaveDoTitular(const TRespostaEnvio& Recusa, const zori::TChaveAcesso& Enviada) {
    if (DuplicidadeDaRecusa(Recusa.cStat) == TDuplicidade::MesmaChave) return Enviada;
    return ChaveDoMotivo(Recusa.xMotivo);
}

// Where a refusal as a duplicate says the sale may be held: 204, the key sent (with the
// document just sent); 539, the key its reason names, then the key sent under the other
// emission type (keys read alone).
std::vector<TCandidato> CandidatosDaRecusa(TContextoCupom& C, const TRespostaEnvio& Recusa) {
    std::vector<TCandidato> candidatos;
    const zori::TChaveAcesso enviada = C.ChaveDoDocumento();
    if (DuplicidadeDaRecusa(Recusa.cStat) == TDuplicidade::MesmaChave) {
        AcrescentarCandidato(candidatos, {enviada, true, "documento enviado"});
        return candidatos;
    }
    if (const std::optional<zori::TChaveAcesso> nomeada = ChaveDoMotivo(Recusa.xMotivo))
        AcrescentarCandidato(candidatos, {*nomeada, false, "nomeada pela recusa " + std::to_string(Recusa.cStat)});
    if (const std::optional<zori::TChaveAcesso> outra = ChaveComOutroTipoDeEmissao(enviada))
        AcrescentarCandidato(candidatos, {*outra, false, "outro tipo de emissão"});
    return candidatos;
}

// The keys this sale's own kept sends went under, the key just refused aside (an earlier
// renumbering of it among them, whose answer was lost): an authorisation of one of them is
// this sale's, and the coupon is never renumbered again over it.
std::vector<TCandidato> CandidatosDosEnvios(TContextoCupom& C, const zori::TChaveAcesso& Recusada) {
    std::vector<TCandidato> candidatos;
    AcrescentarEnviosGuardados(C, candidatos);
    std::erase_if(candidatos, [&](const TCandidato& c) { return c.Chave == Recusada; });
    return candidatos;
}

// Where a refusal 205 says the sale's number may be held denied: the key sent (with the document
// just sent), the key sent under the other emission type (read alone), and the keys of the sale's
// kept sends.
std::vector<TCandidato> CandidatosDaDenegacao(TContextoCupom& C) {
    std::vector<TCandidato> candidatos;
    const zori::TChaveAcesso enviada = C.ChaveDoDocumento();
    AcrescentarCandidato(candidatos, {enviada, true, "documento enviado"});
    if (const std::optional<zori::TChaveAcesso> outra = ChaveComOutroTipoDeEmissao(enviada))
        AcrescentarCandidato(candidatos, {*outra, false, "outro tipo de emissão"});
    AcrescentarEnviosGuardados(C, candidatos);
    return candidatos;
}

// Whose sale holds the number.
enum class TTitular {
    Desconhecido,     // nothing shows it
    TalvezEstaVenda,  // no row holds the key, and it carries this sale's numeric code
    MesmaVenda,       // another row holds the key, and its sale is this one or not shown another
    OutraVenda,       // a row holding the key, or a kept copy of its document, shows another sale
};

struct TTitularDoNumero {
    TTitular Tipo = TTitular::Desconhecido;
    // For the log: the row that holds the key, or the copy that shows it.
    std::string Onde;
};

// Chave: the key the refusal says holds the number; Alheia: its authorisation, when the
// consultation found it with a document that is not one of this sale's sends.
TTitularDoNumero Titular(TContextoCupom& C, const zori::TChaveAcesso& Chave, const TAutorizacaoAlheia* Alheia) {
    const TVenda& venda = C.VendaDoCupom();
    for (const TOutroCupom& outro : C.Ambiente.CuponsComChave(Chave)) {
        const std::string onde = "o cupom " + std::to_string(outro.Sequencial);
        const std::optional<TVenda> doOutro = VendaDoOutroCupom(C.Envios, outro, EnvioComDataAtual(C.Loja.Estado));
        if (doOutro && OutraVenda(venda, *doOutro)) return {TTitular::OutraVenda, onde};
        return {TTitular::MesmaVenda, onde};
    }
    if (!Alheia) return {};
    // No row holds it (a restored database, a row the till deleted): a kept copy of the very
    // document the authority authorised shows whose sale it is.
    for (TEnviosDoCupom::TCopia* envio : C.Envios.CopiasComChave(Chave)) {
        std::optional<TVenda> copia = C.Envios.Documento(*envio);
        if (!copia || copia->Digest != Alheia->Digest) continue;
        const TEnvioGuardado& guardado = envio->Guardado;
        if (!guardado.Emissao.empty()) copia->Emissao = guardado.Emissao;
        if (OutraVenda(venda, *copia)) {
            C.Ambiente.DoSaveLog("A chave " + Chave.Digitos() + " (protocolo " + Alheia->Protocolo +
                                 ") é de outra venda, que nenhum cupom tem: o envio guardado " +
                                 guardado.Arquivo.string() + " a mostra; nada é feito com ela.");
            return {TTitular::OutraVenda, "o envio guardado " + guardado.Arquivo.string()};
        }
    }
    if (CodigoDestaVenda(venda, Chave)) return {TTitular::TalvezEstaVenda, {}};
    return {};
}

TResultadoDuplicidade DeixarParaOProximoCiclo(TContextoCupom& C, const TRespostaEnvio& Recusa,
                                              const TAutorizacaoAlheia& Alheia) {
    return SoLog("Cupom " + C.Coluna("SERIENOTAFISCAL") + "/" + C.Coluna("NUMERONOTAFISCAL") + " (chave " +
                 C.ChaveDoDocumento().Digitos() + ") recusado com " + std::to_string(Recusa.cStat) + " - " +
                 Recusa.xMotivo + "; a chave " + Alheia.Chave.Digitos() + " está autorizada (protocolo " +
                 Alheia.Protocolo +
                 ") com um documento que este monitor não enviou para esta venda, e nenhum outro cupom a tem: "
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

// Nothing of this sale is held as the refusal says (Procurada: "autorização", or "denegação")
// under the keys it concerns: the refusal is recorded, and the log says which keys were looked
// at, and which of them another sale holds.
TResultadoDuplicidade RecusaSemAutorizacao(TContextoCupom& C, const TRespostaEnvio& Recusa, const TBusca& Busca,
                                           std::string_view Procurada = "autorização") {
    TResultadoDuplicidade resultado = NaoResolvido(Recusa);
    std::string chaves;
    for (const zori::TChaveAcesso& chave : Busca.Consultas.Consultadas())
        chaves += (chaves.empty() ? "" : ", ") + chave.Digitos();
    const std::string alheias = Busca.Alheia
                                    ? "; a chave " + Busca.Alheia->Chave.Digitos() + " está autorizada (protocolo " +
                                          Busca.Alheia->Protocolo + ") para outra venda"
                                    : std::string();
    resultado.Mensagem = "Cupom " + C.Coluna("SERIENOTAFISCAL") + "/" + C.Coluna("NUMERONOTAFISCAL") + " (chave " +
                         C.ChaveDoDocumento().Digitos() + ") recusado com " + std::to_string(Recusa.cStat) + " - " +
                         Recusa.xMotivo + "; nenhuma " + std::string(Procurada) +
                         " desta venda nas chaves consultadas: " + (chaves.empty() ? "nenhuma" : chaves) + alheias;
    return resultado;
}

// The till wrote this sale twice: the other row holds its authorisation, and this one records
// the refusal; the sale is never authorised twice.
TResultadoDuplicidade MesmaVendaEmOutroCupom(TContextoCupom& C, const TRespostaEnvio& Recusa,
                                             const TAutorizacaoAlheia& Alheia, const std::string& Onde) {
    TResultadoDuplicidade resultado = NaoResolvido(Recusa);
    resultado.Mensagem = "Cupom " + C.Coluna("SERIENOTAFISCAL") + "/" + C.Coluna("NUMERONOTAFISCAL") +
                         " recusado com " + std::to_string(Recusa.cStat) + " - " + Recusa.xMotivo + ": " + Onde +
                         " tem esta mesma venda (chave " + Alheia.Chave.Digitos() + ", protocolo " + Alheia.Protocolo +
                         "); a recusa é registrada, e a venda não é autorizada outra vez.";
    return resultado;
}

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
                C.Lido, {.Serie = serie, .Numero = numero, .Chave = C.ChaveDoDocumento(), .XML = nota.XMLAssinado()}))
            return numero;
    }
    return std::nullopt;
}

// What a renumbered send came to: the recovery's result, or a refusal of the new number as a
// duplicate, which the same rule works again.
struct TRenumeracao {
    std::optional<TResultadoDuplicidade> Resultado;
    TRespostaEnvio Recusa;
};

TRenumeracao Renumerar(TContextoCupom& C) {
    const std::optional<int> reservado = ReservarProximoNumero(C);
    if (!reservado)
        return {SoLog("Cupom " + std::to_string(C.Lido.Sequencial) +
                      ": outro programa tomou cada número seguinte da série escolhido para renumerá-lo; nada foi "
                      "enviado, fica para o próximo ciclo."),
                {}};
    const int numero = *reservado;
    zori::NotaFiscal& nota = C.Documento();

    const TRespostaEnvio resposta = C.Enviar(TEnvioDoCupom::Renumerado);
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
            resultado.StatusGravado = C.Ambiente.GravarAutorizacao(C.Lido, gravacao);
        } catch (const std::exception& e) {
            return {SoLog("Cupom renumerado para " + std::to_string(numero) + " e autorizado (protocolo " +
                          gravacao.Protocolo + ", chave " + gravacao.Chave.ComPrefixo() +
                          "), mas a gravação no banco falhou: " + e.what()),
                    {}};
        }
        resultado.Resolvido = true;
        DescartarEnviados(C.Envios, C.VendaDoCupom(), gravacao.Chave);
        return {resultado, {}};
    }
    // The renumbered document may have been authorised by an earlier cycle whose answer or
    // write was lost: the same rule finds it, and it is not renumbered over it. It is renumbered
    // again only when another sale turns out to hold the new number.
    if (resposta.Falhou && resposta.Destino.Tratamento == TTratamentoFalha::RecuperarDuplicidade)
        return {std::nullopt, resposta};
    return {NaoResolvido(resposta), {}};
}

// Another sale holds the number: unless one of this sale's kept sends is found authorised
// first (an earlier renumbering whose answer was lost), or a key with this sale's code that no
// row holds is authorised (it may be this sale, sent by another monitor), the coupon is to be
// renumbered: nothing (std::nullopt).
std::optional<TResultadoDuplicidade> RenumerarSeNaoAutorizada(TContextoCupom& C, const TRespostaEnvio& Recusa,
                                                              TBusca& Busca) {
    Busca.Buscar(C, CandidatosDosEnvios(C, C.ChaveDoDocumento()));
    if (Busca.SemResposta) return TResultadoDuplicidade{};
    if (Busca.Encontrada) return Assentar(C, *Busca.Encontrada);
    if (Busca.Alheia && CodigoDestaVenda(C.VendaDoCupom(), Busca.Alheia->Chave) &&
        C.Ambiente.CuponsComChave(Busca.Alheia->Chave).empty())
        return DeixarParaOProximoCiclo(C, Recusa, *Busca.Alheia);
    return std::nullopt;
}

// A refusal 205: the authority holds the sale's number denied. A key of the sale found denied
// with its document is recorded as the consultation records a denial; an authorisation of a kept
// send found meanwhile settles the row; otherwise the refusal is recorded, with the keys looked
// at in the log.
TResultadoDuplicidade ResolverDenegacao(TContextoCupom& C, const TRespostaEnvio& Recusa) {
    TBusca busca(C);
    busca.Buscar(C, CandidatosDaDenegacao(C));
    if (busca.SemResposta) return {};
    if (busca.Encontrada) return Assentar(C, *busca.Encontrada);
    if (busca.Denegacao) {
        AssentarDenegacao(C, busca.Denegacao->Chave, busca.Denegacao->Consulta);
        return {};
    }
    return RecusaSemAutorizacao(C, Recusa, busca, "denegação");
}

// The rule for one refusal as a duplicate: its result, or nothing when the coupon is to be
// renumbered. Primeira: no renumbering of this work came before.
std::optional<TResultadoDuplicidade> Resolver(TContextoCupom& C, const TRespostaEnvio& Recusa, bool Primeira) {
    TBusca busca(C);
    switch (DuplicidadeDaRecusa(Recusa.cStat)) {
        case TDuplicidade::Denegada: return ResolverDenegacao(C, Recusa);
        // A voided number holds no sale: the sale takes another, unless it is found under one.
        case TDuplicidade::NumeroInutilizado: return RenumerarSeNaoAutorizada(C, Recusa, busca);
        default: break;
    }
    const bool consultavel = DuplicidadeDaRecusa(Recusa.cStat) != TDuplicidade::Nenhuma;
    const zori::TChaveAcesso enviada = C.ChaveDoDocumento();
    if (consultavel) busca.Buscar(C, CandidatosDaRecusa(C, Recusa));
    if (busca.SemResposta) return TResultadoDuplicidade{};
    if (busca.Encontrada) return Assentar(C, *busca.Encontrada);

    if (const std::optional<zori::TChaveAcesso> chave = consultavel ? ChaveDoTitular(Recusa, enviada) : std::nullopt) {
        const TAutorizacaoAlheia* alheia = busca.Alheia && busca.Alheia->Chave == *chave ? &*busca.Alheia : nullptr;
        const TTitularDoNumero titular = Titular(C, *chave, alheia);
        switch (titular.Tipo) {
            case TTitular::OutraVenda: return RenumerarSeNaoAutorizada(C, Recusa, busca);
            case TTitular::MesmaVenda:
                return MesmaVendaEmOutroCupom(C, Recusa, alheia ? *alheia : TAutorizacaoAlheia{*chave, {}, {}},
                                              titular.Onde);
            case TTitular::TalvezEstaVenda: return DeixarParaOProximoCiclo(C, Recusa, *alheia);
            case TTitular::Desconhecido: break;
        }
    }
    // Nothing shows whose sale holds the number: a number below one an earlier row of the
    // series holds was reused.
    const bool reusado = Primeira && C.ColunaInteira("NUMERONOTAFISCAL") <
                                         C.Ambiente.MaiorNumeroDaSerie(C.Coluna("SERIENOTAFISCAL"), C.Lido.Sequencial);
    if (reusado) return RenumerarSeNaoAutorizada(C, Recusa, busca);
    if (consultavel) return RecusaSemAutorizacao(C, Recusa, busca);
    return NaoResolvido(Recusa);
}

}  // namespace

TResultadoDuplicidade ResolveDuplicidadeNFCe(TContextoCupom& C, const TRespostaEnvio& Recusa) {
    if (!C.Ambiente.ReabrirCupom(C.Lido.Sequencial))
        return SoLog("Cupom " + std::to_string(C.Lido.Sequencial) + " não existe mais");
    TRespostaEnvio recusa = Recusa;
    for (int renumeracoes = 0;; ++renumeracoes) {
        if (std::optional<TResultadoDuplicidade> resultado = Resolver(C, recusa, renumeracoes == 0)) return *resultado;
        if (renumeracoes >= kRenumeracoesPorTrabalho)
            return SoLog("Cupom " + C.Coluna("SERIENOTAFISCAL") + "/" + C.Coluna("NUMERONOTAFISCAL") +
                         " recusado com " + std::to_string(recusa.cStat) + " - " + recusa.xMotivo +
                         ": outra venda tem esse número outra vez; fica para o próximo ciclo.");
        TRenumeracao renumeracao = Renumerar(C);
        if (renumeracao.Resultado) return *renumeracao.Resultado;
        recusa = std::move(renumeracao.Recusa);
    }
}

}  // namespace quiravel
