#pragma once
// The messages of number voiding: the request inutNFe, whose identifier is made of the state,
// year, issuer, model, series and range it voids, and the answer retInutNFe. The request
// writer also reads a voiding back, a request alone or the processed form ProcInutNFe.
#include <string>
#include <string_view>

#include "model/ConversaoGeral.h"
#include "model/Signature.h"
#include "platform/DateTime.h"

namespace zori {

// The answer to a voiding request.
class TRetInutNFe {
public:
    std::string versao;
    std::string Id;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    std::string xJust;
    int cUF = 0;
    int ano = 0;
    std::string CNPJ;  // or the CPF, when there is no CNPJ
    int Modelo = 0;
    int Serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    TDateTime dhRecbto;
    std::string nProt;
    std::string XmlRetorno;  // the input

    // Reads XmlRetorno: an answer (retInutNFe) or a processed voiding (ProcInutNFe, whose
    // retInutNFe is read). False for an empty text or one that cannot be read; Erro says why.
    bool LerXml();
    const std::string& Erro() const { return FErro; }

private:
    std::string FErro;
};

class TinutNFe {
public:
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taHomologacao;
    int cUF = 0;
    int ano = 0;  // four digits, or the last two
    std::string CNPJ;
    int modelo = 0;
    int serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    std::string xJust;
    std::string IDInutilizacao;  // "ID" + 41 digits, set by GerarXML
    std::string Versao;
    TRetInutNFe RetInutNFe;
    TSignature signature;
    std::string XML;  // the text last read

    // Sets IDInutilizacao and returns the request on one line, without declaration: in state
    // 51 an 11-digit issuer is a CPF (behind "000" in the identifier), anywhere else the
    // issuer is a CNPJ; the year is written with its last two digits. Texts are escaped. The
    // Signature element follows infInut when the signature has a reference (URI).
    std::string GerarXML();
    // The digits of IDInutilizacao followed by "-ped-inu.xml".
    std::string ObterNomeArquivo() const;
    // Reads a request or a processed voiding back: the request's fields and signature, and
    // the answer of a processed one into RetInutNFe. False when the text (or the file)
    // cannot be read.
    bool LerXMLFromString(std::string_view AXML);
    bool LerXML(const std::string& CaminhoArquivo);
};

}  // namespace zori
