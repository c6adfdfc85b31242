#pragma once
// Named points of the coupon work at which a test program may stop the process as a power
// cut would, to show that whatever was committed before is consistent and the next cycle
// finishes the work. Only a test program sets the hook, in code; the monitor and the
// headless cycle never do, and no setting of theirs reaches it.
#include <string_view>

namespace quiravel {

// Called at each named point when set; nullptr in the shipped programs.
using TGanchoDoTrabalho = void (*)(std::string_view Ponto);
extern TGanchoDoTrabalho GanchoDoTrabalho;

// The points.
inline constexpr std::string_view kPontoRegistroAntesDoCommit = "registro-antes-do-commit";
inline constexpr std::string_view kPontoAposCommit = "apos-commit";
// A renumbered coupon's new number is in its row, and its document not yet sent.
inline constexpr std::string_view kPontoAposReserva = "apos-reserva";

inline void PassarPor(std::string_view Ponto) {
    if (GanchoDoTrabalho != nullptr) GanchoDoTrabalho(Ponto);
}

}  // namespace quiravel
