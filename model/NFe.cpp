/*
 * Starts a document with its default country and passes XML text to one reader function shared by
 * the whole process, which has to be installed before the first SetXMLString.
 */
#include "model/NFe.h"

#include <utility>

#include "platform/Exception.h"

namespace zori {
namespace {

constexpr int cCodigoBrasil = 1058;

// The function-local static is built on first use, so a reader can be installed even while other
// static objects are still being initialised.
TNFe::TLeitorXML& LeitorInstalado() {
    static TNFe::TLeitorXML leitor;
    return leitor;
}

}  // namespace

TNFe::TNFe() {
    infNFe.Versao = 0;
    Emit.EnderEmit.cPais = cCodigoBrasil;
    Emit.EnderEmit.xPais = "BRASIL";
    Dest.EnderDest.cPais = cCodigoBrasil;
    Dest.EnderDest.xPais = "BRASIL";
}

void TNFe::SetXMLString(std::string_view AValue) {
    const TLeitorXML& leitor = LeitorInstalado();
    if (!leitor) throw EZORiException("Leitor de XML da NF-e não instalado");
    leitor(*this, AValue);
}

void TNFe::InstalarLeitor(TLeitorXML leitor) { LeitorInstalado() = std::move(leitor); }

}  // namespace zori
