#include "app/cupom/decisoes/DecisoesCupom.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "app/cupom/decisoes/TextosCupom.h"
#include "platform/StrUtils.h"

namespace quiravel {
namespace {

bool Entre(int cStat, std::initializer_list<int> codigos) {
    return std::find(codigos.begin(), codigos.end(), cStat) != codigos.end();
}

// A span of codes, both ends included.
struct TFaixa {
    int de, ate;
};

template <std::size_t N>
bool NaFaixa(int cStat, const std::array<TFaixa, N>& Faixas) {
    return std::any_of(Faixas.begin(), Faixas.end(), [cStat](TFaixa f) { return cStat >= f.de && cStat <= f.ate; });
}

// The refusals of a message for a cause that is not the sale's: the next sale, and any other
// message, would meet them too.
// clang-format off
constexpr std::array<TFaixa, 7> kRecusasDeOutraCausa{{
    {656, 656},  // the authority's throttle ("Consumo Indevido")
    {280, 286},  // the transmitter's certificate (the store's)
    {290, 296},  // the signer's certificate (the store's)
    {239, 239},  // the version of the layout
    {252, 252},  // the environment (production or homologation)
    {462, 463},  // the QR code's CSC id: not the store's (462), or revoked (463): the till's CSC
    {464, 464},  // the QR code's hash: the till's CSC (the monitor builds the QR code itself)
}};

// The refusals of a message that the document a send carries may cause (its schema, its size,
// its encoding, its signature): a send's are the sale's own, while a consultation, an event or
// a voiding is the monitor's own message.
constexpr std::array<TFaixa, 7> kRecusasDaMensagem{{
    {287, 289},  // refusals the document sent may cause
    {297, 299},  // the document's signature itself, or what the document sent may cause
    {214, 215},  // the message's size, the schema
    {225, 225},  // the schema
    {243, 243},  // a malformed message
    {402, 402},  // the encoding
    {404, 404},  // namespace prefixes
}};
// clang-format on

bool EhRecusaDeOutraCausa(int cStat) { return NaFaixa(cStat, kRecusasDeOutraCausa); }

// The authority's transient faults: the codes that keep a coupon in the work, 0 aside.
bool EhCodigoTransitorio(int cStat) { return cStat != 0 && EhCodigoAindaTrabalhavel(cStat); }

// How a row of the send's table matches a code: a list of codes, or a rule.
template <int... Lista>
bool Codigos(int cStat) {
    return ((cStat == Lista) || ...);
}
bool DesdeDuzentosSemSerTransitorio(int cStat) { return cStat >= 200 && !EhCodigoAindaTrabalhavel(cStat); }
bool QualquerOutro(int) { return true; }

using T = TTratamentoFalha;
using S = TSuspensaoDosEnvios;

// What one send does with an answer of a row: its treatment, and whether the cycle sends no
// further sale after it.
struct TCelula {
    TTratamentoFalha tratamento;
    TSuspensaoDosEnvios suspensao = S::Nenhuma;
    // The authority's reason speaking of a duplicate sends the answer to the duplicate's
    // recovery first.
    bool duplicidadePeloMotivo = false;
};

constexpr TCelula kCancelado{T::CanceladoNaAutoridade};
constexpr TCelula kDatar{T::ReenviarComDataAtual};
constexpr TCelula kEstatico{T::ReenviarPagamentoEstatico};
constexpr TCelula kPBM{T::ReenviarDescricaoPBM};
constexpr TCelula kRespTec{T::ReenviarComRespTec};
constexpr TCelula kRecuperar{T::RecuperarDuplicidade};
constexpr TCelula kRegistrar{T::RegistrarRejeicao};
constexpr TCelula kLog{T::SomenteLog};
// Not the sale's: the cycle sends no further sale, whichever send met it.
constexpr TCelula kAguardar{T::AguardarAutoridade, S::EnviosRecusados};
constexpr TCelula kLogRecusado{T::SomenteLog, S::EnviosRecusados};
// A date made anew on the authority's clock, refused again.
constexpr TCelula kRelogio{T::AguardarRelogio, S::RelogioDoComputador};
// A duplicate when the authority's reason says so.
constexpr TCelula kRegistrarOuDuplicidade{T::RegistrarRejeicao, S::Nenhuma, true};
constexpr TCelula kLogOuDuplicidade{T::SomenteLog, S::Nenhuma, true};

// The answers to a send, a row per kind; the first row whose codes match decides. Each row says
// what each send does with the answer (the first send; the resend of the document corrected
// after the first answer; a send under a new number) and whether its code is ever recorded in
// the row (TDestinoDoEnvio::Registravel). The corrected document is sent once: no cell of its
// column corrects it again. A renumbered send reads the code alone, never the reason.
struct TLinhaDoEnvio {
    bool (*codigos)(int cStat);
    TCelula primeiro, corrigido, renumerado;
    bool registravel;
};

// clang-format off
constexpr std::array<TLinhaDoEnvio, 12> kRespostasDoEnvio{{
    // codes                          first send               corrected resend         renumbered    recorded
    // a cause not the sale's: the next sale would meet it too
    {EhRecusaDeOutraCausa,            kAguardar,               kLogRecusado,            kLogRecusado, false},
    // the authority holds the sale cancelled
    {Codigos<218, 420>,               kCancelado,              kRegistrar,              kRegistrar,   true},
    // the number held denied (205) or voided (206); the authority may judge the dates first
    {Codigos<205, 206>,               kRecuperar,              kRecuperar,              kRecuperar,   true},
    // the document's dates, too old
    {Codigos<228, 569>,               kDatar,                  kRegistrar,              kRegistrar,   true},
    // the document's dates, against the authority's clock: dated anew on it once
    {Codigos<703, 704>,               kDatar,                  kRelogio,                kLog,         false},
    {Codigos<391>,                    kEstatico,               kRegistrar,              kRegistrar,   true},
    {Codigos<441>,                    kPBM,                    kRegistrar,              kRegistrar,   true},
    {Codigos<972>,                    kRespTec,                kRegistrar,              kRegistrar,   true},
    // an event's dates: no document a send carries has them
    {Codigos<577, 578, 579>,          kLogOuDuplicidade,       kRelogio,                kLog,         false},
    // the number authorised already, under this key (204) or another (539)
    {Codigos<204, 539>,               kRegistrarOuDuplicidade, kRegistrarOuDuplicidade, kRecuperar,   true},
    // any other refusal: the sale's own
    {DesdeDuzentosSemSerTransitorio,  kRegistrarOuDuplicidade, kRegistrarOuDuplicidade, kRegistrar,   true},
    // no answer, a transient fault, a local failure, a code below 200
    {QualquerOutro,                   kLogOuDuplicidade,       kLogOuDuplicidade,       kLog,         false},
}};
// clang-format on

const TLinhaDoEnvio& LinhaDoEnvio(int cStat) {
    for (const TLinhaDoEnvio& linha : kRespostasDoEnvio)
        if (linha.codigos(cStat)) return linha;
    return kRespostasDoEnvio.back();
}

const TCelula& CelulaDoEnvio(const TLinhaDoEnvio& Linha, TEnvioDoCupom Envio) {
    switch (Envio) {
        case TEnvioDoCupom::Primeiro: return Linha.primeiro;
        case TEnvioDoCupom::Corrigido: return Linha.corrigido;
        case TEnvioDoCupom::Renumerado: return Linha.renumerado;
    }
    return Linha.primeiro;
}

// The till's flag after a send, by what the work does with its answer (TDestinoDoEnvio).
// Inalcancavel: the authority could not be reached, or answered a transient code.
TContingencia ContingenciaDoEnvio(TEnvioDoCupom Envio, TTratamentoFalha Tratamento, bool Inalcancavel) {
    const TContingencia seInalcancavel = Inalcancavel ? TContingencia::Elevar : TContingencia::Manter;
    switch (Envio) {
        case TEnvioDoCupom::Primeiro:
            if (Tratamento == T::AguardarAutoridade) return TContingencia::Manter;
            return Tratamento == T::SomenteLog ? seInalcancavel : TContingencia::Baixar;
        case TEnvioDoCupom::Corrigido: return Tratamento == T::AguardarRelogio ? TContingencia::Manter : seInalcancavel;
        case TEnvioDoCupom::Renumerado: return TContingencia::Manter;
    }
    return TContingencia::Manter;
}

struct TCodigoDuplicidade {
    int codigo;
    TDuplicidade duplicidade;
};

constexpr std::array<TCodigoDuplicidade, 4> kDuplicidades{{
    {204, TDuplicidade::MesmaChave},
    {539, TDuplicidade::OutraChave},
    {205, TDuplicidade::Denegada},
    {206, TDuplicidade::NumeroInutilizado},
}};

// The dates the authority refuses against its own clock or the document's emission.
// clang-format off
constexpr std::array<int, 5> kDatasRecusadas{
    703,  // the document's emission ahead of the authority's clock (by more than its margin)
    704,  // the emission of a document issued normally too far behind it
    577,  // the event dated before the document's emission
    578,  // the event dated ahead of the authority's clock
    579,  // the event dated too far before the authorisation of a document issued normally
};
// clang-format on

// The consultation's refusals of the key itself: it is held by no document, or it is no key
// of this state (226), or one of its parts is not valid (236 the check digit, 614 to 619 the
// state, year, month, issuer, model and number).
bool RecusaDaChave(int cStat) { return Entre(cStat, {217, 226, 236, 614, 615, 616, 617, 618, 619}); }

// The situations a consultation reports, by its situation code or the code of the protocol
// beside it, tried in order: the situation is read before the protocol.
struct TSituacaoPorCodigo {
    std::initializer_list<int> situacoes;
    std::initializer_list<int> protocolos;
    TSituacaoConsulta situacao;
};

const std::array<TSituacaoPorCodigo, 4> kSituacoes{{
    {{101, 151, 155}, {151, 155}, TSituacaoConsulta::JaCancelado},
    {{110, 301, 302, 303}, {110, 301, 302, 303}, TSituacaoConsulta::Denegado},
    {{}, {100, 150}, TSituacaoConsulta::Autorizado},
    {{561, 562}, {}, TSituacaoConsulta::EmOutraChave},
}};

}  // namespace

bool EhCodigoAindaTrabalhavel(int cStat) {
    return std::find(kCodigosAindaTrabalhaveis.begin(), kCodigosAindaTrabalhaveis.end(), cStat) !=
           kCodigosAindaTrabalhaveis.end();
}

bool EhFalhaDeTransporte(std::string_view Mensagem) {
    const std::string maiusculas = zori::UpperCase(Mensagem);
    return std::any_of(kTextosFalhaTransporte.begin(), kTextosFalhaTransporte.end(),
                       [&](std::string_view texto) { return maiusculas.find(texto) != std::string::npos; });
}

bool EhDataRecusadaPeloRelogio(int cStat) {
    return std::find(kDatasRecusadas.begin(), kDatasRecusadas.end(), cStat) != kDatasRecusadas.end();
}

TDestinoDoEnvio DestinoDoEnvio(TEnvioDoCupom Envio, std::string_view Mensagem, std::string_view Motivo, int cStat) {
    const TLinhaDoEnvio& linha = LinhaDoEnvio(cStat);
    const TCelula& celula = CelulaDoEnvio(linha, Envio);
    const bool duplicidade =
        celula.duplicidadePeloMotivo && zori::LowerCase(Motivo).find("duplicidade") != std::string::npos;
    TDestinoDoEnvio destino;
    destino.Tratamento = duplicidade ? T::RecuperarDuplicidade : celula.tratamento;
    destino.Contingencia =
        ContingenciaDoEnvio(Envio, destino.Tratamento, EhFalhaDeTransporte(Mensagem) || EhCodigoTransitorio(cStat));
    destino.Suspensao = celula.suspensao;
    destino.Registravel = linha.registravel;
    return destino;
}

TDuplicidade DuplicidadeDaRecusa(int cStat) {
    for (const TCodigoDuplicidade& d : kDuplicidades)
        if (d.codigo == cStat) return d.duplicidade;
    return TDuplicidade::Nenhuma;
}

bool EhAutorizacao(int cStat) { return cStat == 100 || cStat == 150; }

bool EhRespostaQueNadaDiz(int cStat) {
    return EhCodigoAindaTrabalhavel(cStat) || EhRecusaDeOutraCausa(cStat) || NaFaixa(cStat, kRecusasDaMensagem);
}

bool EhDenegacao(int cStat) { return Entre(cStat, {110, 301, 302, 303}); }

TDecisaoCancelamento RespostaDoCancelamento(int cStat) {
    if (Entre(cStat, {135, 151, 155})) return TDecisaoCancelamento::CanceladoComRegistro;
    if (Entre(cStat, {573, 420, 580})) return TDecisaoCancelamento::ConfirmarPorConsulta;
    if (EhDataRecusadaPeloRelogio(cStat)) return TDecisaoCancelamento::DataRecusada;
    if (EhRespostaQueNadaDiz(cStat) || cStat == 912) return TDecisaoCancelamento::Aguardar;
    return TDecisaoCancelamento::RegistrarRejeicao;
}

TSituacaoConsulta SituacaoDaConsulta(int cStat, int cStatProtocolo) {
    for (const TSituacaoPorCodigo& s : kSituacoes)
        if (Entre(cStat, s.situacoes) || Entre(cStatProtocolo, s.protocolos)) return s.situacao;
    if (RecusaDaChave(cStat)) return TSituacaoConsulta::NaoConsta;
    return TSituacaoConsulta::NadaDiz;
}

TDecisaoInutilizacao RespostaDaInutilizacao(int cStat) {
    if (Entre(cStat, {135, 102})) return TDecisaoInutilizacao::InutilizadoComRegistro;
    if (cStat == 563) return TDecisaoInutilizacao::PedidoRepetido;
    if (Entre(cStat, {206, 256})) return TDecisaoInutilizacao::Inutilizado;
    if (cStat == 241) return TDecisaoInutilizacao::NumeroUsado;
    if (EhRespostaQueNadaDiz(cStat)) return TDecisaoInutilizacao::SomenteLog;
    return TDecisaoInutilizacao::RegistrarRejeicao;
}

}  // namespace quiravel
