#include "app/cupom/DuplicidadeCupom.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "app/cupom/AutorizacaoEncontrada.h"
#include "app/cupom/BuscaDaVenda.h"
#include "app/cupom/DecisoesCupom.h"
#include "app/cupom/EnviosDaVenda.h"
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

// A key the authority holds authorised with a document that is not one of this sale's sends.
struct TAutorizacaoAlheia {
    zori::TChaveAcesso Chave;
    std::string Protocolo;
    std::string Digest;
};

// What the consultations of a duplicate found. Each key is asked once.
struct TBusca {
    explicit TBusca(TContextoCupom& C) : Consultas(C) {}

    TConsultasDaVenda Consultas;
    std::optional<TAutorizacaoEncontrada> Encontrada;
    // A consultation got an answer that says nothing: nothing is known yet.
    std::string SemResposta;
    std::vector<zori::TChaveAcesso> ChavesConsultadas;
    std::vector<TAutorizacaoAlheia> Alheias;

    bool Concluida() const { return Encontrada || !SemResposta.empty(); }
    const TAutorizacaoAlheia* Alheia(const zori::TChaveAcesso& Chave) const {
        for (const TAutorizacaoAlheia& alheia : Alheias)
            if (alheia.Chave == Chave) return &alheia;
        return nullptr;
    }
};

// Consults one key (once); an authorisation whose document is this sale's ends the search,
// and one whose document is not is remembered. A key that a 561 or 562 names is consulted in
// its turn when it may be this sale's.
bool ConsultarChave(TContextoCupom& C, const zori::TChaveAcesso& Chave, TBusca& Busca) {
    if (Busca.Consultas.Consultada(Chave)) return Busca.Concluida();
    Busca.ChavesConsultadas.push_back(Chave);
    const TRespostaConsulta consulta = Busca.Consultas.Consultar(Chave);
    switch (SituacaoDaConsulta(consulta.cStat, consulta.cStatProtocolo)) {
        case TSituacaoConsulta::Autorizado:
            Busca.Encontrada = DocumentoDoProtocolo(C, Chave, consulta);
            if (!Busca.Encontrada) Busca.Alheias.push_back({Chave, consulta.nProt, consulta.digVal});
            break;
        case TSituacaoConsulta::NadaDiz:
            Busca.SemResposta = TextoSemRespostaConclusiva(Chave.Digitos(), consulta);
            break;
        case TSituacaoConsulta::EmOutraChave:
            if (const std::optional<zori::TChaveAcesso> nomeada = ChaveDoMotivo(consulta.xMotivo))
                if (C.Venda && ChavePodeSerDaVenda(*C.Venda, *nomeada)) return ConsultarChave(C, *nomeada, Busca);
            break;
        case TSituacaoConsulta::JaCancelado:
        case TSituacaoConsulta::Denegado:
        case TSituacaoConsulta::NaoConsta: break;
    }
    return Busca.Concluida();
}

// The key the authority holds the number under, as the refusal tells: 204, the key sent; 539,
// the key its reason names.
std::optional<zori::TChaveAcesso> ChaveDoTitular(const TRespostaEnvio& Recusa, const zori::TChaveAcesso& Enviada) {
    if (DuplicidadeDaRecusa(Recusa.cStat) == TDuplicidade::MesmaChave) return Enviada;
    return ChaveDoMotivo(Recusa.xMotivo);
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

// The keys this sale's own kept sends went under that the search has not consulted yet (an
// earlier renumbering of it among them, whose answer was lost): an authorisation of one of
// them is this sale's, and the coupon is never renumbered again over it.
void ConsultarCopiasDoCupom(TContextoCupom& C, TBusca& Busca) {
    if (!C.Venda) return;
    for (const zori::TChaveAcesso& chave : ChavesEnviadas(C.Envios, *C.Venda))
        if (ConsultarChave(C, chave, Busca)) return;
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
        const std::optional<TVenda> doOutro = VendaDaLinha(C.Ambiente, outro.XMLNFE, EnvioComDataAtual(C.Loja.Estado));
        if (doOutro && OutraVenda(venda, *doOutro)) return {TTitular::OutraVenda, onde};
        return {TTitular::MesmaVenda, onde};
    }
    if (!Alheia) return {};
    // No row holds it (a restored database, a row the till deleted): a kept copy of the very
    // document the authority authorised shows whose sale it is.
    for (const TEnvioGuardado& envio : C.Ambiente.EnviosComChave(Chave)) {
        std::optional<TVenda> copia = LerVenda(envio.XML);
        if (!copia || copia->Digest != Alheia->Digest) continue;
        if (!envio.Emissao.empty()) copia->Emissao = envio.Emissao;
        if (OutraVenda(venda, *copia)) {
            C.Ambiente.DoSaveLog("A chave " + Chave.Digitos() + " (protocolo " + Alheia->Protocolo +
                                 ") é de outra venda, que nenhum cupom tem: o envio guardado " +
                                 envio.Arquivo.string() + " a mostra; nada é feito com ela.");
            return {TTitular::OutraVenda, "o envio guardado " + envio.Arquivo.string()};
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

// Nothing of this sale is authorised under the keys the refusal concerns: the refusal is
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
        "; nenhuma autorização desta venda nas chaves consultadas: " + (chaves.empty() ? "nenhuma" : chaves) + alheias;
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

// Renumeracoes: how often this work has renumbered the coupon already.
TResultadoDuplicidade Resolver(TContextoCupom& C, const TRespostaEnvio& Recusa, int Renumeracoes);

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

TResultadoDuplicidade Renumerar(TContextoCupom& C, int Renumeracoes) {
    const std::optional<int> reservado = ReservarProximoNumero(C);
    if (!reservado)
        return SoLog("Cupom " + std::to_string(C.Lido.Sequencial) +
                     ": outro programa tomou cada número seguinte da série escolhido para renumerá-lo; nada foi "
                     "enviado, fica para o próximo ciclo.");
    const int numero = *reservado;
    zori::NotaFiscal& nota = C.Documento();

    const TRespostaEnvio resposta = C.Enviar();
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
            return SoLog("Cupom renumerado para " + std::to_string(numero) + " e autorizado (protocolo " +
                         gravacao.Protocolo + ", chave " + gravacao.Chave.ComPrefixo() +
                         "), mas a gravação no banco falhou: " + e.what());
        }
        resultado.Resolvido = true;
        DescartarEnviados(C.Envios, C.VendaDoCupom(), gravacao.Chave);
        return resultado;
    }
    // The renumbered document may have been authorised by an earlier cycle whose answer or
    // write was lost: the same rule finds it, and it is not renumbered over it. It is renumbered
    // again only when another sale turns out to hold the new number.
    if (resposta.Falhou && DuplicidadeDaRecusa(resposta.cStat) != TDuplicidade::Nenhuma)
        return Resolver(C, resposta, Renumeracoes + 1);
    return NaoResolvido(resposta);
}

// Renumbers, unless one of this sale's kept sends is found authorised first (an earlier
// renumbering whose answer was lost), or the renumberings of this work are used up.
TResultadoDuplicidade RenumerarSeNaoAutorizada(TContextoCupom& C, const TRespostaEnvio& Recusa, TBusca& Busca,
                                               int Renumeracoes) {
    ConsultarCopiasDoCupom(C, Busca);
    if (!Busca.SemResposta.empty()) return SoLog(Busca.SemResposta);
    if (Busca.Encontrada) return Assentar(C, *Busca.Encontrada);
    for (const TAutorizacaoAlheia& alheia : Busca.Alheias)
        if (CodigoDestaVenda(C.VendaDoCupom(), alheia.Chave) && C.Ambiente.CuponsComChave(alheia.Chave).empty())
            return DeixarParaOProximoCiclo(C, Recusa, alheia);
    if (Renumeracoes >= kRenumeracoesPorTrabalho)
        return SoLog("Cupom " + C.Coluna("SERIENOTAFISCAL") + "/" + C.Coluna("NUMERONOTAFISCAL") + " recusado com " +
                     std::to_string(Recusa.cStat) + " - " + Recusa.xMotivo +
                     ": outra venda tem esse número outra vez; fica para o próximo ciclo.");
    return Renumerar(C, Renumeracoes);
}

TResultadoDuplicidade Resolver(TContextoCupom& C, const TRespostaEnvio& Recusa, int Renumeracoes) {
    TBusca busca(C);
    const bool consultavel = DuplicidadeDaRecusa(Recusa.cStat) != TDuplicidade::Nenhuma;
    const zori::TChaveAcesso enviada = C.ChaveDoDocumento();
    if (consultavel) BuscarAutorizacao(C, Recusa, busca);
    if (!busca.SemResposta.empty()) return SoLog(busca.SemResposta);
    if (busca.Encontrada) return Assentar(C, *busca.Encontrada);

    if (const std::optional<zori::TChaveAcesso> chave = consultavel ? ChaveDoTitular(Recusa, enviada) : std::nullopt) {
        const TAutorizacaoAlheia* alheia = busca.Alheia(*chave);
        const TTitularDoNumero titular = Titular(C, *chave, alheia);
        switch (titular.Tipo) {
            case TTitular::OutraVenda: return RenumerarSeNaoAutorizada(C, Recusa, busca, Renumeracoes);
            case TTitular::MesmaVenda:
                return MesmaVendaEmOutroCupom(C, Recusa, alheia ? *alheia : TAutorizacaoAlheia{*chave, {}, {}},
                                              titular.Onde);
            case TTitular::TalvezEstaVenda: return DeixarParaOProximoCiclo(C, Recusa, *alheia);
            case TTitular::Desconhecido: break;
        }
    }
    // Nothing shows whose sale holds the number: a number below one an earlier row of the
    // series holds was reused.
    const bool reusado =
        Renumeracoes == 0 && C.ColunaInteira("NUMERONOTAFISCAL") <
                                 C.Ambiente.MaiorNumeroDaSerie(C.Coluna("SERIENOTAFISCAL"), C.Lido.Sequencial);
    if (reusado) return RenumerarSeNaoAutorizada(C, Recusa, busca, Renumeracoes);
    if (consultavel) return RecusaSemAutorizacao(C, Recusa, busca);
    return NaoResolvido(Recusa);
}

}  // namespace

TResultadoDuplicidade ResolveDuplicidadeNFCe(TContextoCupom& C, const TRespostaEnvio& Recusa) {
    if (!C.Ambiente.ReabrirCupom(C.Lido.Sequencial))
        return SoLog("Cupom " + std::to_string(C.Lido.Sequencial) + " não existe mais");
    return Resolver(C, Recusa, 0);
}

}  // namespace quiravel
