// The coupon work's rules over the authority's answers, as tables: the failure of a send,
// the contingency flag, the answer to a cancellation, the situation a consultation reports,
// the answer to a voiding, and the barcode check the item repair relies on.
#include "app/cupom/decisoes/DecisoesCupom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cupom/envio/ValidaEAN.h"

namespace quiravel::test {
namespace {

using T = TTratamentoFalha;
using K = TContingencia;

struct CasoFalha {
    std::string mensagem;
    int cStat;
    TTratamentoFalha tratamento;
    TContingencia contingencia;
};

TEST(DecisoesCupom, AFailedSendIsHandledByTheFirstMatchingRuleAndTheFlagFollowsIt) {
    const std::string transporte = "Erro Interno: 12002\r\nErro HTTP: 0\r\nURL: https://127.0.0.1/ws\r\n";
    const std::vector<CasoFalha> casos = {
        // Unreachable authority or transient codes: only the log, the flag raised.
        {transporte + "12002 - Tempo limite", 0, T::SomenteLog, K::Elevar},
        {"Erro Interno: 12029\r\nerro http: 0\r\n12029 - Não foi possível conectar", 0, T::SomenteLog, K::Elevar},
        {"Erro Interno: 12031\r\nErro HTTP: 0", 0, T::SomenteLog, K::Elevar},
        {"Erro Interno: 0\r\nErro HTTP: 503\r\nService Unavailable", 0, T::SomenteLog, K::Elevar},
        // "503" anywhere counts, even inside a number.
        {"Falha ao enviar a nota 15031", 0, T::SomenteLog, K::Elevar},
        {"Rejeição: Serviço Paralisado Momentaneamente", 108, T::SomenteLog, K::Elevar},
        {"Rejeição: Serviço Paralisado sem Previsão", 109, T::SomenteLog, K::Elevar},
        {"Rejeição: Erro não catalogado", 999, T::SomenteLog, K::Elevar},
        // A local failure touches nothing but the log.
        {"Falha na assinatura do documento", 0, T::SomenteLog, K::Manter},
        {"Lote processado sem protocolo", 199, T::SomenteLog, K::Manter},
        // Answers handled by their code lower the flag, even with a transport text in them.
        {"Rejeição: NF-e já está cancelada", 218, T::CanceladoNaAutoridade, K::Baixar},
        {"Rejeição: Cancelamento para NF-e já cancelada", 420, T::CanceladoNaAutoridade, K::Baixar},
        {"Rejeição: Data de Emissão muito atrasada", 228, T::ReenviarComDataAtual, K::Baixar},
        {"Rejeição: Data de entrada em contingência muito atrasada", 569, T::ReenviarComDataAtual, K::Baixar},
        {"Rejeição: NFC-e com Data-Hora de emissão atrasada (nota 503)", 704, T::ReenviarComDataAtual, K::Baixar},
        {"Rejeição: Data-Hora de Emissão posterior ao horário de recebimento", 703, T::ReenviarComDataAtual, K::Baixar},
        {"Rejeição: cartão", 391, T::ReenviarPagamentoEstatico, K::Baixar},
        {"Rejeição: Outros sem descrição", 441, T::ReenviarDescricaoPBM, K::Baixar},
        {"Rejeição: responsável técnico", 972, T::ReenviarComRespTec, K::Baixar},
        {"Rejeição: Duplicidade de NF-e [nProt:135000000000001]", 204, T::RecuperarDuplicidade, K::Baixar},
        {"REJEIÇÃO: DUPLICIDADE DE NF-E COM DIFERENÇA NA CHAVE DE ACESSO", 539, T::RecuperarDuplicidade, K::Baixar},
        // The number held denied or voided: no duplicate in the reason, recovered all the same.
        {"Rejeição: NF-e está denegada na base de dados da SEFAZ [nProt:135000000000001]", 205, T::RecuperarDuplicidade,
         K::Baixar},
        {"Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ", 206, T::RecuperarDuplicidade, K::Baixar},
        // A code rule comes before the duplicate text.
        {"Rejeição: duplicidade de cancelamento", 420, T::CanceladoNaAutoridade, K::Baixar},
        {"Rejeição: Falha no Schema XML", 225, T::RegistrarRejeicao, K::Baixar},
        {"Rejeição: CNPJ do emitente difere", 213, T::RegistrarRejeicao, K::Baixar},
        {"Rejeição: código 200", 200, T::RegistrarRejeicao, K::Baixar},
        // Refusals the sale's own document may cause are recorded.
        {"Rejeição: Assinatura difere do calculado", 297, T::RegistrarRejeicao, K::Baixar},
        {"Rejeição: Assinatura difere do padrão do Sistema", 298, T::RegistrarRejeicao, K::Baixar},
        {"Rejeição: código 287", 287, T::RegistrarRejeicao, K::Baixar},
        {"Rejeição: XML da área de dados com codificação diferente de UTF-8", 402, T::RegistrarRejeicao, K::Baixar},
        {"Rejeição: Uso de prefixo de namespace não permitido", 404, T::RegistrarRejeicao, K::Baixar},
        // Refusals that say nothing of the sale wait, and leave the flag as it is: the
        // throttle, the store's certificates, the version, the environment, the till's CSC.
        {"Rejeição: Consumo Indevido", 656, T::AguardarAutoridade, K::Manter},
        {"Rejeição: Certificado Transmissor inválido", 280, T::AguardarAutoridade, K::Manter},
        {"Rejeição: Certificado Transmissor erro no acesso a LCR", 286, T::AguardarAutoridade, K::Manter},
        {"Rejeição: Certificado Assinatura inválido", 290, T::AguardarAutoridade, K::Manter},
        {"Rejeição: Certificado Assinatura erro no acesso a LCR", 296, T::AguardarAutoridade, K::Manter},
        {"Rejeição: Versão do leiaute não suportada", 239, T::AguardarAutoridade, K::Manter},
        {"Rejeição: Ambiente informado diverge do Ambiente de recebimento", 252, T::AguardarAutoridade, K::Manter},
        {"Rejeição: Código Identificador do CSC no QR-Code não cadastrado", 462, T::AguardarAutoridade, K::Manter},
        {"Rejeição: Código Identificador do CSC no QR-Code foi revogado", 463, T::AguardarAutoridade, K::Manter},
        {"Rejeição: Hash do QR Code não confere (nota 503)", 464, T::AguardarAutoridade, K::Manter},
    };
    for (const CasoFalha& c : casos) {
        // The authority's answers above are both the failure's message and its reason.
        EXPECT_EQ(TratamentoDaFalha(c.mensagem, c.mensagem, c.cStat), c.tratamento) << c.cStat << " " << c.mensagem;
        EXPECT_EQ(ContingenciaDaFalha(c.mensagem, c.mensagem, c.cStat), c.contingencia) << c.cStat << " " << c.mensagem;
    }
}

TEST(DecisoesCupom, OnlyTheAuthoritysOwnReasonMakesASendADuplicate) {
    const std::string duplicidade = "Rejeição: Duplicidade de NF-e [nProt:135000000000001]";
    const std::string falhaLocal = "Não foi possível gravar o arquivo /pdv/204-pro-lot.xml: Is a directory";
    // The reason says duplicate, whatever the local failure's text.
    EXPECT_EQ(TratamentoDaFalha(falhaLocal, duplicidade, 204), T::RecuperarDuplicidade);
    // A local text that speaks of a duplicate never stands in for the authority's reason.
    EXPECT_EQ(TratamentoDaFalha("Erro: duplicidade local", "Rejeição: Falha no Schema XML", 225), T::RegistrarRejeicao);
    EXPECT_EQ(TratamentoDaFalha("Erro: duplicidade local", "", 0), T::SomenteLog);
    EXPECT_EQ(ContingenciaDaFalha("Erro: duplicidade local", "", 0), K::Manter);
}

TEST(DecisoesCupom, RecordedRejectionsAreTheCodesFrom200OnThatSaySomethingOfTheSale) {
    for (int c : {0, 1, 100, 108, 150, 199, 999, 656, 280, 296, 239, 252, 462, 463, 464})
        EXPECT_FALSE(EhRejeicaoRegistravel(c)) << c;
    // A date refused by the authority's clock is the monitor's to make anew, never the sale's.
    for (int c : {577, 578, 579, 703, 704}) {
        EXPECT_TRUE(EhDataRecusadaPeloRelogio(c)) << c;
        EXPECT_FALSE(EhRejeicaoRegistravel(c)) << c;
    }
    for (int c : {228, 569, 501, 573, 580, 702, 705}) EXPECT_FALSE(EhDataRecusadaPeloRelogio(c)) << c;
    for (int c : {200, 204, 215, 225, 287, 297, 539, 998, 1000}) EXPECT_TRUE(EhRejeicaoRegistravel(c)) << c;
    for (int c : {100, 150}) EXPECT_TRUE(EhAutorizacao(c)) << c;
    for (int c : {0, 101, 103, 104, 110, 135}) EXPECT_FALSE(EhAutorizacao(c)) << c;
    for (int c : {110, 301, 302, 303}) EXPECT_TRUE(EhDenegacao(c)) << c;
    for (int c : {100, 150, 204, 300, 304}) EXPECT_FALSE(EhDenegacao(c)) << c;
}

// The refusals of the number as taken, each with the recovery that settles it; no other code,
// their neighbours included, is one.
TEST(DecisoesCupom, TheRefusalsOfTheNumberAsTaken) {
    using D = TDuplicidade;
    const std::vector<std::pair<int, D>> casos = {
        {204, D::MesmaChave}, {539, D::OutraChave}, {205, D::Denegada}, {206, D::NumeroInutilizado},
        {0, D::Nenhuma},      {100, D::Nenhuma},    {203, D::Nenhuma},  {207, D::Nenhuma},
        {218, D::Nenhuma},    {302, D::Nenhuma},    {540, D::Nenhuma},
    };
    for (const auto& [cStat, duplicidade] : casos) EXPECT_EQ(DuplicidadeDaRecusa(cStat), duplicidade) << cStat;
}

TEST(DecisoesCupom, CancellationAnswers) {
    using R = TDecisaoCancelamento;
    // clang-format off
    const std::vector<std::pair<int, R>> casos = {
        {135, R::CanceladoComRegistro}, {151, R::CanceladoComRegistro}, {155, R::CanceladoComRegistro},
        // Cancelled already, or no longer authorised (cancelled or denied meanwhile): the key is
        // consulted, never a refusal recorded.
        {573, R::ConfirmarPorConsulta}, {420, R::ConfirmarPorConsulta}, {580, R::ConfirmarPorConsulta},
        // Refused for lateness: the authority holds the coupon authorised, so it is recorded.
        {501, R::RegistrarRejeicao},    {770, R::RegistrarRejeicao},    {136, R::RegistrarRejeicao},
        {494, R::RegistrarRejeicao},    {1, R::RegistrarRejeicao},
        {0, R::Aguardar},               {108, R::Aguardar},             {109, R::Aguardar},
        {999, R::Aguardar},             {912, R::Aguardar},
        // Answers that say nothing of the sale: the throttle, the schema, a certificate.
        {656, R::Aguardar},             {215, R::Aguardar},             {280, R::Aguardar},
        {464, R::Aguardar},
        // The event's date refused: sent once more dated anew, never recorded.
        {577, R::DataRecusada},         {578, R::DataRecusada},         {579, R::DataRecusada},
    };
    // clang-format on
    for (const auto& [cStat, resposta] : casos) EXPECT_EQ(RespostaDoCancelamento(cStat), resposta) << cStat;
}

// The pairs (situation, protocol) the reader makes of the authority's answers; those the
// double gives are read from it in SituacaoNaAutoridadeTest.cpp.
TEST(DecisoesCupom, ConsultationSituations) {
    using S = TSituacaoConsulta;
    struct Caso {
        int cStat, protocolo;
        S situacao;
    };
    const std::vector<Caso> casos = {
        {100, 100, S::Autorizado},
        // Authorised late: cancelled like any authorised coupon, never voided.
        {150, 150, S::Autorizado},
        // A cancelled document keeps its authorisation protocol: the situation decides, a
        // late cancellation's (151) too.
        {101, 100, S::JaCancelado},
        {151, 100, S::JaCancelado},
        {151, 150, S::JaCancelado},
        // 155 as a situation too, as the component's reader takes it: with the authorisation's
        // protocol, or alone.
        {155, 100, S::JaCancelado},
        {155, 150, S::JaCancelado},
        {155, 0, S::JaCancelado},
        // A denial, in the situation or in the protocol beside it.
        {110, 110, S::Denegado},
        {301, 301, S::Denegado},
        {302, 302, S::Denegado},
        {303, 303, S::Denegado},
        {301, 0, S::Denegado},
        {100, 302, S::Denegado},
        // Not held under this key: the key itself is refused or unknown.
        {217, 0, S::NaoConsta},
        {226, 0, S::NaoConsta},
        {236, 0, S::NaoConsta},
        {614, 0, S::NaoConsta},
        {619, 0, S::NaoConsta},
        // Held under another key, which the reason names.
        {561, 0, S::EmOutraChave},
        {562, 0, S::EmOutraChave},
        // Says nothing: no answer, a transient one, the throttle, a refusal of the message, and
        // any code the table does not know. The number is never voided on that.
        {0, 0, S::NadaDiz},
        {108, 0, S::NadaDiz},
        {109, 0, S::NadaDiz},
        {999, 0, S::NadaDiz},
        {656, 0, S::NadaDiz},
        {215, 0, S::NadaDiz},
        {252, 0, S::NadaDiz},
        {297, 0, S::NadaDiz},
        {613, 0, S::NadaDiz},
        {478, 0, S::NadaDiz},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(SituacaoDaConsulta(c.cStat, c.protocolo), c.situacao) << c.cStat << "/" << c.protocolo;
}

TEST(DecisoesCupom, VoidingAnswers) {
    using R = TDecisaoInutilizacao;
    // clang-format off
    const std::vector<std::pair<int, R>> casos = {
        {102, R::InutilizadoComRegistro}, {135, R::InutilizadoComRegistro}, {563, R::PedidoRepetido},
        {206, R::Inutilizado},            {256, R::Inutilizado},            {241, R::NumeroUsado},
        {453, R::RegistrarRejeicao},      {224, R::RegistrarRejeicao},
        {0, R::SomenteLog},               {108, R::SomenteLog},             {109, R::SomenteLog},
        {999, R::SomenteLog},             {656, R::SomenteLog},             {215, R::SomenteLog},
    };
    // clang-format on
    for (const auto& [cStat, resposta] : casos) EXPECT_EQ(RespostaDaInutilizacao(cStat), resposta) << cStat;
}

TEST(ValidaEAN, ChecksDigitsLengthAndCheckDigit) {
    // clang-format off
    const std::vector<std::pair<std::string, bool>> casos = {
        {"78910003", true},       {"78910004", false},        // GTIN-8
        {"036000291452", true},   {"036000291453", false},    // GTIN-12
        {"7891234567895", true},  {"7891234567890", false},   // GTIN-13
        {"17891234567892", true}, {"17891234567893", false},  // GTIN-14
        // Twelve zeros remain of 8, 12 and 13 zeros once the check digit is taken off.
        {"00000000", false},      {"000000000000", false},    {"0000000000000", false},
        {"00000000000000", true},
        {"", false},              {"789123456789", false},    {"789123456789500", false},
        {"789123456789X", false}, {"7891234 67895", false},   {"SEM GTIN", false},
    };
    // clang-format on
    for (const auto& [numero, valido] : casos) EXPECT_EQ(ValidaEAN(numero), valido) << "\"" << numero << "\"";
}

}  // namespace
}  // namespace quiravel::test
