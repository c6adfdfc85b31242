// The rules of a document's participants (the recipient, the places of pick-up and
// delivery, those authorised to its XML, and who may issue an NFC-e), each beside its
// control.
#include "tests/authority/regras/RegrasTeste.h"

#include <gtest/gtest.h>

namespace zori::test {
namespace {

// Puts the authorised party right before the first item. A recipient, when given, goes in first,
// after the emitter's group, so the order stays emitter, recipient, autXML, items; an empty dest
// leaves the sale without one. Trocar throws if the first item's tag is missing.
std::string ComAutorizado(int numero, const std::string& autorizado, const std::string& dest = {}) {
    const std::string xml = dest.empty() ? Nfce(numero) : ComDestinatario(Nfce(numero), dest);
    return Trocar(xml, "<det nItem=\"1\">", "<autXML>" + autorizado + "</autXML><det nItem=\"1\">");
}

// Conferir clears the double before each row, then sends the broken document and its control under
// consecutive numbers from 1000 (the first row takes 1000 and 1001). The control must answer 100,
// so the two should differ only in what the rule looks at.
TEST_F(RegrasDaTabela, EachRuleOfTheParticipantsAnswersItsCode) {
    // Closes the group with indIEDest 9, so a row gives only the identification. The inner lambda
    // copies dest, because it runs in Conferir after this call has returned.
    const auto comDestinatario = [](const std::string& dest) {
        return [=](int n) { return ComDestinatario(Nfce(n), dest + "<indIEDest>9</indIEDest>"); };
    };
    // Lugar's default CNPJ stays the same, so only the municipality and the state vary: 3106200
    // begins with 31 and fails beside SP, whose codes begin with 35, as 3509502 does.
    const auto lugar = [](const std::string& grupo, const std::string& cMun, const std::string& uf) {
        return [=](int n) { return ComLugar(n, Lugar(grupo, cMun, uf)); };
    };
    // Differs from the emitter's 11222333000181, which the E02-20 row gives the recipient to break
    // its rule.
    const std::string cnpjDoComprador = Identificado("<CNPJ>11444777000161</CNPJ>");
    const std::string cpfDoComprador = Identificado("<CPF>11144477735</CPF>");
    Conferir({
        {"E02-20", "220", comDestinatario(Identificado("<CNPJ>11222333000181</CNPJ>")),
         comDestinatario(cnpjDoComprador)},
        {"E03a-30", "925",
         [](int n) {
             // Written out whole because the IE follows indIEDest, which comDestinatario puts
             // last.
             return ComDestinatario(Nfce(n), Identificado("<idEstrangeiro>AB12345</idEstrangeiro>") +
                                                 "<indIEDest>9</indIEDest><IE>110042490114</IE>");
         },
         comDestinatario(Identificado("<idEstrangeiro>AB12345</idEstrangeiro>"))},
        {"E03a-60", "372", comDestinatario(Identificado("<idEstrangeiro>AB#12345</idEstrangeiro>")),
         comDestinatario(Identificado("<idEstrangeiro>AB-12345</idEstrangeiro>"))},
        {"E04-20", "598", comDestinatario("<CPF>11144477735</CPF><xNome>MARIA DA SILVA</xNome>"),
         comDestinatario(cpfDoComprador)},
        {"E04-20", "598", comDestinatario("<CPF>11144477735</CPF>"), comDestinatario(cpfDoComprador)},
        {"E14-30", "926", [](int n) { return EntregueNoExterior(n, "1058"); },
         [](int n) { return EntregueNoExterior(n, "1600"); }},
        {"F07-10", "513", lugar("retirada", "3550308", "EX"), lugar("retirada", "9999999", "EX")},
        {"F07-20", "276", lugar("retirada", "3550309", "SP"), lugar("retirada", "3550308", "SP")},
        {"F07-30", "277", lugar("retirada", "3106200", "SP"), lugar("retirada", "3509502", "SP")},
        {"G07-10", "515", lugar("entrega", "3550308", "EX"), lugar("entrega", "9999999", "EX")},
        {"G07-20", "278", lugar("entrega", "3550309", "SP"), lugar("entrega", "3550308", "SP")},
        {"G07-30", "279", lugar("entrega", "3106200", "SP"), lugar("entrega", "3509502", "SP")},
        {"GA02-10", "323", [](int n) { return ComAutorizado(n, "<CNPJ>11444777000162</CNPJ>"); },
         [](int n) { return ComAutorizado(n, "<CNPJ>11444777000161</CNPJ>"); }},
        {"GA02-20", "324",
         [=](int n) {
             return ComAutorizado(n, "<CNPJ>11444777000161</CNPJ>", cnpjDoComprador + "<indIEDest>9</indIEDest>");
         },
         [=](int n) {
             // Shares the emitter's first eight digits but is another establishment (0002, not
             // 0001), and is not the recipient's number.
             return ComAutorizado(n, "<CNPJ>11222333000262</CNPJ>", cnpjDoComprador + "<indIEDest>9</indIEDest>");
         }},
        {"GA03-10", "325", [](int n) { return ComAutorizado(n, "<CPF>11144477736</CPF>"); },
         [](int n) { return ComAutorizado(n, "<CPF>11144477735</CPF>"); }},
        {"GA03-20", "326",
         [=](int n) { return ComAutorizado(n, "<CPF>11144477735</CPF>", cpfDoComprador + "<indIEDest>9</indIEDest>"); },
         [=](int n) {
             return ComAutorizado(n, "<CPF>52998224725</CPF>", cpfDoComprador + "<indIEDest>9</indIEDest>");
         }},
    });
}

TEST_F(RegrasDaTabela, AnNfceIsNoPersonsToIssue) {
    const auto nota = [&](const std::string& xml) {
        // Nota would sign with the default certificate, so the person's is passed here; the
        // connection still uses Codigo's default, the company's.
        return Codigo(TServico::Autorizacao, EnviNFe({AssinarTeste(xml, "infNFe", CertificadoDaPessoa())}));
    };
    // Both documents have the same person and series 920; besides the number, only the model
    // differs, and DaPessoa makes the key again to match.
    EXPECT_EQ(nota(DaPessoa(1, 65)), "337");
    EXPECT_EQ(nota(DaPessoa(2, 55)), "100");
}

}  // namespace
}  // namespace zori::test
