#pragma once
// Independent checks of the XML the tests produce: well-formedness, validity against one
// file of the official schema folder (QUIRAVEL_SCHEMA_DIR, else the build's schema folder),
// and the signature as the xmlsec1 command sees it. libxml2 reads without network access;
// each schema is compiled once per test program.
#include <string>
#include <string_view>

namespace quiravel::test {

// Whether the text is one well-formed XML document.
bool BemFormado(std::string_view xml);

// libxml2's messages for `xml` against the schema file `arquivoXsd` (a name in the schema
// folder, such as "procNFe_v4.00.xsd"); empty when the text is valid. A text that is not
// well-formed or a schema that does not compile gives a message saying so.
std::string ErrosDeSchema(std::string_view xml, const std::string& arquivoXsd);

// Whether `xmlsec1 --verify` accepts the enveloped signature of the file, the signed
// element's Id attribute declared for `elemento` ("infNFe"); the certificate itself is not
// checked against a CA (--insecure).
bool AssinaturaConfere(const std::string& caminho, std::string_view elemento);

}  // namespace quiravel::test
