#pragma once
// The value handed to the XML generator for one field: text, an integer, a floating-point
// number, money (fixed point), a date-time, a flag, or nothing. Each field type reads the
// value its own way; these readings never depend on the process locale, so a number is
// always written with "." however the machine is configured.
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/Currency.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

namespace zori {

// Raised when a date or flag field receives a value that is not a date or a flag: a
// programming error of the writer, never a data error.
class EConversaoDeValor : public EZORiException {
public:
    using EZORiException::EZORiException;
};

class TValorCampo {
public:
    TValorCampo() = default;  // no value
    TValorCampo(std::string_view texto) : valor_(std::string(texto)) {}
    TValorCampo(const std::string& texto) : valor_(texto) {}
    TValorCampo(const char* texto) : valor_(std::string(texto ? texto : "")) {}
    template <std::integral I>
    requires(!std::same_as<I, bool>) TValorCampo(I numero) : valor_(static_cast<std::int64_t>(numero)) {}
    template <std::floating_point F>
    TValorCampo(F numero) : valor_(static_cast<double>(numero)) {}
    TValorCampo(Currency dinheiro) : valor_(dinheiro) {}
    TValorCampo(TDateTime dataHora) : valor_(dataHora) {}
    TValorCampo(bool flag) : valor_(flag) {}

    bool Nulo() const { return std::holds_alternative<std::monostate>(valor_); }

    // The value as text, as it appears between brackets in an alert: numbers in their
    // shortest exact decimal form ("1234.5"), a date-time as dd/mm/yyyy hh:nn:ss (the date
    // or the time alone when the other part is empty), a flag as "True" or "False", nothing
    // as the empty text.
    std::string Texto() const;

    // The value's text read as an integer that fits the given width; nothing when the text
    // is not such an integer (a fractional number included).
    std::optional<std::int32_t> ComoInteiro32() const;
    std::optional<std::int64_t> ComoInteiro64() const;

    // The value as an exact decimal text ("-12.5", "0.1234567891"), or nothing when it
    // cannot be read as a number. A floating-point value gives its shortest round-trip
    // form, so 1.005 reads as 1.005 and rounds as a person would expect.
    std::optional<std::string> ComoDecimal() const;

    // Raises EConversaoDeValor for text, a flag or no value.
    TDateTime ComoDataHora() const;
    // true for a flag, a non-zero number or the texts "true"/"false" and "1"/"0" in any
    // case; raises EConversaoDeValor otherwise.
    bool ComoFlag() const;

private:
    std::variant<std::monostate, std::string, std::int64_t, double, Currency, TDateTime, bool> valor_;
};

// Rounds an exact decimal text ("-1.005") to `casas` places, halves away from zero, and
// writes it with exactly that many places, at least one integer digit and `separador`
// between them. A result that rounds to zero carries no sign.
std::string ArredondarDecimal(std::string_view decimal, int casas, char separador = '.');

}  // namespace zori
