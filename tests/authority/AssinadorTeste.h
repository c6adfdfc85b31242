#pragma once
// Signs test messages with xmlsec directly, the way the authority requires (enveloped,
// canonical XML 1.0, RSA-SHA1, the signer's certificate in KeyInfo), so that the double's
// tests need none of the project's signers.
#include "tests/support/TestPki.h"

#include <string>
#include <string_view>

namespace zori::test {

// The XML text with a Signature appended to the parent of its first element named elemento
// (infNFe, infEvento, infInut), over that element's Id; without an XML declaration.
std::string AssinarTeste(const std::string& xml, std::string_view elemento,
                         const TCertificadoTeste& certificado = CertEmpresa());

// Whether every signature over elements of that name in the XML text verifies, checked by the
// xmlsec1 program (apart from the double and the tests' own code); the certificate chain is
// not checked.
bool AssinaturaConfere(const std::string& xml, std::string_view elemento);

}  // namespace zori::test
