/*
 * Converts a field value that may be empty, text, integer, double, Currency, date and time or flag
 * into the form a caller needs, and rounds decimal text. The integer and decimal readers answer
 * nullopt for a value they cannot represent, while ComoDataHora and ComoFlag throw
 * EConversaoDeValor. Integer reading of text, doubles and Currency goes through Texto, so a change
 * in its number format also changes what counts as an integer. ArredondarDecimal works on digits
 * with a point, the form ComoDecimal returns, and so adds no binary rounding of its own.
 */
#include "model/ValorCampo.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/StrUtils.h"

namespace zori {
namespace {

// Joins several lambdas into one overload set, so that std::visit picks the lambda whose parameter
// matches the type currently held.
template <class... F>
struct Visitante : F... {
    using F::operator()...;
};
// Spelled out for compilers that do not yet deduce an aggregate's template arguments.
template <class... F>
Visitante(F...) -> Visitante<F...>;

// Shortest text that reads back as the same double; never touches the locale.
std::string DoubleCurto(double numero, std::chars_format formato) {
    // Fixed notation is longest for the tiniest doubles, at roughly 330 characters with the sign,
    // so 400 hold any finite value and r.ec needs no test.
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, numero, formato);
    return std::string(buffer, r.ptr);
}

std::string CurrencyCurto(Currency dinheiro) {
    // Trailing zeros are dropped only as far as the point, which protects those of the integer
    // part: 12.5000 becomes "12.5", and 100.0000 becomes "100." and then "100".
    std::string texto = dinheiro.ToString(4);
    while (!texto.empty() && texto.back() == '0') texto.pop_back();
    if (!texto.empty() && texto.back() == '.') texto.pop_back();
    return texto;
}

std::string DataHoraComoTexto(TDateTime dataHora) {
    const TDateParts p = dataHora.Decode();
    // 30/12/1899 is day zero of TDateTime, so a value on that day with a time is taken as a time
    // alone. Day zero at midnight still prints as a date.
    const bool semData = p.year == 1899 && p.month == 12 && p.day == 30;
    const bool semHora = p.hour == 0 && p.minute == 0 && p.second == 0;
    if (semData && !semHora) return dataHora.Format("hh:nn:ss");
    if (semHora) return dataHora.Format("DD/MM/YYYY");
    return dataHora.Format("DD/MM/YYYY hh:nn:ss");
}

std::optional<std::int64_t> LerInteiro(std::string_view texto) {
    const std::string limpo = Trim(texto);
    std::string_view v = limpo;
    // from_chars accepts a leading minus but not a plus, so one plus is removed by hand.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty() || v.front() == '+') return std::nullopt;
    std::int64_t numero = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), numero);
    // The whole text must be used up: "12a" and "12.5" are refused, as is a number beyond 64 bits,
    // which from_chars reports through ec.
    if (r.ec != std::errc() || r.ptr != v.data() + v.size()) return std::nullopt;
    return numero;
}

std::optional<std::string> LerDecimalDeTexto(std::string_view texto) {
    const std::string limpo = Trim(texto);
    std::string_view v = limpo;
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty() || v.front() == '+') return std::nullopt;
    double numero = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), numero);
    // The isfinite test is needed because from_chars also reads "inf" and "nan". An exponent is
    // accepted and written out, so "1e3" gives "1000", while "12,5" stops at the comma and is
    // refused.
    if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(numero)) return std::nullopt;
    return DoubleCurto(numero, std::chars_format::fixed);
}

std::optional<std::string> DoubleComoDecimal(double numero) {
    if (!std::isfinite(numero)) return std::nullopt;
    return DoubleCurto(numero, std::chars_format::fixed);
}

// Adds one unit to the last digit of a digit string, carrying to the left.
void Incrementar(std::string& digitos) {
    // A 9 turns to 0 and passes the carry on: "199" becomes "200". When every digit was 9 the text
    // grows by one, so "99" becomes "100".
    for (auto i = digitos.size(); i-- > 0;) {
        if (digitos[i] != '9') {
            ++digitos[i];
            return;
        }
        digitos[i] = '0';
    }
    digitos.insert(digitos.begin(), '1');
}

}  // namespace

std::string TValorCampo::Texto() const {
    return std::visit(Visitante{
                          [](std::monostate) { return std::string(); },
                          [](const std::string& s) { return s; },
                          [](std::int64_t n) { return std::to_string(n); },
                          [](double d) {
                              // Plain decimals for everyday magnitudes; an exponent only for the extremes.
                              const double grandeza = std::fabs(d);
                              // Zero is tested separately because it lies below the lower bound.
                              // 0.0001 prints in plain decimals, while 0.00005 prints as "5e-05".
                              const bool comum = grandeza == 0.0 || (grandeza >= 1e-4 && grandeza < 1e15);
                              return DoubleCurto(d, comum ? std::chars_format::fixed : std::chars_format::general);
                          },
                          [](Currency c) { return CurrencyCurto(c); },
                          [](TDateTime t) { return DataHoraComoTexto(t); },
                          [](bool b) { return std::string(b ? "True" : "False"); },
                      },
                      valor_);
}

std::optional<std::int64_t> TValorCampo::ComoInteiro64() const {
    if (const auto* n = std::get_if<std::int64_t>(&valor_)) return *n;
    // Dates and flags are refused outright. The remaining types go through their text, so a double
    // 3.0 reads as 3, while 3.5 and an empty value give nullopt.
    if (std::holds_alternative<TDateTime>(valor_) || std::holds_alternative<bool>(valor_)) return std::nullopt;
    return LerInteiro(Texto());
}

std::optional<std::int32_t> TValorCampo::ComoInteiro32() const {
    const auto numero = ComoInteiro64();
    // Checked before the cast, so 2147483648 gives nullopt instead of wrapping to a negative
    // number.
    if (!numero || *numero < std::numeric_limits<std::int32_t>::min() ||
        *numero > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*numero);
}

std::optional<std::string> TValorCampo::ComoDecimal() const {
    // std::visit needs one return type from all the lambdas, hence the spelled-out optional.
    // Currency keeps its four decimals here, "12.5000" where Texto gives "12.5", and a date
    // becomes its day number with the time as the fraction.
    return std::visit(Visitante{
                          [](std::monostate) -> std::optional<std::string> { return std::nullopt; },
                          [](const std::string& s) { return LerDecimalDeTexto(s); },
                          [](std::int64_t n) -> std::optional<std::string> { return std::to_string(n); },
                          [](double d) { return DoubleComoDecimal(d); },
                          [](Currency c) -> std::optional<std::string> { return c.ToString(4); },
                          [](TDateTime t) { return DoubleComoDecimal(t.Value()); },
                          [](bool) -> std::optional<std::string> { return std::nullopt; },
                      },
                      valor_);
}

// Numbers are taken as a TDateTime day count. Text is not parsed, even when it looks like a date;
// it throws, as do flags and empty values.
TDateTime TValorCampo::ComoDataHora() const {
    if (const auto* t = std::get_if<TDateTime>(&valor_)) return *t;
    if (const auto* d = std::get_if<double>(&valor_)) return TDateTime(*d);
    if (const auto* n = std::get_if<std::int64_t>(&valor_)) return TDateTime(static_cast<double>(*n));
    if (const auto* c = std::get_if<Currency>(&valor_)) return TDateTime(c->ToDouble());
    throw EConversaoDeValor("Valor \"" + Texto() + "\" não pode ser lido como data e hora");
}

bool TValorCampo::ComoFlag() const {
    if (const auto* b = std::get_if<bool>(&valor_)) return *b;
    if (const auto* n = std::get_if<std::int64_t>(&valor_)) return *n != 0;
    if (const auto* d = std::get_if<double>(&valor_)) return *d != 0.0;
    if (const auto* c = std::get_if<Currency>(&valor_)) return !c->IsZero();
    if (const auto* s = std::get_if<std::string>(&valor_)) {
        const std::string t = Trim(*s);
        // Case and surrounding blanks are ignored. Any other text, such as "2" or an empty one,
        // falls through to the exception, like dates and empty values.
        if (SameText(t, "true") || t == "1") return true;
        if (SameText(t, "false") || t == "0") return false;
    }
    throw EConversaoDeValor("Valor \"" + Texto() + "\" não pode ser lido como verdadeiro ou falso");
}

// Rounds half away from zero on the digits themselves. "2.345" with 2 places and a comma gives
// "2,35", and "-2.345" gives "-2,35". The input must be plain decimal text with a point; an
// exponent is not understood.
std::string ArredondarDecimal(std::string_view decimal, int casas, char separador) {
    bool negativo = false;
    if (!decimal.empty() && (decimal.front() == '-' || decimal.front() == '+')) {
        negativo = decimal.front() == '-';
        decimal.remove_prefix(1);
    }
    const auto ponto = decimal.find('.');
    const std::string_view inteira = decimal.substr(0, ponto);
    std::string fracao = ponto == std::string_view::npos ? std::string() : std::string(decimal.substr(ponto + 1));
    if (casas < 0) casas = 0;
    // Keeps one digit more than asked for, padding with zeros if needed; that digit alone decides
    // the rounding. "1.2449" to 2 places keeps "244" and gives 1.24, with no second rounding from
    // the 9.
    fracao.resize(static_cast<std::size_t>(casas) + 1, '0');

    std::string digitos = std::string(inteira.empty() ? "0" : inteira) + fracao.substr(0, casas);
    if (fracao[casas] >= '5') Incrementar(digitos);

    // Split from the right, because a carry may have added a digit on the left: "9.995" to 2
    // places gives the digits "1000", which split into "10" and "00".
    std::string parteInteira = digitos.substr(0, digitos.size() - casas);
    const std::string parteFracao = digitos.substr(digitos.size() - casas);
    const auto primeiro = parteInteira.find_first_not_of('0');
    parteInteira = primeiro == std::string::npos ? "0" : parteInteira.substr(primeiro);

    // A negative value that rounds to zero loses its sign, so "-0.004" to 2 places gives "0.00".
    const bool zero = parteInteira == "0" && parteFracao.find_first_not_of('0') == std::string::npos;
    std::string resultado = (negativo && !zero) ? "-" : "";
    resultado += parteInteira;
    if (casas > 0) {
        resultado += separador;
        resultado += parteFracao;
    }
    return resultado;
}

}  // namespace zori
