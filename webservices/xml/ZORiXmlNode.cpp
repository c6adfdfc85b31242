/*
 * Builds and edits a tree of wrappers over a libxml2 tree. AppendChild, SetAttribute and
 * SetNamespace change the libxml2 record first and then see that a wrapper for it stands in the
 * matching list. The searches, InnerXml and the GetNext cursors walk those lists, while OuterXml
 * serialises the record itself, so text added by AddText, which gets no wrapper, shows in OuterXml
 * but not in the lists. AddChild, ImportXml and CDATA content go through AppendChild, where
 * ownership passes from the caller to the parent. FSolto holds that state and decides whether a
 * dying wrapper frees its record.
 */
#include "webservices/xml/ZORiXmlNode.h"

#include <charconv>

#include "platform/StrUtils.h"
#include "platform/xml/SecaoCDATA.h"
#include "security/XmlSupport.h"
#include "webservices/xml/NamespacesEscritos.h"
#include "webservices/xml/ZORiXmlDocument.h"

namespace zori {
namespace {

using xml::TextoDe;
using xml::XmlChar;

template <class Lista, class Teste>
TZORiXmlNode* Primeiro(const Lista& lista, Teste casa) {
    for (TZORiXmlNode& no : lista)
        if (casa(no)) return &no;
    return nullptr;
}

template <class Lista, class Teste>
TZORiXmlNodeArray Todos(const Lista& lista, Teste casa) {
    TZORiXmlNodeArray encontrados;
    for (TZORiXmlNode& no : lista)
        if (casa(no)) encontrados.push_back(&no);
    return encontrados;
}

// With prefix "ns2" and name "retEvento" the result is "ns2:retEvento"; a node without a
// namespace, or in a default one, gives the bare name.
std::string NomeQualificado(const xmlChar* nome, const xmlNs* ns) {
    std::string texto = TextoDe(nome);
    if (ns != nullptr && ns->prefix != nullptr) texto = TextoDe(ns->prefix) + ":" + texto;
    return texto;
}

std::string SerializarSemFormatacao(xmlDoc* doc, xmlNode* no) {
    xml::TXmlBuffer buffer(xmlBufferCreate());
    if (!buffer) throw EZORiXmlException("Sem memória para serializar o nó");
    const TNamespacesEscritos escritos(no);
    // The two zeros are the indent level and the format flag: no whitespace is added to the
    // output.
    xmlNodeDump(buffer.get(), doc, no, 0, 0);
    return {reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
            static_cast<std::size_t>(xmlBufferLength(buffer.get()))};
}

}  // namespace

// ---- Lists ---------------------------------------------------------------------------------

TZORiXmlNode* TZORiXMLNodeList::Find(std::string_view Name) const {
    return Primeiro(*this, [Name](const TZORiXmlNode& no) { return no.Name() == Name; });
}

// "retEvento" finds both "retEvento" and "ns2:retEvento" here, whereas Find would miss the second.
TZORiXmlNode* TZORiXMLNodeList::FindAnyNs(std::string_view Name) const {
    return Primeiro(*this, [Name](const TZORiXmlNode& no) { return no.LocalName() == Name; });
}

TZORiXmlNodeArray TZORiXMLNodeList::FindAll(std::string_view Name) const {
    return Todos(*this, [Name](const TZORiXmlNode& no) { return no.Name() == Name; });
}

TZORiXmlNodeArray TZORiXMLNodeList::FindAllAnyNs(std::string_view Name) const {
    return Todos(*this, [Name](const TZORiXmlNode& no) { return no.LocalName() == Name; });
}

TZORiXmlAttribute* TZORiXMLAttributeList::GetItem(std::string_view AName) const {
    for (TZORiXmlAttribute& atributo : *this)
        if (atributo.Name() == AName) return &atributo;
    return nullptr;
}

TZORiXmlNamespace& TZORiXMLNamespaceList::Add(std::string_view ANamespace, std::string_view APrefix) {
    TZORiXmlNamespace& ns = Parent().SetNamespace(ANamespace, APrefix);
    // SetNamespace just declares; this step puts the parent node itself in the namespace. Its
    // existing children and attributes keep the namespace they had.
    xmlSetNs(Parent().Interno(), ns.Interno());
    return ns;
}

// ---- Node ----------------------------------------------------------------------------------

TZORiXmlNode::TZORiXmlNode(TZORiXmlDocument* xmlDoc, xmlNode* xmlNode) : FXmlNode(xmlNode), FXmlDoc(xmlDoc) {
    if (xmlDoc == nullptr) throw EZORiXmlException("XmlDocument não pode ser nulo.");
    if (xmlNode == nullptr) throw EZORiXmlException("XmlNode não pode ser nulo.");
    // Only elements have declarations, attributes and children of their own (an entity
    // reference's children belong to the entity).
    if (FXmlNode->type != XML_ELEMENT_NODE) return;
    for (xmlNs* ns = FXmlNode->nsDef; ns != nullptr; ns = ns->next)
        FNamespaceList.Insert(std::make_unique<TZORiXmlNamespace>(*this, ns));
    // The constructor recurses through the subtree. Adotar must follow for every child: a child
    // still marked as the caller's would free its record when its wrapper is dropped, and the
    // parent's record would free it again.
    for (::xmlNode* filho = FXmlNode->children; filho != nullptr; filho = filho->next)
        FNodeList.Insert(std::make_unique<TZORiXmlNode>(xmlDoc, filho)).Adotar();
    for (xmlAttr* atributo = FXmlNode->properties; atributo != nullptr; atributo = atributo->next)
        FAttributeList.Insert(std::make_unique<TZORiXmlAttribute>(*this, atributo));
}

TZORiXmlNode::~TZORiXmlNode() {
    // The wrappers below go first; they never free their records themselves.
    FNodeList.Descartar();
    FAttributeList.Descartar();
    FNamespaceList.Descartar();
    // A node owned by a parent or document skips this, because its record goes with the owner's.
    // After a Remove or a text merge FXmlNode is already null, so nothing is freed twice.
    if (FSolto) Liberar();
}

// Runs from the list's Remove and from the destructor. The wrappers below are dropped while their
// records still exist, and the record is unlinked before it is freed so that its parent and
// siblings do not keep pointing at it.
void TZORiXmlNode::Liberar() {
    if (FXmlNode == nullptr) return;
    FNodeList.Descartar();
    FAttributeList.Descartar();
    FNamespaceList.Descartar();
    xmlUnlinkNode(FXmlNode);
    xmlFreeNode(FXmlNode);
    FXmlNode = nullptr;
}

std::string TZORiXmlNode::Name() const { return NomeQualificado(FXmlNode->name, FXmlNode->ns); }

void TZORiXmlNode::SetName(std::string_view AName) {
    if (AName.empty()) throw EZORiXmlException("O nome do nó não pode ser vazio.");
    // Replaces the local part and leaves the namespace alone: a node in "ns2" renamed to "evento"
    // reads back as "ns2:evento".
    xmlNodeSetName(FXmlNode, XmlChar(std::string(AName)));
}

std::string TZORiXmlNode::LocalName() const {
    const std::string nome = Name();
    const auto doisPontos = nome.find(':');
    return doisPontos == std::string::npos ? nome : nome.substr(doisPontos + 1);
}

TZORiXmlNodeType TZORiXmlNode::NodeType() const {
    const int tipo = static_cast<int>(FXmlNode->type);
    // 1 to 21 are the values the enum shares with libxml2; a number outside them becomes ntUnknown
    // rather than an enum value with no name.
    return tipo >= 1 && tipo <= 21 ? static_cast<TZORiXmlNodeType>(tipo) : TZORiXmlNodeType::ntUnknown;
}

std::string TZORiXmlNode::Content() const { return xml::Conteudo(FXmlNode); }

void TZORiXmlNode::SetContent(std::string_view AContent) {
    const auto inicio = AContent.find(kInicioCDATA);
    if (inicio == std::string_view::npos) {
        AddText(AContent);
        return;
    }
    const std::string_view resto = AContent.substr(inicio + kInicioCDATA.size());
    // For "x<![CDATA[a<b]]>y" the CDATA child holds "a<b", and "x" and "y" are not added. Without
    // an end mark, find gives npos and the whole rest is taken.
    AppendChild(FXmlDoc->CreateCDATA(resto.substr(0, resto.find(kFimCDATA))));
}

void TZORiXmlNode::AddText(std::string_view ATexto) {
    // The length is passed because a string_view need not end in a null byte.
    xmlNodeAddContentLen(FXmlNode, reinterpret_cast<const xmlChar*>(ATexto.data()), static_cast<int>(ATexto.size()));
}

int TZORiXmlNode::AsInteger() const {
    const std::string texto = Trim(Content());
    int valor = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    // from_chars stops at the first character it cannot use, so the end check is what rejects
    // "12a". A value too large for int comes back in erro.
    if (texto.empty() || erro != std::errc() || fim != texto.data() + texto.size())
        throw EZORiException("'" + texto + "' não é um número válido");
    return valor;
}

double TZORiXmlNode::AsDouble() const {
    const std::string texto = Trim(Content());
    double valor = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    // "1.5" is read whole; "1,5" stops at the comma and raises.
    if (texto.empty() || erro != std::errc() || fim != texto.data() + texto.size())
        throw EZORiException("'" + texto + "' não é um número válido");
    return valor;
}

TDateTime TZORiXmlNode::AsDateTime(TOrdemData Ordem) const {
    const std::string texto = Content();
    const auto valor = LerDataHoraTexto(texto, Ordem);
    if (!valor) throw EZORiException("'" + Trim(texto) + "' não é uma data válida");
    return *valor;
}

std::string TZORiXmlNode::OuterXml() const { return SerializarSemFormatacao(FXmlDoc->Interno(), FXmlNode); }

std::string TZORiXmlNode::InnerXml() const {
    std::string texto;
    for (const TZORiXmlNode& filho : FNodeList) texto += filho.OuterXml();
    return texto;
}

TZORiXmlNode& TZORiXmlNode::AddChild(std::string_view AName, std::string_view ANamespace, std::string_view APrefix) {
    return *AppendChild(FXmlDoc->CreateElement(AName, ANamespace, APrefix));
}

TZORiXmlNode* TZORiXmlNode::AppendChild(std::unique_ptr<TZORiXmlNode> ANode) {
    if (!ANode || ANode->FXmlNode == nullptr) return nullptr;
    // From here a foreign node is replaced by its copy. The assignment to ANode destroys the
    // original wrapper, which still belongs to the caller and so frees its own record.
    if (ANode->FXmlNode->doc != FXmlNode->doc) {
        // Names of a parsed document may live in that document's dictionary, which the
        // record cannot take along: a copy made here holds its own.
        ::xmlNode* copia = xmlDocCopyNode(ANode->FXmlNode, FXmlNode->doc, 1);
        if (copia == nullptr) throw EZORiXmlException("Erro ao copiar o nó para o documento");
        ANode = std::make_unique<TZORiXmlNode>(FXmlDoc, copia);
    }
    ::xmlNode* adicionado = xmlAddChild(FXmlNode, ANode->FXmlNode);
    // On this throw ANode still owns its record and frees it.
    if (adicionado == nullptr) throw EZORiXmlException("Erro ao adicionar o nó");
    if (adicionado != ANode->FXmlNode) {
        // libxml2 merged a text node into the text before it and freed it.
        ANode->FXmlNode = nullptr;
        return Primeiro(FNodeList, [adicionado](const TZORiXmlNode& no) { return no.Interno() == adicionado; });
    }
    // Wrappers of the whole subtree must name the new document, since OuterXml and later additions
    // reach it through FXmlDoc.
    ANode->MudarDocumento(*FXmlDoc);
    ANode->Adotar();
    return &FNodeList.Insert(std::move(ANode));
}

void TZORiXmlNode::MudarDocumento(TZORiXmlDocument& ADocument) {
    FXmlDoc = &ADocument;
    for (TZORiXmlNode& filho : FNodeList) filho.MudarDocumento(ADocument);
}

void TZORiXmlNode::ImportXml(std::string_view AXmlString) {
    if (AXmlString.empty()) return;
    xml::TXmlErro erro;
    // The enclosing element gives the text a single root, so a fragment with several top-level
    // elements such as "<x/><y/>" can be parsed.
    const xml::TXmlDoc fragmento = xml::ParseExterno("<a>" + std::string(AXmlString) + "</a>", erro);
    if (!fragmento) throw EZORiXmlException(erro.mensagem);
    for (::xmlNode* filho = xmlDocGetRootElement(fragmento.get())->children; filho != nullptr; filho = filho->next) {
        if (filho->type != XML_ELEMENT_NODE) continue;
        ::xmlNode* copia = xmlDocCopyNode(filho, FXmlNode->doc, 1);
        // The fragment's document is freed on return, hence the copy into this node's document,
        // which AppendChild then takes without copying again. If a copy fails midway, the elements
        // already appended stay.
        if (copia == nullptr) throw EZORiXmlException("Erro ao copiar o nó para o documento");
        AppendChild(std::make_unique<TZORiXmlNode>(FXmlDoc, copia));
    }
}

TZORiXmlAttribute& TZORiXmlNode::SetAttribute(std::string_view AName, std::string_view AContent) {
    xmlAttr* atributo = xmlSetProp(FXmlNode, XmlChar(std::string(AName)), XmlChar(std::string(AContent)));
    if (atributo == nullptr) throw EZORiXmlException("Erro ao adicionar atributo");
    // For a name that already exists xmlSetProp returns the same record, so comparing addresses
    // finds its wrapper and avoids a second one.
    for (TZORiXmlAttribute& existente : FAttributeList)
        if (existente.Interno() == atributo) return existente;
    return FAttributeList.Insert(std::make_unique<TZORiXmlAttribute>(*this, atributo));
}

xmlNs* TZORiXmlNode::NovoNamespace(std::string_view AHref, std::string_view APrefix) {
    const std::string href = Trim(AHref);
    if (href.empty()) throw EZORiXmlException("Erro Namespace não pode ser vazio ou nulo");
    const std::string prefixo = Trim(APrefix);
    // libxml2 takes a null prefix, not an empty one, as the default namespace.
    xmlNs* ns = xmlNewNs(FXmlNode, XmlChar(href), prefixo.empty() ? nullptr : XmlChar(prefixo));
    if (ns == nullptr) throw EZORiXmlException("Erro ao adicionar namespace");
    return ns;
}

TZORiXmlNamespace& TZORiXmlNode::SetNamespace(std::string_view AHref, std::string_view APrefix) {
    // NovoNamespace raises before the list is touched, so a refused declaration leaves no wrapper
    // behind.
    return FNamespaceList.Insert(std::make_unique<TZORiXmlNamespace>(*this, NovoNamespace(AHref, APrefix)));
}

namespace {
// Moves first and reads after; at the end the cursor is back before the first item, which makes
// item null.
template <class Lista, class T>
bool Proximo(typename Lista::Enumerator& cursor, T*& item) {
    const bool ha = cursor.MoveNext();
    item = cursor.Current();
    return ha;
}
}  // namespace

// The cursor is an index kept in the node, so two walks of the same list at once disturb each
// other. Removing an item during a walk shifts the rest: with A, B, C, removing A after visiting
// it makes the next call give C.
bool TZORiXmlNode::GetNextChild(TZORiXmlNode*& AChild) { return Proximo<TZORiXMLNodeList>(FChildEnumerator, AChild); }

bool TZORiXmlNode::GetNextAttribute(TZORiXmlAttribute*& AAttribute) {
    return Proximo<TZORiXMLAttributeList>(FAttributeEnumerator, AAttribute);
}

bool TZORiXmlNode::GetNextNamespace(TZORiXmlNamespace*& ANamespace) {
    return Proximo<TZORiXMLNamespaceList>(FNamespaceEnumerator, ANamespace);
}

}  // namespace zori
