/*
 * Builds the unfilled Signature element as text and finds the identifier its Reference names. The
 * digest choice is first turned into algorithm identifiers, then the element is assembled in one
 * pass in the order XML-DSig requires, with digest, signature value and certificate left blank for
 * the signer. Both functions work on plain text without parsing XML, so what is inserted must
 * already be valid markup.
 */
#include "security/SignatureTemplate.h"

#include "platform/ZORiDFeException.h"

namespace zori {
namespace {

struct TAlgoritmos {
    std::string method;
    std::string digest;
};

TAlgoritmos AlgoritmosDe(TSSLDgst Digest) {
    switch (Digest) {
        case TSSLDgst::dgstSHA256:
            return {std::string(kXmlDSigMoreNamespace) + "rsa-sha256", std::string(kXmlEncNamespace) + "sha256"};
        case TSSLDgst::dgstSHA512:
            return {std::string(kXmlDSigMoreNamespace) + "rsa-sha512", std::string(kXmlEncNamespace) + "sha512"};
        // Any other digest value, not just the SHA-1 ones, gets the SHA-1 pair.
        default: return {std::string(kXmlDSigNamespace) + "rsa-sha1", std::string(kXmlDSigNamespace) + "sha1"};
    }
}

std::string ElementoVazio(std::string_view nome, std::string_view algoritmo) {
    std::string s = "<";
    s += nome;
    s += " Algorithm=\"";
    s += algoritmo;
    s += "\" />";
    return s;
}

}  // namespace

std::string SignatureElement(std::string_view URI, bool AddX509Data, std::string_view IdSignature, TSSLDgst Digest,
                             std::string_view IdSignatureValue) {
    const TAlgoritmos alg = AlgoritmosDe(Digest);
    std::string s;
    s.reserve(1024);
    s += "<Signature xmlns=\"";
    s += kXmlDSigNamespace;
    s += "\"";
    // A non-empty value must begin with a space, because it lands right after the closing quote of
    // xmlns.
    s += IdSignature;
    s += "><SignedInfo>";
    s += ElementoVazio("CanonicalizationMethod", kC14NAlgorithm);
    s += ElementoVazio("SignatureMethod", alg.method);
    s += "<Reference URI=\"";
    if (!URI.empty()) {
        s += "#";
        s += URI;
    }
    s += "\"><Transforms>";
    // Transforms apply in order: the Signature is taken out of the document first, then the rest
    // is canonicalized into the bytes that are digested.
    s += ElementoVazio("Transform", kEnvelopedSignatureAlgorithm);
    s += ElementoVazio("Transform", kC14NAlgorithm);
    s += "</Transforms>";
    s += ElementoVazio("DigestMethod", alg.digest);
    s += "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue";
    s += IdSignatureValue;
    s += "></SignatureValue><KeyInfo>";
    if (AddX509Data) s += "<X509Data><X509Certificate></X509Certificate></X509Data>";
    s += "</KeyInfo></Signature>";
    return s;
}

std::string EncontrarURI(std::string_view AXML, std::string_view docElement, std::string_view IdAttr) {
    const std::string atributo = std::string(IdAttr.empty() ? "Id" : IdAttr) + "=";
    std::size_t inicio = 0;
    if (!docElement.empty()) {
        inicio = AXML.find("<" + std::string(docElement));
        if (inicio == std::string_view::npos) return {};
    }
    const std::size_t pos = AXML.find(atributo, inicio);
    if (pos == std::string_view::npos) return {};
    const std::size_t abre = AXML.find('"', pos + 1);
    if (abre == std::string_view::npos) throw EZORiDFeException("Não encontrei inicio do URI: aspas inicial");
    const std::size_t fecha = AXML.find('"', abre + 1);
    if (fecha == std::string_view::npos) throw EZORiDFeException("Não encontrei inicio do URI: aspas final");
    // With Id="N35" at position 11, the quotes are at 14 and 18, so 18 - 14 - 1 = 3 characters
    // from 15 on give N35.
    return std::string(AXML.substr(abre + 1, fecha - abre - 1));
}

}  // namespace zori
