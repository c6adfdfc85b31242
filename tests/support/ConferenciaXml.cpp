/*
 * Parses the text with libxml2, validates it against an XSD and leaves signatures to an external
 * command. Smart pointers with libxml2's own free functions hold what the library allocates, so an
 * early return releases it too. Compiled schemas stay in one static map shared by the validations,
 * while documents and validation contexts live for a single call.
 */
#include "tests/support/ConferenciaXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

namespace quiravel::test {
namespace {

struct LiberaDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct LiberaParser {
    void operator()(xmlSchemaParserCtxt* c) const { xmlSchemaFreeParserCtxt(c); }
};
struct LiberaSchema {
    void operator()(xmlSchema* s) const { xmlSchemaFree(s); }
};
struct LiberaValidacao {
    void operator()(xmlSchemaValidCtxt* c) const { xmlSchemaFreeValidCtxt(c); }
};
using Documento = std::unique_ptr<xmlDoc, LiberaDoc>;
using Schema = std::unique_ptr<xmlSchema, LiberaSchema>;

Documento Ler(std::string_view xml) {
    return Documento(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "documento.xml", "UTF-8",
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

std::filesystem::path PastaDeSchemas() {
    const char* pasta = std::getenv("QUIRAVEL_SCHEMA_DIR");
    return pasta ? pasta : QUIRAVEL_TEST_SCHEMA_DIR;
}

// The map keeps ownership and callers borrow the pointer. A failed compilation is stored as null
// too, so the same name is not tried again, and a folder set in the environment afterwards changes
// nothing for it.
xmlSchema* SchemaCompilado(const std::string& arquivoXsd) {
    static std::map<std::string, Schema> compilados;
    auto achado = compilados.find(arquivoXsd);
    if (achado == compilados.end()) {
        const std::string caminho = (PastaDeSchemas() / arquivoXsd).string();
        std::unique_ptr<xmlSchemaParserCtxt, LiberaParser> parser(xmlSchemaNewParserCtxt(caminho.c_str()));
        achado = compilados.emplace(arquivoXsd, Schema(parser ? xmlSchemaParse(parser.get()) : nullptr)).first;
    }
    return achado->second.get();
}

}  // namespace

bool BemFormado(std::string_view xml) { return Ler(xml) != nullptr; }

std::string ErrosDeSchema(std::string_view xml, const std::string& arquivoXsd) {
    xmlSchema* schema = SchemaCompilado(arquivoXsd);
    if (!schema) return arquivoXsd + " não compilou em " + PastaDeSchemas().string();
    const Documento doc = Ler(xml);
    if (!doc) return "XML mal formado: " + std::string(xml.substr(0, 200));
    std::unique_ptr<xmlSchemaValidCtxt, LiberaValidacao> validacao(xmlSchemaNewValidCtxt(schema));
    std::string erros;
    xmlSchemaSetValidStructuredErrors(
        validacao.get(), [](void* destino, xmlErrorPtr erro) { *static_cast<std::string*>(destino) += erro->message; },
        &erros);
    // Empty text means valid to callers, so a failure that produced no message still has to give
    // some text.
    if (xmlSchemaValidateDoc(validacao.get(), doc.get()) != 0 && erros.empty()) erros = "inválido";
    return erros;
}

bool AssinaturaConfere(const std::string& caminho, std::string_view elemento) {
    // Only the exit status counts, so a missing xmlsec1 gives false just as a bad signature does.
    const std::string comando =
        "xmlsec1 --verify --insecure --id-attr:Id " + std::string(elemento) + " '" + caminho + "' > /dev/null 2>&1";
    return std::system(comando.c_str()) == 0;
}

}  // namespace quiravel::test
