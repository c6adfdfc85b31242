#pragma once
// The CPF and CNPJ rules and their messages in one place, shared by the document validator,
// by the security layer's certificate checks and by the XML helpers, which only need to
// know whether a number holds. Keeping one rule means a number the writer accepts is never one the
// validator rejects, or the other way round.
#include <string>
#include <string_view>

namespace zori {

// The cleaning every document check starts from: the characters of `ignorar` are removed,
// ASCII letters are upper-cased, and blanks and control characters at both ends trimmed
// (blanks inside stay, so a number with an inner blank is refused later).
std::string LimparDocumento(std::string_view texto, std::string_view ignorar = "./-");

enum class TSituacaoCPFCNPJ {
    Valido,
    FormatoInvalido,    // not exactly 11 (CPF) or 14 (CNPJ) digits
    SequenciaInvalida,  // eleven equal digits (CPF) or fourteen zeros (CNPJ)
    DigitoInvalido,     // the check digits do not match
};

struct TConferenciaCPFCNPJ {
    TSituacaoCPFCNPJ situacao = TSituacaoCPFCNPJ::FormatoInvalido;
    // The two check digits computed from the number; empty when the number was refused
    // before the digits were computed.
    std::string digitosCalculados;
};

// Both take an already cleaned number.
TConferenciaCPFCNPJ ConferirCPF(std::string_view numero);
TConferenciaCPFCNPJ ConferirCNPJ(std::string_view numero);

// The document validator's message for the outcome of ConferirCPF / ConferirCNPJ; empty
// when the number holds. With exibeDigitoCorreto the message of a wrong check digit ends
// with the digits computed from the number.
std::string MensagemCPF(const TConferenciaCPFCNPJ& conferencia, bool exibeDigitoCorreto = false);
std::string MensagemCNPJ(const TConferenciaCPFCNPJ& conferencia, bool exibeDigitoCorreto = false);

}  // namespace zori
