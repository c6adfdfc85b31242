// The rules of the transport, the payment and the intermediary, and of the groups after them
// (export, purchase, sugar cane: the rules of RegrasDosGruposFinais), each beside its
// control.
#include "tests/authority/regras/RegrasTeste.h"

#include <gtest/gtest.h>

namespace zori::test {
namespace {

// The carrier of a sale delivered at home made the one given.
std::string ComTransportador(int numero, const std::string& transportador) {
    // The argument is only the inner XML of the group. The wrapper is added here so that the sale
    // still holds a closing transporta tag, which the cases on the groups after the carrier use as
    // their mark.
    return Trocar(EntregueEmCasa(numero), kTransportador, "<transporta>" + transportador + "</transporta>");
}
// The CNPJ is the one that the control of X04-20 passes with, so the X07 cases built on it differ
// only in the IE and UF appended after the name.
constexpr const char* kCnpjDoTransportador = "<CNPJ>11444777000161</CNPJ><xNome>ENTREGAS RAPIDAS LTDA</xNome>";

// A sale on a third party's platform (indIntermed 1) delivered at home, naming the
// intermediary given.
std::string NaPlataforma(int numero, const std::string& indIntermed, const std::string& intermediador) {
    const std::string xml =
        Trocar(EntregueEmCasa(numero), kIntermediador, "<indIntermed>" + indIntermed + "</indIntermed>");
    // An empty intermediary leaves the indicator without its group, which is the sale YB01-10
    // refuses. Otherwise the group goes straight after the payment, whatever the indicator says,
    // so YB01-20 can pair indicator 0 with a named intermediary.
    return intermediador.empty() ? xml
                                 : Trocar(xml, "</pag>",
                                          "</pag><infIntermed><CNPJ>" + intermediador +
                                              "</CNPJ><idCadIntTran>LOJA123</idCadIntTran></infIntermed>");
}

// Each braced row gives the rule, the code expected, the sale that breaks the rule and the
// control. The two sales should differ only in what the rule looks at; otherwise another rule
// could answer first and the row would prove nothing about its own.
TEST_F(RegrasDaTabela, EachRuleOfTheTransportPaymentAndLastGroupsAnswersItsCode) {
    // These helpers return a function that builds the sale later, once it is given a number. The
    // inner lambda captures by value and so keeps its own copy of the text after the helper has
    // returned.
    const auto transportador = [](const std::string& t) { return [=](int n) { return ComTransportador(n, t); }; };
    const auto pago = [](const std::string& detPag, const std::string& vTroco = {}) {
        return [=](int n) { return ComPagamento(Nfce(n), detPag, vTroco); };
    };
    // The payment is fixed and only the change varies: 30.00 passes, 20.00 answers 869 and an
    // empty change answers 866.
    const auto nfePaga = [](const std::string& vTroco) {
        return [=](int n) { return ComoNfe(ComPagamento(Nfce(n), kDinheiro50, vTroco)); };
    };
    const auto plataforma = [](const std::string& indIntermed, const std::string& cnpj) {
        return [=](int n) { return NaPlataforma(n, indIntermed, cnpj); };
    };
    const auto bandeira = [](const std::string& tBand) {
        return [=](int n) {
            // The opening tag is part of the text sought, so the 01 replaced is the one in tBand
            // and not the same digits elsewhere in the card. The cases sit on both sides of the
            // limit: 27 passes and 28 is refused.
            return PagoComCartao(Nfce(n), Trocar(CartaoIntegrado("11444777000161"), "<tBand>01", "<tBand>" + tBand));
        };
    };
    // Mark for the transport groups that follow the carrier. It exists only in a sale that has a
    // carrier, which is why these cases also pass EntregueEmCasa, while the last groups use the
    // end of infAdic and need no such sale.
    const std::string deEntrega = "</transporta>";
    Conferir({
        {"X04-20", "542", transportador("<CNPJ>11444777000162</CNPJ>"), transportador("<CNPJ>11444777000161</CNPJ>")},
        {"X05-10", "543", transportador("<CPF>11144477736</CPF>"), transportador("<CPF>11144477735</CPF>")},
        {"X07-10", "559", transportador(std::string(kCnpjDoTransportador) + "<IE>111111110110</IE>"),
         transportador(std::string(kCnpjDoTransportador) + "<IE>111111110110</IE><UF>SP</UF>")},
        {"X07-20", "544", transportador(std::string(kCnpjDoTransportador) + "<IE>111111111111</IE><UF>SP</UF>"),
         transportador(std::string(kCnpjDoTransportador) + "<IE>111111110110</IE><UF>SP</UF>")},
        SoNaNfe(
            "X11-10", "755", deEntrega,
            "<retTransp><vServ>10.00</vServ><vBCRet>10.00</vBCRet><pICMSRet>12.00</pICMSRet><vICMSRet>1.20</vICMSRet>"
            "<CFOP>5353</CFOP><cMunFG>3550308</cMunFG></retTransp>",
            EntregueEmCasa),
        SoNaNfe("X18-10", "756", deEntrega, "<veicTransp><placa>ABC1234</placa><UF>SP</UF></veicTransp>",
                EntregueEmCasa),
        SoNaNfe("X22-10", "757", deEntrega, "<reboque><placa>DEF5678</placa><UF>SP</UF></reboque>", EntregueEmCasa),
        SoNaNfe("X25a-10", "758", deEntrega, "<vagao>VAGAO1</vagao>", EntregueEmCasa),
        SoNaNfe("X25b-10", "759", deEntrega, "<balsa>BALSA1</balsa>", EntregueEmCasa),
        {"YA02-60", "436", pago("<detPag><tPag>06</tPag><vPag>20.00</vPag></detPag>"),
         pago("<detPag><tPag>05</tPag><vPag>20.00</vPag></detPag>")},
        {"YA06-10", "443", bandeira("28"), bandeira("27")},
        {"YA02a-10", "441", pago("<detPag><tPag>99</tPag><vPag>20.00</vPag></detPag>"),
         pago("<detPag><tPag>99</tPag><xPag>VALE PRESENTE</xPag><vPag>20.00</vPag></detPag>")},
        {"YA02a-20", "442", pago("<detPag><tPag>01</tPag><xPag>DINHEIRO</xPag><vPag>20.00</vPag></detPag>"), Nfce},
        {"YA05-10", "392",
         [](int n) {
             // The card declares integration 1 and a CNPJ but leaves out the rest, such as the
             // tBand that CartaoIntegrado carries. The control uses the same CNPJ, so the missing
             // fields are the only difference.
             return PagoComCartao(Nfce(n), "<card><tpIntegra>1</tpIntegra><CNPJ>11444777000161</CNPJ></card>");
         },
         [](int n) { return PagoComCartao(Nfce(n), CartaoIntegrado("11444777000161")); }},
        // The change's rules reach an NF-e too; a change named is the payments less the total.
        {"YA03-20", "866", nfePaga({}), nfePaga("30.00")},
        {"YA09-10", "869", nfePaga("20.00"), nfePaga("30.00")},
        {"YA09-10", "869", pago(kDinheiro50, "0.00"), pago(kDinheiro50, "30.00")},
        {"YB01-10", "438", plataforma("1", {}), plataforma("1", "11444777000161")},
        {"YB01-20", "439", plataforma("0", "11444777000161"), plataforma("1", "11444777000161")},
        {"YB02-10", "440", plataforma("1", "11444777000162"), plataforma("1", "11444777000161")},
        SoNaNfe("ZA01-30", "814", "</infAdic>",
                "<exporta><UFSaidaPais>SP</UFSaidaPais><xLocExporta>PORTO DE SANTOS</xLocExporta></exporta>"),
        SoNaNfe("ZB01-10", "762", "</infAdic>", "<compra><xPed>123</xPed></compra>"),
        SoNaNfe("ZC01-10", "763", "</infAdic>",
                "<cana><safra>2025/2026</safra><ref>01/2026</ref><forDia dia=\"1\"><qtde>1.0000000000</qtde></forDia>"
                "<qTotMes>1.0000000000</qTotMes><qTotAnt>0.0000000000</qTotAnt><qTotGer>1.0000000000</qTotGer>"
                "<vFor>10.00</vFor><vTotDed>0.00</vTotDed><vLiqFor>10.00</vLiqFor></cana>"),
    });
}

}  // namespace
}  // namespace zori::test
