#pragma once
// The processed voidings the component saved beside the program (under the voiding folder,
// one file per voiding ID): when the answer to an accepted voiding came and its record was
// not written, the file is the only place its protocol still is, and a later request of the
// same range is answered 563 without it.
#include <string>
#include <string_view>

#include "component/ZORiNFe.h"

namespace quiravel {

// What a processed voiding (ProcInutNFe) holds: the request's ID, the answer's code and
// protocol. All empty (cStat 0) for a text that is not one.
struct TInutilizacaoProcessada {
    std::string ID;
    int cStat = 0;
    std::string Protocolo;

    // The authority accepted the voiding (102) and gave it a protocol.
    bool Homologada() const;
};
TInutilizacaoProcessada LerInutilizacaoProcessada(std::string_view XML);

// The processed voiding of ID ("ID" and 41 digits) that the authority accepted, as the
// component saved it under the voiding folder in any month, or empty when there is none.
std::string InutilizacaoHomologadaGuardada(zori::TZORiNFe& NFCE, std::string_view ID);

}  // namespace quiravel
