#pragma once
// TSignature: the four variable parts of an enveloped XML digital signature and the writer
// of the complete Signature element around them (RSA with SHA-1, one reference with the
// enveloped-signature and Canonical XML 1.0 transforms).
//
// The signing step fills the values from the signed XML; the document writer then writes
// the element back with GerarXML, so that a regenerated document keeps its signature.
#include <string>

#include "model/Gerador.h"

namespace zori {

class TSignature {
public:
    TGerador Gerador;             // GerarXML writes into Gerador.ArquivoFormatoXML
    std::string URI;              // "#" + the Id of the signed element
    std::string DigestValue;      // Base64
    std::string SignatureValue;   // Base64
    std::string X509Certificate;  // Base64 DER of the signing certificate

    TSignature() = default;
    // Copies the four values; each object keeps its own generator.
    TSignature(const TSignature& outra);
    TSignature& operator=(const TSignature& outra);

    void Clear();
    void Assign(const TSignature& Source) { *this = Source; }

    // Writes the element into Gerador.ArquivoFormatoXML, replacing what was there, and
    // returns true when this run raised no alert. Empty values still give their elements.
    // The caller may set Gerador.Opcoes.IdentarXML first to get one element per line.
    bool GerarXML();
};

}  // namespace zori
