/*
 * Reads XML strictly with libxml2, finds elements in the tree, copies elements out of it and
 * writes escaped text. IniciarBibliotecasXml comes first in the process; LerXml then gives an
 * owned document, and the search functions return plain pointers into it that are valid only while
 * that document lives. Search and text functions accept a null node and answer with nothing, so
 * lookups can be chained without checks between them.
 */
#include "tests/authority/server/xml/Xml.h"

#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmlsec.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace zori::autoridade {
namespace {

// Collects the first complaint of libxml2 on this thread while it lives.
class TColetorDeErros {
public:
    explicit TColetorDeErros(std::string* destino) : destino_(destino) { xmlSetStructuredErrorFunc(this, &Coletar); }
    // Leaves the silent handler in place and does not restore libxml2's default, which prints to
    // stderr.
    ~TColetorDeErros() { xmlSetStructuredErrorFunc(nullptr, &Ignorar); }
    // libxml2 holds this object's address as the handler's context, and a copy's destructor would
    // remove the handler while the first object still needs it.
    TColetorDeErros(const TColetorDeErros&) = delete;
    TColetorDeErros& operator=(const TColetorDeErros&) = delete;

private:
    static void Coletar(void* contexto, xmlErrorPtr erro) {
        auto* self = static_cast<TColetorDeErros*>(contexto);
        if (self->destino_ == nullptr || !self->destino_->empty() || erro == nullptr || erro->message == nullptr)
            return;
        std::string texto = erro->message;
        while (!texto.empty() && (texto.back() == '\n' || texto.back() == ' ')) texto.pop_back();
        *self->destino_ = "linha " + std::to_string(erro->line) + ": " + texto;
    }
    static void Ignorar(void*, xmlErrorPtr) {}

    std::string* destino_;
};

void IgnorarErroXmlSec(const char*, int, const char*, const char*, const char*, int, const char*) {}

bool NomeIgual(const xmlChar* nome, std::string_view esperado) {
    return nome != nullptr && std::string_view(reinterpret_cast<const char*>(nome)) == esperado;
}

}  // namespace

void IniciarBibliotecasXml() {
    static std::once_flag uma;
    // If the set-up throws, call_once leaves the flag unset, so a later call runs it again.
    std::call_once(uma, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
        if (xmlSecInit() < 0 || xmlSecCheckVersion() != 1 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
            throw std::runtime_error("não foi possível iniciar a biblioteca xmlsec");
        xmlSecErrorsSetCallback(IgnorarErroXmlSec);
    });
}

TDocumento LerXml(std::string_view texto, std::string* erro) {
    std::string primeiro;
    TDocumento doc;
    {
        // The inner block ends the collection right after the parse, while primeiro lives on to be
        // read below. Only the first message is kept, since later ones are often consequences of
        // it.
        TColetorDeErros coletor(&primeiro);
        doc.reset(
            xmlReadMemory(texto.data(), static_cast<int>(texto.size()), "mensagem.xml", nullptr, XML_PARSE_NONET));
    }
    // A document type declaration is refused even when the parse succeeded, and its message
    // replaces what the parser may have said. Entities declared by the sender are thus never used.
    if (doc && (doc->intSubset != nullptr || doc->extSubset != nullptr)) {
        primeiro = "declaração de tipo de documento não é aceita";
        doc.reset();
    }
    if (doc && xmlDocGetRootElement(doc.get()) == nullptr) doc.reset();
    // erro is written only on failure, so a warning collected from a document that was accepted
    // does not reach the caller.
    if (!doc && erro != nullptr) *erro = primeiro.empty() ? "XML mal formado" : primeiro;
    return doc;
}

// An empty ns accepts an element in any namespace or in none; a given ns needs a declared
// namespace with exactly that address. Text and comment nodes never match, even with an empty
// name.
bool EhElemento(const xmlNode* no, std::string_view nome, std::string_view ns) {
    if (no == nullptr || no->type != XML_ELEMENT_NODE) return false;
    if (!nome.empty() && !NomeIgual(no->name, nome)) return false;
    if (ns.empty()) return true;
    return no->ns != nullptr && NomeIgual(no->ns->href, ns);
}

std::vector<xmlNode*> Filhos(const xmlNode* pai, std::string_view nome, std::string_view ns) {
    std::vector<xmlNode*> filhos;
    if (pai == nullptr) return filhos;
    for (xmlNode* no = pai->children; no != nullptr; no = no->next)
        if (EhElemento(no, nome, ns)) filhos.push_back(no);
    return filhos;
}

xmlNode* Filho(const xmlNode* pai, std::string_view nome, std::string_view ns) {
    if (pai == nullptr) return nullptr;
    for (xmlNode* no = pai->children; no != nullptr; no = no->next)
        if (EhElemento(no, nome, ns)) return no;
    return nullptr;
}

std::string Texto(const xmlNode* no) {
    if (no == nullptr) return {};
    // xmlNodeGetContent joins the text of all descendants and returns an allocated copy, which the
    // owner frees. A missing node and an empty element both give an empty string.
    TTextoXml texto(xmlNodeGetContent(no));
    return texto ? std::string(reinterpret_cast<const char*>(texto.get())) : std::string();
}

std::string TextoDoFilho(const xmlNode* pai, std::string_view nome) { return Texto(Filho(pai, nome)); }

std::string Atributo(const xmlNode* no, std::string_view nome) {
    if (no == nullptr) return {};
    // The view may lack a terminating NUL, so a temporary string supplies one; it lives until the
    // call returns. Only an attribute without a namespace is found.
    TTextoXml valor(xmlGetNoNsProp(no, reinterpret_cast<const xmlChar*>(std::string(nome).c_str())));
    return valor ? std::string(reinterpret_cast<const char*>(valor.get())) : std::string();
}

std::string NamespaceDe(const xmlNode* no) {
    return no != nullptr && no->ns != nullptr && no->ns->href != nullptr
               ? std::string(reinterpret_cast<const char*>(no->ns->href))
               : std::string();
}

TDocumento CopiarParaDocumento(const xmlNode* no) {
    TDocumento doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    // The 1 asks for a deep copy with attributes and children. The copy is not part of the
    // document's tree until it is made the root below. The original stays untouched in its own
    // document.
    xmlNode* copia = xmlDocCopyNode(const_cast<xmlNode*>(no), doc.get(), 1);
    if (copia == nullptr) throw std::runtime_error("não foi possível copiar o elemento");
    // The copy declares on itself the namespaces it took from its ancestors, and nothing more:
    // any other declaration would enter the canonical form of a signed element.
    xmlDocSetRootElement(doc.get(), copia);
    return doc;
}

std::string XmlExterno(const xmlNode* no) {
    TDocumento copia = CopiarParaDocumento(no);
    xmlChar* memoria = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(copia.get(), &memoria, &tamanho, "UTF-8");
    TTextoXml dono(memoria);
    std::string texto(reinterpret_cast<const char*>(memoria), static_cast<std::size_t>(tamanho));
    // Without the declaration and the line break the dump puts after it and at the end.
    if (texto.starts_with("<?xml")) texto.erase(0, texto.find("?>") + 2);
    while (!texto.empty() && (texto.front() == '\n' || texto.front() == '\r')) texto.erase(0, 1);
    while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r')) texto.pop_back();
    return texto;
}

namespace {

constexpr std::string_view kSubstituto = "\xEF\xBF\xBD";

// The characters XML 1.0 allows.
bool PermitidoEmXml(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The bytes of the well-formed UTF-8 character that starts the text (shortest form, no
// surrogate), or 0 when none starts it.
std::size_t CaractereUtf8(std::string_view texto, char32_t& c) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(texto[i]); };
    const unsigned char primeiro = byte(0);
    if (primeiro < 0x80) {
        c = primeiro;
        return 1;
    }
    const std::size_t tamanho = primeiro >= 0xF0 ? 4 : primeiro >= 0xE0 ? 3 : primeiro >= 0xC0 ? 2 : 0;
    if (tamanho == 0 || texto.size() < tamanho) return 0;
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For C3 A9, 0xC3 gives 3, and (3 << 6) | 0x29 makes U+00E9.
    c = primeiro & (0x7F >> tamanho);
    for (std::size_t i = 1; i < tamanho; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    // Smallest code point allowed for each length, indexed by that length. C0 80 decodes to 0,
    // below 0x80, so this overlong form is refused.
    constexpr char32_t kMenor[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMenor[tamanho] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return tamanho;
}

}  // namespace

std::string TextoXmlValido(std::string_view texto, std::size_t caracteres) {
    std::string saida;
    saida.reserve(texto.size());
    // The limit counts characters written, replacements included, and not bytes. The test for an
    // empty text also protects CaractereUtf8, which reads the first byte unchecked.
    for (std::size_t escritos = 0; !texto.empty() && escritos < caracteres; ++escritos) {
        char32_t c = 0;
        const std::size_t tamanho = CaractereUtf8(texto, c);
        if (tamanho != 0 && PermitidoEmXml(c))
            saida += texto.substr(0, tamanho);
        else
            saida += kSubstituto;
        // An invalid start drops a single byte, so reading resumes at the next possible character:
        // C3 41 gives U+FFFD and then "A". A well-formed but forbidden character is dropped whole
        // and replaced once.
        texto.remove_prefix(std::max<std::size_t>(tamanho, 1));
    }
    return saida;
}

// Goes through the input once, so the & of an inserted entity is not escaped again. The apostrophe
// is left alone, so attribute values must stand in double quotes.
std::string Escapar(std::string_view texto) {
    std::string saida;
    saida.reserve(texto.size());
    for (const char c : texto) {
        switch (c) {
            case '&': saida += "&amp;"; break;
            case '<': saida += "&lt;"; break;
            case '>': saida += "&gt;"; break;
            case '"': saida += "&quot;"; break;
            default: saida += c;
        }
    }
    return saida;
}

// Only valor is escaped. Nested markup passed as valor would turn into text, so parents are built
// by joining strings, and nome must already be a valid element name.
std::string Elemento(std::string_view nome, std::string_view valor) {
    return "<" + std::string(nome) + ">" + Escapar(valor) + "</" + std::string(nome) + ">";
}

}  // namespace zori::autoridade
