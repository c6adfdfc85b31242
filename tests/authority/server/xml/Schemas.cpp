/*
 * Validates documents against schema files, compiling each file on first use and keeping it in a
 * map. Validar asks Compilado for the shared schema and then works with a validation context of
 * its own, so only the lookup and the compilation run under the lock.
 */
#include "tests/authority/server/xml/Schemas.h"

#include <stdexcept>

namespace zori::autoridade {
namespace {

void GuardarPrimeiroErro(void* destino, xmlErrorPtr erro) {
    auto* texto = static_cast<std::string*>(destino);
    if (!texto->empty() || erro == nullptr || erro->message == nullptr) return;
    *texto = erro->message;
    while (!texto->empty() && (texto->back() == '\n' || texto->back() == ' ')) texto->pop_back();
}

}  // namespace

TSchemas::TSchemas(std::filesystem::path pasta) : pasta_(std::move(pasta)) {}

// The lock stays held while compiling, so two threads cannot compile the same file twice. The
// returned pointer stays valid because map entries do not move and none is erased. A failed
// compilation throws before the emplace, so the next call tries again.
xmlSchema* TSchemas::Compilado(std::string_view arquivo) {
    std::lock_guard guarda(lock_);
    if (const auto it = compilados_.find(arquivo); it != compilados_.end()) return it->second.get();
    const std::string caminho = (pasta_ / arquivo).string();
    std::string erro;
    TLeitorSchema leitor(xmlSchemaNewParserCtxt(caminho.c_str()));
    if (!leitor) throw std::runtime_error("schema não encontrado: " + caminho);
    xmlSchemaSetParserStructuredErrors(leitor.get(), GuardarPrimeiroErro, &erro);
    TSchema schema(xmlSchemaParse(leitor.get()));
    if (!schema) throw std::runtime_error("schema não compilou: " + caminho + ": " + erro);
    return compilados_.emplace(std::string(arquivo), std::move(schema)).first->second.get();
}

std::string TSchemas::Validar(xmlDoc* documento, std::string_view arquivo) {
    TValidadorSchema validador(xmlSchemaNewValidCtxt(Compilado(arquivo)));
    if (!validador) throw std::runtime_error("sem memória para validar");
    std::string erro;
    xmlSchemaSetValidStructuredErrors(validador.get(), GuardarPrimeiroErro, &erro);
    const int resultado = xmlSchemaValidateDoc(validador.get(), documento);
    if (resultado == 0) return {};
    // A non-zero result may come without a message; the code then stands in, as in "documento
    // inválido (-1)", so that an empty return still means valid.
    return erro.empty() ? "documento inválido (" + std::to_string(resultado) + ")" : erro;
}

}  // namespace zori::autoridade
