/*
 * Supplies the real clock behind the integrator's waits and time stamps.
 */
#include "webservices/integrador/RelogioIntegrador.h"

#include <thread>

namespace zori {

TDateTime TRelogioDoSistema::Agora() const { return TDateTime::Now(); }

std::chrono::milliseconds TRelogioDoSistema::Decorrido() const {
    // The count starts at an arbitrary point, so only differences between two readings mean
    // anything.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void TRelogioDoSistema::Esperar(std::chrono::milliseconds Tempo) { std::this_thread::sleep_for(Tempo); }

TRelogioDoSistema& TRelogioDoSistema::Instancia() {
    // Built on first use, and the language makes that initialisation thread-safe.
    static TRelogioDoSistema relogio;
    return relogio;
}

}  // namespace zori
