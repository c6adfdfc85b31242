/*
 * Parses date-time text strictly from left to right, with one position that the small readers
 * advance only when they succeed. The date comes first in the requested order, then an optional
 * time, then an optional UTC offset; the first part that does not fit ends the read with nothing.
 * Ranges are checked before encoding, because TDateTime::Encode does not check them. A clock time
 * with an offset is converted to UTC and then to the process's local time.
 */
#include "platform/DateTimeText.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/StrUtils.h"

namespace zori {
namespace {

// Reads a run of `minimo` to `maximo` digits at `pos`, advancing `pos`.
std::optional<int> Numero(std::string_view t, std::size_t& pos, int minimo, int maximo) {
    std::size_t fim = pos;
    while (fim < t.size() && fim - pos < static_cast<std::size_t>(maximo) && t[fim] >= '0' && t[fim] <= '9') ++fim;
    // On failure pos stays put. Digits beyond maximo are left unread, so "123/" read as one or two
    // digits fails at the separator that must follow.
    if (fim - pos < static_cast<std::size_t>(minimo)) return std::nullopt;
    int valor = 0;
    std::from_chars(t.data() + pos, t.data() + fim, valor);
    pos = fim;
    return valor;
}

bool Consumir(std::string_view t, std::size_t& pos, std::string_view aceitos) {
    // Leaves pos alone on a mismatch, so callers can ignore the result for an optional character.
    if (pos >= t.size() || aceitos.find(t[pos]) == std::string_view::npos) return false;
    ++pos;
    return true;
}

bool AnoBissexto(int a) { return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0; }

bool DataExiste(int ano, int mes, int dia) {
    static constexpr int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes dias, and the short-circuit keeps the index in
    // bounds.
    return ano >= 1 && ano <= 9999 && mes >= 1 && mes <= 12 && dia >= 1 &&
           dia <= dias[mes - 1] + (mes == 2 && AnoBissexto(ano) ? 1 : 0);
}

// Minutes east of Greenwich of "Z", or of a sign with hh, an optional ":" and mm.
std::optional<int> LerOffset(std::string_view resto) {
    if (resto == "Z" || resto == "z") return 0;
    std::size_t pos = 0;
    if (pos >= resto.size()) return std::nullopt;
    const int sinal = resto[0] == '-' ? -1 : 1;
    if (!Consumir(resto, pos, "+-")) return std::nullopt;
    const auto horas = Numero(resto, pos, 2, 2);
    Consumir(resto, pos, ":");
    const auto minutos = Numero(resto, pos, 2, 2);
    // Leftover characters are refused too. "+0530" gives 5 * 60 + 30 = 330, "-03:00" gives -180.
    if (!horas || !minutos || *horas > 14 || *minutos > 59 || pos != resto.size()) return std::nullopt;
    return sinal * (*horas * 60 + *minutos);
}

// The local time of the instant written as `relogio` at `minutosLeste` east of Greenwich.
TDateTime InstanteLocal(TDateTime relogio, int minutosLeste) {
    constexpr double kDiasAte1970 = 25'569;
    const auto ms = static_cast<std::int64_t>(std::llround((relogio.Value() - kDiasAte1970) * 86'400'000.0));
    // Clocks east of Greenwich run ahead, so the offset is subtracted: 10:15 at -180 is 13:15 UTC.
    const std::int64_t msUtc = ms - static_cast<std::int64_t>(minutosLeste) * 60'000;
    // Rounds down before 1970 as well, so the milliseconds stay within 0 to 999: -1500 gives -2
    // seconds and 500 ms.
    const std::int64_t segundos = msUtc >= 0 ? msUtc / 1000 : -((-msUtc + 999) / 1000);
    return TDateTime::FromUnix(segundos, static_cast<int>(msUtc - segundos * 1000));
}

}  // namespace

std::optional<TDateTime> LerDataHoraTexto(std::string_view texto, TOrdemData ordem) {
    const std::string limpo = Trim(texto);
    // A view into limpo, which has to outlive it.
    const std::string_view t = limpo;
    std::size_t pos = 0;
    constexpr std::string_view separadores = "-/.";

    std::optional<int> partes[3];
    const bool anoPrimeiro = ordem == TOrdemData::AnoMesDia;
    // The year takes exactly four digits, day and month one or two. The two separators are checked
    // separately and may differ.
    partes[0] = anoPrimeiro ? Numero(t, pos, 4, 4) : Numero(t, pos, 1, 2);
    if (!partes[0] || !Consumir(t, pos, separadores)) return std::nullopt;
    partes[1] = Numero(t, pos, 1, 2);
    if (!partes[1] || !Consumir(t, pos, separadores)) return std::nullopt;
    partes[2] = anoPrimeiro ? Numero(t, pos, 1, 2) : Numero(t, pos, 4, 4);
    if (!partes[2]) return std::nullopt;

    int ano = 0, mes = 0, dia = 0;
    switch (ordem) {
        case TOrdemData::AnoMesDia: ano = *partes[0], mes = *partes[1], dia = *partes[2]; break;
        case TOrdemData::DiaMesAno: dia = *partes[0], mes = *partes[1], ano = *partes[2]; break;
        case TOrdemData::MesDiaAno: mes = *partes[0], dia = *partes[1], ano = *partes[2]; break;
    }
    // Without this check, Encode would carry 30 February over into March.
    if (!DataExiste(ano, mes, dia)) return std::nullopt;
    if (pos == t.size()) return TDateTime::Encode(ano, mes, dia);

    if (!Consumir(t, pos, "T ")) return std::nullopt;
    const auto hora = Numero(t, pos, 2, 2);
    if (!hora || !Consumir(t, pos, ":")) return std::nullopt;
    const auto minuto = Numero(t, pos, 2, 2);
    if (!minuto) return std::nullopt;
    int segundo = 0, milissegundo = 0;
    if (Consumir(t, pos, ":")) {
        const auto s = Numero(t, pos, 2, 2);
        if (!s) return std::nullopt;
        segundo = *s;
        if (Consumir(t, pos, ".")) {
            const std::size_t inicio = pos;
            // The call checks the digits and moves pos; its value is not used, because it would
            // lose leading zeros: ".05" must become "050", 50 ms.
            const auto fracao = Numero(t, pos, 1, 9);
            if (!fracao) return std::nullopt;
            // Only the first three digits count: ".5" is 500 ms, ".123456" is 123 ms.
            std::string tres(t.substr(inicio, std::min<std::size_t>(pos - inicio, 3)));
            tres.resize(3, '0');
            milissegundo = std::stoi(tres);
        }
    }
    // Both 24:00 and a leap second written as :60 are refused.
    if (*hora > 23 || *minuto > 59 || segundo > 59) return std::nullopt;
    const TDateTime relogio = TDateTime::Encode(ano, mes, dia, *hora, *minuto, segundo, milissegundo);
    if (pos == t.size()) return relogio;
    // The offset must follow the time directly; a blank before it makes the whole text fail.
    const auto offset = LerOffset(t.substr(pos));
    if (!offset) return std::nullopt;
    return InstanteLocal(relogio, *offset);
}

}  // namespace zori
