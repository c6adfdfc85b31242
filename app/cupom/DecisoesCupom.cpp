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

}  // namespace

bool EhFalhaDeTransporte(std::string_view Mensagem) {
    const std::string maiusculas = zori::UpperCase(Mensagem);
    return std::any_of(kTextosFalhaTransporte.begin(), kTextosFalhaTransporte.end(),
                       [&](std::string_view texto) { return maiusculas.find(texto) != std::string::npos; });
}

bool EhCodigoTransitorio(int cStat) { return Entre(cStat, {108, 109, 999}); }

bool EhRejeicaoRegistravel(int cStat) { return cStat >= 200 && cStat != 999; }

TTratamentoFalha TratamentoDaFalha(std::string_view, std::string_view Motivo, int cStat) {
    for (const TRegraPorCodigo& regra : kRegrasPorCodigo)
        if (Entre(cStat, regra.codigos)) return regra.tratamento;
    if (zori::LowerCase(Motivo).find("duplicidade") != std::string::npos) return TTratamentoFalha::RecuperarDuplicidade;
    if (EhRejeicaoRegistravel(cStat)) return TTratamentoFalha::RegistrarRejeicao;
    return TTratamentoFalha::SomenteLog;
}

TContingencia ContingenciaDaFalha(std::string_view Mensagem, std::string_view Motivo, int cStat) {
    if (TratamentoDaFalha(Mensagem, Motivo, cStat) != TTratamentoFalha::SomenteLog) return TContingencia::Baixar;
    if (EhFalhaDeTransporte(Mensagem) || EhCodigoTransitorio(cStat)) return TContingencia::Elevar;
    return TContingencia::Manter;
}

bool EhAutorizacao(int cStat) { return cStat == 100 || cStat == 150; }

TDecisaoCancelamento RespostaDoCancelamento(int cStat) {
    if (Entre(cStat, {135, 151, 155})) return TDecisaoCancelamento::CanceladoComRegistro;
    if (Entre(cStat, {573, 420})) return TDecisaoCancelamento::Cancelado;
    if (Entre(cStat, {0, 108, 109, 999, 912})) return TDecisaoCancelamento::Aguardar;
    return TDecisaoCancelamento::RegistrarRejeicao;
}

TSituacaoConsulta SituacaoDaConsulta(int cStat, int cStatProtocolo) {
    // A cancelled document still carries its authorisation protocol: the situation tells.
    if (cStat == 101 || Entre(cStatProtocolo, {151, 155})) return TSituacaoConsulta::JaCancelado;
    if (EhAutorizacao(cStatProtocolo)) return TSituacaoConsulta::Autorizado;
    if (cStat == 0 || EhCodigoTransitorio(cStat)) return TSituacaoConsulta::Aguardar;
    return TSituacaoConsulta::Desconhecido;
}

TDecisaoInutilizacao RespostaDaInutilizacao(int cStat) {
    if (Entre(cStat, {135, 102})) return TDecisaoInutilizacao::InutilizadoComRegistro;
    if (cStat == 563) return TDecisaoInutilizacao::PedidoRepetido;
    if (Entre(cStat, {206, 256})) return TDecisaoInutilizacao::Inutilizado;
    if (cStat == 0 || EhCodigoTransitorio(cStat)) return TDecisaoInutilizacao::SomenteLog;
    return TDecisaoInutilizacao::RegistrarRejeicao;
}

}  // namespace quiravel
