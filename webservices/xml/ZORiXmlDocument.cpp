/*
 * Builds, parses and serialises one libxml2 document, keeping the wrapper of its root in step with
 * the tree. A root arrives either from CreateElement through SetRootElement or from a parse
 * through Substituir, and both call Adotar on the wrapper once its node is in the tree. Xml and
 * SaveToFile open different save contexts but share Salvar, which writes, closes and turns
 * failures into EZORiXmlException. Parsing fills a separate record first, so the current tree is
 * replaced only after success.
 */
#include "webservices/xml/ZORiXmlDocument.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <iterator>
#include <mutex>

#include "platform/StrUtils.h"
#include "webservices/xml/NamespacesEscritos.h"

namespace zori {
namespace {

using xml::TextoDe;
using xml::XmlChar;

// These checks stop the build if the enum values drift from libxml2's own numbers for the same
// node types.
static_assert(static_cast<int>(TZORiXmlNodeType::ntElement) == XML_ELEMENT_NODE);
static_assert(static_cast<int>(TZORiXmlNodeType::ntCData) == XML_CDATA_SECTION_NODE);
static_assert(static_cast<int>(TZORiXmlNodeType::ntComment) == XML_COMMENT_NODE);
static_assert(static_cast<int>(TZORiXmlNodeType::ntNamespaceDeclaration) == XML_NAMESPACE_DECL);
static_assert(static_cast<int>(TZORiXmlNodeType::ntDocbDocument) == 21);
// The options are added as bits: xmlFormat 1 and xmlAsXml 32 give 33, xmlNoDecl 2 and xmlNoEmpty 4
// give 6.
static_assert(TSaveOptions{TSaveOption::xmlFormat, TSaveOption::xmlAsXml}.Valor() == 33);
static_assert(TSaveOptions{TSaveOption::xmlNoDecl, TSaveOption::xmlNoEmpty}.Valor() == 6);

// Runs the parser's global set-up once per process, even when several threads create their first
// document together.
void IniciarLibXml2() {
    static std::once_flag iniciada;
    std::call_once(iniciada, [] { xmlInitParser(); });
}

// libxml2 keeps the last error until it is reset, so the saving methods call xmlResetLastError
// beforehand; otherwise the message could come from an earlier, unrelated failure.
std::string UltimoErroLibXml2(std::string_view seNenhum) {
    const xmlError* erro = xmlGetLastError();
    const std::string mensagem = erro != nullptr && erro->message != nullptr ? Trim(erro->message) : std::string();
    return mensagem.empty() ? std::string(seNenhum) : mensagem;
}

// Writes the document through a save context and closes it (which flushes), also when the
// write failed.
void Salvar(xmlSaveCtxt* aberto, xmlDoc* doc, std::string_view seFalhar) {
    if (aberto == nullptr) throw EZORiXmlException(UltimoErroLibXml2(seFalhar));
    xml::TXmlSaveCtxt ctxt(aberto);
    // Declared after the context and alive until the function ends, so the escaped names are in
    // place for the whole write and are put back on a raise too. Meanwhile the tree itself is
    // altered, even under a const method, so no other thread may use the document during a save.
    const TNamespacesEscritos escritos(reinterpret_cast<xmlNode*>(doc));
    if (xmlSaveDoc(ctxt.get(), doc) == -1) throw EZORiXmlException(UltimoErroLibXml2(seFalhar));
    // The context is released to xmlSaveClose so that its owner does not close it again. The
    // result matters: output still buffered is written only here, and a failure to write it shows
    // up at this point.
    if (xmlSaveClose(ctxt.release()) == -1) throw EZORiXmlException(UltimoErroLibXml2(seFalhar));
}

}  // namespace

TZORiXmlDocument::TZORiXmlDocument(std::string_view AName, std::string_view ANamespace, std::string_view APrefix) {
    IniciarLibXml2();
    xmlDocInternal.reset(xmlNewDoc(XmlChar("1.0")));
    if (!xmlDocInternal) throw EZORiXmlException("Sem memória para criar o documento XML");
    if (!AName.empty()) SetRootElement(CreateElement(AName, ANamespace, APrefix));
}

// Members are destroyed in reverse order of declaration, so the root wrapper goes while the
// document it points into still exists; keep xmlRootElement declared after xmlDocInternal.
TZORiXmlDocument::~TZORiXmlDocument() = default;

std::string TZORiXmlDocument::Name() const { return xmlDocInternal->name != nullptr ? xmlDocInternal->name : ""; }

void TZORiXmlDocument::SetRootElement(std::unique_ptr<TZORiXmlNode> ARootNode) {
    if (ARootNode && ARootNode.get() == xmlRootElement.get()) {
        // Already the root and already owned here: the caller's pointer is the same one.
        (void)ARootNode.release();
        return;
    }
    Clear();
    if (!ARootNode) return;
    // A node can be linked only into the document that created it, so one from another
    // TZORiXmlDocument is refused.
    if (ARootNode->Interno()->doc != xmlDocInternal.get())
        throw EZORiXmlException("O elemento raiz pertence a outro documento");
    xmlDocSetRootElement(xmlDocInternal.get(), ARootNode->Interno());
    ARootNode->Adotar();
    xmlRootElement = std::move(ARootNode);
}

void TZORiXmlDocument::Clear() {
    if (!xmlRootElement) return;
    // The document record stays alive here, so the node has to be freed through its wrapper before
    // the wrapper goes; Substituir can skip this because the whole old record is freed.
    xmlRootElement->Liberar();
    xmlRootElement.reset();
}

std::unique_ptr<TZORiXmlNode> TZORiXmlDocument::CreateElement(std::string_view AName, std::string_view ANamespace,
                                                              std::string_view APrefix) {
    if (AName.empty()) throw EZORiXmlException("O nome do nó não pode ser vazio.");
    xmlNode* no = xmlNewDocNode(xmlDocInternal.get(), nullptr, XmlChar(std::string(AName)), nullptr);
    if (no == nullptr) throw EZORiXmlException("Erro ao criar o elemento " + std::string(AName));
    auto elemento = std::make_unique<TZORiXmlNode>(this, no);
    // Without a namespace, APrefix is ignored.
    if (!ANamespace.empty()) elemento->SetNamespace(ANamespace, APrefix);
    return elemento;
}

std::unique_ptr<TZORiXmlNode> TZORiXmlDocument::CreateCDATA(std::string_view AContent) {
    // The length is passed along, so AContent needs no terminator; it must fit in an int.
    xmlNode* no = xmlNewCDataBlock(xmlDocInternal.get(), reinterpret_cast<const xmlChar*>(AContent.data()),
                                   static_cast<int>(AContent.size()));
    if (no == nullptr) throw EZORiXmlException("Erro ao criar a seção CDATA");
    return std::make_unique<TZORiXmlNode>(this, no);
}

std::string TZORiXmlDocument::Xml() const {
    xml::TXmlBuffer buffer(xmlBufferCreate());
    if (!buffer) throw EZORiXmlException("Sem memória para serializar o documento");
    xmlResetLastError();
    // The buffer is complete only after Salvar has closed the context, so it is read afterwards.
    Salvar(xmlSaveToBuffer(buffer.get(), "UTF-8", static_cast<int>(FSaveOptions.Valor())), xmlDocInternal.get(),
           "Erro ao serializar o documento XML");
    return {reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
            static_cast<std::size_t>(xmlBufferLength(buffer.get()))};
}

void TZORiXmlDocument::SaveToFile(const std::filesystem::path& AFilename) const {
    xmlResetLastError();
    Salvar(xmlSaveToFilename(AFilename.c_str(), "UTF-8", static_cast<int>(FSaveOptions.Valor())), xmlDocInternal.get(),
           "Erro ao gravar o arquivo " + AFilename.string());
}

// The text is built in full first, so a save that raises leaves the stream untouched.
void TZORiXmlDocument::SaveToStream(std::ostream& AStream) const { AStream << Xml(); }

void TZORiXmlDocument::Substituir(xml::TXmlDoc Novo, const xml::TXmlErro& Erro) {
    // Raised before anything is changed, which is what keeps the old tree after a failed parse.
    if (!Novo) throw EZORiXmlException(Erro.mensagem.empty() ? "Documento XML inválido" : Erro.mensagem);
    // The old wrappers go with the old record, which frees its tree in one piece.
    if (xmlRootElement) xmlRootElement.reset();
    xmlDocInternal = std::move(Novo);
    xmlNode* raiz = xmlDocGetRootElement(xmlDocInternal.get());
    if (raiz == nullptr) throw EZORiXmlException(UltimoErroLibXml2("Documento XML sem elemento raiz"));
    xmlRootElement = std::make_unique<TZORiXmlNode>(this, raiz);
    xmlRootElement->Adotar();
}

void TZORiXmlDocument::LoadFromXml(std::string_view AXmlDocument) {
    IniciarLibXml2();
    xml::TXmlErro erro;
    xml::TXmlDoc novo = xml::ParseExterno(AXmlDocument, erro);
    Substituir(std::move(novo), erro);
}

void TZORiXmlDocument::LoadFromFile(const std::filesystem::path& AFilename) {
    IniciarLibXml2();
    xml::TXmlErro erro;
    xml::TXmlDoc novo = xml::ParseArquivoSeguro(AFilename.string(), erro);
    Substituir(std::move(novo), erro);
}

void TZORiXmlDocument::LoadFromStream(std::istream& AStream) {
    // Stream-buffer iterators take the bytes as they are, blanks included, where formatted reading
    // would skip them.
    const std::string bytes{std::istreambuf_iterator<char>(AStream), std::istreambuf_iterator<char>()};
    LoadFromXml(bytes);
}

}  // namespace zori
