#pragma once
// TZORiXmlNamespace: the wrapper of one namespace declaration ("xmlns" or "xmlns:p") made
// on an element. It always belongs to its element's namespace list; removing it from that
// list withdraws the declaration from the element.
#include <libxml/tree.h>

#include <string>
#include <string_view>

namespace zori {

class TZORiXmlNode;
template <class T>
class TZORiXmlLista;

class TZORiXmlNamespace {
public:
    // xmlNs must be a declaration in ParentNode's own chain of declarations.
    TZORiXmlNamespace(TZORiXmlNode& ParentNode, xmlNs* xmlNs) : FParentNode(&ParentNode), xmlNsInternal(xmlNs) {}
    TZORiXmlNamespace(const TZORiXmlNamespace&) = delete;
    TZORiXmlNamespace& operator=(const TZORiXmlNamespace&) = delete;

    TZORiXmlNode& Node() const { return *FParentNode; }
    // The prefix; empty for a default namespace.
    std::string Prefixo() const;
    // The namespace name (its href).
    std::string Content() const;
    // Each replaces the declaration by a new one at the same place, the other value kept;
    // elements and attributes that were in the old declaration move to the new one.
    void SetPrefixo(std::string_view APrefixo);
    void SetContent(std::string_view AContent);

    xmlNs* Interno() const { return xmlNsInternal; }

private:
    friend class TZORiXmlLista<TZORiXmlNamespace>;
    // Withdraws the declaration from its element and frees it. Whatever in the element's
    // subtree was in that namespace moves to an equal declaration still in scope above the
    // element, or to no namespace, so nothing keeps pointing at the freed record.
    void Liberar();
    void Substituir(std::string_view AHref, std::string_view APrefixo);

    TZORiXmlNode* FParentNode;
    xmlNs* xmlNsInternal;
};

}  // namespace zori
