/*
 * Connects the document writer's abstract utilities to the free functions of this component. Each
 * utility method passes its arguments on unchanged and returns the result as it comes, adding no
 * check of its own, so a change to a rule belongs in the function called. Exceptions raised there
 * reach the writer as they are.
 */
#include "component/utilitarios/NFeWUtilitariosDFe.h"

#include "component/ibge/MunicipiosIBGE.h"
#include "component/utilitarios/ChaveAcesso.h"
#include "component/utilitarios/HashCSRT.h"
#include "component/validador/CamposLayout.h"
#include "component/validador/Validador.h"
#include "platform/ZORiDFeException.h"

namespace zori {

const TNFeWUtilitariosDFe& TNFeWUtilitariosDFe::Instancia() {
    // Built on the first call; the language makes that initialization thread-safe, and a const
    // object without state can then be shared by writers on several threads.
    static const TNFeWUtilitariosDFe instancia;
    return instancia;
}

std::string TNFeWUtilitariosDFe::GerarChaveAcesso(int aUF, TDateTime aDataEmissao, std::string_view aCNPJ, int aSerie,
                                                  int aNumero, int atpEmi, int aCodigo, int aModelo,
                                                  int aSiteAutorizador) const {
    // The dfeutil qualifier is required: the bare name would find this method and call it again.
    // Most arguments are plain integers, so the compiler would not notice two of them swapped. A
    // site of -1 leaves the site digit out and selects the wider numeric code.
    return dfeutil::GerarChaveAcesso(aUF, aDataEmissao, aCNPJ, aSerie, aNumero, atpEmi, aCodigo, aModelo,
                                     aSiteAutorizador);
}

int TNFeWUtilitariosDFe::ExtrairCodigoChaveAcesso(std::string_view aChave) const {
    return dfeutil::ExtrairCodigoChaveAcesso(aChave);
}

int TNFeWUtilitariosDFe::ExtrairDigitoChaveAcesso(std::string_view aChave) const {
    // 0 stands for a missing digit but is also a possible check digit, so it does not by itself
    // prove the key bad.
    return dfeutil::ExtrairDigitoChaveAcesso(aChave);
}

bool TNFeWUtilitariosDFe::ValidarMunicipio(int cMun) const { return dfeutil::ValidarMunicipio(cMun); }
bool TNFeWUtilitariosDFe::ValidarUF(std::string_view UF) const { return dfeutil::ValidarUF(UF); }
// Unlike the neighbouring checks this one returns an int, which must reach the caller as it is and
// not be reduced to true or false.
int TNFeWUtilitariosDFe::ValidarCodigoPais(int cPais) const { return dfeutil::ValidarCodigoPais(cPais); }
bool TNFeWUtilitariosDFe::ValidarIE(std::string_view IE, std::string_view UF) const {
    return dfeutil::ValidarIE(IE, UF);
}
bool TNFeWUtilitariosDFe::ValidarISUF(std::string_view ISUF) const { return dfeutil::ValidarISUF(ISUF); }
bool TNFeWUtilitariosDFe::ValidaRE(std::string_view nRE) const { return dfeutil::ValidaRE(nRE); }
bool TNFeWUtilitariosDFe::ValidaDrawback(std::string_view nDraw) const { return dfeutil::ValidaDrawback(nDraw); }
bool TNFeWUtilitariosDFe::ValidaRECOPI(std::string_view nRECOPI) const { return dfeutil::ValidaRECOPI(nRECOPI); }
bool TNFeWUtilitariosDFe::ValidaNVE(std::string_view NVE) const { return dfeutil::ValidaNVE(NVE); }
bool TNFeWUtilitariosDFe::ValidarCListServ(int cListServ) const { return dfeutil::ValidarCListServ(cListServ); }
bool TNFeWUtilitariosDFe::ValidarMod(int modelo, double versao) const { return dfeutil::ValidarMod(modelo, versao); }

// Gives a text and not a bool, and comes from the validador namespace instead of dfeutil.
std::string TNFeWUtilitariosDFe::ValidarGTIN(std::string_view GTIN) const { return validador::ValidarGTIN(GTIN); }

std::string TNFeWUtilitariosDFe::CalcularHashCSRT(std::string_view CSRT, std::string_view chave) const {
    return dfeutil::CalcularHashCSRT(CSRT, chave);
}

int TNFeWUtilitariosDFe::ObterCodigoMunicipio(std::string_view xMun, std::string_view xUF,
                                              std::string_view arquivoMunicipios) const {
    return dfeutil::ObterCodigoMunicipio(xMun, xUF, arquivoMunicipios);
}

std::string TNFeWUtilitariosDFe::ObterNomeMunicipio(int cMun, std::string& xUF, std::string_view arquivoMunicipios,
                                                    bool gerarException) const {
    // xUF is handed on by reference, so whatever the lookup writes there reaches the caller.
    return dfeutil::ObterNomeMunicipio(cMun, xUF, arquivoMunicipios, gerarException);
}

}  // namespace zori
