#pragma once
// The read step of every reply reader: LerResposta parses the reply and hands its root
// element to the reader, which reads the child elements by name, whatever their namespace
// prefix, through TFilhosXml: an absent child reads as empty text or 0.
#include <string>
#include <string_view>

#include "webservices/ZORiXmlBase.h"
#include "webservices/ZORiXmlDocument.h"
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
    // A malformed date or date-time raises.
    TDateTime Data(std::string_view Nome) const { return Ler(Nome, TZORiTipoCampo::tcDat).DataHora(); }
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

// Parses a reply and hands its root element (a parsed document always has one) to Ler.
// False, with the reason in Erro, for an empty text ("Resposta vazia"), a text that does not
// parse, or a value Ler cannot read (its exception's text); otherwise what Ler returns.
template <class FLer>
bool LerResposta(std::string_view Texto, std::string& Erro, FLer&& Ler) {
    Erro.clear();
    if (Texto.empty()) {
        Erro = "Resposta vazia";
        return false;
    }
    try {
        TZORiXmlDocument documento;
        documento.LoadFromXml(Texto);
        return Ler(static_cast<const TZORiXmlNode&>(*documento.Root()));
    } catch (const std::exception& e) {
        Erro = e.what();
        return false;
    }
}

}  // namespace zori
