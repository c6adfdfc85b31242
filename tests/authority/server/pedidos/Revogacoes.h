#pragma once
// The certificates the authorities have revoked, as their revocation lists (CRL) name them:
// the double is given the lists at start and refuses a revoked transmitter (284) or signer
// (294).
#include "tests/authority/server/xml/Donos.h"

#include <string>
#include <vector>

namespace zori::autoridade {

class TRevogacoes {
public:
    // Lists in PEM, one or more, each signed by its issuer; empty: nothing revoked. Throws
    // std::invalid_argument for a text that holds none, or a list its issuer did not sign
    // among the trusted authorities given (PEM).
    TRevogacoes(const std::string& crlsPem, const std::string& casPem);

    // Whether a list of the certificate's issuer names its serial number.
    bool Revogado(X509* certificado) const;
    // The same for a certificate in DER; false for one that cannot be read.
    bool RevogadoDer(const std::string& der) const;

private:
    std::vector<TCrl> listas_;
};

}  // namespace zori::autoridade
