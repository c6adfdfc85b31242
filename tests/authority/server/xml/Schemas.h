#pragma once
// The official schemas, compiled once each on first use and shared by every request.
#include "tests/authority/server/xml/Donos.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace zori::autoridade {

class TSchemas {
public:
    // pasta: the official schema folder; includes and imports resolve inside it.
    explicit TSchemas(std::filesystem::path pasta);

    // Empty when the document is valid against the schema file; otherwise the validator's
    // first complaint. Throws std::runtime_error when the schema itself cannot be compiled.
    std::string Validar(xmlDoc* documento, std::string_view arquivo);

    const std::filesystem::path& Pasta() const { return pasta_; }

private:
    xmlSchema* Compilado(std::string_view arquivo);

    std::filesystem::path pasta_;
    std::mutex lock_;
    std::map<std::string, TSchema, std::less<>> compilados_;
};

}  // namespace zori::autoridade
