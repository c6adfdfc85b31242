#pragma once
// TZORiXmlNode: the wrapper of one libxml2 node (element, text, CDATA, comment, ...) of a
// TZORiXmlDocument, with the three lists of wrappers below it: child nodes, attributes and
// namespace declarations.
//
// Ownership: a node made by the document's CreateElement or CreateCDATA belongs to the
// caller (the unique_ptr) until it is appended with AppendChild or made the root; from then
// on its parent node (or the document) owns it. A node that dies while it belongs to the
// caller frees its libxml2 subtree; one removed from its parent's list with Remove is
// unlinked and freed with its whole subtree; one destroyed with its parent leaves the
// freeing to whoever frees the parent's record. A wrapper never outlives its record.
//
// Text: everything crossing this interface is UTF-8. Content gives decoded text; OuterXml
// and InnerXml give the serialised bytes.
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTimeText.h"
#include "webservices/xml/ZORiXmlAttribute.h"
#include "webservices/xml/ZORiXmlListas.h"
#include "webservices/xml/ZORiXmlNamespace.h"

namespace zori {

class TZORiXmlDocument;

// The kinds of node, numbered as libxml2 numbers them.
enum class TZORiXmlNodeType : int {
    ntUnknown = 0,
    ntElement,
    ntAttribute,
    ntText,
    ntCData,
    ntEntityRef,
    ntEntity,
    ntProcessingInstr,
    ntComment,
    ntDocument,
    ntDocType,
    ntDocFragment,
    ntNotation,
    ntHtmlDocument,
    ntDtd,
    ntElementDeclaration,
    ntAttributeDeclaration,
    ntEntityDeclaration,
    ntNamespaceDeclaration,
    ntXIncludeStart,
    ntXIncludeEnd,
    ntDocbDocument,
};

// Results of the multi-result searches; the nodes stay owned by their lists.
using TZORiXmlNodeArray = std::vector<TZORiXmlNode*>;

class TZORiXMLNodeList : public TZORiXmlLista<TZORiXmlNode> {
public:
    using TZORiXmlLista::TZORiXmlLista;
    // The first child whose Name is exactly Name (prefix included, letter case counts).
    TZORiXmlNode* Find(std::string_view Name) const;
    // The first child whose LocalName is exactly Name, whatever its prefix.
    TZORiXmlNode* FindAnyNs(std::string_view Name) const;
    TZORiXmlNodeArray FindAll(std::string_view Name) const;
    TZORiXmlNodeArray FindAllAnyNs(std::string_view Name) const;
};

class TZORiXMLAttributeList : public TZORiXmlLista<TZORiXmlAttribute> {
public:
    using TZORiXmlLista::GetItem;
    using TZORiXmlLista::TZORiXmlLista;
    // The first attribute whose Name is exactly AName, or null.
    TZORiXmlAttribute* GetItem(std::string_view AName) const;
};

class TZORiXMLNamespaceList : public TZORiXmlLista<TZORiXmlNamespace> {
public:
    using TZORiXmlLista::TZORiXmlLista;
    // Declares the namespace on the parent node, makes it the node's own namespace, and
    // returns its wrapper. Raises as TZORiXmlNode::SetNamespace.
    TZORiXmlNamespace& Add(std::string_view ANamespace, std::string_view APrefix);
};

class TZORiXmlNode {
public:
    // Wraps xmlNode, a node of xmlDoc's document, with its whole subtree. Raises
    // "XmlDocument não pode ser nulo." without a document, then "XmlNode não pode ser
    // nulo." without a node.
    TZORiXmlNode(TZORiXmlDocument* xmlDoc, xmlNode* xmlNode);
    ~TZORiXmlNode();
    TZORiXmlNode(const TZORiXmlNode&) = delete;
    TZORiXmlNode& operator=(const TZORiXmlNode&) = delete;

    TZORiXmlDocument& Document() const { return *FXmlDoc; }
    // The name as written, with the prefix of its namespace when it has one ("ns2:retEvento").
    std::string Name() const;
    // Renames the node; an empty name raises "O nome do nó não pode ser vazio.".
    void SetName(std::string_view AName);
    // Name after its first ":" (all of it when there is none).
    std::string LocalName() const;
    TZORiXmlNodeType NodeType() const;

    TZORiXMLNamespaceList& Namespaces() { return FNamespaceList; }
    const TZORiXMLNamespaceList& Namespaces() const { return FNamespaceList; }
    TZORiXMLNodeList& Childrens() { return FNodeList; }
    const TZORiXMLNodeList& Childrens() const { return FNodeList; }
    TZORiXMLAttributeList& Attributes() { return FAttributeList; }
    const TZORiXMLAttributeList& Attributes() const { return FAttributeList; }

    // The text of the node and of all its descendants, decoded.
    std::string Content() const;
    std::string AsString() const { return Content(); }
    // APPENDS to the node's text; it never replaces. A value holding "<![CDATA[" adds the
    // text between it and the following "]]>" as a CDATA child; any other value is added as
    // plain text, which is escaped once when the document is serialised.
    void SetContent(std::string_view AContent);
    // Appends plain text, whatever it holds (no CDATA section is ever made of it).
    void AddText(std::string_view ATexto);
    // Content as a whole integer or decimal number ("." separator); any other text raises
    // EZORiException "'<text>' não é um número válido".
    int AsInteger() const;
    double AsDouble() const;
    // Content as a date-time, date or time of day (platform/DateTimeText.h); a text that
    // is not one raises EZORiException "'<text>' não é uma data válida".
    TDateTime AsDateTime(TOrdemData Ordem = TOrdemData::AnoMesDia) const;
    TDateTime AsDate(TOrdemData Ordem = TOrdemData::AnoMesDia) const { return AsDateTime(Ordem).DateOnly(); }
    TDateTime AsTime(TOrdemData Ordem = TOrdemData::AnoMesDia) const { return AsDateTime(Ordem).TimeOnly(); }

    // The node serialised with its own tags, without formatting.
    std::string OuterXml() const;
    // The wrapped children serialised one after the other; empty without wrapped children.
    std::string InnerXml() const;

    // Decimal contents are integers with implied decimals (read by ObterConteudoTag).
    bool FloatIsIntString() const { return FFloatIsIntString; }
    void SetFloatIsIntString(bool Value) { FFloatIsIntString = Value; }

    // A new element made by the document's CreateElement, appended to this node.
    TZORiXmlNode& AddChild(std::string_view AName, std::string_view ANamespace = {}, std::string_view APrefix = {});
    // Appends ANode as the last child and takes ownership of it; returns the appended
    // wrapper, or null (nothing done) for a null node. A node of another document is
    // appended as a copy made in this one, and the original is freed.
    TZORiXmlNode* AppendChild(std::unique_ptr<TZORiXmlNode> ANode);
    // Appends copies of the top-level elements of an XML fragment; text and comments
    // between them are dropped; an empty text does nothing. A fragment that does not parse
    // raises EZORiXmlException with libxml2's message and adds nothing.
    void ImportXml(std::string_view AXmlString);
    // Creates the attribute or sets the value of the attribute of that name; the list keeps
    // one wrapper per attribute. Raises "Erro ao adicionar atributo" when libxml2 refuses.
    TZORiXmlAttribute& SetAttribute(std::string_view AName, std::string_view AContent);
    // Declares a namespace on this node (prefixed when APrefix, trimmed, is not empty)
    // without moving the node into it. A blank href raises "Erro Namespace não pode ser
    // vazio ou nulo"; a declaration libxml2 refuses (the prefix already declared here)
    // raises "Erro ao adicionar namespace".
    TZORiXmlNamespace& SetNamespace(std::string_view AHref, std::string_view APrefix);

    // Each walks its list with the node's own cursor: true and the next item while there is
    // one; false and null at the end, and the next call starts again from the first item.
    bool GetNextChild(TZORiXmlNode*& AChild);
    bool GetNextAttribute(TZORiXmlAttribute*& AAttribute);
    bool GetNextNamespace(TZORiXmlNamespace*& ANamespace);

    xmlNode* Interno() const { return FXmlNode; }

private:
    friend class TZORiXmlDocument;
    friend class TZORiXmlLista<TZORiXmlNode>;

    // Unlinks the record from its parent and frees it with its subtree.
    void Liberar();
    // From now on the parent (node or document) owns this wrapper.
    void Adotar() { FSolto = false; }
    void MudarDocumento(TZORiXmlDocument& ADocument);
    xmlNs* NovoNamespace(std::string_view AHref, std::string_view APrefix);

    xmlNode* FXmlNode;
    TZORiXmlDocument* FXmlDoc;
    // Still the caller's: not yet appended to a node nor made the root.
    bool FSolto = true;
    bool FFloatIsIntString = false;
    TZORiXMLNamespaceList FNamespaceList{*this};
    TZORiXMLNodeList FNodeList{*this};
    TZORiXMLAttributeList FAttributeList{*this};
    TZORiXMLNamespaceList::Enumerator FNamespaceEnumerator{FNamespaceList};
    TZORiXMLNodeList::Enumerator FChildEnumerator{FNodeList};
    TZORiXMLAttributeList::Enumerator FAttributeEnumerator{FAttributeList};
};

}  // namespace zori
