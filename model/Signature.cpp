#include "model/Signature.h"

#include <limits>

#include "model/EscaparXML.h"

namespace zori {
namespace {

constexpr std::string_view cXmlDSig = "http://www.w3.org/2000/09/xmldsig#";
constexpr std::string_view cC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// Groups before which the indentation drops one more level, so that the element lines up
// as a person would indent it. The third item matches the canonicalisation transform but
// not the enveloped-signature one.
constexpr std::string_view cIgnorarIdentacao =
    "|Reference URI|SignatureMethod|Transform Algorithm=\"http://www.w3.org/TR|/Transforms|/Reference|";

constexpr int cTamanhoMaximoValor = 999;
// A certificate is as long as its chain of names and extensions makes it; real ones run
// well past a thousand Base64 characters, so its length is not a sign of a bad value.
constexpr int cTamanhoMaximoCertificado = std::numeric_limits<int>::max();

std::string Algoritmo(std::string_view elemento, std::string_view algoritmo) {
    return std::string(elemento) + " Algorithm=\"" + std::string(algoritmo) + "\"/";
}

}  // namespace

TSignature::TSignature(const TSignature& outra)
    : URI(outra.URI),
      DigestValue(outra.DigestValue),
      SignatureValue(outra.SignatureValue),
      X509Certificate(outra.X509Certificate) {}

TSignature& TSignature::operator=(const TSignature& outra) {
    URI = outra.URI;
    DigestValue = outra.DigestValue;
    SignatureValue = outra.SignatureValue;
    X509Certificate = outra.X509Certificate;
    return *this;
}

void TSignature::Clear() {
    URI.clear();
    DigestValue.clear();
    SignatureValue.clear();
    X509Certificate.clear();
}

bool TSignature::GerarXML() {
    using T = TpcnTipoCampo;
    // Each run stands alone: alerts, path and level of an earlier run must not leak in.
    Gerador.IniciarDocumento();
    Gerador.Opcoes.TagVaziaNoFormatoResumido = false;
    Gerador.FIgnorarTagIdentacao = cIgnorarIdentacao;

    Gerador.wGrupo("Signature xmlns=\"" + std::string(cXmlDSig) + "\"", "XS01");
    Gerador.wGrupo("SignedInfo", "XS02");
    Gerador.wGrupo(Algoritmo("CanonicalizationMethod", cC14N), "XS03");
    Gerador.wGrupo(Algoritmo("SignatureMethod", std::string(cXmlDSig) + "rsa-sha1"), "XS05");
    Gerador.wGrupo("Reference URI=\"" + auxiliar::EscaparTextoXML(URI) + "\"", "XS07");
    Gerador.wGrupo("Transforms", "XS10");
    Gerador.wGrupo(Algoritmo("Transform", std::string(cXmlDSig) + "enveloped-signature"), "SX12");
    Gerador.wGrupo(Algoritmo("Transform", cC14N), "SX12");
    Gerador.wGrupo("/Transforms");
    Gerador.wGrupo(Algoritmo("DigestMethod", std::string(cXmlDSig) + "sha1"), "XS15");
    Gerador.wCampo(T::tcStr, "XS17", "DigestValue", 0, cTamanhoMaximoValor, 1, DigestValue, "Digest Value", false);
    Gerador.wGrupo("/Reference");
    Gerador.wGrupo("/SignedInfo");
    Gerador.wCampo(T::tcStr, "XS18", "SignatureValue", 0, cTamanhoMaximoValor, 1, SignatureValue, "Signature Value",
                   false);
    Gerador.wGrupo("KeyInfo", "XS19");
    Gerador.wGrupo("X509Data", "XS20");
    Gerador.wCampo(T::tcStr, "XS21", "X509Certificate", 0, cTamanhoMaximoCertificado, 1, X509Certificate,
                   "X509 Certificate", false);
    Gerador.wGrupo("/X509Data");
    Gerador.wGrupo("/KeyInfo");
    Gerador.wGrupo("/Signature");
    return Gerador.ListaDeAlertas.empty();
}

}  // namespace zori
