/*
 * Decides whether a CPF or CNPJ number holds and words the outcome. The text goes through
 * LimparDocumento, then ConferirCPF or ConferirCNPJ, and the result goes to the matching message
 * function. Both checks test the format first, then the refused sequences, then the check digits,
 * and stop at the first failure; the later steps rely on the length and digits already being
 * right.
 */
#include "model/DocumentoCPFCNPJ.h"

#include "model/Modulo11.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

// Modulus-11 digit over `digitos`, weights rising from 2 at the rightmost digit up to
// `pesoMaximo` and starting again at 2.
char DigitoDoDocumento(std::string_view digitos, int pesoMaximo) {
    return static_cast<char>('0' + DigitoModulo11(digitos, {.Inicial = 2, .Final = pesoMaximo}));
}

// The two trailing check digits of a number whose body is everything but them.
TConferenciaCPFCNPJ ConferirDigitos(std::string_view numero, int pesoMaximo) {
    // The subtraction is unsigned, so the number must have at least two characters; both callers
    // have already fixed the length at 11 or 14.
    const std::string_view corpo = numero.substr(0, numero.size() - 2);
    const char primeiro = DigitoDoDocumento(corpo, pesoMaximo);
    // The second digit covers the body plus the computed first digit, not the one supplied, so
    // both reported digits are right even when the first was wrong. For the CPF body 123456789 the
    // sum is 210, remainder 1, digit 0; then 1234567890 sums to 255, remainder 2, digit 9, giving
    // "09".
    const char segundo = DigitoDoDocumento(std::string(corpo) + primeiro, pesoMaximo);
    TConferenciaCPFCNPJ conferencia;
    conferencia.digitosCalculados = {primeiro, segundo};
    conferencia.situacao = numero.substr(numero.size() - 2) == conferencia.digitosCalculados
                               ? TSituacaoCPFCNPJ::Valido
                               : TSituacaoCPFCNPJ::DigitoInvalido;
    return conferencia;
}

// Needs a non-empty number, because front() is undefined on an empty view.
bool TodosIguais(std::string_view numero) { return numero.find_first_not_of(numero.front()) == std::string_view::npos; }

struct TMensagensCPFCNPJ {
    std::string_view formatoInvalido;
    std::string_view sequenciaInvalida;
    std::string_view digitoInvalido;
    // Put between the message of a wrong digit and the computed digits.
    std::string_view rotuloDigito;
};

constexpr TMensagensCPFCNPJ kMensagensCPF{
    .formatoInvalido = "CPF deve ter 11 dígitos. (Apenas números)",
    .sequenciaInvalida = "CPF inválido !",
    .digitoInvalido = "CPF inválido.",
    .rotuloDigito = ".. Dígito calculado: ",
};

constexpr TMensagensCPFCNPJ kMensagensCNPJ{
    .formatoInvalido = "CNPJ deve ter 14 dígitos. (Apenas números)",
    .sequenciaInvalida = "CNPJ inválido.",
    .digitoInvalido = "CNPJ inválido.",
    .rotuloDigito = ".. Digito calculado: ",
};

std::string Mensagem(const TMensagensCPFCNPJ& mensagens, const TConferenciaCPFCNPJ& conferencia,
                     bool exibeDigitoCorreto) {
    switch (conferencia.situacao) {
        case TSituacaoCPFCNPJ::Valido: return {};
        case TSituacaoCPFCNPJ::FormatoInvalido: return std::string(mensagens.formatoInvalido);
        case TSituacaoCPFCNPJ::SequenciaInvalida: return std::string(mensagens.sequenciaInvalida);
        case TSituacaoCPFCNPJ::DigitoInvalido: break;
    }
    std::string mensagem(mensagens.digitoInvalido);
    // The label continues the full stop of the message before it: "CPF inválido... Dígito
    // calculado: 09".
    if (exibeDigitoCorreto) mensagem += std::string(mensagens.rotuloDigito) + conferencia.digitosCalculados;
    return mensagem;
}

}  // namespace

std::string LimparDocumento(std::string_view texto, std::string_view ignorar) {
    std::string limpo;
    limpo.reserve(texto.size());
    for (char c : texto)
        if (ignorar.find(c) == std::string_view::npos) limpo += c;
    // Trimming comes after the removal so that blanks uncovered by it go too: "- 123" becomes "
    // 123" and then "123".
    return Trim(UpperCase(limpo));
}

TConferenciaCPFCNPJ ConferirCPF(std::string_view numero) {
    if (numero.size() != 11 || !IsAllDigits(numero)) return {TSituacaoCPFCNPJ::FormatoInvalido, {}};
    // Equal digits satisfy the modulus, so they need a test of their own: eleven ones give sums of
    // 54 and 65, both with remainder 10, and so the digits 1 and 1.
    if (TodosIguais(numero)) return {TSituacaoCPFCNPJ::SequenciaInvalida, {}};
    // CPF weights run 2..11 and never wrap over its 10-digit bodies.
    return ConferirDigitos(numero, 11);
}

TConferenciaCPFCNPJ ConferirCNPJ(std::string_view numero) {
    if (numero.size() != 14 || !IsAllDigits(numero)) return {TSituacaoCPFCNPJ::FormatoInvalido, {}};
    // Fourteen zeros sum to 0 and would pass with the digits "00". Fourteen ones need no such
    // test: their first sum is 58, remainder 3, digit 8.
    if (numero == "00000000000000") return {TSituacaoCPFCNPJ::SequenciaInvalida, {}};
    // With 9 as the highest weight, the 12-digit body takes 2 to 9 from the right and then 2 to 5
    // on its four leftmost digits.
    return ConferirDigitos(numero, 9);
}

std::string MensagemCPF(const TConferenciaCPFCNPJ& conferencia, bool exibeDigitoCorreto) {
    return Mensagem(kMensagensCPF, conferencia, exibeDigitoCorreto);
}

std::string MensagemCNPJ(const TConferenciaCPFCNPJ& conferencia, bool exibeDigitoCorreto) {
    return Mensagem(kMensagensCNPJ, conferencia, exibeDigitoCorreto);
}

}  // namespace zori
