/*
 * Reads, renames, rewrites and removes one attribute of an element through libxml2's property
 * calls. Both setters go through the parent element, since the attribute lives in its list, and
 * keep the pointer libxml2 hands back, so that later reads follow the attribute now in place.
 */
#include "webservices/xml/ZORiXmlAttribute.h"

#include "security/XmlSupport.h"
#include "webservices/xml/ZORiXmlException.h"
#include "webservices/xml/ZORiXmlNode.h"

namespace zori {

using xml::TextoDe;
using xml::XmlChar;

std::string TZORiXmlAttribute::Name() const {
    std::string nome = TextoDe(xmlAttInternal->name);
    if (xmlAttInternal->ns != nullptr && xmlAttInternal->ns->prefix != nullptr)
        nome = TextoDe(xmlAttInternal->ns->prefix) + ":" + nome;
    return nome;
}

void TZORiXmlAttribute::SetName(std::string_view AName) {
    if (AName.empty()) throw EZORiXmlException("O nome do atributo não pode ser vazio.");
    // The value is copied first because xmlRemoveProp frees the attribute together with its text.
    const std::string valor = Content();
    xmlNode* elemento = FParentNode->Interno();
    xmlRemoveProp(xmlAttInternal);
    xmlAttInternal = nullptr;
    xmlAttInternal = xmlSetProp(elemento, XmlChar(std::string(AName)), XmlChar(valor));
    if (xmlAttInternal == nullptr) throw EZORiXmlException("Erro ao adicionar atributo");
}

std::string TZORiXmlAttribute::Content() const {
    // The attribute's own value, so that one in a namespace reads as well.
    return xml::Conteudo(reinterpret_cast<xmlNode*>(xmlAttInternal));
}

void TZORiXmlAttribute::SetContent(std::string_view AContent) {
    // Namespace and local name together select the attribute, so an unprefixed one of the same
    // local name keeps its value.
    xmlAttr* atributo =
        xmlSetNsProp(FParentNode->Interno(), xmlAttInternal->ns, xmlAttInternal->name, XmlChar(std::string(AContent)));
    if (atributo == nullptr) throw EZORiXmlException("Erro ao adicionar atributo");
    xmlAttInternal = atributo;
}

void TZORiXmlAttribute::Liberar() {
    // With the pointer cleared afterwards, a second call does nothing.
    if (xmlAttInternal != nullptr) xmlRemoveProp(xmlAttInternal);
    xmlAttInternal = nullptr;
}

}  // namespace zori
