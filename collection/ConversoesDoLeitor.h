#pragma once
// The conversions the text reader applies to a field's text once it has found it: entities
// decoded, and numbers and dates read in the forms of the field types. Each takes the text
// already cut and trimmed; none of them searches a document.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "model/ConversaoGeral.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

namespace zori {

// A date, time or number the reader was asked to convert but cannot: the text is not in
// the form of its field type, or names a day that does not exist.
class EConversaoLeitor : public EZORiException {
public:
    using EZORiException::EZORiException;
};

// The value of one field: text, an integer, a floating-point number, a date-time, or the
// "empty" zero that an absent or empty field gives. Each accessor converts to the type of
// the target field; the empty zero reads as "0", 0 or the zero date-time.
class TValorLido {
public:
    TValorLido() = default;  // the empty zero
    explicit TValorLido(std::string texto) : valor_(std::move(texto)) {}
    explicit TValorLido(std::int64_t inteiro) : valor_(inteiro) {}
    explicit TValorLido(double numero) : valor_(numero) {}
    explicit TValorLido(TDateTime dataHora) : valor_(dataHora) {}

    bool Vazio() const { return std::holds_alternative<std::monostate>(valor_); }
    // Text as read; numbers in their shortest decimal form ("1", "12.5"); the empty zero "0".
    std::string Texto() const;
    int Inteiro() const;
    std::int64_t Inteiro64() const;
    double Flutuante() const;
    Currency Decimal() const;  // four places, rounded half away from zero
    TDateTime DataHora() const;

private:
    std::variant<std::monostate, std::string, std::int64_t, double, TDateTime> valor_;
};

// The text of an element or attribute value made plain in one pass: a value holding
// "<![CDATA[" loses only its first "<![CDATA[" and first "]]>"; otherwise each entity
// (&amp; &lt; &gt; &quot; &apos; &#39;, decimal and hexadecimal references) is decoded
// exactly once and left-to-right, so an escaped entity stays an entity. Trimmed. Raises
// EConversaoLeitor for a reference to a character XML forbids (a control character other
// than tab and line breaks, a surrogate, U+FFFE, U+FFFF, anything past U+10FFFF): such a
// character could never be written back into a document.
std::string DecodificarTextoXML(std::string_view texto);

// A decimal number written with "." or "," as separator (with several separators only the
// last one counts); nothing for a text that is not such a number.
std::optional<double> LerNumeroDecimal(std::string_view texto);

// The digits of an integer field as a number, every other character left out; 0 when there
// are none or they do not fit (in 32 bits when `ate32Bits`).
std::int64_t LerInteiroDosDigitos(std::string_view conteudo, bool ate32Bits);

// A non-empty date or time field of type `tipo` (tcDat, tcDatHor, tcHor, tcDatCFe, tcHorCFe,
// tcDatVcto, tcDatHorCFe, tcDatBol) in the positions its type prescribes. Raises
// EConversaoLeitor when the text is not in that form or names a day or hour that does not exist.
TValorLido ConverterDataHora(TpcnTipoCampo tipo, std::string_view conteudo);

// A decimal field of type `tipo` (tcDe2 to tcDe10): the empty zero for an empty text; with
// `floatIsIntString`, digits with the type's implied decimals (EConversaoLeitor for any other
// character); else LerNumeroDecimal's number, 0 when the text is not one.
TValorLido ConverterDecimal(TpcnTipoCampo tipo, std::string_view conteudo, bool floatIsIntString);

}  // namespace zori
