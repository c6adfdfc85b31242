#pragma once
// The municipality name and code lookups of the fiscal utilities, over one state and
// municipality lookup (ZORiIBGE.h) shared by the whole process: created at the first call,
// freed when the program ends, and keeping its tables and cache between calls. No lock:
// its callers run on one thread.
#include <string>
#include <string_view>

#include "component/ibge/ZORiIBGE.h"

namespace zori::dfeutil {

// The shared lookup, its cache file put in the folder `APathArqMun` (the program's folder
// when empty) under the file name it had ("ZORiIBGE.txt" at first).
TZORiIBGE& GetZORiIBGE(std::string_view APathArqMun);

// The name of the municipality `AcMun`, and its state in AxUF; both empty when the code's
// first two digits are no state code or the municipality is not found. A failure of the
// lookup (service, cache) is raised as EZORiDFeException with its message when
// AGerarException is set, and otherwise gives the empty texts.
std::string ObterNomeMunicipio(int AcMun, std::string& AxUF, std::string_view APathArqMun, bool AGerarException);

// The code of the first municipality of the state AxUF whose name starts with AxMun (the
// lookup's own rule for names), or 0 when none does. Failures of the lookup propagate.
int ObterCodigoMunicipio(std::string_view AxMun, std::string_view AxUF, std::string_view APathArqMun);

}  // namespace zori::dfeutil
