/*
 * Builds the protocol XML by joining text, with no document tree. Both kinds of protocol open with
 * the same run of elements, which InicioProt writes; the code and reason come last, the reason
 * through Motivo unless it is the one stored with the document. NfeProc calls ProtNFe without a
 * code, so the joined document shows its stored result.
 */
#include "tests/authority/server/servicos/Protocolos.h"

#include "tests/authority/server/servicos/ServicoAutoridade.h"
#include "tests/authority/server/xml/Xml.h"

namespace zori::autoridade {
namespace {

std::string InicioProt(int tpAmb, const std::string& chave, int cUF, TInstante recebimento) {
    return Elemento("tpAmb", std::to_string(tpAmb)) + Elemento("verAplic", kVerAplic) + Elemento("chNFe", chave) +
           Elemento("dhRecbto", DataHoraDoEstado(recebimento, cUF));
}

}  // namespace

std::string ProtNFe(const TNotaAutorizada& nota, int cStat, const std::string& xMotivo) {
    // A cStat of 0 means "not given": the stored code and reason then go out together, and an
    // xMotivo passed without a code is ignored.
    const int codigo = cStat != 0 ? cStat : nota.cStat;
    const std::string motivo = cStat != 0 ? Motivo(cStat, xMotivo) : nota.xMotivo;
    return "<protNFe versao=\"4.00\"><infProt Id=\"ID" + nota.nProt + "\">" +
           InicioProt(nota.tpAmb, nota.chave, nota.cUF, nota.recebimento) + Elemento("nProt", nota.nProt) +
           Elemento("digVal", nota.digVal) + Elemento("cStat", std::to_string(codigo)) + Elemento("xMotivo", motivo) +
           "</infProt></protNFe>";
}

std::string ProtNFeRecusado(const std::string& chave, int tpAmb, int cUF, TInstante agora, int cStat,
                            const std::string& xMotivo) {
    return "<protNFe versao=\"4.00\"><infProt>" + InicioProt(tpAmb, chave, cUF, agora) +
           Elemento("cStat", std::to_string(cStat)) + Elemento("xMotivo", Motivo(cStat, xMotivo)) +
           "</infProt></protNFe>";
}

// The stored nfe text goes in as it is, so it must be a bare element: an XML declaration inside
// nfeProc would be ill-formed.
std::string NfeProc(const TNotaAutorizada& nota) {
    return "<nfeProc versao=\"4.00\" xmlns=\"" + std::string(kNamespaceNFe) + "\">" + nota.nfe + ProtNFe(nota) +
           "</nfeProc>";
}

}  // namespace zori::autoridade
