#pragma once
// The fiscal utilities that the document writer (model/NFeW.h) is handed: the access-key
// builder, the layout's field checks, the validator's GTIN message and the technical-contact
// hash of this component. One shared instance serves every writer.
#include "model/NFeWUtilitarios.h"

namespace zori {

class TNFeWUtilitariosDFe final : public TNFeWUtilitarios {
public:
    // The process-wide instance; it holds no state.
    static const TNFeWUtilitariosDFe& Instancia();

    std::string GerarChaveAcesso(int aUF, TDateTime aDataEmissao, std::string_view aCNPJ, int aSerie, int aNumero,
                                 int atpEmi, int aCodigo, int aModelo, int aSiteAutorizador) const override;
    int ExtrairCodigoChaveAcesso(std::string_view aChave) const override;
    int ExtrairDigitoChaveAcesso(std::string_view aChave) const override;

    bool ValidarMunicipio(int cMun) const override;
    bool ValidarUF(std::string_view UF) const override;
    int ValidarCodigoPais(int cPais) const override;
    bool ValidarIE(std::string_view IE, std::string_view UF) const override;
    bool ValidarISUF(std::string_view ISUF) const override;
    bool ValidaRE(std::string_view nRE) const override;
    bool ValidaDrawback(std::string_view nDraw) const override;
    bool ValidaRECOPI(std::string_view nRECOPI) const override;
    bool ValidaNVE(std::string_view NVE) const override;
    bool ValidarCListServ(int cListServ) const override;
    bool ValidarMod(int modelo, double versao) const override;

    std::string ValidarGTIN(std::string_view GTIN) const override;
    std::string CalcularHashCSRT(std::string_view CSRT, std::string_view chave) const override;

    // Over the process's shared state and municipality lookup (MunicipiosIBGE.h), whose
    // cache file goes in the folder `arquivoMunicipios`.
    int ObterCodigoMunicipio(std::string_view xMun, std::string_view xUF,
                             std::string_view arquivoMunicipios) const override;
    std::string ObterNomeMunicipio(int cMun, std::string& xUF, std::string_view arquivoMunicipios,
                                   bool gerarException) const override;
};

}  // namespace zori
