#pragma once
// The processed voidings the component saved beside the program (under the voiding folder,
// one file per voiding ID): when the answer to an accepted voiding came and its record was
// not written, the file is the only place its protocol still is, and a later request of the
// same number is answered 563 without it.
//
// Every month folder is searched: a voiding saved on 31 December is found in January, however
// long the monitor was stopped in between.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/cupom/InutilizacaoDoNumero.h"
#include "component/ZORiNFe.h"

namespace quiravel {

TInutilizacaoProcessada LerInutilizacaoProcessada(std::string_view XML);

// A processed voiding the authority accepted (102), as the component saved it.
struct TInutilizacaoGuardada {
    std::filesystem::path Arquivo;
    std::string XML;
    TInutilizacaoProcessada Lida;
};

// Every processed voiding the authority accepted that the component saved under the voiding
// folder, in any month. A file that cannot be read, or holds no acceptance, is not among them.
std::vector<TInutilizacaoGuardada> InutilizacoesHomologadasGuardadas(zori::TZORiNFe& NFCE);

// The processed voiding of ID ("ID" and 41 digits) that the authority accepted, or empty when
// there is none.
std::string InutilizacaoHomologadaGuardada(zori::TZORiNFe& NFCE, std::string_view ID);

// The processed voiding the authority accepted for Numero (see NumeroInutilizado), whatever its
// ID, or empty when there is none.
std::string InutilizacaoGuardadaDoNumero(zori::TZORiNFe& NFCE, const TNumeroDaSerie& Numero);

}  // namespace quiravel
