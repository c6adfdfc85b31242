#pragma once
// TZORiXmlAttribute: the wrapper of one attribute of an element. It always belongs to its
// element's attribute list; removing it from that list removes the attribute itself.
#include <libxml/tree.h>

#include <string>
#include <string_view>

namespace zori {

class TZORiXmlNode;
template <class T>
class TZORiXmlLista;

class TZORiXmlAttribute {
public:
    // xmlAtt must be an attribute of ParentNode's element.
    TZORiXmlAttribute(TZORiXmlNode& ParentNode, xmlAttr* xmlAtt) : FParentNode(&ParentNode), xmlAttInternal(xmlAtt) {}
    TZORiXmlAttribute(const TZORiXmlAttribute&) = delete;
    TZORiXmlAttribute& operator=(const TZORiXmlAttribute&) = delete;

    TZORiXmlNode& Node() const { return *FParentNode; }
    // The name as written, with its prefix when the attribute is in a prefixed namespace.
    std::string Name() const;
    // Sets the attribute again under the new name with the same value. An empty name
    // raises "O nome do atributo não pode ser vazio."; a name libxml2 refuses raises
    // "Erro ao adicionar atributo".
    void SetName(std::string_view AName);
    // The value, decoded (entities resolved).
    std::string Content() const;
    // Replaces the value; it is stored as plain text and escaped when serialised.
    void SetContent(std::string_view AContent);

    xmlAttr* Interno() const { return xmlAttInternal; }

private:
    friend class TZORiXmlLista<TZORiXmlAttribute>;
    // Takes the attribute off its element and frees it.
    void Liberar();

    TZORiXmlNode* FParentNode;
    xmlAttr* xmlAttInternal;
};

}  // namespace zori
