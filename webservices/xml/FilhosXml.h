#pragma once
// Reading the child elements of one element by name, whatever their namespace prefix, as
// the newer reply readers do: an absent child reads as empty text or 0.
#include <string>
#include <string_view>

#include "webservices/xml/ZORiXmlBase.h"
#include "webservices/xml/ZORiXmlDocument.h"
#include "webservices/xml/ZORiXmlNode.h"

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

// Parses a reply and hands its root element (null for a document without one) to Ler. False,
// with the reason in Erro, for an empty text, a text that does not parse, or a value Ler
// cannot read (its exception); otherwise what Ler returns.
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
        return Ler(documento.Root());
    } catch (const std::exception& e) {
        Erro = e.what();
        return false;
    }
}

}  // namespace zori
