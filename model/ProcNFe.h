#pragma once
// TProcNFe: the authorisation protocol of one document. Every document model owns one
// (procNFe); the reader and the web services fill it, and a non-empty nProt marks the
// document as authorised, so the document writer then wraps it with its protocol.
//
// The record also carries the generator into which the processed-document wrapper
// (nfeProc) is written; that wrapper writer lives with the document collection and works
// on this record and its Gerador.
#include <string>

#include "model/ConversaoGeral.h"
#include "model/Gerador.h"
#include "platform/DateTime.h"

namespace zori {

class TProcNFe {
public:
    TGerador Gerador;  // default options: no indentation, the default alert template
    std::string PathNFe;
    std::string PathRetConsReciNFe;
    std::string PathRetConsSitNFe;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    std::string chNFe;
    TDateTime dhRecbto;
    std::string nProt;
    std::string digVal;
    int cStat = 0;
    std::string xMotivo;
    std::string Versao;
    int cMsg = 0;
    std::string xMsg;
    std::string XML_NFe;
    std::string XML_prot;

    TProcNFe() = default;
    // Copies every field but the generator; each record keeps its own.
    TProcNFe(const TProcNFe& outro) { Assign(outro); }
    TProcNFe& operator=(const TProcNFe& outro) {
        Assign(outro);
        return *this;
    }
    void Assign(const TProcNFe& Source);
};

}  // namespace zori
