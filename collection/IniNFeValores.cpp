/*
 * Turns text, decimals and dates into the strings an INI line holds and back again. Writing and
 * reading of text share one test for what counts as an escape, which is what makes the two agree.
 * Both numeric readers first normalise the separator and then parse. A date goes through a cursor
 * that matches one layout at a time, and only a text that fits a layout has its day and time
 * checked for existence. Nothing is kept between calls, and a number or date that cannot be read
 * comes back as an empty optional.
 */
#include "collection/IniNFeValores.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "model/ValorCampo.h"
#include "platform/Charset.h"
#include "platform/StrUtils.h"

namespace zori::ini {
namespace {

constexpr char cHex[] = "0123456789ABCDEF";

bool EhHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

int ValorHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return (c >= 'a' ? c - 'a' : c - 'A') + 10;
}

// An escape takes four characters, so a "\x" cut short by the end of the text is plain text.
bool EhEscape(std::string_view texto, std::size_t pos) {
    return pos + 3 < texto.size() && texto[pos] == '\\' && texto[pos + 1] == 'x' && EhHex(texto[pos + 2]) &&
           EhHex(texto[pos + 3]);
}

// Without the cast, the bytes of an accented UTF-8 letter would be negative where char is signed,
// and would count as blanks.
bool EhBrancoOuControle(char c) { return static_cast<unsigned char>(c) <= ' '; }

void AcrescentarEscape(std::string& saida, unsigned char c) {
    saida += "\\x";
    saida += cHex[c >> 4];
    saida += cHex[c & 0x0F];
}

// The text with only its last "." or "," kept, as ".".
std::string ComPontoDecimal(std::string_view valor) {
    const std::string texto = Trim(valor);
    // "1.234,56" becomes "1234.56", but a lone separator is always the decimal one: "1.234" stays
    // 1.234. With no separator this is npos, which no index equals.
    const std::size_t ultimo = texto.find_last_of(".,");
    std::string normal;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] != '.' && texto[i] != ',')
            normal += texto[i];
        else if (i == ultimo)
            normal += '.';
    }
    return normal;
}

// Reads a date-time one field at a time.
class TCursor {
public:
    explicit TCursor(std::string_view texto) : texto_(texto) {}
    bool Fim() const { return pos_ == texto_.size(); }
    bool Proximo(char c) const { return pos_ < texto_.size() && texto_[pos_] == c; }
    // A mismatch leaves the position alone, so callers can test for an optional part and go on.
    bool Consumir(char c) {
        if (!Proximo(c)) return false;
        ++pos_;
        return true;
    }
    // Reads up to `maximo` digits into `valor`; the count read.
    int Digitos(int maximo, int& valor) {
        // Stopping at `maximo` leaves further digits to the next step, which then fails on them,
        // and keeps `valor` from overflowing.
        int lidos = 0;
        valor = 0;
        while (lidos < maximo && pos_ < texto_.size() && texto_[pos_] >= '0' && texto_[pos_] <= '9') {
            valor = valor * 10 + (texto_[pos_++] - '0');
            ++lidos;
        }
        return lidos;
    }
    bool Numero(int minimo, int maximo, int& valor) { return Digitos(maximo, valor) >= minimo; }
    // "hh:nn", then ":ss" and ".zzz" when present (".5" is half a second).
    bool Hora(TDateParts& p) {
        if (!Numero(1, 2, p.hour) || !Consumir(':') || !Numero(2, 2, p.minute)) return false;
        if (Consumir(':') && !Numero(2, 2, p.second)) return false;
        if (Consumir('.')) {
            int casas = Digitos(3, p.millisecond);
            if (casas == 0) return false;
            // Scales to thousandths: ".5" reads 5 with one digit, then becomes 50 and 500.
            for (; casas < 3; ++casas) p.millisecond *= 10;
        }
        return true;
    }
    // "Z" or "+hh:mm" / "-hh:mm"; the layout's offset says where the time was written,
    // which the model does not keep.
    bool Deslocamento() {
        if (Consumir('Z')) return true;
        if (!Consumir('+') && !Consumir('-')) return false;
        int horas = 0, minutos = 0;
        return Numero(2, 2, horas) && Consumir(':') && Numero(2, 2, minutos);
    }

private:
    std::string_view texto_;
    std::size_t pos_ = 0;
};

bool DataExiste(const TDateParts& p) {
    // February gets 29 here; the leap-year test below takes it back for years such as 1900, but
    // not 2000.
    static constexpr int cDiasDoMes[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes the table.
    if (p.year < 1 || p.month < 1 || p.month > 12 || p.day < 1 || p.day > cDiasDoMes[p.month - 1]) return false;
    const bool bissexto = (p.year % 4 == 0 && p.year % 100 != 0) || p.year % 400 == 0;
    if (p.month == 2 && p.day == 29 && !bissexto) return false;
    return p.hour < 24 && p.minute < 60 && p.second < 60;
}

// "DD/MM/YYYY[ hh:nn[:ss[.zzz]]]".
bool LerFormaDoINI(std::string_view texto, TDateParts& p) {
    TCursor c(texto);
    if (!c.Numero(1, 2, p.day) || !c.Consumir('/') || !c.Numero(1, 2, p.month) || !c.Consumir('/') ||
        !c.Numero(4, 4, p.year))
        return false;
    // Once the blank is consumed a time must follow.
    if (c.Consumir(' ') && !c.Hora(p)) return false;
    return c.Fim();
}

// "YYYY-MM-DD[Thh:nn[:ss[.zzz]][offset]]", a space also accepted before the time.
bool LerFormaDoLayout(std::string_view texto, TDateParts& p) {
    TCursor c(texto);
    if (!c.Numero(4, 4, p.year) || !c.Consumir('-') || !c.Numero(2, 2, p.month) || !c.Consumir('-') ||
        !c.Numero(2, 2, p.day))
        return false;
    if ((c.Consumir('T') || c.Consumir(' ')) && !c.Hora(p)) return false;
    // The offset is matched for its shape only; its hours and minutes are not range-checked.
    if (!c.Fim() && !c.Deslocamento()) return false;
    return c.Fim();
}

bool LerSoHora(std::string_view texto, TDateParts& p) {
    TCursor c(texto);
    return c.Hora(p) && c.Fim();
}

}  // namespace

std::string EscreverTexto(std::string_view texto) {
    // For a text of blanks alone both bounds meet at its end, so each character is escaped as an
    // end blank.
    std::size_t inicio = 0, fim = texto.size();
    while (inicio < fim && EhBrancoOuControle(texto[inicio])) ++inicio;
    while (fim > inicio && EhBrancoOuControle(texto[fim - 1])) --fim;
    std::string saida;
    saida.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const auto c = static_cast<unsigned char>(texto[i]);
        const bool naPonta = i < inicio || i >= fim;
        // A backslash is escaped only where it would read back as an escape: the literal text \x41
        // is written \x5Cx41, and a path such as C:\dados is unchanged. All codes escaped here are
        // ASCII, the same in Windows-1252 and UTF-8, so LerTexto restores them exactly.
        if (naPonta || c < 0x20 || c == 0x7F || EhEscape(texto, i))
            AcrescentarEscape(saida, c);
        else
            saida += static_cast<char>(c);
    }
    return saida;
}

std::string LerTexto(std::string_view valor) {
    if (valor.find("\\x") == std::string_view::npos) return std::string(valor);
    std::string saida;
    saida.reserve(valor.size());
    for (std::size_t i = 0; i < valor.size(); ++i) {
        if (!EhEscape(valor, i)) {
            saida += valor[i];
            continue;
        }
        // One code may become several bytes: \xE7 is a single Windows-1252 character but two bytes
        // in UTF-8.
        const char caractere = static_cast<char>(ValorHex(valor[i + 2]) * 16 + ValorHex(valor[i + 3]));
        saida += Windows1252ToUtf8(std::string_view(&caractere, 1));
        // The loop's own increment skips the fourth character.
        i += 3;
    }
    return saida;
}

std::string EscreverDecimal(Currency valor) { return TValorCampo(valor).Texto(); }

std::string EscreverDecimal(double valor) {
    if (!std::isfinite(valor)) return "0";
    // Large enough for any finite double in fixed notation, which takes fewer than 330 characters,
    // so the conversion cannot run out of room.
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, valor, std::chars_format::fixed);
    return std::string(buffer, r.ptr);
}

std::optional<Currency> LerDecimal(std::string_view valor) { return Currency::Parse(ComPontoDecimal(valor)); }

std::optional<double> LerFlutuante(std::string_view valor) {
    const std::string normal = ComPontoDecimal(valor);
    const char* inicio = normal.data();
    const char* fim = normal.data() + normal.size();
    // std::from_chars does not accept a leading plus sign.
    if (inicio != fim && *inicio == '+') ++inicio;
    double numero = 0;
    const auto r = std::from_chars(inicio, fim, numero, std::chars_format::fixed);
    // The end check refuses trailing text such as "12abc", and also "1e5", since the fixed format
    // stops at the "e". The finite check refuses "inf" and "nan", which std::from_chars accepts.
    if (normal.empty() || r.ec != std::errc() || r.ptr != fim || !std::isfinite(numero)) return std::nullopt;
    return numero;
}

std::string EscreverData(TDateTime valor) { return valor.IsEmpty() ? std::string() : valor.Format("DD/MM/YYYY"); }

std::string EscreverDataHora(TDateTime valor) {
    if (valor.IsEmpty()) return {};
    const bool comMilissegundos = valor.Decode().millisecond != 0;
    return valor.Format(comMilissegundos ? "DD/MM/YYYY hh:nn:ss.zzz" : "DD/MM/YYYY hh:nn:ss");
}

std::optional<TDateTime> LerDataHora(std::string_view valor) {
    const std::string texto = Trim(valor);
    if (texto.empty() || texto == "0") return TDateTime();
    TDateParts p;
    if (LerFormaDoINI(texto, p) || LerFormaDoLayout(texto, p)) {
        // A text that fits a layout but names an impossible day, such as 31/02/2024, ends here and
        // is not tried as a time.
        if (!DataExiste(p)) return std::nullopt;
        return TDateTime::FromParts(p);
    }
    // The failed attempts leave digits behind: "10:30" has already put 10 in both day and year.
    p = TDateParts{};
    if (LerSoHora(texto, p) && p.hour < 24 && p.minute < 60 && p.second < 60) return TDateTime::FromParts(p);
    return std::nullopt;
}

}  // namespace zori::ini
