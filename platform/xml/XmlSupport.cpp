/*
 * Reads XML into libxml2 trees under fixed limits, and writes trees back as canonical or plain
 * text, finds and adds nodes in them, and compiles and applies schemas. Parsing goes through Ler,
 * with LerSeguro adding a look at the declared entities and a second pass where they must be
 * expanded. Canonical output tries C14NDireta first and falls back to libxml2 with a visibility
 * filter. Compiled schemas are shared between threads through a cache behind a lock; failures come
 * back mainly as a TXmlErro or an empty result.
 */
#include "platform/xml/XmlSupport.h"

#include "platform/FileReading.h"
#include "platform/StrUtils.h"
#include "platform/ZORiDFeException.h"
#include "platform/xml/C14NDireta.h"
#include "platform/xml/TextoExterno.h"

#include <libxml/c14n.h>
#include <libxml/entities.h>
#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace zori::xml {
namespace {

namespace fs = std::filesystem;

// Never network, never external entities or DTDs (those need NOENT/DTDLOAD, which the
// first pass does not give), and no messages printed on the process's error output.
constexpr int kOpcoesBase = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// These deleters let a unique_ptr free the libxml2 contexts on every early return.
struct TParserCtxtFree {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};
struct TSchemaParserFree {
    void operator()(xmlSchemaParserCtxt* c) const { xmlSchemaFreeParserCtxt(c); }
};
struct TSchemaValidFree {
    void operator()(xmlSchemaValidCtxt* c) const { xmlSchemaFreeValidCtxt(c); }
};

// Copies what it needs, so the result stays valid after the parser context that owns the error is
// freed. libxml2 keeps the column in int2 and ends its messages with a line break, hence the trim.
TXmlErro ErroDe(const xmlError* e) {
    TXmlErro erro;
    if (e != nullptr) {
        erro.codigo = e->code;
        erro.mensagem = e->message != nullptr ? Trim(e->message) : std::string();
        erro.linha = e->line;
        erro.coluna = e->int2;
    }
    return erro;
}

// Each error replaces the one before, so the last one reported remains; warnings are dropped.
void GuardarErro(void* destino, xmlErrorPtr e) {
    if (e != nullptr && e->level >= XML_ERR_ERROR) *static_cast<TXmlErro*>(destino) = ErroDe(e);
}

// Writes only while nothing is stored, so the target must be empty when the operation starts. A
// warning stores nothing and does not take the place of the first error.
void GuardarPrimeiroErro(void* destino, xmlErrorPtr e) {
    auto* erro = static_cast<TXmlErro*>(destino);
    if (erro->Vazio()) GuardarErro(destino, e);
}

// What a scan of the entity tables gathers: whether one is external, and the name of the first
// such entity met.
struct TVerificacaoEntidades {
    bool externa = false;
    std::string nome;
};

// Called by xmlHashScan once per declared entity. Internal and predefined kinds fall through to
// the default and leave the result alone. The scan follows the hash table, so the name kept need
// not be the first in the document.
void VerificarEntidade(void* payload, void* data, const xmlChar* name) {
    auto* entidade = static_cast<xmlEntity*>(payload);
    auto* v = static_cast<TVerificacaoEntidades*>(data);
    switch (entidade->etype) {
        case XML_EXTERNAL_GENERAL_PARSED_ENTITY:
        case XML_EXTERNAL_GENERAL_UNPARSED_ENTITY:
        case XML_EXTERNAL_PARAMETER_ENTITY:
            if (!v->externa) v->nome = reinterpret_cast<const char*>(name);
            v->externa = true;
            break;
        default: break;
    }
}

// One parse with the given options. Erro is written only on failure, and must be filled before
// returning because lastError belongs to the context freed on exit.
TXmlDoc Ler(std::string_view Bytes, const char* Url, int Opcoes, TXmlErro& Erro) {
    std::unique_ptr<xmlParserCtxt, TParserCtxtFree> ctxt(xmlNewParserCtxt());
    if (!ctxt) {
        Erro = {XML_ERR_NO_MEMORY, "Falha ao criar o contexto do parser"};
        return nullptr;
    }
    TXmlDoc doc(xmlCtxtReadMemory(ctxt.get(), Bytes.data(), static_cast<int>(Bytes.size()), Url, nullptr, Opcoes));
    if (!doc || !ctxt->wellFormed) {
        Erro = ErroDe(&ctxt->lastError);
        // When the parser recorded no error of its own, the caller still gets one, so a null
        // document never comes with an empty Erro.
        if (Erro.Vazio()) Erro = {XML_ERR_DOCUMENT_EMPTY, "Documento vazio"};
        return nullptr;
    }
    return doc;
}

// The first pass leaves entity references unexpanded, so the declarations can be judged before any
// of them takes effect. Without an internal subset that pass is already the result.
TXmlDoc LerSeguro(std::string_view Bytes, const char* Url, TXmlErro& Erro) {
    TXmlDoc doc = Ler(Bytes, Url, kOpcoesBase, Erro);
    if (!doc || doc->intSubset == nullptr) return doc;

    xmlDtd* dtd = doc->intSubset;
    TVerificacaoEntidades v;
    // General and parameter entities live in separate tables, and either may declare an external
    // one; both scans add to the same result.
    if (dtd->entities != nullptr) xmlHashScan(static_cast<xmlHashTable*>(dtd->entities), VerificarEntidade, &v);
    if (dtd->pentities != nullptr) xmlHashScan(static_cast<xmlHashTable*>(dtd->pentities), VerificarEntidade, &v);
    if (v.externa) {
        Erro = {XML_ERR_EXT_ENTITY_STANDALONE, "Entidade externa não permitida: " + v.nome};
        return nullptr;
    }
    // Only general entities call for a second pass. A document type that declares none keeps the
    // first tree, even when it names an external subset, which was not loaded because DTDLOAD is
    // not among the options.
    const bool temEntidades = (dtd->entities != nullptr && xmlHashSize(static_cast<xmlHashTable*>(dtd->entities)) > 0);
    if (!temEntidades) return doc;
    if (dtd->SystemID != nullptr || dtd->ExternalID != nullptr) {
        Erro = {XML_ERR_EXT_ENTITY_STANDALONE, "DTD externo não permitido"};
        return nullptr;
    }
    // Only internal entities are declared: parse again expanding them.
    return Ler(Bytes, Url, kOpcoesBase | XML_PARSE_NOENT, Erro);
}

// libxml2 expects the number of bytes taken; a negative value would mean a write error.
int EscreverString(void* contexto, const char* dados, int tamanho) {
    static_cast<std::string*>(contexto)->append(dados, static_cast<std::size_t>(tamanho));
    return tamanho;
}

// A null apice stands for the whole document, and a null excluido leaves nothing out.
struct TFiltroC14N {
    xmlNode* apice;
    xmlNode* excluido;
};

// Climbs from the node to the document. Meeting excluido hides the node at once, even when apice
// would be met higher up, so the exclusion wins inside the apex. The loop never compares a null
// node, so a null excluido matches nothing.
int VisivelNaC14N(void* dados, xmlNode* no, xmlNode* pai) {
    const auto* f = static_cast<const TFiltroC14N*>(dados);
    // A namespace node is judged by the element it is considered on.
    xmlNode* alvo = (no != nullptr && no->type == XML_NAMESPACE_DECL) ? pai : no;
    // With no apex every node starts as inside, and only excluido can hide it.
    bool dentro = f->apice == nullptr;
    for (xmlNode* n = alvo; n != nullptr; n = n->parent) {
        if (n == f->excluido) return 0;
        if (n == f->apice) dentro = true;
        if (n->type == XML_DOCUMENT_NODE) break;
    }
    return dentro ? 1 : 0;
}

// Text content escaped as libxml2 escapes it (<, >, & and CR), and a line feed written as a
// character reference too. Line breaks are removed from a text before it is signed, so a
// line feed left in the tree came from a reference in the document: written back as a
// reference it keeps the text on one line, and nothing that strips line breaks later can
// change what the signature covers.
int EscaparTexto(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
    // On entry the two lengths give the room and the input; on return they give the bytes written
    // and consumed. For "a&b" with enough room that is 7 written and 3 consumed.
    const unsigned char* p = in;
    const unsigned char* const fimEntrada = in + *inlen;
    unsigned char* q = out;
    unsigned char* const fimSaida = out + *outlen;
    while (p < fimEntrada) {
        std::string_view troca;
        switch (*p) {
            case '<': troca = "&lt;"; break;
            case '>': troca = "&gt;"; break;
            case '&': troca = "&amp;"; break;
            case '\r': troca = "&#13;"; break;
            case '\n': troca = "&#10;"; break;
            default: break;
        }
        const std::size_t n = troca.empty() ? 1 : troca.size();
        // A replacement is written whole or not at all. With 3 bytes left and an ampersand next,
        // which needs 5, the loop stops without counting it as consumed, so libxml2 can offer it
        // again with more room.
        if (static_cast<std::size_t>(fimSaida - q) < n) break;
        if (troca.empty())
            *q = *p;
        else
            std::memcpy(q, troca.data(), n);
        q += n;
        ++p;
    }
    *outlen = static_cast<int>(q - out);
    *inlen = static_cast<int>(p - in);
    return *outlen;
}

// Writes one node, or every top-level node of Doc when No is null. An empty string is returned
// when libxml2 cannot create the buffer or the save context.
std::string Salvar(xmlDoc* Doc, xmlNode* No) {
    TXmlBuffer buffer(xmlBufferCreate());
    if (!buffer) return {};
    {
        // NO_EMPTY makes an element without content keep separate start and end tags. The inner
        // block releases the context before the buffer is read, since output may still be held
        // back in it until then.
        TXmlSaveCtxt ctxt(
            xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_NO_EMPTY | XML_SAVE_AS_XML));
        if (!ctxt) return {};
        xmlSaveSetEscape(ctxt.get(), EscaparTexto);
        if (No != nullptr) {
            xmlSaveTree(ctxt.get(), No);
        } else {
            // Top-level nodes one after the other, without the line break libxml2 puts
            // between them.
            for (xmlNode* filho = Doc->children; filho != nullptr; filho = filho->next) xmlSaveTree(ctxt.get(), filho);
        }
    }
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                       static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

// Compares the namespace and the local name, so the prefix a schema chose makes no difference.
bool EhElementoXsd(xmlNode* n, std::string_view nome) {
    return n->type == XML_ELEMENT_NODE && n->ns != nullptr &&
           std::string_view(reinterpret_cast<const char*>(n->ns->href)) == "http://www.w3.org/2001/XMLSchema" &&
           std::string_view(reinterpret_cast<const char*>(n->name)) == nome;
}

// Every schema a schema includes, imports or redefines must be a file of the schema's own
// folder; each is read once with the safe parser (which refuses external entities).
bool VerificarInclusoes(xmlDoc* doc, const fs::path& arquivo, const fs::path& pasta, std::set<fs::path>& vistos,
                        TXmlErro& erro) {
    // The elements of one schema are walked with an explicit stack; recursion happens only from
    // file to file.
    std::vector<xmlNode*> pilha{xmlDocGetRootElement(doc)};
    while (!pilha.empty()) {
        xmlNode* n = pilha.back();
        pilha.pop_back();
        if (n == nullptr) continue;
        for (xmlNode* f = n->children; f != nullptr; f = f->next)
            if (f->type == XML_ELEMENT_NODE) pilha.push_back(f);
        if (!(EhElementoXsd(n, "include") || EhElementoXsd(n, "import") || EhElementoXsd(n, "redefine"))) continue;
        xmlChar* local = xmlGetProp(n, BAD_CAST "schemaLocation");
        // An import may name a namespace without a location; there is no file to check then.
        if (local == nullptr) continue;
        const std::string localizacao(reinterpret_cast<const char*>(local));
        xmlFree(local);
        // The location is relative to the file that holds it, not to the top folder. With pasta
        // /s, the location "../b.xsd" in /s/a.xsd becomes /b.xsd, whose relative path starts with
        // ".." and is refused; "t/c.xsd" stays under /s and passes. An empty relative path means
        // the two paths have no common base.
        const fs::path alvo = fs::weakly_canonical(arquivo.parent_path() / localizacao);
        const std::string relativo = alvo.lexically_relative(pasta).string();
        if (localizacao.find("://") != std::string::npos || relativo.empty() || relativo.rfind("..", 0) == 0) {
            erro = {XML_IO_ENOENT, "Schema fora da pasta de schemas: " + localizacao};
            return false;
        }
        // Recorded before descending, so schemas that include each other end the recursion and a
        // shared one is read once.
        if (!vistos.insert(alvo).second) continue;
        TXmlDoc incluido = ParseArquivoSeguro(alvo.string(), erro);
        if (!incluido || !VerificarInclusoes(incluido.get(), alvo, pasta, vistos, erro)) return false;
    }
    return true;
}

// Each stage that can fail sets its own falha, so the caller can tell an unreadable file from a
// bad schema or a missing context. The inclusions are checked before xmlSchemaParse, because that
// call loads them itself.
TSchemaCompilado Compilar(const fs::path& arquivo) {
    TSchemaCompilado r;
    TXmlDoc doc = ParseArquivoSeguro(arquivo.string(), r.erro);
    if (!doc) {
        r.falha = TSchemaCompilado::TFalha::Leitura;
        return r;
    }
    // Starts with the main file, already read above, so an inclusion that leads back to it is not
    // followed again.
    std::set<fs::path> vistos{arquivo};
    if (!VerificarInclusoes(doc.get(), arquivo, arquivo.parent_path(), vistos, r.erro)) {
        r.falha = TSchemaCompilado::TFalha::Schema;
        return r;
    }
    std::unique_ptr<xmlSchemaParserCtxt, TSchemaParserFree> ctxt(xmlSchemaNewDocParserCtxt(doc.get()));
    if (!ctxt) {
        r.falha = TSchemaCompilado::TFalha::Contexto;
        return r;
    }
    xmlSchemaSetParserStructuredErrors(ctxt.get(), GuardarErro, &r.erro);
    xmlSchema* schema = xmlSchemaParse(ctxt.get());
    if (schema == nullptr) {
        r.falha = TSchemaCompilado::TFalha::Schema;
        return r;
    }
    // The compiled schema may point into its source document: both live together.
    std::shared_ptr<xmlDoc> fonte(doc.release(), TDocFree());
    // The deleter holds fonte, so the document outlives the schema and is released only after
    // xmlSchemaFree has run for the last holder.
    r.schema = std::shared_ptr<xmlSchema>(schema, [fonte](xmlSchema* s) { xmlSchemaFree(s); });
    return r;
}

}  // namespace

// Begins with the separator so it can be appended straight to a message: code 5 with text "x"
// gives " --> 5 - x", and no error adds nothing.
std::string TXmlErro::Detalhe() const {
    if (Vazio()) return {};
    return " --> " + std::to_string(codigo) + " - " + mensagem;
}

TXmlDoc ParseSeguro(std::string_view Bytes, TXmlErro& Erro) { return LerSeguro(Bytes, nullptr, Erro); }

// Stricter than ParseSeguro: a document type is refused by RecusaDoTexto before parsing, and there
// is no second pass that expands entities.
TXmlDoc ParseExterno(std::string_view Bytes, TXmlErro& Erro) {
    const TRecusaTexto recusa = RecusaDoTexto(Bytes);
    if (recusa != TRecusaTexto::Nenhuma) {
        Erro = {recusa == TRecusaTexto::DTD ? XML_ERR_DOCTYPE_NOT_FINISHED : XML_ERR_HYPHEN_IN_COMMENT,
                TextoDaRecusa(recusa)};
        return nullptr;
    }
    return Ler(Bytes, nullptr, kOpcoesBase, Erro);
}

TXmlDoc ParseArquivoSeguro(const std::string& Caminho, TXmlErro& Erro) {
    // There but unreadable fails as a missing file does.
    const std::optional<std::string> bytes = ReadFileIfReadable(Caminho);
    if (!bytes) {
        Erro = {XML_IO_ENOENT, "Falha ao ler o arquivo " + Caminho};
        return nullptr;
    }
    // The path becomes the document's URL, the base against which libxml2 resolves relative schema
    // locations when Compilar hands it the tree.
    return LerSeguro(*bytes, Caminho.c_str(), Erro);
}

// Giving the root as the apex means the whole document, so it takes the libxml2 route, and without
// a filter when nothing is excluded. An empty string signals failure.
std::string C14N(xmlDoc* Doc, xmlNode* Apice, xmlNode* Excluido) {
    if (Apice == xmlDocGetRootElement(Doc)) Apice = nullptr;
    if (std::string direta; Apice != nullptr && C14NDireta(Doc, Apice, Excluido, direta)) return direta;
    TFiltroC14N filtro{Apice, Excluido};
    const bool filtrar = Apice != nullptr || Excluido != nullptr;
    std::string saida;
    xmlOutputBuffer* buffer = xmlOutputBufferCreateIO(EscreverString, nullptr, &saida, nullptr);
    if (buffer == nullptr) return {};
    const int r = xmlC14NExecute(Doc, filtrar ? VisivelNaC14N : nullptr, filtrar ? &filtro : nullptr, XML_C14N_1_0,
                                 nullptr, 0, buffer);
    // Closing flushes the remaining bytes into saida and frees the buffer, so it comes before
    // saida is returned and also happens when the canonicalisation failed.
    xmlOutputBufferClose(buffer);
    if (r < 0) return {};
    return saida;
}

// Writes into the caller's buffer and leaves closing it to the caller. The direct form is complete
// before anything is written, but libxml2 writes as it goes, so after false the buffer may hold
// part of the output.
bool C14NDaSubarvore(xmlDoc* Doc, xmlNode* Apice, xmlNode* Excluido, xmlOutputBuffer* Saida) {
    if (std::string direta; C14NDireta(Doc, Apice, Excluido, direta))
        return xmlOutputBufferWrite(Saida, static_cast<int>(direta.size()), direta.data()) >= 0;
    TFiltroC14N filtro{Apice, Excluido};
    return xmlC14NExecute(Doc, VisivelNaC14N, &filtro, XML_C14N_1_0, nullptr, 0, Saida) >= 0;
}

std::string Serializar(xmlDoc* Doc) { return Salvar(Doc, nullptr); }

std::string SerializarNo(xmlDoc* Doc, xmlNode* No) { return Salvar(Doc, No); }

// libxml2 returns a newly allocated string that must be released with xmlFree, hence the copy. For
// an element it joins the text of all its descendants.
std::string Conteudo(xmlNode* No) {
    xmlChar* c = xmlNodeGetContent(No);
    if (c == nullptr) return {};
    std::string s(reinterpret_cast<const char*>(c));
    xmlFree(c);
    return s;
}

// Cuts at the first colon: "a:b" gives "b", and a name without a colon comes back whole. The
// result points into Nome and must not outlive its characters.
std::string_view SemPrefixo(std::string_view Nome) {
    const std::size_t p = Nome.find(':');
    return p == std::string_view::npos ? Nome : Nome.substr(p + 1);
}

// An empty Namespace accepts any namespace or none. Name must come without a prefix, since libxml2
// keeps that apart from the node's name.
bool LibXmlNodeWasFound(xmlNode* Node, std::string_view Name, std::string_view Namespace) {
    if (Node == nullptr || Node->type != XML_ELEMENT_NODE) return false;
    if (std::string_view(reinterpret_cast<const char*>(Node->name)) != Name) return false;
    if (Namespace.empty()) return true;
    return Node->ns != nullptr && Node->ns->href != nullptr &&
           std::string_view(reinterpret_cast<const char*>(Node->ns->href)) == Namespace;
}

// Searches depth first in document order and returns the first match, Start included. A blank Name
// matches Start itself.
xmlNode* LibXmlLookUpNode(xmlNode* Start, std::string_view Name, std::string_view Namespace) {
    if (Start == nullptr) return nullptr;
    if (Trim(Name).empty() || LibXmlNodeWasFound(Start, Name, Namespace)) return Start;
    for (xmlNode* filho = Start->children; filho != nullptr; filho = filho->next) {
        if (filho->type != XML_ELEMENT_NODE) continue;
        if (xmlNode* achado = LibXmlLookUpNode(filho, Name, Namespace)) return achado;
    }
    return nullptr;
}

// Tries places from the most to the least specific: beside the signed element, then the root's
// last child, then after the root. Without infElement, or when that element is not found, only the
// last two are tried.
xmlNode* LibXmlFindSignatureNode(xmlDoc* Doc, std::string_view SignatureNode, std::string_view infElement,
                                 std::string_view SelectionNamespaces) {
    xmlNode* raiz = xmlDocGetRootElement(Doc);
    const std::string_view inf = SemPrefixo(infElement);
    xmlNode* assinado = nullptr;
    xmlNode* pai = nullptr;
    if (!inf.empty()) {
        assinado = LibXmlLookUpNode(raiz, inf, "");
        if (assinado != nullptr && assinado->parent != nullptr && assinado->parent->type == XML_ELEMENT_NODE)
            pai = assinado->parent;
    }
    // Goes backwards from the parent's last child, so when several signatures follow the signed
    // element the last one is returned; those before it are not considered.
    if (pai != nullptr)
        for (xmlNode* n = pai->last; n != nullptr && n != assinado; n = n->prev)
            if (LibXmlNodeWasFound(n, SignatureNode, SelectionNamespaces)) return n;
    // Adds to the loop above only when the signed element has no parent element, as that loop
    // already covered the same siblings.
    if (assinado != nullptr)
        for (xmlNode* n = assinado->next; n != nullptr; n = n->next)
            if (LibXmlNodeWasFound(n, SignatureNode, SelectionNamespaces)) return n;
    if (raiz != nullptr) {
        // Only the very last node counts, so text after the signature hides it here. A root
        // without children gives null, which LibXmlNodeWasFound answers with false.
        if (LibXmlNodeWasFound(raiz->last, SignatureNode, SelectionNamespaces)) return raiz->last;
        for (xmlNode* n = raiz->next; n != nullptr; n = n->next)
            if (LibXmlNodeWasFound(n, SignatureNode, SelectionNamespaces)) return n;
    }
    return nullptr;
}

// Compares attribute values directly, so it works without the attribute being declared as an XML
// ID. Among equal values the first in document order wins, and an element lacking the attribute
// does not match even an empty Id.
xmlNode* ElementoPorId(xmlNode* Start, std::string_view IdAttr, std::string_view Id) {
    if (Start == nullptr) return nullptr;
    if (Start->type == XML_ELEMENT_NODE) {
        const std::string nome(IdAttr);
        if (xmlChar* valor = xmlGetProp(Start, BAD_CAST nome.c_str())) {
            const bool igual = std::string_view(reinterpret_cast<const char*>(valor)) == Id;
            xmlFree(valor);
            if (igual) return Start;
        }
    }
    for (xmlNode* filho = Start->children; filho != nullptr; filho = filho->next)
        if (filho->type == XML_ELEMENT_NODE)
            if (xmlNode* achado = ElementoPorId(filho, IdAttr, Id)) return achado;
    return nullptr;
}

xmlNode* AdicionarNode(xmlDoc* Doc, std::string_view Template, std::string_view docElement,
                       const std::string& MsgNaoEncontrado) {
    TXmlErro erro;
    // The wrapper element lets a template with several top-level nodes parse as one document; it
    // is discarded further down.
    TXmlDoc temporario = ParseSeguro("<a>" + std::string(Template) + "</a>", erro);
    if (!temporario) throw EZORiDFeException("Erro ao interpretar o modelo da assinatura" + erro.Detalhe());

    xmlNode* raiz = xmlDocGetRootElement(Doc);
    xmlNode* alvo = raiz;
    const std::string_view nome = SemPrefixo(docElement);
    if (!nome.empty()) alvo = LibXmlLookUpNode(raiz, nome, "");
    if (alvo == nullptr) throw EZORiDFeException(MsgNaoEncontrado);

    // The nodes are copied for Doc because the originals die with temporario.
    xmlNode* copia = xmlDocCopyNode(xmlDocGetRootElement(temporario.get()), Doc, 1);
    if (copia == nullptr) throw EZORiDFeException(MsgNaoEncontrado);
    xmlNode* primeiro = copia->children;
    for (xmlNode* n = primeiro; n != nullptr; n = n->next) n->parent = nullptr;
    // Emptying the wrapper's links keeps xmlFreeNode from freeing the children along with it; they
    // stay linked to one another through next.
    copia->children = nullptr;
    copia->last = nullptr;
    xmlFreeNode(copia);
    // An empty template yields no nodes, so null is returned and Doc is unchanged.
    if (primeiro == nullptr) return nullptr;
    xmlAddChildList(alvo, primeiro);
    return primeiro;
}

TSchemaCompilado ObterSchema(const std::string& ArqSchema) {
    struct TEntrada {
        TSchemaCompilado compilado;
        fs::file_time_type modificado;
    };
    static std::mutex lock;
    static std::map<fs::path, TEntrada> cache;
    // The canonical path of each name asked for, resolved once: resolving walks every
    // folder of the path, where the check for a changed file is one look at the file.
    static std::map<std::string, fs::path, std::less<>> canonicos;

    // Held during compilation too, so threads asking for the same schema at once do not compile it
    // twice, though requests for other schemas also wait.
    std::lock_guard guard(lock);
    auto nome = canonicos.find(ArqSchema);
    if (nome == canonicos.end()) {
        std::error_code ec;
        nome = canonicos.emplace(ArqSchema, fs::weakly_canonical(ArqSchema, ec)).first;
    }
    const fs::path& caminho = nome->second;
    std::error_code ec;
    // With the error code a missing file does not throw; it yields a time that does not match a
    // cached one, and Compilar then reports the failure.
    const fs::file_time_type modificado = fs::last_write_time(caminho, ec);
    auto it = cache.find(caminho);
    // The copy returned shares ownership of the schema, so replacing the cache entry later does
    // not free one still in use.
    if (it != cache.end() && it->second.modificado == modificado) return it->second.compilado;
    TSchemaCompilado compilado = Compilar(caminho);
    // Only schemas that compiled are kept: a broken one is read again next time.
    if (compilado.schema) cache[caminho] = {compilado, modificado};
    return compilado;
}

// A false result has two meanings: with ContextoFalhou set nothing was validated and Erro is
// untouched; otherwise the document did not pass, or libxml2 failed while checking it.
bool ValidarContraSchema(xmlDoc* Doc, xmlSchema* Schema, TXmlErro& Erro, bool& ContextoFalhou, bool PrimeiroErro) {
    ContextoFalhou = false;
    std::unique_ptr<xmlSchemaValidCtxt, TSchemaValidFree> ctxt(xmlSchemaNewValidCtxt(Schema));
    if (!ctxt) {
        ContextoFalhou = true;
        return false;
    }
    // Must be cleared before validation, since GuardarPrimeiroErro would keep an error left from
    // an earlier call.
    Erro = {};
    xmlSchemaSetValidStructuredErrors(ctxt.get(), PrimeiroErro ? GuardarPrimeiroErro : GuardarErro, &Erro);
    return xmlSchemaValidateDoc(ctxt.get(), Doc) == 0;
}

}  // namespace zori::xml
