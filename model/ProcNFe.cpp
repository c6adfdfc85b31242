/*
 * Copies one protocol record into another field by field; the copy constructor and operator= both
 * go through Assign, so a field added to the class must be added here too.
 */
#include "model/ProcNFe.h"

namespace zori {

void TProcNFe::Assign(const TProcNFe& Source) {
    if (&Source == this) return;
    PathNFe = Source.PathNFe;
    PathRetConsReciNFe = Source.PathRetConsReciNFe;
    PathRetConsSitNFe = Source.PathRetConsSitNFe;
    tpAmb = Source.tpAmb;
    verAplic = Source.verAplic;
    chNFe = Source.chNFe;
    dhRecbto = Source.dhRecbto;
    nProt = Source.nProt;
    digVal = Source.digVal;
    cStat = Source.cStat;
    xMotivo = Source.xMotivo;
    Versao = Source.Versao;
    cMsg = Source.cMsg;
    xMsg = Source.xMsg;
    XML_NFe = Source.XML_NFe;
    XML_prot = Source.XML_prot;
}

}  // namespace zori
