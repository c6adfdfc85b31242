// The rules of a document's dates against its reception (issue, contingency, the first
// NFC-e), each beside its control, and their place before the groups after the
// identification.
#include "tests/authority/regras/RegrasTeste.h"

#include <gtest/gtest.h>

namespace zori::test {
namespace {

using namespace std::chrono_literals;

// An NFC-e issued offline at the moment given, its entry into contingency at the other.
std::string NfceOfflineEmitida(int numero, std::chrono::seconds emissao, std::chrono::seconds entrada) {
    TOpcoesNfce o = NfceDeAgora(numero);
    o.TipoEmissao = 9;
    o.Emissao = DataHoraSP(emissao);
    return Trocar(NfceDeTeste(o), "<dhCont>" + o.Emissao, "<dhCont>" + DataHoraSP(entrada));
}

// An NF-e of the sale, issued at the moment given.
std::string NfeEmitida(int numero, std::chrono::seconds emissao) {
    TOpcoesNfce o = NfceDeAgora(numero);
    o.Modelo = 55;
    o.Emissao = DataHoraSP(emissao);
    return NfceDeTeste(o);
}

TEST_F(RegrasDaTabela, EachRuleOfTheDatesAnswersItsCode) {
    using namespace std::chrono_literals;
    const auto offline = [](std::chrono::seconds atraso) {
        return [=](int n) { return NfceOfflineEmitida(n, -atraso, -atraso); };
    };
    const auto offlineRecusada = [](std::chrono::seconds atraso) {
        return [=](int n) {
            autoridade_->DefinirContingenciaAtrasada(false);
            return NfceOfflineEmitida(n, -atraso, -atraso);
        };
    };
    Conferir({
        // An NFC-e issued offline that comes more than a day after its issue is authorised out of
        // time however late it comes (the table's reading), or refused where the state does not
        // take it late.
        {"B09-40", "150", offline(26h), offline(23h)},
        {"B09-40", "150", offline(31 * kUmDia), offline(23h)},
        {"B09-40", "704", offlineRecusada(26h), offlineRecusada(23h)},
        // The NF-e's 30 days.
        {"NFe-228", "228", [](int n) { return NfeEmitida(n, -31 * kUmDia); },
         [](int n) { return NfeEmitida(n, -29 * kUmDia); }},
        // No NFC-e before the first the country authorised, 2013-03-01.
        {"B09-50", "315",
         [](int n) {
             TOpcoesNfce o = NfceDeAgora(n);
             o.TipoEmissao = 9;
             o.Emissao = "2012-12-31T10:00:00-03:00";
             return NfceDeTeste(o);
         },
         [](int n) { return NfceOfflineEmitida(n, std::chrono::seconds(0), std::chrono::seconds(0)); }},
        // The entry into contingency is held against the issue, not the reception (the issue
        // within the day that makes it late).
        {"B28-40", "569", [](int n) { return NfceOfflineEmitida(n, std::chrono::seconds(0), -31 * kUmDia); },
         [](int n) { return NfceOfflineEmitida(n, -23h, -(30 * kUmDia + 22h)); }},
    });
}

// The dates are the table's group B, checked before the groups after the identification: a
// document faulty and late (or ahead of its reception) is answered for its date, so that a
// till that mends the fault is not refused then for the date. Each beside the same fault on
// time.
TEST_F(RegrasDaTabela, TheDatesAreCheckedBeforeTheGroupsThatFollowTheIdentification) {
    using namespace std::chrono_literals;
    const auto emitida = [](int n, std::chrono::seconds desvio) {
        TOpcoesNfce o = NfceDeAgora(n);
        o.Emissao = DataHoraSP(desvio);
        return NfceDeTeste(o);
    };
    const auto deCfopErrado = [](const std::string& xml) { return Trocar(xml, "<CFOP>5102", "<CFOP>5949"); };
    const auto deCpfErrado = [](const std::string& xml) {
        return ComDestinatario(xml, Identificado("<CPF>11144477736</CPF>") + "<indIEDest>9</indIEDest>");
    };
    const auto deNcmErrado = [](const std::string& xml) {
        return ComoServico(Trocar(xml, "<NCM>30049099", "<NCM>30"));
    };
    const TCaso casos[] = {
        {"atrasada, de CFOP errado", [&] { return Nota(deCfopErrado(emitida(4001, -10min))); }, "704"},
        {"em dia, de CFOP errado", [&] { return Nota(deCfopErrado(emitida(4002, 0s))); }, "725"},
        {"do futuro, de CPF errado", [&] { return Nota(deCpfErrado(emitida(4003, 10min))); }, "703"},
        {"de agora, de CPF errado", [&] { return Nota(deCpfErrado(emitida(4004, 0s))); }, "237"},
        {"contingência do futuro, de NCM errado",
         [&] { return Nota(deNcmErrado(NfceOfflineEmitida(4005, 0s, 10min))); }, "558"},
        {"contingência de agora, de NCM errado", [&] { return Nota(deNcmErrado(NfceOfflineEmitida(4006, 0s, 0s))); },
         "777"},
    };
    for (const TCaso& c : casos) EXPECT_EQ(c.codigo(), c.esperado) << c.nome;
}

}  // namespace
}  // namespace zori::test
