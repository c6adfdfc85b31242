// The coupon work's rules over the authority's answers, as tables: the answer to each send of
// the work, with the contingency flag and the sends' suspension, the answer to a cancellation, the situation a consultation reports,
// the answer to a voiding, and the barcode check the item repair relies on.
#include "app/cupom/decisoes/DecisoesCupom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/cupom/envio/ValidaEAN.h"

namespace quiravel::test {
namespace {

using T = TTratamentoFalha;
using K = TContingencia;
using S = TSuspensaoDosEnvios;

// What the work does with an answer, what becomes of the flag, and the sends' suspension.
struct Destino {
    TTratamentoFalha tratamento;
    TContingencia contingencia;
    TSuspensaoDosEnvios suspensao;
};

void EsperarDestino(TEnvioDoCupom Envio, const std::string& Mensagem, const std::string& Motivo, int CStat,
                    const Destino& Esperado) {
    const TDestinoDoEnvio destino = DestinoDoEnvio(Envio, Mensagem, Motivo, CStat);
    SCOPED_TRACE(std::to_string(CStat) + " \"" + Mensagem + "\" / \"" + Motivo + "\"");
    EXPECT_EQ(destino.Tratamento, Esperado.tratamento);
    EXPECT_EQ(destino.Contingencia, Esperado.contingencia);
    EXPECT_EQ(destino.Suspensao, Esperado.suspensao);
}

struct CasoFalha {
    std::string mensagem;
    int cStat;
    Destino destino;
};

TEST(DecisoesCupom, AFailedSendIsHandledByTheFirstMatchingRuleAndTheFlagFollowsIt) {
    const std::string transporte = "Erro Interno: 12002\r\nErro HTTP: 0\r\nURL: https://127.0.0.1/ws\r\n";
    const std::vector<CasoFalha> casos = {
        // Unreachable authority or transient codes: only the log, the flag raised.
        {transporte + "12002 - Tempo limite", 0, {T::SomenteLog, K::Elevar, S::Nenhuma}},
        {"Erro Interno: 12029\r\nerro http: 0\r\n12029 - Não foi possível conectar",
         0,
         {T::SomenteLog, K::Elevar, S::Nenhuma}},
        {"Erro Interno: 12031\r\nErro HTTP: 0", 0, {T::SomenteLog, K::Elevar, S::Nenhuma}},
        {"Erro Interno: 0\r\nErro HTTP: 503\r\nService Unavailable", 0, {T::SomenteLog, K::Elevar, S::Nenhuma}},
        // "503" anywhere counts, even inside a number.
        {"Falha ao enviar a nota 15031", 0, {T::SomenteLog, K::Elevar, S::Nenhuma}},
        {"Rejeição: Serviço Paralisado Momentaneamente", 108, {T::SomenteLog, K::Elevar, S::Nenhuma}},
        {"Rejeição: Serviço Paralisado sem Previsão", 109, {T::SomenteLog, K::Elevar, S::Nenhuma}},
        {"Rejeição: Erro não catalogado", 999, {T::SomenteLog, K::Elevar, S::Nenhuma}},
        // A local failure touches nothing but the log.
        {"Falha na assinatura do documento", 0, {T::SomenteLog, K::Manter, S::Nenhuma}},
        {"Lote processado sem protocolo", 199, {T::SomenteLog, K::Manter, S::Nenhuma}},
        // Answers handled by their code lower the flag, even with a transport text in them.
        {"Rejeição: NF-e já está cancelada", 218, {T::CanceladoNaAutoridade, K::Baixar, S::Nenhuma}},
        {"Rejeição: Cancelamento para NF-e já cancelada", 420, {T::CanceladoNaAutoridade, K::Baixar, S::Nenhuma}},
        {"Rejeição: Data de Emissão muito atrasada", 228, {T::ReenviarComDataAtual, K::Baixar, S::Nenhuma}},
        {"Rejeição: Data de entrada em contingência muito atrasada",
         569,
         {T::ReenviarComDataAtual, K::Baixar, S::Nenhuma}},
        {"Rejeição: NFC-e com Data-Hora de emissão atrasada (nota 503)",
         704,
         {T::ReenviarComDataAtual, K::Baixar, S::Nenhuma}},
        {"Rejeição: Data-Hora de Emissão posterior ao horário de recebimento",
         703,
         {T::ReenviarComDataAtual, K::Baixar, S::Nenhuma}},
        {"Rejeição: cartão", 391, {T::ReenviarPagamentoEstatico, K::Baixar, S::Nenhuma}},
        {"Rejeição: Outros sem descrição", 441, {T::ReenviarDescricaoPBM, K::Baixar, S::Nenhuma}},
        {"Rejeição: responsável técnico", 972, {T::ReenviarComRespTec, K::Baixar, S::Nenhuma}},
        {"Rejeição: Duplicidade de NF-e [nProt:135000000000001]",
         204,
         {T::RecuperarDuplicidade, K::Baixar, S::Nenhuma}},
        {"REJEIÇÃO: DUPLICIDADE DE NF-E COM DIFERENÇA NA CHAVE DE ACESSO",
         539,
         {T::RecuperarDuplicidade, K::Baixar, S::Nenhuma}},
        // The number held denied or voided: no duplicate in the reason, recovered all the same.
        {"Rejeição: NF-e está denegada na base de dados da SEFAZ [nProt:135000000000001]",
         205,
         {T::RecuperarDuplicidade, K::Baixar, S::Nenhuma}},
        {"Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ",
         206,
         {T::RecuperarDuplicidade, K::Baixar, S::Nenhuma}},
        // A code rule comes before the duplicate text.
        {"Rejeição: duplicidade de cancelamento", 420, {T::CanceladoNaAutoridade, K::Baixar, S::Nenhuma}},
        {"Rejeição: Falha no Schema XML", 225, {T::RegistrarRejeicao, K::Baixar, S::Nenhuma}},
        {"Rejeição: CNPJ do emitente difere", 213, {T::RegistrarRejeicao, K::Baixar, S::Nenhuma}},
        {"Rejeição: código 200", 200, {T::RegistrarRejeicao, K::Baixar, S::Nenhuma}},
        // Refusals the sale's own document may cause are recorded.
        {"Rejeição: Assinatura difere do calculado", 297, {T::RegistrarRejeicao, K::Baixar, S::Nenhuma}},
        {"Rejeição: Assinatura difere do padrão do Sistema", 298, {T::RegistrarRejeicao, K::Baixar, S::Nenhuma}},
        {"Rejeição: código 287", 287, {T::RegistrarRejeicao, K::Baixar, S::Nenhuma}},
        {"Rejeição: XML da área de dados com codificação diferente de UTF-8",
         402,
         {T::RegistrarRejeicao, K::Baixar, S::Nenhuma}},
        {"Rejeição: Uso de prefixo de namespace não permitido", 404, {T::RegistrarRejeicao, K::Baixar, S::Nenhuma}},
        // Refusals that say nothing of the sale wait, leave the flag as it is, and suspend the
        // cycle's sends: the throttle, the store's certificates, the version, the environment,
        // the till's CSC.
        {"Rejeição: Consumo Indevido", 656, {T::AguardarAutoridade, K::Manter, S::EnviosRecusados}},
        {"Rejeição: Certificado Transmissor inválido", 280, {T::AguardarAutoridade, K::Manter, S::EnviosRecusados}},
        {"Rejeição: Certificado Transmissor erro no acesso a LCR",
         286,
         {T::AguardarAutoridade, K::Manter, S::EnviosRecusados}},
        {"Rejeição: Certificado Assinatura inválido", 290, {T::AguardarAutoridade, K::Manter, S::EnviosRecusados}},
        {"Rejeição: Certificado Assinatura erro no acesso a LCR",
         296,
         {T::AguardarAutoridade, K::Manter, S::EnviosRecusados}},
        {"Rejeição: Versão do leiaute não suportada", 239, {T::AguardarAutoridade, K::Manter, S::EnviosRecusados}},
        {"Rejeição: Ambiente informado diverge do Ambiente de recebimento",
         252,
         {T::AguardarAutoridade, K::Manter, S::EnviosRecusados}},
        {"Rejeição: Código Identificador do CSC no QR-Code não cadastrado",
         462,
         {T::AguardarAutoridade, K::Manter, S::EnviosRecusados}},
        {"Rejeição: Código Identificador do CSC no QR-Code foi revogado",
         463,
         {T::AguardarAutoridade, K::Manter, S::EnviosRecusados}},
        {"Rejeição: Hash do QR Code não confere (nota 503)",
         464,
         {T::AguardarAutoridade, K::Manter, S::EnviosRecusados}},
    };
    // The authority's answers above are both the failure's message and its reason.
    for (const CasoFalha& c : casos)
        EsperarDestino(TEnvioDoCupom::Primeiro, c.mensagem, c.mensagem, c.cStat, c.destino);
}

struct CasoDoEnvio {
    TEnvioDoCupom envio;
    std::string mensagem;
    int cStat;
    Destino destino;
};

// The answer to the resend of a corrected document, and to a send under a new number: no second
// correction; the flag raised only when the authority could not be reached (the first answer
// lowered it already), and never touched by a renumbered send; a refusal not of the sale
// suspends the sends whatever the send; a date refused again by the authority's clock suspends
// them under the computer's clock, without a word of the flag.
TEST(DecisoesCupom, AnswersToACorrectedResendAndToARenumberedSend) {
    using E = TEnvioDoCupom;
    const std::string transporte = "Erro Interno: 12002\r\nErro HTTP: 0\r\n12002 - Tempo limite";
    const std::vector<CasoDoEnvio> casos = {
        {E::Corrigido, "Rejeição: Consumo Indevido", 656, {T::SomenteLog, K::Manter, S::EnviosRecusados}},
        {E::Renumerado, "Rejeição: Consumo Indevido", 656, {T::SomenteLog, K::Manter, S::EnviosRecusados}},
        {E::Corrigido,
         "Rejeição: Data-Hora de Emissão posterior ao horário de recebimento",
         703,
         {T::AguardarRelogio, K::Manter, S::RelogioDoComputador}},
        {E::Corrigido,
         "Rejeição: NFC-e com Data-Hora de emissão atrasada (nota 503)",
         704,
         {T::AguardarRelogio, K::Manter, S::RelogioDoComputador}},
        {E::Corrigido,
         "Rejeição: Data do evento posterior",
         578,
         {T::AguardarRelogio, K::Manter, S::RelogioDoComputador}},
        {E::Renumerado,
         "Rejeição: Data-Hora de Emissão posterior ao horário de recebimento",
         703,
         {T::SomenteLog, K::Manter, S::Nenhuma}},
        // The corrections' own codes, refused again, are recorded.
        {E::Corrigido, "Rejeição: Data de Emissão muito atrasada", 228, {T::RegistrarRejeicao, K::Manter, S::Nenhuma}},
        {E::Corrigido, "Rejeição: cartão", 391, {T::RegistrarRejeicao, K::Manter, S::Nenhuma}},
        {E::Corrigido, "Rejeição: responsável técnico", 972, {T::RegistrarRejeicao, K::Manter, S::Nenhuma}},
        {E::Corrigido, "Rejeição: NF-e já está cancelada", 218, {T::RegistrarRejeicao, K::Manter, S::Nenhuma}},
        {E::Renumerado, "Rejeição: NF-e já está cancelada", 218, {T::RegistrarRejeicao, K::Manter, S::Nenhuma}},
        {E::Corrigido, "Rejeição: Falha no Schema XML (nota 503)", 225, {T::RegistrarRejeicao, K::Elevar, S::Nenhuma}},
        // The number held taken, whatever the send.
        {E::Corrigido, "Rejeição: Duplicidade de NF-e", 204, {T::RecuperarDuplicidade, K::Manter, S::Nenhuma}},
        {E::Corrigido,
         "Rejeição: NF-e está denegada na base de dados da SEFAZ",
         205,
         {T::RecuperarDuplicidade, K::Manter, S::Nenhuma}},
        {E::Renumerado, "Rejeição: Duplicidade de NF-e", 539, {T::RecuperarDuplicidade, K::Manter, S::Nenhuma}},
        {E::Renumerado,
         "Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ",
         206,
         {T::RecuperarDuplicidade, K::Manter, S::Nenhuma}},
        {E::Corrigido, transporte, 0, {T::SomenteLog, K::Elevar, S::Nenhuma}},
        {E::Corrigido, "Rejeição: Serviço Paralisado Momentaneamente", 108, {T::SomenteLog, K::Elevar, S::Nenhuma}},
        {E::Renumerado, transporte, 0, {T::SomenteLog, K::Manter, S::Nenhuma}},
        {E::Renumerado, "Rejeição: Serviço Paralisado Momentaneamente", 108, {T::SomenteLog, K::Manter, S::Nenhuma}},
    };
    for (const CasoDoEnvio& c : casos) EsperarDestino(c.envio, c.mensagem, c.mensagem, c.cStat, c.destino);
}

TEST(DecisoesCupom, ACorrectedDocumentIsSentOnce) {
    const std::vector<T> correcoes = {T::ReenviarComDataAtual, T::ReenviarPagamentoEstatico, T::ReenviarDescricaoPBM,
                                      T::ReenviarComRespTec};
    for (int c = 0; c <= 1000; ++c)
        for (const std::string motivo : {"", "Rejeição: Duplicidade de NF-e"})
            for (TEnvioDoCupom envio : {TEnvioDoCupom::Corrigido, TEnvioDoCupom::Renumerado}) {
                const T tratamento = DestinoDoEnvio(envio, motivo, motivo, c).Tratamento;
                EXPECT_EQ(std::count(correcoes.begin(), correcoes.end(), tratamento), 0) << c << " " << motivo;
            }
}

TEST(DecisoesCupom, OnlyTheAuthoritysOwnReasonMakesASendADuplicate) {
    const std::string duplicidade = "Rejeição: Duplicidade de NF-e [nProt:135000000000001]";
    const std::string falhaLocal = "Não foi possível gravar o arquivo /pdv/204-pro-lot.xml: Is a directory";
    // The reason says duplicate, whatever the local failure's text.
    EXPECT_EQ(DestinoDoEnvio(TEnvioDoCupom::Primeiro, falhaLocal, duplicidade, 204).Tratamento,
              T::RecuperarDuplicidade);
    EXPECT_EQ(DestinoDoEnvio(TEnvioDoCupom::Corrigido, falhaLocal, duplicidade, 204).Tratamento,
              T::RecuperarDuplicidade);
    // A local text that speaks of a duplicate never stands in for the authority's reason.
    EXPECT_EQ(DestinoDoEnvio(TEnvioDoCupom::Primeiro, "Erro: duplicidade local", "Rejeição: Falha no Schema XML", 225)
                  .Tratamento,
              T::RegistrarRejeicao);
    const TDestinoDoEnvio local = DestinoDoEnvio(TEnvioDoCupom::Primeiro, "Erro: duplicidade local", "", 0);
    EXPECT_EQ(local.Tratamento, T::SomenteLog);
    EXPECT_EQ(local.Contingencia, K::Manter);
    // A renumbered send reads the code alone.
    EXPECT_EQ(DestinoDoEnvio(TEnvioDoCupom::Renumerado, "", "Rejeição: código 204", 204).Tratamento,
              T::RecuperarDuplicidade);
    EXPECT_EQ(DestinoDoEnvio(TEnvioDoCupom::Renumerado, "", duplicidade, 999).Tratamento, T::SomenteLog);
}

TEST(DecisoesCupom, RecordedRejectionsAreTheCodesFrom200OnThatSaySomethingOfTheSale) {
    // Whatever the send: the code is the sale's or not.
    const auto registravel = [](int c) {
        const bool primeiro = DestinoDoEnvio(TEnvioDoCupom::Primeiro, "", "", c).Registravel;
        EXPECT_EQ(DestinoDoEnvio(TEnvioDoCupom::Corrigido, "", "", c).Registravel, primeiro) << c;
        EXPECT_EQ(DestinoDoEnvio(TEnvioDoCupom::Renumerado, "", "", c).Registravel, primeiro) << c;
        return primeiro;
    };
    for (int c : {0, 1, 100, 108, 150, 199, 999, 656, 280, 296, 239, 252, 462, 463, 464})
        EXPECT_FALSE(registravel(c)) << c;
    // A date refused by the authority's clock is the monitor's to make anew, never the sale's.
    for (int c : {577, 578, 579, 703, 704}) {
        EXPECT_TRUE(EhDataRecusadaPeloRelogio(c)) << c;
        EXPECT_FALSE(registravel(c)) << c;
    }
    for (int c : {228, 569, 501, 573, 580, 702, 705}) EXPECT_FALSE(EhDataRecusadaPeloRelogio(c)) << c;
    for (int c : {200, 204, 215, 225, 287, 297, 539, 998, 1000}) EXPECT_TRUE(registravel(c)) << c;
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
        // The till's CSC: an event carries no QR code, so it refuses nothing of the event.
        {462, R::Aguardar},             {463, R::Aguardar},             {464, R::Aguardar},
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
        {462, R::SomenteLog},             {463, R::SomenteLog},             {464, R::SomenteLog},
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
