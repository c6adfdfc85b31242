/*
 * Edits XML as plain text, searching for literal tags rather than parsing, so spelling and
 * prefixes must match exactly. AdicionarSignatureElement puts the empty template in before
 * signing, AjustarXMLAssinado cleans up the text a library has signed, and GetSignDigestAlgorithm
 * reads back which digest a signature uses. Signing, validation and verification raise here until
 * a derived signer supplies them. The only state is the facade reference, from which the digest is
 * read at each call.
 */
#include "security/DFeSSLXmlSignClass.h"

#include "platform/StrUtils.h"
#include "platform/ZORiDFeException.h"
#include "security/DFeSSL.h"
#include "security/SignatureTemplate.h"

#include <algorithm>

namespace zori {

std::string RemoverQuebrasDeLinha(std::string_view XML) {
    std::string out;
    out.reserve(XML.size());
    // Copied a run at a time, each kind of break found by one search that is kept until
    // passed: a text usually has no break at all, or only line feeds.
    std::size_t lf = XML.find('\n');
    std::size_t cr = XML.find('\r');
    for (std::size_t inicio = 0; inicio < XML.size();) {
        // An absent break is npos, the largest value, so the minimum falls back to the text's end.
        // For "a", CR, LF, "b" the runs are "a", an empty one, then "b".
        const std::size_t fim = std::min({lf, cr, XML.size()});
        out.append(XML.substr(inicio, fim - inicio));
        inicio = fim + 1;
        // Only a position already passed is searched again. npos is never below inicio, so a kind
        // of break that is absent costs a single scan.
        if (lf < inicio) lf = XML.find('\n', inicio);
        if (cr < inicio) cr = XML.find('\r', inicio);
    }
    return out;
}

TDFeSSLXmlSignClass::TDFeSSLXmlSignClass(TDFeSSL& ADFeSSL) : FpDFeSSL(ADFeSSL) {}

TDFeSSLXmlSignClass::~TDFeSSLXmlSignClass() = default;

std::string TDFeSSLXmlSignClass::Assinar(const std::string&, std::string_view, std::string_view, std::string_view,
                                         std::string_view, std::string_view, std::string_view, std::string_view) {
    throw EZORiDFeException(std::string(NomeClasse()) + ".Assinar, não implementado");
}

bool TDFeSSLXmlSignClass::Validar(const std::string&, const std::string&, std::string& MsgErro) {
    // Emptied before raising so the caller's variable keeps no message from an earlier call.
    MsgErro.clear();
    throw EZORiDFeException("\"Validar\" não suportado em: " + std::string(NomeClasse()));
}

bool TDFeSSLXmlSignClass::VerificarAssinatura(const std::string&, std::string& MsgErro, std::string_view,
                                              std::string_view, std::string_view, std::string_view, std::string_view) {
    MsgErro.clear();
    throw EZORiDFeException("\"ValidarAssinatura\" não suportado em: " + std::string(NomeClasse()));
}

std::string TDFeSSLXmlSignClass::AdicionarSignatureElement(const std::string& ConteudoXML, bool AddX509Data,
                                                           std::string_view docElement, std::string_view IdSignature,
                                                           std::string_view IdAttr, std::string_view IdSignatureValue) {
    const std::string uri = EncontrarURI(ConteudoXML, docElement, IdAttr);
    const std::string fechamento = "</" + std::string(docElement) + ">";
    // The last match is taken so that an inner element of the same name does not receive the
    // signature. docElement needs its prefix, if the document uses one.
    const std::size_t pos = ConteudoXML.rfind(fechamento);
    if (pos == std::string::npos) throw EZORiDFeException("Não encontrei final do elemento: " + fechamento);
    return ConteudoXML.substr(0, pos) +
           SignatureElement(uri, AddX509Data, IdSignature, FpDFeSSL.SSLDgst(), IdSignatureValue) +
           ConteudoXML.substr(pos);
}

std::string TDFeSSLXmlSignClass::AjustarXMLAssinado(const std::string& ConteudoXML, std::string_view X509DER) {
    std::string xml = XmlEhUTF8(ConteudoXML) ? ConteudoXML : RemoverDeclaracaoXML(ConteudoXML);
    xml = RemoverQuebrasDeLinha(xml);

    // Later steps work from the last signature value onward; a text without one gets only the
    // declaration and line-break treatment.
    const std::size_t assinatura = xml.rfind("<SignatureValue>");
    if (assinatura == std::string::npos) return xml;

    if (X509DER.empty()) {
        // A chain written by the library is reduced to its last certificate.
        const std::size_t primeiro = xml.find("<X509Certificate>", assinatura);
        const std::size_t ultimo = xml.rfind("<X509Certificate>");
        // Erasing from the first opening tag to the last drops all entries but the final one: A,
        // B, C becomes C. With a single certificate both positions are equal and nothing is
        // erased.
        if (primeiro != std::string::npos && ultimo > primeiro) xml.erase(primeiro, ultimo - primeiro);
    } else {
        // Inserted verbatim as element text, so X509DER must already be Base64, not raw DER bytes.
        const std::string certificado = "<X509Certificate>" + std::string(X509DER) + "</X509Certificate>";
        const std::size_t x509 = xml.find("<X509Data>", assinatura);
        const std::size_t x509Fim = xml.rfind("</X509Data>");
        const std::size_t keyInfo = xml.find("<KeyInfo>", assinatura);
        const std::size_t keyInfoFim = xml.rfind("</KeyInfo>");
        // An existing X509Data has its content replaced; failing that, the whole content of
        // KeyInfo is replaced by a new X509Data. With neither element present the certificate is
        // not inserted.
        if (x509 != std::string::npos && x509Fim != std::string::npos && x509Fim > x509) {
            const std::size_t conteudo = x509 + std::string_view("<X509Data>").size();
            xml.replace(conteudo, x509Fim - conteudo, certificado);
        } else if (keyInfo != std::string::npos && keyInfoFim != std::string::npos && keyInfoFim > keyInfo) {
            const std::size_t conteudo = keyInfo + std::string_view("<KeyInfo>").size();
            xml.replace(conteudo, keyInfoFim - conteudo, "<X509Data>" + certificado + "</X509Data>");
        }
    }

    // Values a library wrapped or padded with blanks become one unbroken Base64 run.
    const std::size_t inicio = xml.rfind("<SignatureValue>");
    // The range runs from the signature value to the end of KeyInfo. The value signs SignedInfo,
    // which precedes it, and the enveloped transform leaves the Signature out of the document
    // digest, so removing blanks here keeps the signature valid.
    const std::size_t fim = xml.find("</KeyInfo>", inicio);
    if (inicio != std::string::npos && fim != std::string::npos) {
        // Only text is touched: a blank inside a tag separates its attributes.
        std::string trecho;
        bool dentroDeTag = false;
        for (std::size_t i = inicio; i < fim; ++i) {
            const char c = xml[i];
            if (c == '<') dentroDeTag = true;
            if (c == '>') dentroDeTag = false;
            // "AB CD" becomes "ABCD", while the space before an Id attribute stays. Line breaks
            // are already gone, so only spaces and tabs remain to drop.
            if (dentroDeTag || (c != ' ' && c != '\t')) trecho += c;
        }
        xml.replace(inicio, fim - inicio, trecho);
    }
    return xml;
}

TSSLDgst TDFeSSLXmlSignClass::GetSignDigestAlgorithm(std::string_view XML) {
    // The Algorithm attribute of the SignatureMethod element, whatever its prefix.
    std::string_view algoritmo;
    const std::size_t metodo = XML.find("SignatureMethod");
    if (metodo != std::string_view::npos) {
        constexpr std::string_view kAtributo = "Algorithm=\"";
        const std::size_t fimTag = XML.find('>', metodo);
        const std::size_t atributo = XML.find(kAtributo, metodo);
        // The bound at the tag's end keeps the Algorithm of a later element, such as DigestMethod,
        // from being taken when this one has none.
        if (atributo != std::string_view::npos && atributo < fimTag) {
            const std::size_t inicio = atributo + kAtributo.size();
            const std::size_t fim = XML.find('"', inicio);
            if (fim != std::string_view::npos) algoritmo = XML.substr(inicio, fim - inicio);
        }
    }
    std::string fragmento;
    bool achou = false;
    // XML Signature defines rsa-sha1 in the base namespace and the SHA-2 variants in the "more"
    // one, so both prefixes are tried. What follows the prefix is lowercased, making RSA-SHA256
    // equal to rsa-sha256. An empty algoritmo matches neither.
    for (std::string_view ns : {kXmlDSigNamespace, kXmlDSigMoreNamespace}) {
        if (algoritmo.substr(0, ns.size()) == ns) {
            fragmento = LowerCase(algoritmo.substr(ns.size()));
            achou = true;
            break;
        }
    }
    // Covers a missing attribute as well as a foreign namespace; a known namespace with another
    // name, such as rsa-sha384, reaches the final raise instead.
    if (!achou) throw EZORiDFeException("Não foi possivel recuperar o \"Digest Algorithm\" do XML");
    if (fragmento == "rsa-sha1") return TSSLDgst::dgstSHA1;
    if (fragmento == "rsa-sha256") return TSSLDgst::dgstSHA256;
    if (fragmento == "rsa-sha512") return TSSLDgst::dgstSHA512;
    throw EZORiDFeException("Digest Algorithm, \"" + fragmento + "\" não suportado");
}

}  // namespace zori
