#pragma once
// TNFeWUtilitarios: what the document writer needs of the fiscal utilities of the NF-e
// component: the access-key builder and its extractors, the layout's field checks, the GTIN
// check of the document validator, the technical-contact hash and the municipality lookups.
//
// Those live in the component, which sits above this library; the writer is handed an
// implementation when it is created (the component's own is
// component/utilitarios/NFeWUtilitariosDFe.h), so the document model never links the component.
// Every check returns its verdict and never records an alert: the writer turns a false
// result into its own alert.
#include <string>
#include <string_view>

#include "platform/DateTime.h"

namespace zori {

class TNFeWUtilitarios {
public:
    virtual ~TNFeWUtilitarios() = default;

    // ---- Access key -----------------------------------------------------------------------
    // The 44-digit key; `aCodigo` 0 draws the numeric code, `aSiteAutorizador` -1 means no
    // site digit.
    virtual std::string GerarChaveAcesso(int aUF, TDateTime aDataEmissao, std::string_view aCNPJ, int aSerie,
                                         int aNumero, int atpEmi, int aCodigo, int aModelo,
                                         int aSiteAutorizador) const = 0;
    // The numeric code and the check digit of a key (separators and prefixes ignored).
    virtual int ExtrairCodigoChaveAcesso(std::string_view aChave) const = 0;
    virtual int ExtrairDigitoChaveAcesso(std::string_view aChave) const = 0;

    // ---- Field checks of the layout ---------------------------------------------------------
    virtual bool ValidarMunicipio(int cMun) const = 0;
    virtual bool ValidarUF(std::string_view UF) const = 0;
    // 1: a listed country; 0: not listed but its check digit holds; -1: neither.
    virtual int ValidarCodigoPais(int cPais) const = 0;
    virtual bool ValidarIE(std::string_view IE, std::string_view UF) const = 0;
    virtual bool ValidarISUF(std::string_view ISUF) const = 0;
    virtual bool ValidaRE(std::string_view nRE) const = 0;
    virtual bool ValidaDrawback(std::string_view nDraw) const = 0;
    virtual bool ValidaRECOPI(std::string_view nRECOPI) const = 0;
    virtual bool ValidaNVE(std::string_view NVE) const = 0;
    virtual bool ValidarCListServ(int cListServ) const = 0;
    // Model of a referenced paper invoice for the document's layout version.
    virtual bool ValidarMod(int modelo, double versao) const = 0;

    // ---- Document validator -----------------------------------------------------------------
    // The validator's message for a GTIN it rejects; the empty text when it accepts it.
    virtual std::string ValidarGTIN(std::string_view GTIN) const = 0;

    // ---- Technical contact --------------------------------------------------------------------
    // The 28-character hashCSRT of the CSRT and the document's access key.
    virtual std::string CalcularHashCSRT(std::string_view CSRT, std::string_view chave) const = 0;

    // ---- Municipality lookup (used only with the writer's municipality normalisation on) ----
    // The code of the first municipality named `xMun` in the state `xUF`, else 0.
    virtual int ObterCodigoMunicipio(std::string_view xMun, std::string_view xUF,
                                     std::string_view arquivoMunicipios) const = 0;
    // The name of municipality `cMun`, putting its state into `xUF` (both empty when none is
    // found). With `gerarException` a failure of the lookup itself is raised, not hidden.
    virtual std::string ObterNomeMunicipio(int cMun, std::string& xUF, std::string_view arquivoMunicipios,
                                           bool gerarException) const = 0;
};

}  // namespace zori
