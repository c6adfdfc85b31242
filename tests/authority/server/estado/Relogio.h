#pragma once
// The double's clock, which a test may move (to reach a deadline, or to meet documents
// dated in the past or future), and the date-times of the replies in each state's time.
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zori::autoridade {

using TInstante = std::chrono::system_clock::time_point;

// The years the clock holds: its instants count nanoseconds in 64 bits, which reach from
// September 1677 to April 2262.
inline constexpr int kPrimeiroAnoDoRelogio = 1678;
inline constexpr int kUltimoAnoDoRelogio = 2261;

class TRelogio {
public:
    TInstante Agora() const;
    // Throws std::out_of_range, the clock unchanged, when the move would take it outside the
    // years it holds.
    void Avancar(std::chrono::seconds quanto);
    // From now on the clock runs on from this instant, which LerDataHora gave.
    void Fixar(TInstante instante);
    // Back to the computer's clock.
    void Zerar();

private:
    mutable std::mutex lock_;
    std::chrono::system_clock::duration desvio_{};
};

// Hours the official time of the state (IBGE code) lies from UTC (no summer time since 2019).
int DeslocamentoDoEstado(int cUF);
// "2026-01-10T10:15:00-03:00": the instant in the state's official time.
std::string DataHoraDoEstado(TInstante instante, int cUF);
// "2026-01-10": the date of the instant in the state's official time.
std::string DataDoEstado(TInstante instante, int cUF);
// The instant of "YYYY-MM-DDThh:mm:ss" followed by "Z" or an offset "±hh:mm", each field of
// its digits alone; nullopt when the text is not one, a field is out of its range (a day the
// month does not have) or the year is outside those the clock holds.
std::optional<TInstante> LerDataHora(std::string_view texto);

}  // namespace zori::autoridade
