/*
 * Signs, validates and verifies XML through MSXML's DOM and digital-signature objects, with the
 * private key taken from a CryptoAPI key container. Signing brings up COM, loads the certificate,
 * prepares a document that holds a signature template, selects that node, obtains a key and lets
 * MSXML fill the template in. The key comes straight from the CryptoAPI back end's context or from
 * a certificate imported once and kept in FChaveImportada. The signed tree goes to
 * FUltimoAssinado, where the schema check looks for it first.
 */
#include "security/DFeSSLXmlSignMsXml.h"

#include "platform/Charset.h"
#include "platform/StrUtils.h"
#include "platform/ZORiDFeException.h"
#include "platform/windows/wincrypt/PFX.h"
#include "security/DFeSSL.h"
#include "security/DFeWinCrypt.h"
#include "security/SignatureTemplate.h"
#include "security/WinCryptCertificado.h"

#include <algorithm>

namespace zori {

// The loaded certificate as a CryptoAPI context with its key container: the CryptoAPI back
// end's own, or the certificate another back end holds imported into a memory store.
struct TContextoDaChave {
    // The order of the members matters: they are destroyed in reverse, so the context is released
    // before the store it came from. The store stays empty when the context is a duplicate of the
    // back end's own.
    wincrypt::TStoreHandle store;
    wincrypt::TContextoHandle contexto;
};

namespace {

// The prefix ds resolves only because VerificarValoresPadrao puts its declaration into the search
// namespaces; the two have to change together.
constexpr std::string_view kSignatureNodePadrao = ".//ds:Signature";
constexpr std::string_view kProvedorRsaCompleto = "Microsoft Enhanced Cryptographic Provider v1.0";

std::string DeclaracaoDs() { return "xmlns:ds=\"" + std::string(kXmlDSigNamespace) + "\""; }

void ConferirCom(const com::TComInicializado& inicializacao) {
    // Only E_FAIL stops the work. Other answers pass, such as S_FALSE, which COM gives for a
    // thread that is already initialised.
    if (inicializacao.Resultado() == com::E_FAIL) throw EZORiDFeException("Erro ao inicializar biblioteca COM");
}

// Where char is signed, bytes from 0x80 up are negative and would pass the comparison, hence the
// cast.
bool EhAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// The text as the documents are written: in the system's 8-bit code page, without line breaks.
// ASCII passes the code page unchanged, so only the runs of other bytes make the round trip;
// a run ends at an ASCII byte, which no multi-byte sequence contains, so each run converts as
// it would within the whole text.
std::string TextoParaAssinar(const std::string& ConteudoXML) {
    const std::string_view texto(ConteudoXML);
    std::string out;
    out.reserve(texto.size());
    // Each turn copies one ASCII run and then converts one run of other bytes. For "ação" in UTF-8
    // the first turn copies "a" and converts the four bytes C3 A7 C3 A3 together; the second
    // copies "o" and finds nothing to convert. Every turn advances by at least one byte, so the
    // loop ends.
    for (std::size_t inicio = 0; inicio < texto.size();) {
        std::size_t fim = inicio;
        while (fim < texto.size() && EhAscii(texto[fim])) ++fim;
        out += RemoverQuebrasDeLinha(texto.substr(inicio, fim - inicio));
        inicio = fim;
        while (fim < texto.size() && !EhAscii(texto[fim])) ++fim;
        if (fim > inicio) out += Windows1252ToUtf8(Utf8ToWindows1252(texto.substr(inicio, fim - inicio)));
        inicio = fim;
    }
    return out;
}

// Changes A to Z only, whatever the locale; bytes of multi-byte characters come back as they are.
char MinusculaAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Whether the text holds Trecho in any letter case of ASCII (Trecho in lower case, not empty).
bool ContemSemCaixa(std::string_view Texto, std::string_view Trecho) {
    // The first character is searched for exactly as given and only the rest ignores case, so
    // Trecho has to begin with a character that has no case. "<signature" does, and so finds
    // "<Signature" and "<SIGNATURE".
    for (std::size_t p = Texto.find(Trecho.front()); p != std::string_view::npos;
         p = Texto.find(Trecho.front(), p + 1)) {
        // Too little text is left here and later positions have even less, so the search can stop.
        // This also keeps the index p + i below inside the text.
        if (Texto.size() - p < Trecho.size()) return false;
        std::size_t i = 1;
        while (i < Trecho.size() && MinusculaAscii(Texto[p + i]) == Trecho[i]) ++i;
        if (i == Trecho.size()) return true;
    }
    return false;
}

TContextoDaChave ContextoDoBackEnd(const TDFeWinCrypt& winCrypt) {
    TContextoDaChave r;
    // Duplicating adds a reference to the context, so the handle here releases its own and the
    // back end keeps the one it holds.
    r.contexto.reset(wincrypt::CertDuplicateCertificateContext(winCrypt.Certificado()));
    return r;
}

TContextoDaChave ContextoImportado(std::shared_ptr<const http::TCertContext> aberto) {
    TContextoDaChave r;
    r.store.reset(wincrypt::ImportarPFXAberto(std::move(aberto), wincrypt::CRYPT_EXPORTABLE));
    // With a null predecessor the enumeration returns the store's first certificate, or null for
    // an empty store, which ChaveDoContexto answers with no key.
    r.contexto.reset(wincrypt::CertEnumCertificatesInStore(r.store.get(), nullptr));
    return r;
}

}  // namespace

TDFeSSLXmlSignMsXml::TDFeSSLXmlSignMsXml(TDFeSSL& ADFeSSL) : TDFeSSLXmlSignClass(ADFeSSL) {}

void TDFeSSLXmlSignMsXml::VerificarValoresPadrao(std::string& SignatureNode, std::string& SelectionNamespaces) const {
    if (SignatureNode.empty()) SignatureNode = kSignatureNodePadrao;
    // Namespaces passed as xmlns:a="x" come out as the ds declaration, a space and xmlns:a="x". A
    // value that already starts with the declaration is left alone, so calling this twice changes
    // nothing.
    const std::string ds = DeclaracaoDs();
    if (SelectionNamespaces.empty())
        SelectionNamespaces = ds;
    else if (SelectionNamespaces.rfind(ds, 0) != 0)
        SelectionNamespaces = ds + " " + SelectionNamespaces;
}

std::unique_ptr<msxml::TDOMDocument50> TDFeSSLXmlSignMsXml::PrepararDocumento(
    const std::string& ConteudoXML, std::string_view docElement, std::string& SignatureNode,
    std::string& SelectionNamespaces, std::string_view IdSignature, std::string_view IdAttr,
    std::string_view IdSignatureValue) {
    DFeSSL().CarregarCertificadoSeNecessario();
    std::string texto = TextoParaAssinar(ConteudoXML);
    VerificarValoresPadrao(SignatureNode, SelectionNamespaces);
    // A signature already in the text is reused only with the default node path. With a path of
    // the caller's own a fresh template is added even if the text holds a signature. The test is
    // made after the defaults are filled in, so an empty SignatureNode counts as the default.
    const bool assinaturaExistente = ContemSemCaixa(texto, "<signature") && SignatureNode == kSignatureNodePadrao;
    if (!assinaturaExistente)
        texto = AdicionarSignatureElement(texto, false, docElement, IdSignature, IdAttr, IdSignatureValue);

    auto documento = std::make_unique<msxml::TDOMDocument50>();
    // These are set before loadXML because they govern the parse: it must be finished when the
    // call returns, and white space between elements must survive, as it counts in the digest.
    documento->async = false;
    documento->validateOnParse = false;
    documento->preserveWhiteSpace = true;
    if (!documento->loadXML(texto)) throw EZORiDFeException("Não foi possível carregar XML\r\n" + texto);
    // Has to come before a caller selects the signature node, since the path uses the ds prefix.
    documento->setProperty("SelectionNamespaces", SelectionNamespaces);
    return documento;
}

msxml::IXMLDSigKey TDFeSSLXmlSignMsXml::CriarChave(msxml::TMXDigitalSignature50& Assinatura, int ProviderType,
                                                   const std::string& ProviderName, const std::string& ContainerName,
                                                   const std::string& ProvedorDaNovaTentativa) {
    try {
        return Assinatura.createKeyFromCSP(ProviderType, ProviderName, ContainerName, 0);
    } catch (const com::EOleException& e) {
        // The retry is meant for one failure only, so both phrases must appear in the message,
        // compared in lower case. Other errors give a null key at once, and each caller raises its
        // own message for that.
        const std::string mensagem = LowerCase(e.what());
        if (mensagem.find("provider type") == std::string::npos || mensagem.find("not supported") == std::string::npos)
            return nullptr;
    }
    try {
        // The container stays the same; only the provider's type and name change.
        return Assinatura.createKeyFromCSP(static_cast<int>(wincrypt::PROV_RSA_FULL), ProvedorDaNovaTentativa,
                                           ContainerName, 0);
    } catch (const com::EOleException&) {
        return nullptr;
    }
}

std::string TDFeSSLXmlSignMsXml::AssinarETratar(msxml::TMXDigitalSignature50& Assinatura,
                                                const msxml::IXMLDSigKey& Chave, const msxml::TDOMDocument50& Documento,
                                                std::string_view X509DER) {
    if (!Assinatura.sign(Chave, msxml::CERTIFICATES)) throw EZORiDFeException("Assinatura Falhou.");
    return AjustarXMLAssinado(Documento.xml(), X509DER);
}

msxml::IXMLDSigKey TDFeSSLXmlSignMsXml::ChaveDoContexto(msxml::TMXDigitalSignature50& Assinatura,
                                                        const TContextoDaChave& Contexto) {
    if (!Contexto.contexto) return nullptr;
    wincrypt::DWORD tipo = 0;
    std::string provedor, recipiente;
    // Fills type, provider and container from the certificate's key information; CriarChave opens
    // the key by these names, not by the certificate.
    winapi::GetProviderInfo(Contexto.contexto.get(), tipo, provedor, recipiente);
    return CriarChave(Assinatura, static_cast<int>(tipo), provedor, recipiente, std::string(kProvedorRsaCompleto));
}

msxml::IXMLDSigKey TDFeSSLXmlSignMsXml::ChaveDoCertificado(msxml::TMXDigitalSignature50& Assinatura) {
    // The temporary context lives until the end of this statement, so it is still valid while the
    // key is being created. Nothing is cached on this path.
    if (const auto* winCrypt = dynamic_cast<const TDFeWinCrypt*>(&DFeSSL().SSLCryptClass()))
        return ChaveDoContexto(Assinatura, ContextoDoBackEnd(*winCrypt));
    std::string motivo;
    std::shared_ptr<const http::TCertContext> aberto = DFeSSL().CertContextCertificado(motivo);
    if (!aberto) return nullptr;
    // The test compares pointers, not certificate contents: the kept key holds only while the
    // facade hands out the same object. Keeping aberto in the cache also stops its address from
    // being reused by another certificate.
    if (FChaveImportada.aberto == aberto && FChaveImportada.chave) return FChaveImportada.chave;
    // The old entry is dropped before the new import, so a failure in between leaves an empty
    // cache, not a key of the previous certificate.
    FChaveImportada = {};
    auto contexto = std::make_shared<TContextoDaChave>(ContextoImportado(aberto));
    msxml::IXMLDSigKey chave = ChaveDoContexto(Assinatura, *contexto);
    // Stored only with a valid key, so a failed attempt is repeated on the next call. The context
    // moves in along with the key because the key container needs the store to stay open.
    if (chave) FChaveImportada = {std::move(aberto), std::move(contexto), chave};
    return chave;
}

std::string TDFeSSLXmlSignMsXml::Assinar(const std::string& ConteudoXML, std::string_view docElement, std::string_view,
                                         std::string_view SignatureNode, std::string_view SelectionNamespaces,
                                         std::string_view IdSignature, std::string_view IdAttr,
                                         std::string_view IdSignatureValue) {
    // Declared before the COM objects so that it is destroyed after them; they must be released
    // while COM is still initialised. The other methods that use COM keep this order too.
    const com::TComInicializado inicializacao;
    ConferirCom(inicializacao);
    std::string no(SignatureNode);
    std::string ns(SelectionNamespaces);
    const auto documento = PrepararDocumento(ConteudoXML, docElement, no, ns, IdSignature, IdAttr, IdSignatureValue);

    msxml::TMXDigitalSignature50 assinatura;
    assinatura.setSignature(documento->selectSingleNode(no));
    if (!assinatura.signature()) throw EZORiDFeException("Erro ao encontrar nó para Assinatura");

    const msxml::IXMLDSigKey chave = ChaveDoCertificado(assinatura);
    if (!chave) throw EZORiDFeException("Falha ao obter a Chave Privada do Certificado para Assinatura.");
    if (!assinatura.sign(chave, msxml::CERTIFICATES)) throw EZORiDFeException("Assinatura Falhou.");
    // The text is taken before LiberarDocumento gives the tree away. The stored text is this
    // untidied form, while the caller gets the one AjustarXMLAssinado returns.
    const std::string serializado = documento->xml();
    // Kept as the text the document checked next starts with: the declaration the
    // document's text is given (ConverteXMLtoUTF8) and the tree as written, up to its
    // signature.
    FUltimoAssinado.Guardar(documento->LiberarDocumento(), std::string(kDeclaracaoUTF8) + serializado);
    return AjustarXMLAssinado(serializado, DFeSSL().DadosCertificado().DERBase64());
}

bool TDFeSSLXmlSignMsXml::Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) {
    const com::TComInicializado inicializacao;
    ConferirCom(inicializacao);
    MsgErro.clear();
    msxml::TDOMDocument50 documento;
    documento.async = false;
    documento.resolveExternals = false;
    documento.validateOnParse = true;
    auto schemas = std::make_shared<msxml::TXMLSchemaCache50>();
    // A stored tree is adopted without parsing, so the parse errors reported below can only come
    // from loadXML.
    if (xml::TXmlDoc guardado = FUltimoAssinado.Retirar(ConteudoXML)) {
        documento.AdotarDocumento(std::move(guardado));
    } else if (!documento.loadXML(ConteudoXML)) {
        const msxml::TParseError& erro = documento.parseError();
        MsgErro = "Não foi possível carregar o arquivo.\r\nErr: " + std::to_string(erro.errorCode) +
                  ", Lin: " + std::to_string(erro.line) + ", Pos: " + std::to_string(erro.linepos) + " - " +
                  erro.reason;
        return false;
    }
    // The cache finds a schema by its namespace, so the file is registered under the facade's. It
    // is attached only after loading, and the explicit validate() below does the schema check.
    schemas->add(DFeSSL().NameSpaceURI(), ArqSchema);
    documento.SetSchemas(schemas);
    const msxml::TParseError erro = documento.validate();
    // The verdict rests on errorCode alone; the reason is handed over in either case.
    MsgErro = erro.reason;
    return erro.errorCode == 0;
}

bool TDFeSSLXmlSignMsXml::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, std::string_view,
                                              std::string_view SignatureNode, std::string_view SelectionNamespaces,
                                              std::string_view, std::string_view) {
    MsgErro.clear();
    std::string no(SignatureNode);
    std::string ns(SelectionNamespaces);
    VerificarValoresPadrao(no, ns);
    const com::TComInicializado inicializacao;
    ConferirCom(inicializacao);

    msxml::TDOMDocument50 documento;
    documento.async = false;
    documento.validateOnParse = false;
    documento.preserveWhiteSpace = true;
    msxml::TMXDigitalSignature50 assinatura;
    if (!documento.loadXML(ConteudoXML)) {
        MsgErro = "Não foi possível carregar o arquivo.";
        return false;
    }
    // The declaration of ds is needed twice: for the default signature path and for the fixed path
    // to the certificate below, which uses it even when the caller passed another SignatureNode.
    documento.setProperty("SelectionNamespaces", ns);
    assinatura.setSignature(documento.selectSingleNode(no));
    if (!assinatura.signature()) {
        MsgErro = "Não foi possível ler o nó de Assinatura (" + no + ")";
        return false;
    }
    const msxml::IXMLDOMNode certificado =
        assinatura.signature()->selectSingleNode(".//ds:KeyInfo/ds:X509Data/ds:X509Certificate");
    if (!certificado) {
        MsgErro = "Erro ao ler <X509Data> da Assinatura";
        return false;
    }
    const msxml::IXMLDSigKey chave = assinatura.createKeyFromNode(certificado);
    if (!chave) {
        MsgErro = "Erro obter a Chave Publica de <X509Certificate>";
        return false;
    }
    // A signature that doesn't match returns false with MsgErro empty, while an error raised by
    // verify becomes a message. COM errors from the calls before this block are not caught and
    // reach the caller.
    try {
        return static_cast<bool>(assinatura.verify(chave));
    } catch (const com::EOleException& e) {
        MsgErro = "Erro ao verificar assinatura do arquivo: " + std::string(e.what());
        return false;
    }
}

}  // namespace zori
