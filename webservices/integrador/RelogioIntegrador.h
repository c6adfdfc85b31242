#pragma once
// TRelogioIntegrador: where the integrator client reads the time and waits. The exchange
// blocks its caller while it polls the integrator's folders; tests hand the client a clock of
// their own whose waits advance time at once (and may let a fake integrator act meanwhile).
#include <chrono>

#include "platform/DateTime.h"

namespace zori {

class TRelogioIntegrador {
public:
    virtual ~TRelogioIntegrador() = default;

    // The local civil time, for file names and log lines.
    virtual TDateTime Agora() const = 0;
    // A steady count that only moves forward, for time-outs and resubmission times; a change
    // of the machine's clock never lengthens or cuts a wait.
    virtual std::chrono::milliseconds Decorrido() const = 0;
    // Blocks the caller for the given time.
    virtual void Esperar(std::chrono::milliseconds Tempo) = 0;
};

// The machine's clocks and a real sleep.
class TRelogioDoSistema : public TRelogioIntegrador {
public:
    TDateTime Agora() const override;
    std::chrono::milliseconds Decorrido() const override;
    void Esperar(std::chrono::milliseconds Tempo) override;

    // One shared instance; it keeps no state.
    static TRelogioDoSistema& Instancia();
};

}  // namespace zori
