/*
 * Runs document numbers of many kinds through ValidarDocumento and compares the exact message,
 * where an empty text means accepted. Plain cases go through the Mensagem helper. Tests that need
 * options, such as length filling or showing the computed digit, set up a TZORiValidador instead
 * and read the outcome from Validar, MsgErro and DoctoValidado.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component/validador/Validador.h"

namespace zori {
namespace {

using T = TZORiValTipoDocto;

// The complement matters to types such as docCEP, where it carries the state; when left out it is
// passed as an empty text.
std::string Mensagem(T tipo, std::string_view numero, std::string_view complemento = {}) {
    return validador::ValidarDocumento(tipo, numero, complemento);
}

// The expected text also tells which check refused the number: for GTIN, 11 digits fail on length,
// a letter fails on content, and a changed last digit fails on the check digit.
struct Caso {
    T tipo;
    const char* numero;
    const char* mensagem;  // "" when valid
};

// Valid numbers and a one-digit-changed twin of each, with the exact messages.
TEST(ValidadorDocumentos, ValidNumbersAndTheirTwins) {
    // Worked digits: PIS 1703325950 with weights 3, 2, 9 down to 2 sums to 150, remainder 7 by 11,
    // so 11 - 7 = 4. CNH 630909864 with weights 9 to 1 sums to 208, remainder 10, written 0;
    // weights 1 to 9 then give 242, remainder 0, and 0 - 2 + 11 = 9. CAEPF 123456789012 gets 30
    // from the CNPJ weights, and adding 12 makes 42.
    const std::vector<Caso> casos = {
        {T::docGTIN, "96385074", ""},
        {T::docGTIN, "96385075", "Código GTIN inválido."},
        {T::docGTIN, "036000291452", ""},
        {T::docGTIN, "036000291453", "Código GTIN inválido."},
        {T::docGTIN, "7891000315507", ""},
        {T::docGTIN, "7891000315508", "Código GTIN inválido."},
        {T::docGTIN, "17891234567892", ""},
        {T::docGTIN, "17891234567891", "Código GTIN inválido."},
        {T::docGTIN, "78910003155", "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres."},
        {T::docGTIN, "789100031550A", "Código GTIN inválido, o código GTIN deve conter somente números."},
        {T::docPIS, "170.33259.50-4", ""},
        {T::docPIS, "17033259505", "PIS inválido."},
        {T::docPIS, "1703325950", "PIS deve ter 11 dígitos. (Apenas números)"},
        {T::docRenavam, "63925867746", ""},
        {T::docRenavam, "63925867745", "RENAVAM inválido."},
        {T::docSuframa, "200106023", ""},
        {T::docSuframa, "200106024", "Número SUFRAMA inválido."},
        {T::docSuframa, "20010602", "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)"},
        {T::docCAEPF, "123.456.789/012-42", ""},
        {T::docCAEPF, "12345678901243", "CAEPF inválido."},
        {T::docCAEPF, "00000000000000", "CAEPF inválido."},
        {T::docCNH, "02650306461", ""},
        {T::docCNH, "63090986409", ""},  // first digit 10: the second takes the -2 correction
        {T::docCNH, "02650306462", "C.N.H. Inválida !!"},
        {T::docCNH, "22222222222", "C.N.H. não deve conter números repetidos !"},
        {T::docNumCheque, "1234560", ""},
        {T::docNumCheque, "1234561", "Número de Cheque inválido."},
        {T::docNumCheque, "12345A0", "Digite apenas os números do Cheque"},
        {T::docPlacaMercosul, "ABC1D23", ""},
        {T::docPlacaMercosul, "ABC-1234", ""},  // the hyphen is cleaned away
        {T::docPlacaMercosul, "AB1D23", "Placa deve ter 7 dígitos. (Somente letras e números)"},
        {T::docPlacaMercosul, "ABC 123", "Placa deve ter 7 dígitos. (Somente letras e números)"},
        {T::docUF, "sp", ""},  // cleaning upper-cases the number
        {T::docUF, "XX", "UF inválido: XX"},
    };
    for (const Caso& caso : casos) EXPECT_EQ(Mensagem(caso.tipo, caso.numero), caso.mensagem) << caso.numero;
}

TEST(ValidadorDocumentos, PaymentCardsUseTheStandardLuhnCheck) {
    EXPECT_EQ(Mensagem(T::docCartaoCredito, "4111111111111111"), "");
    // 15- and 19-digit cards: the doubling starts beside the check digit, not at the left.
    EXPECT_EQ(Mensagem(T::docCartaoCredito, "378282246310005"), "");
    // Nine doubled 2s give 36, the nine plain 2s and the 6 give 24, and the total of 60 divides by
    // 10.
    EXPECT_EQ(Mensagem(T::docCartaoCredito, "6222222222222222222"), "");
    EXPECT_EQ(Mensagem(T::docCartaoCredito, "378282246310006"), "Numero do Cartão Inválido.");
    EXPECT_EQ(Mensagem(T::docCartaoCredito, "4111 1111"), "Cartão deve ter apenas Números");

    TZORiValidador validador;
    validador.SetTipoDocto(T::docCartaoCredito);
    validador.SetExibeDigitoCorreto(true);
    // The first fifteen digits give 8 + 7x2 + 7x1 = 29 after doubling, so 1 is the check digit
    // that reaches 30.
    validador.SetDocumento("4111111111111112");
    EXPECT_FALSE(validador.Validar());
    EXPECT_EQ(validador.MsgErro(), "Numero do Cartão Inválido... Dígito calculado: 1");
}

TEST(ValidadorDocumentos, HealthCardFollowsTheMinistryRule) {
    EXPECT_EQ(Mensagem(T::docCNS, "898001160660001"), "");  // provisional, weighted sum multiple of 11
    // 7x15 + 5x1 = 110 is a multiple of 11; the twin's 111 is not.
    EXPECT_EQ(Mensagem(T::docCNS, "700000000000005"), "");
    EXPECT_EQ(Mensagem(T::docCNS, "700000000000006"), "O número do Cartão Nacional do SUS informado é inválido!");
    // The first eleven digits, weighted 15 down to 5, sum to 440, which 11 divides. The next case
    // has a 3 in place of the 1 at weight 5, so its sum is 450.
    EXPECT_EQ(Mensagem(T::docCNS, "123456789010000"), "");  // remainder 0: digit 0
    EXPECT_EQ(Mensagem(T::docCNS, "123456789030001"), "");  // remainder 10: digit 1
    // Remainder 1 gives a check value of 10, written in the second form "001" + digit.
    EXPECT_EQ(Mensagem(T::docCNS, "200000000030018"), "");
    EXPECT_EQ(Mensagem(T::docCNS, "200000000030000"), "O número do Cartão Nacional do SUS informado é inválido!");
    EXPECT_EQ(Mensagem(T::docCNS, "300000000000000"), "O número do Cartão Nacional do SUS informado é inválido!");
    EXPECT_EQ(Mensagem(T::docCNS, "1A3456789010000"), "O número do Cartão Nacional do SUS informado é inválido!");
    EXPECT_EQ(Mensagem(T::docCNS, "12345678901000"), "O número do Cartão Nacional do SUS deve ter 15 dígitos");
}

TEST(ValidadorDocumentos, PostalCodeRangesByState) {
    EXPECT_EQ(Mensagem(T::docCEP, "01000-000", "SP"), "");  // both ends of a range belong to it
    EXPECT_EQ(Mensagem(T::docCEP, "19999999", "SP"), "");
    EXPECT_EQ(Mensagem(T::docCEP, "01000000", "RJ"), "CEP inválido para RJ !");
    EXPECT_EQ(Mensagem(T::docCEP, "76850000", " RO "), "");  // the RO range listed after MT's
    // Without a state the number has to lie in some state's range, and the message names no state.
    EXPECT_EQ(Mensagem(T::docCEP, "00999999"), "CEP inválido !");
    EXPECT_EQ(Mensagem(T::docCEP, "78900000"), "CEP inválido !");  // lies in no range
    EXPECT_EQ(Mensagem(T::docCEP, "78900000", "MT"), "CEP inválido para MT !");
    // An unknown state gets the message about the state and not the one about the range, though
    // this number is good for SP.
    EXPECT_EQ(Mensagem(T::docCEP, "01000000", "ZZ"), "UF inválido: ZZ");
    EXPECT_EQ(Mensagem(T::docCEP, "1000000"), "CEP deve ter 8 dígitos. (Apenas números)");

    TZORiValidador validador;
    validador.SetTipoDocto(T::docCEP);
    // Filling puts zeros on the left, so the seven digits refused just above become 01000000, and
    // DoctoValidado returns the filled number.
    validador.SetAjustarTamanho(true);
    validador.SetDocumento("1000000");
    EXPECT_TRUE(validador.Validar()) << validador.MsgErro();
    EXPECT_EQ(validador.DoctoValidado(), "01000000");
}

TEST(ValidadorDocumentos, GtinPrefixMustBeAllotted) {
    EXPECT_EQ(validador::ValidarPrefixoGTIN("7891000315507"), "");
    EXPECT_EQ(validador::ValidarPrefixoGTIN("036000291452"), "");  // UPC-A: prefix 003
    // An 8-digit GTIN takes its prefix from its first three digits.
    EXPECT_EQ(validador::ValidarPrefixoGTIN("96385074"), "");
    // The check digit is right here, since 1x3 + 5x1 = 8 and 10 - 8 = 2, so it is the prefix that
    // fails.
    EXPECT_EQ(validador::ValidarPrefixoGTIN("15000002"), "Prefixo \"150\" do GTIN \"15000002\" informado inválido");
    EXPECT_EQ(validador::ValidarPrefixoGTIN("1400000000007"),
              "Prefixo \"140\" do GTIN \"1400000000007\" informado inválido");
    // Prefix 789 was accepted above, so the refusal comes from the check digit and keeps the plain
    // GTIN message.
    EXPECT_EQ(validador::ValidarPrefixoGTIN("7891000315508"), "Código GTIN inválido.");

    TZORiValidador validador;
    validador.SetTipoDocto(T::docGTIN);
    validador.SetExibeDigitoCorreto(true);
    validador.SetDocumento("7891000315508");
    EXPECT_FALSE(validador.Validar());
    // GTIN puts the computed digit straight after its full stop, while the card message has two
    // more dots, so code that compares texts can't use one suffix for both.
    EXPECT_EQ(validador.MsgErro(), "Código GTIN inválido. Dígito calculado: 7");
}

TEST(ValidadorDocumentos, EmailShape) {
    const std::vector<std::pair<const char*, const char*>> casos = {
        {"loja@farmacia.com.br", ""},
        {"a@b.com", "e-mail não pode conter menos do que 8 caracteres!"},
        {"lojafarmacia.com", "e-mail inválido!"},
        {"loja@@farmacia.com", "e-mail inválido!"},
        {"loja@farmacia", "e-mail inválido!"},
        {"loja@farmacia..com", "e-mail inválido!"},
        {".loja@farmacia.com", "e-mail inválido!"},
        {"loja.@farmacia.com", "e-mail inválido!"},
        {"loja@.farmacia.com", "e-mail inválido!"},
        {"lo.ja@farmacia", "e-mail inválido!"},  // no point after the @
        {"loja @farmacia.com", "e-mail inválido!"},
        {"joão@farmacia.com", "e-mail inválido!"},
        {"loja#1@farmacia.com", "e-mail inválido!"},
    };
    for (const auto& [email, mensagem] : casos) EXPECT_EQ(Mensagem(T::docEmail, email), mensagem) << email;
}

}  // namespace
}  // namespace zori
