/*
 * Collects the enumerated values of a schema element by parsing the XSD files with libxml2 and
 * querying them with XPath. EnumeracaoXsd loads the named file and its includes into a
 * ConjuntoDeSchemas, finds the elements in the first document and merges their values. The values
 * come from the element's inline type or, failing that, from a named type searched in all loaded
 * documents. The documents own the nodes, so the set must outlive every node pointer taken from
 * it.
 */
#include "tests/model/EnumeracaoXsd.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zori::teste {
namespace {

struct LiberaDocumento {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct LiberaContexto {
    void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
};
struct LiberaResultado {
    void operator()(xmlXPathObject* o) const { xmlXPathFreeObject(o); }
};
using Documento = std::unique_ptr<xmlDoc, LiberaDocumento>;
using Contexto = std::unique_ptr<xmlXPathContext, LiberaContexto>;
using Resultado = std::unique_ptr<xmlXPathObject, LiberaResultado>;

std::string Atributo(xmlNode* no, const char* nome) {
    // xmlGetProp returns a copy that the caller must free, or null when the attribute is absent,
    // which becomes an empty string here.
    std::unique_ptr<xmlChar, decltype(xmlFree)> valor(xmlGetProp(no, reinterpret_cast<const xmlChar*>(nome)), xmlFree);
    return valor ? reinterpret_cast<const char*>(valor.get()) : std::string{};
}

// The nodes that an XPath expression selects, relative to `no` (the document when null).
std::vector<xmlNode*> Selecionar(xmlDoc* doc, const std::string& expressao, xmlNode* no = nullptr) {
    Contexto contexto(xmlXPathNewContext(doc));
    // XPath 1.0 does not use the document's default namespace, so the "xs" prefix has to be
    // registered in each context before the query runs.
    xmlXPathRegisterNs(contexto.get(), BAD_CAST "xs", BAD_CAST "http://www.w3.org/2001/XMLSchema");
    if (no) contexto->node = no;
    Resultado resultado(xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expressao.c_str()), contexto.get()));
    std::vector<xmlNode*> nos;
    if (resultado && resultado->nodesetval)
        for (int i = 0; i < resultado->nodesetval->nodeNr; ++i) nos.push_back(resultado->nodesetval->nodeTab[i]);
    // The pointers stay valid after the XPath result is freed, because the nodes belong to the
    // document.
    return nos;
}

// One schema file with every file it includes, read without network access.
class ConjuntoDeSchemas {
public:
    explicit ConjuntoDeSchemas(const std::string& arquivo) { Carregar(arquivo); }

    std::set<std::string> Valores(xmlDoc* doc, xmlNode* elemento) {
        std::set<std::string> valores;
        for (auto* e : Selecionar(doc, "xs:simpleType/xs:restriction/xs:enumeration", elemento))
            valores.insert(Atributo(e, "value"));
        const std::string tipo = Atributo(elemento, "type");
        // The named type is consulted only when the element has no inline enumeration. An element
        // limited by a pattern alone ends with an empty set, not an error.
        if (valores.empty() && !tipo.empty()) valores = ValoresDoTipo(tipo);
        return valores;
    }

    const std::vector<Documento>& Documentos() const { return documentos_; }

private:
    void Carregar(const std::string& arquivo) {
        // A file reached by several includes is loaded once, recognised by the path that libxml2
        // keeps as its URL.
        for (const auto& d : documentos_)
            if (d->URL && PastaSchemas() / arquivo == std::filesystem::path(reinterpret_cast<const char*>(d->URL)))
                return;
        const auto caminho = (PastaSchemas() / arquivo).string();
        Documento doc(xmlReadFile(caminho.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR));
        if (!doc) throw std::runtime_error("cannot read schema " + caminho);
        auto* bruto = doc.get();
        // Stored before the includes are followed, so a schema that includes this one back finds
        // it in the list and the recursion ends. The raw pointer stays valid when the vector
        // grows, since only the owning pointers move.
        documentos_.push_back(std::move(doc));
        for (auto* inclusao : Selecionar(bruto, "/xs:schema/xs:include | /xs:schema/xs:import")) {
            const std::string local = Atributo(inclusao, "schemaLocation");
            // Includes with no location or no file in the folder are skipped, while a file that
            // exists but cannot be parsed throws.
            if (!local.empty() && std::filesystem::exists(PastaSchemas() / local)) Carregar(local);
        }
    }

    std::set<std::string> ValoresDoTipo(const std::string& tipo) {
        for (const auto& doc : documentos_) {
            for (auto* simples : Selecionar(doc.get(), "/xs:schema/xs:simpleType[@name='" + tipo + "']")) {
                std::set<std::string> valores;
                for (auto* e : Selecionar(doc.get(), "xs:restriction/xs:enumeration", simples))
                    valores.insert(Atributo(e, "value"));
                if (!valores.empty()) return valores;
                for (auto* restricao : Selecionar(doc.get(), "xs:restriction", simples)) {
                    const std::string base = Atributo(restricao, "base");
                    // A type without enumerations of its own takes those of its base, step by
                    // step, until the base is a built-in "xs:" type.
                    if (!base.starts_with("xs:")) return ValoresDoTipo(base);
                }
            }
        }
        return {};
    }

    std::vector<Documento> documentos_;
};

}  // namespace

std::filesystem::path PastaSchemas() {
    // An empty variable counts as unset.
    if (const char* pasta = std::getenv("QUIRAVEL_SCHEMA_DIR"); pasta && *pasta) return pasta;
    return QUIRAVEL_TEST_SCHEMA_DIR;
}

std::set<std::string> EnumeracaoXsd(const std::string& arquivo, std::string_view elemento, std::string_view dentroDe) {
    ConjuntoDeSchemas schemas(arquivo);
    std::string expressao = "//xs:element[@name='" + std::string(elemento) + "']";
    // For "mod" inside "refECF" this gives
    // //xs:element[@name='mod'][ancestor::xs:element[@name='refECF']], which matches at any depth
    // below the parent.
    if (!dentroDe.empty()) expressao += "[ancestor::xs:element[@name='" + std::string(dentroDe) + "']]";
    // The requested file is loaded first, so it is at the front. Elements are searched only there;
    // the included files serve to resolve types.
    auto* principal = schemas.Documentos().front().get();
    const auto elementos = Selecionar(principal, expressao);
    if (elementos.empty())
        throw std::runtime_error("no element " + std::string(elemento) + " in " + std::string(dentroDe) + " of " +
                                 arquivo);
    std::set<std::string> valores;
    for (auto* e : elementos) valores.merge(schemas.Valores(principal, e));
    return valores;
}

}  // namespace zori::teste
