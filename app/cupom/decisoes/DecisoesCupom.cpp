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

// The failures answered by their code alone, each with the codes that lead to it.
struct TRegraPorCodigo {
    std::initializer_list<int> codigos;
    TTratamentoFalha tratamento;
};

const std::array<TRegraPorCodigo, 6> kRegrasPorCodigo{{
    {{218, 420}, TTratamentoFalha::CanceladoNaAutoridade},
    // The number is held denied (205) or voided (206): its reason speaks of no duplicate, yet
    // the sale's number is taken, and the duplicate's recovery settles it (DuplicidadeCupom.h).
    {{205, 206}, TTratamentoFalha::RecuperarDuplicidade},
    {{228, 569, 703, 704}, TTratamentoFalha::ReenviarComDataAtual},
    {{391}, TTratamentoFalha::ReenviarPagamentoEstatico},
    {{441}, TTratamentoFalha::ReenviarDescricaoPBM},
    {{972}, TTratamentoFalha::ReenviarComRespTec},
}};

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

// The answers that say nothing about the sale, each with whether it says nothing of a send
// too. A send carries the sale's own document, and some refusals of the message name that
// document's faults; a consultation, an event or a voiding is the monitor's own message.
struct TRespostaSemSentido {
    int de, ate;  // the codes, both ends included
    bool tambemDoEnvio;
};

// clang-format off
constexpr std::array<TRespostaSemSentido, 17> kRespostasQueNadaDizem{{
    {0, 0, true},        // no answer
    {108, 109, true},    // the service stopped for a while, or without a forecast
    {999, 999, true},    // an error the authority did not catalogue
    {656, 656, true},    // the authority's throttle ("Consumo Indevido")
    {280, 286, true},    // the transmitter's certificate (the store's)
    {287, 289, false},   // refusals the document sent may cause
    {290, 296, true},    // the signer's certificate (the store's)
    {297, 299, false},   // the document's signature itself, or what the document sent may cause
    {239, 239, true},    // the version of the layout
    {252, 252, true},    // the environment (production or homologation)
    {462, 463, true},    // the QR code's CSC id: not the store's (462), or revoked (463): the till's CSC
    {464, 464, true},    // the QR code's hash: the till's CSC (the monitor builds the QR code itself)
    {214, 215, false},   // the message's size, the schema
    {225, 225, false},   // the schema
    {243, 243, false},   // a malformed message
    {402, 402, false},   // the encoding
    {404, 404, false},   // namespace prefixes
}};
// clang-format on

const TRespostaSemSentido* RespostaSemSentido(int cStat) {
    for (const TRespostaSemSentido& r : kRespostasQueNadaDizem)
        if (cStat >= r.de && cStat <= r.ate) return &r;
    return nullptr;
}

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

bool EhCodigoTransitorio(int cStat) { return cStat != 0 && EhCodigoAindaTrabalhavel(cStat); }

bool EhRejeicaoRegistravel(int cStat) {
    return cStat >= 200 && !EhCodigoAindaTrabalhavel(cStat) && !EhEnvioQueNadaDizDaVenda(cStat) &&
           !EhDataRecusadaPeloRelogio(cStat);
}

bool EhDataRecusadaPeloRelogio(int cStat) {
    return std::find(kDatasRecusadas.begin(), kDatasRecusadas.end(), cStat) != kDatasRecusadas.end();
}

bool EhEnvioQueNadaDizDaVenda(int cStat) {
    const TRespostaSemSentido* resposta = RespostaSemSentido(cStat);
    return resposta != nullptr && resposta->tambemDoEnvio && !EhCodigoAindaTrabalhavel(cStat);
}

TTratamentoFalha TratamentoDaFalha(std::string_view, std::string_view Motivo, int cStat) {
    if (EhEnvioQueNadaDizDaVenda(cStat)) return TTratamentoFalha::AguardarAutoridade;
    for (const TRegraPorCodigo& regra : kRegrasPorCodigo)
        if (Entre(cStat, regra.codigos)) return regra.tratamento;
    if (zori::LowerCase(Motivo).find("duplicidade") != std::string::npos) return TTratamentoFalha::RecuperarDuplicidade;
    if (EhRejeicaoRegistravel(cStat)) return TTratamentoFalha::RegistrarRejeicao;
    return TTratamentoFalha::SomenteLog;
}

TDuplicidade DuplicidadeDaRecusa(int cStat) {
    for (const TCodigoDuplicidade& d : kDuplicidades)
        if (d.codigo == cStat) return d.duplicidade;
    return TDuplicidade::Nenhuma;
}

TContingencia ContingenciaDaFalha(std::string_view Mensagem, std::string_view Motivo, int cStat) {
    const TTratamentoFalha tratamento = TratamentoDaFalha(Mensagem, Motivo, cStat);
    if (tratamento == TTratamentoFalha::AguardarAutoridade) return TContingencia::Manter;
    if (tratamento != TTratamentoFalha::SomenteLog) return TContingencia::Baixar;
    if (EhFalhaDeTransporte(Mensagem) || EhCodigoTransitorio(cStat)) return TContingencia::Elevar;
    return TContingencia::Manter;
}

bool EhAutorizacao(int cStat) { return cStat == 100 || cStat == 150; }

bool EhRespostaQueNadaDiz(int cStat) { return RespostaSemSentido(cStat) != nullptr; }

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
