#pragma once
// The enveloped XML-DSig Signature template that every signer inserts and fills, and the
// lookup of the identifier its Reference points at.
#include "security/SSLTypes.h"

#include <string>
#include <string_view>

namespace zori {

// XML-DSig and related algorithm identifiers used by the template and the signers.
inline constexpr std::string_view kXmlDSigNamespace = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr std::string_view kXmlDSigMoreNamespace = "http://www.w3.org/2001/04/xmldsig-more#";
inline constexpr std::string_view kXmlEncNamespace = "http://www.w3.org/2001/04/xmlenc#";
inline constexpr std::string_view kC14NAlgorithm = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
inline constexpr std::string_view kEnvelopedSignatureAlgorithm =
    "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

// The empty Signature element, without whitespace between elements. URI empty gives
// URI=""; otherwise "#" + URI. IdSignature and IdSignatureValue are inserted verbatim
// into the Signature and SignatureValue start tags. With AddX509Data, KeyInfo holds an
// empty X509Data/X509Certificate; otherwise KeyInfo is empty. Never fails.
std::string SignatureElement(std::string_view URI, bool AddX509Data, std::string_view IdSignature, TSSLDgst Digest,
                             std::string_view IdSignatureValue);

// The identifier that the Reference of a signature over AXML should point at: the value,
// in double quotes, of the first IdAttr ("Id" when empty) attribute at or after the first
// "<" + docElement (the start of the text when docElement is empty). Empty when the element
// or the attribute is absent. Raises EZORiDFeException "Não encontrei inicio do URI: aspas
// inicial" / "... aspas final" when a double quote is missing.
std::string EncontrarURI(std::string_view AXML, std::string_view docElement, std::string_view IdAttr);

}  // namespace zori
