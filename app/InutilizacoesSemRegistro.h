#pragma once
// The accepted voidings this monitor saved and the store has no record of. A monitor stopped
// between a voiding's acceptance and its record leaves the acceptance in its voiding folder
// alone; when another monitor then marks the row voided on the authority's 563, no later work
// of the row writes the record. At each cycle's start the folder is searched, and each such
// voiding of the store, in this monitor's environment, is recorded. The search reads only the
// folders changed since the last search found every voiding recorded (MarcaDasInutilizacoes.h),
// by name, and asks the store once for the records of the numbers they name.
#include "app/RegistrosDeInutilizacao.h"
#include "app/cupom/inutilizacao/InutilizacoesGuardadas.h"
#include "component/ZORiNFe.h"

namespace quiravel {

// Records them (Registros.RegistrarSemCupom), one line to Log each (Log never raises). A
// failure is logged and ends only this search: the cycle goes on, and the next cycle searches
// again.
void RegistrarInutilizacoesSemRegistro(zori::TZORiNFe& NFCE, IRegistrosDeInutilizacao& Registros,
                                       const TAvisoDeLeitura& Log);

}  // namespace quiravel
