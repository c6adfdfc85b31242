#pragma once
// TIntegradorResposta: the integrator's own status block of an answer, read from
//   <Integrador><Identificador><Valor>session</Valor></Identificador>
//     <IntegradorResposta><Codigo>..</Codigo><Valor>..</Valor></IntegradorResposta>...
#include <string>
#include <string_view>

namespace zori {

class TIntegradorResposta {
public:
    int Identificador = 0;  // session number the integrator reports
    std::string Codigo;     // its answer code ("EE" reports an error of its own)
    std::string Valor;      // its answer text

    void Clear();
    // Reads the block out of an answer text. A group the text lacks leaves its fields as
    // they were (callers clear before each reading); never raises.
    void LerResposta(std::string_view XML);
};

}  // namespace zori
