/*
 * Finds a municipality's name by code and its code by name, using one lookup shared by the whole
 * program. Each search first points the lookup at a cache file in the folder given, and that
 * folder stays set until the next call.
 */
#include "component/ibge/MunicipiosIBGE.h"

#include <filesystem>
#include <memory>

#include "component/validador/CamposLayout.h"
#include "platform/ProgramFolder.h"
#include "platform/StrUtils.h"
#include "platform/ZORiDFeException.h"

namespace zori::dfeutil {
namespace {

constexpr const char* kArquivoPadrao = "ZORiIBGE.txt";

std::unique_ptr<TZORiIBGE>& LookupCompartilhado() {
    static std::unique_ptr<TZORiIBGE> lookup;
    return lookup;
}

}  // namespace

TZORiIBGE& GetZORiIBGE(std::string_view APathArqMun) {
    auto& lookup = LookupCompartilhado();
    if (!lookup) lookup = std::make_unique<TZORiIBGE>();
    // Only the file name survives a change of folder: a cache "a/X.txt" with folder "b" becomes
    // "b/X.txt".
    std::string arquivo = std::filesystem::path(lookup->CacheArquivo()).filename().string();
    if (arquivo.empty()) arquivo = kArquivoPadrao;
    const std::filesystem::path pasta = APathArqMun.empty() ? ProgramFolder() : std::filesystem::path(APathArqMun);
    lookup->SetCacheArquivo((pasta / arquivo).string());
    return *lookup;
}

std::string ObterNomeMunicipio(int AcMun, std::string& AxUF, std::string_view APathArqMun, bool AGerarException) {
    AxUF.clear();
    // The first two digits are the state's code: 3550308 gives 35. An invalid state ends here,
    // before the lookup is touched.
    if (!ValidarCodigoUF(StrToIntDef(std::to_string(AcMun).substr(0, 2), -1))) return "";
    try {
        TZORiIBGE& lookup = GetZORiIBGE(APathArqMun);
        if (lookup.BuscarPorCodigo(AcMun) > 0) {
            AxUF = lookup.Cidades()[0].UF;
            return lookup.Cidades()[0].Municipio;
        }
    } catch (const std::exception& e) {
        // Without the flag a failed search looks like an unknown code: an empty name.
        if (AGerarException) throw EZORiDFeException(e.what());
    }
    return "";
}

// Nothing is caught here, so a failing lookup reaches the caller; 0 means not found.
int ObterCodigoMunicipio(std::string_view AxMun, std::string_view AxUF, std::string_view APathArqMun) {
    TZORiIBGE& lookup = GetZORiIBGE(APathArqMun);
    return lookup.BuscarPorNome(AxMun, AxUF, false) > 0 ? lookup.Cidades()[0].CodMunicipio : 0;
}

}  // namespace zori::dfeutil
