#include "app/cupom/DecisoesCupom.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "app/cupom/TextosCupom.h"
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

const std::array<TRegraPorCodigo, 5> kRegrasPorCodigo{{
    {{218, 420}, TTratamentoFalha::CanceladoNaAutoridade},
    {{228, 569, 704}, TTratamentoFalha::ReenviarComDataAtual},
    {{391}, TTratamentoFalha::ReenviarPagamentoEstatico},
    {{441}, TTratamentoFalha::ReenviarDescricaoPBM},
    {{972}, TTratamentoFalha::ReenviarComRespTec},
}};

struct TCodigoDuplicidade {
    int codigo;
    TDuplicidade duplicidade;
};

constexpr std::array<TCodigoDuplicidade, 2> kDuplicidades{{
    {204, TDuplicidade::MesmaChave},
    {539, TDuplicidade::OutraChave},
}};

// Refusals of the message, not of the act: the throttle (656), the schema (215, 225), a
// malformed or oversized message (243, 214), the version (239), the environment (252), the
// encoding and namespace prefixes (402, 404), and the certificates and signature (280 to 299).
bool RecusaDaMensagem(int cStat) {
    return Entre(cStat, {656, 215, 225, 243, 214, 239, 252, 402, 404}) || (cStat >= 280 && cStat <= 299);
}

// The consultation's refusals of the key itself: it is held by no document, or it is no key
// of this state (226), or one of its parts is not valid (236 the check digit, 614 to 619 the
// state, year, month, issuer, model and number).
bool RecusaDaChave(int cStat) { return Entre(cStat, {217, 226, 236, 614, 615, 616, 617, 618, 619}); }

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

bool EhRejeicaoRegistravel(int cStat) { return cStat >= 200 && !EhCodigoAindaTrabalhavel(cStat); }

TTratamentoFalha TratamentoDaFalha(std::string_view, std::string_view Motivo, int cStat) {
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
    if (TratamentoDaFalha(Mensagem, Motivo, cStat) != TTratamentoFalha::SomenteLog) return TContingencia::Baixar;
    if (EhFalhaDeTransporte(Mensagem) || EhCodigoTransitorio(cStat)) return TContingencia::Elevar;
    return TContingencia::Manter;
}

bool EhAutorizacao(int cStat) { return cStat == 100 || cStat == 150; }

bool EhRespostaQueNadaDiz(int cStat) { return EhCodigoAindaTrabalhavel(cStat) || RecusaDaMensagem(cStat); }

TDecisaoCancelamento RespostaDoCancelamento(int cStat) {
    if (Entre(cStat, {135, 151, 155})) return TDecisaoCancelamento::CanceladoComRegistro;
    if (Entre(cStat, {573, 420})) return TDecisaoCancelamento::Cancelado;
    if (EhRespostaQueNadaDiz(cStat) || cStat == 912) return TDecisaoCancelamento::Aguardar;
    return TDecisaoCancelamento::RegistrarRejeicao;
}

TSituacaoConsulta SituacaoDaConsulta(int cStat, int cStatProtocolo) {
    // A cancelled document still carries its authorisation protocol: the situation tells.
    if (cStat == 101 || Entre(cStatProtocolo, {151, 155})) return TSituacaoConsulta::JaCancelado;
    if (EhAutorizacao(cStatProtocolo)) return TSituacaoConsulta::Autorizado;
    if (RecusaDaChave(cStat)) return TSituacaoConsulta::NaoConsta;
    if (Entre(cStat, {561, 562})) return TSituacaoConsulta::EmOutraChave;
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
