/*
 * Turns the raw text of XML fields into typed values, and those values into the type a caller asks
 * for. Dates are cut by fixed character positions and checked against the calendar; a bad one
 * raises EConversaoLeitor, while most unreadable numbers become 0 instead. The result travels in a
 * TValorLido, whose accessors convert on demand from whichever alternative it holds.
 * DecodificarTextoXML is a separate path from field text to plain text: it resolves entities in
 * one forward pass and trims last.
 */
#include "collection/ConversoesDoLeitor.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>

#include "platform/Charset.h"
#include "platform/StrUtils.h"
#include "platform/xml/SecaoCDATA.h"

namespace zori {

namespace {

constexpr std::size_t npos = std::string::npos;

// Trim, kept in the text's own buffer.
void TrimNoLugar(std::string& texto) {
    const std::string_view aparado = TrimView(texto);
    // The view points into the text itself, so the distance between the two pointers is the number
    // of leading blanks. The tail is cut first, while that offset still holds.
    const std::size_t inicio = static_cast<std::size_t>(aparado.data() - texto.data());
    texto.resize(inicio + aparado.size());
    texto.erase(0, inicio);
}

// A character XML 1.0 may carry, written or by reference.
bool CaractereXML(char32_t c) {
    // The gaps are deliberate parts of the rule: most control characters, the surrogates D800 to
    // DFFF, and FFFE and FFFF are refused.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Nenhuma leaves the entity as it was written, Caractere gives a code point to append, and
// Proibida makes the decoder raise.
enum class TReferencia { Nenhuma, Caractere, Proibida };

// Whether an entity body is a character reference ("#233" or "#xE9") and, when it is, its
// code point, or that it names a character XML forbids ("#1", "#xD800", beyond Unicode).
TReferencia LerReferencia(std::string_view corpo, char32_t& codigo) {
    if (corpo.size() < 2 || corpo[0] != '#') return TReferencia::Nenhuma;
    const bool hex = corpo[1] == 'x' || corpo[1] == 'X';
    const std::string_view digitos = corpo.substr(hex ? 2 : 1);
    if (digitos.empty()) return TReferencia::Nenhuma;
    std::uint32_t valor = 0;
    const auto [fim, erro] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), valor, hex ? 16 : 10);
    // This test comes before the error test because from_chars consumes all the digits even when
    // the number overflows. So "#99999999999" gets past here and is Proibida below, while a body
    // with a stray character is no reference at all.
    if (fim != digitos.data() + digitos.size()) return TReferencia::Nenhuma;
    if (erro != std::errc() || !CaractereXML(valor)) return TReferencia::Proibida;
    codigo = valor;
    return TReferencia::Caractere;
}

// The position of the ";" that ends the entity starting at the "&" at `e`, or npos. A
// character reference runs over its digits, however many; a named entity is short, so its
// ";" is looked for only that far. Either way a text of many "&" and no ";" is not searched
// to its end once per "&".
std::size_t FimDaEntidade(std::string_view texto, std::size_t e) {
    std::size_t j = e + 1;
    if (j < texto.size() && texto[j] == '#') {
        ++j;
        const bool hex = j < texto.size() && (texto[j] == 'x' || texto[j] == 'X');
        if (hex) ++j;
        while (j < texto.size() && (hex ? std::isxdigit(static_cast<unsigned char>(texto[j])) != 0
                                        : std::isdigit(static_cast<unsigned char>(texto[j])) != 0))
            ++j;
        return j < texto.size() && texto[j] == ';' ? j : npos;
    }
    // The cut text ends at e + 12, so a name of up to 11 characters is found; the longest one
    // decoded, "quot" or "apos", has 4.
    return texto.substr(0, e + 13).find(';', e + 1);
}

// ---- Dates ----------------------------------------------------------------------------------

// Characters primeiro..primeiro+quantos-1 (1-based) as a number; raises when they are not.
int Parte(std::string_view conteudo, std::size_t primeiro, std::size_t quantos) {
    // A part that starts past the end becomes empty and raises below. One cut short by the end is
    // still read, so "2024-05-1" gives day 1.
    const std::string_view parte = primeiro - 1 < conteudo.size() ? conteudo.substr(primeiro - 1, quantos) : "";
    int valor = 0;
    const auto [fim, erro] = std::from_chars(parte.data(), parte.data() + parte.size(), valor);
    if (parte.empty() || erro != std::errc() || fim != parte.data() + parte.size())
        throw EConversaoLeitor("'" + std::string(conteudo) + "' não é uma data ou hora válida");
    return valor;
}

// For the seconds, which a date and time may leave out: "2024-05-10T14:30" reads as 14:30:00.
// Seconds that are not a number also count as 0, but a number out of range is still refused by
// Data.
int ParteOuZero(std::string_view conteudo, std::size_t primeiro, std::size_t quantos) {
    try {
        return Parte(conteudo, primeiro, quantos);
    } catch (const EConversaoLeitor&) {
        return 0;
    }
}

bool AnoBissexto(int a) { return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0; }

TDateTime Data(std::string_view conteudo, int ano, int mes, int dia, int hora = 0, int minuto = 0, int segundo = 0) {
    static constexpr int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes the table, and the order of the && terms keeps that
    // access in bounds. February gains a day in leap years: 29/02/2000 passes, 29/02/1900 does
    // not.
    const bool dataValida = ano >= 1 && ano <= 9999 && mes >= 1 && mes <= 12 && dia >= 1 &&
                            dia <= dias[mes - 1] + (mes == 2 && AnoBissexto(ano) ? 1 : 0);
    const bool horaValida = hora >= 0 && hora < 24 && minuto >= 0 && minuto < 60 && segundo >= 0 && segundo < 60;
    if (!dataValida || !horaValida)
        throw EConversaoLeitor("'" + std::string(conteudo) + "' não é uma data ou hora válida");
    return TDateTime::Encode(ano, mes, dia, hora, minuto, segundo);
}

TDateTime Hora(std::string_view conteudo, int hora, int minuto, int segundo) {
    if (hora < 0 || hora >= 24 || minuto < 0 || minuto >= 60 || segundo < 0 || segundo >= 60)
        throw EConversaoLeitor("'" + std::string(conteudo) + "' não é uma hora válida");
    // A time alone is the fraction of a day: 18:00:00 is 64800 / 86400 = 0.75.
    return TDateTime((hora * 3600.0 + minuto * 60.0 + segundo) / 86400.0);
}

TDateTime LerDataHora(std::string_view c) {
    // With no "/" the year comes first: "2024-05-10T14:30:05" has its hour at position 12 and its
    // seconds at 18. The separators themselves are not checked, only the digits at their places.
    if (c.find('/') == npos)
        return Data(c, Parte(c, 1, 4), Parte(c, 6, 2), Parte(c, 9, 2), Parte(c, 12, 2), Parte(c, 15, 2),
                    ParteOuZero(c, 18, 2));
    if (c.size() >= 11 && (c[10] == 'T' || c[10] == ' '))
        return Data(c, Parte(c, 7, 4), Parte(c, 4, 2), Parte(c, 1, 2), Parte(c, 12, 2), Parte(c, 15, 2),
                    ParteOuZero(c, 18, 2));
    // Here the time follows the year with nothing between them, as in "10/05/202414:30:05", so
    // each time part sits one position earlier than in the layout above.
    return Data(c, Parte(c, 7, 4), Parte(c, 4, 2), Parte(c, 1, 2), Parte(c, 11, 2), Parte(c, 14, 2),
                ParteOuZero(c, 17, 2));
}

}  // namespace

// ---- Numbers and dates ----------------------------------------------------------------------

std::int64_t LerInteiroDosDigitos(std::string_view conteudo, bool ate32Bits) {
    // Reads whatever digits the content holds and ignores the rest. No digits, or a number too
    // large for 64 bits, gives 0 rather than an exception.
    const std::string digitos = OnlyNumber(conteudo);
    if (digitos.empty()) return 0;
    std::int64_t valor = 0;
    const auto [fim, erro] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), valor);
    if (erro != std::errc() || fim != digitos.data() + digitos.size()) return 0;
    // The value is parsed in 64 bits first, so the excess can be seen: 2147483648 gives 0 here
    // instead of wrapping to a negative number.
    if (ate32Bits && valor > INT32_MAX) return 0;
    return valor;
}

TValorLido ConverterDataHora(TpcnTipoCampo tipo, std::string_view c) {
    // Each case only names the positions of its parts, counted from 1. Empty content raises in
    // every case, and so do missing seconds, except in tcDatHor, which goes through LerDataHora.
    switch (tipo) {
        case TpcnTipoCampo::tcDat: return TValorLido(Data(c, Parte(c, 1, 4), Parte(c, 6, 2), Parte(c, 9, 2)));
        case TpcnTipoCampo::tcDatHor: return TValorLido(LerDataHora(c));
        case TpcnTipoCampo::tcHor: return TValorLido(Hora(c, Parte(c, 1, 2), Parte(c, 4, 2), Parte(c, 7, 2)));
        case TpcnTipoCampo::tcDatCFe: return TValorLido(Data(c, Parte(c, 1, 4), Parte(c, 5, 2), Parte(c, 7, 2)));
        case TpcnTipoCampo::tcHorCFe: return TValorLido(Hora(c, Parte(c, 1, 2), Parte(c, 3, 2), Parte(c, 5, 2)));
        case TpcnTipoCampo::tcDatVcto: return TValorLido(Data(c, Parte(c, 7, 4), Parte(c, 4, 2), Parte(c, 1, 2)));
        case TpcnTipoCampo::tcDatHorCFe:
            return TValorLido(Data(c, Parte(c, 1, 4), Parte(c, 5, 2), Parte(c, 7, 2), Parte(c, 9, 2), Parte(c, 11, 2),
                                   Parte(c, 13, 2)));
        // Any type not listed above is read as day, month and year without separators, "10052024",
        // so callers should pass only date and time types.
        default:  // tcDatBol
            return TValorLido(Data(c, Parte(c, 5, 4), Parte(c, 3, 2), Parte(c, 1, 2)));
    }
}

TValorLido ConverterDecimal(TpcnTipoCampo tipo, std::string_view conteudo, bool floatIsIntString) {
    // In this mode the content carries no separator and its last digits are the decimals: for a
    // type with two places, "12345" is 12345 / 100 = 123.45. Anything but digits raises, unlike
    // the ordinary mode below.
    if (floatIsIntString) {
        if (conteudo.empty()) return TValorLido();
        if (!IsAllDigits(conteudo)) throw EConversaoLeitor("'" + std::string(conteudo) + "' não é um número válido");
        const double inteiro = static_cast<double>(LerInteiroDosDigitos(conteudo, false));
        return TValorLido(inteiro / std::pow(10.0, CasasDecimais(tipo)));
    }
    if (conteudo.empty()) return TValorLido();
    // Text that is not a number becomes 0, while empty content, handled above, stays an empty
    // value.
    return TValorLido(LerNumeroDecimal(conteudo).value_or(0.0));
}

// A decimal number with "." or "," as separator; with several separators only the last
// one counts. Nothing for text that is not such a number.
std::optional<double> LerNumeroDecimal(std::string_view conteudo) {
    std::string texto = Trim(conteudo);
    // Earlier separators are taken as thousands marks and dropped: both "1.234,56" and "1,234.56"
    // become "1234.56". The side effect is that "1.234" reads as 1.234, not as 1234.
    const std::size_t ultimo = texto.find_last_of(".,");
    std::string normal;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '.' || texto[i] == ',') {
            if (i == ultimo) normal += '.';
        } else {
            normal += texto[i];
        }
    }
    if (normal.empty()) return std::nullopt;
    double valor = 0;
    const char* inicio = normal.data();
    // from_chars does not accept a leading "+", so it is stepped over.
    if (*inicio == '+') ++inicio;
    // The fixed format leaves an exponent unread: "1e5" stops at the "e", the end test fails and
    // nothing is returned.
    const auto [fim, erro] = std::from_chars(inicio, normal.data() + normal.size(), valor, std::chars_format::fixed);
    if (erro != std::errc() || fim != normal.data() + normal.size()) return std::nullopt;
    return valor;
}

// ---- TValorLido ------------------------------------------------------------------------------

std::string TValorLido::Texto() const {
    // An empty value reads as "0", not as empty text.
    if (Vazio()) return "0";
    if (const auto* s = std::get_if<std::string>(&valor_)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(&valor_)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&valor_)) {
        char buffer[64];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double, always with "." whatever the locale; very large or small values may come out
        // with an exponent.
        const auto [fim, erro] = std::to_chars(buffer, buffer + sizeof buffer, *d);
        return erro == std::errc() ? std::string(buffer, fim) : std::string("0");
    }
    return std::get<TDateTime>(valor_).Format("DD/MM/YYYY HH:nn:ss");
}

std::int64_t TValorLido::Inteiro64() const {
    if (const auto* i = std::get_if<std::int64_t>(&valor_)) return *i;
    // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. Text is converted below
    // with 0 as its default, and a date or an empty value gives 0.
    if (const auto* d = std::get_if<double>(&valor_)) return static_cast<std::int64_t>(std::llround(*d));
    if (const auto* s = std::get_if<std::string>(&valor_)) return StrToInt64Def(*s, 0);
    return 0;
}

int TValorLido::Inteiro() const { return static_cast<int>(Inteiro64()); }

double TValorLido::Flutuante() const {
    if (const auto* d = std::get_if<double>(&valor_)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&valor_)) return static_cast<double>(*i);
    if (const auto* s = std::get_if<std::string>(&valor_)) return LerNumeroDecimal(*s).value_or(0.0);
    return 0.0;
}

Currency TValorLido::Decimal() const {
    if (const auto* d = std::get_if<double>(&valor_)) {
        // Through the shortest decimal text, so 0.1 + nothing stays exactly 0.1000.
        char buffer[64];
        // Fixed notation keeps exponents out of the text given to Parse. A number too long for the
        // buffer, such as 1e300, reports an error and falls to FromDouble.
        const auto [fim, erro] = std::to_chars(buffer, buffer + sizeof buffer, *d, std::chars_format::fixed);
        if (erro == std::errc())
            if (auto c = Currency::Parse(std::string_view(buffer, fim - buffer))) return *c;
        return Currency::FromDouble(*d);
    }
    if (const auto* i = std::get_if<std::int64_t>(&valor_)) return Currency::FromScaled(*i * Currency::kScale);
    if (Vazio()) return Currency();
    // Only text and dates get here; Flutuante gives 0 for a date and for text that is not a
    // number.
    return Currency::FromDouble(Flutuante());
}

TDateTime TValorLido::DataHora() const {
    // Only a stored date is returned. Text is not parsed here, so any other content gives a
    // default TDateTime.
    if (const auto* d = std::get_if<TDateTime>(&valor_)) return *d;
    return TDateTime();
}

// ---- Text decoding ----------------------------------------------------------------------------

std::string DecodificarTextoXML(std::string_view texto) {
    // Text that comes back from here is only trimmed: entities are not decoded on this path.
    if (const std::optional<std::string> semMarcadores = SemMarcadoresCDATA(texto)) return Trim(*semMarcadores);
    // Most values hold no entity at all: nothing to decode.
    if (texto.find('&') == npos) return std::string(TrimView(texto));
    static constexpr std::pair<std::string_view, char> kEntidades[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::string saida;
    // Decoding never lengthens the text, since every reference is longer than the UTF-8 bytes it
    // stands for, so one allocation is enough.
    saida.reserve(texto.size());
    std::size_t i = 0;
    while (i < texto.size()) {
        const std::size_t e = texto.find('&', i);
        if (e == npos) {
            saida.append(texto.substr(i));
            break;
        }
        saida.append(texto.substr(i, e - i));
        const std::size_t pv = FimDaEntidade(texto, e);
        bool decodificado = false;
        if (pv != npos) {
            const std::string_view corpo = texto.substr(e + 1, pv - e - 1);
            for (const auto& [nome, caractere] : kEntidades)
                if (corpo == nome) {
                    saida += caractere;
                    decodificado = true;
                }
            char32_t codigo = 0;
            const TReferencia referencia = decodificado ? TReferencia::Nenhuma : LerReferencia(corpo, codigo);
            if (referencia == TReferencia::Proibida)
                throw EConversaoLeitor("Referência a caractere proibido em XML: &" + std::string(corpo) + ";");
            if (referencia == TReferencia::Caractere) {
                AppendUtf8(saida, codigo);
                decodificado = true;
            }
        }
        if (decodificado) {
            // Resuming after the ";" means decoded output is never decoded again: "&amp;lt;" gives
            // "&lt;", not "<".
            i = pv + 1;
        } else {
            // An unknown or unfinished entity stays as written. Only the "&" is consumed, so
            // another entity right after it is still seen: "&&lt;" gives "&<".
            saida += '&';
            i = e + 1;
        }
    }
    // Trimming comes after decoding, so blanks written as references at either end are removed
    // too.
    TrimNoLugar(saida);
    return saida;
}

}  // namespace zori
