#pragma once
// Reading the child elements of one element by name, whatever their namespace prefix, as
// the newer reply readers do: an absent child reads as empty text or 0.
#include <string>
#include <string_view>

#include "webservices/ZORiXmlBase.h"
#include "webservices/ZORiXmlNode.h"

namespace zori {

class TFilhosXml {
public:
    // The element must outlive the reader.
    explicit TFilhosXml(const TZORiXmlNode& AElemento) : FElemento(AElemento) {}

    const TZORiXmlNode* No(std::string_view Nome) const { return FElemento.Childrens().FindAnyNs(Nome); }
    TConteudoTag Ler(std::string_view Nome, TZORiTipoCampo Tipo) const { return ObterConteudoTag(No(Nome), Tipo); }
    std::string Texto(std::string_view Nome) const { return Ler(Nome, TZORiTipoCampo::tcStr).Texto(); }
    int Inteiro(std::string_view Nome) const { return Ler(Nome, TZORiTipoCampo::tcInt).Inteiro(); }
    // A malformed date-time raises.
    TDateTime DataHora(std::string_view Nome) const { return Ler(Nome, TZORiTipoCampo::tcDatHor).DataHora(); }
    // The tpAmb child ("1" production, "2" homologation; anything else production).
    TpcnTipoAmbiente Ambiente() const {
        bool ok = false;
        return StrToTipoAmbiente(ok, Texto("tpAmb"));
    }
    std::string Atributo(std::string_view Nome) const { return ObterConteudoTag(FElemento.Attributes().GetItem(Nome)); }

private:
    const TZORiXmlNode& FElemento;
};

}  // namespace zori
