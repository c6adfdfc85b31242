/*
 * Holds the settings for certificate, proxy and transport and passes the work to three
 * exchangeable back ends: cryptography, HTTP and XML signing. Each back end is built with a
 * reference to this object and can read its settings back through the getters, which copy under
 * FConfig. Changing the certificate source or password discards the opened certificate, so the
 * next use loads it again. Sending loads the certificate first when HTTP uses it, then runs either
 * in the calling thread under FHttpSendCriticalSection or in a worker thread with a deadline.
 * Workers that miss it are kept until they end.
 */
#include "security/DFeSSL.h"

#include "model/DocumentoCPFCNPJ.h"
#include "platform/Base64.h"
#include "platform/HexText.h"
#include "platform/StrCrypt.h"
#include "platform/StrUtils.h"
#include "platform/ZORiDFeException.h"
#include "platform/crypto/CertContextCache.h"
#include "platform/crypto/NumeroSerie.h"
#include "platform/crypto/SenhaEmClaro.h"
#include "security/DFeCapicom.h"
#include "security/DFeHttpIndy.h"
#include "security/DFeHttpOpenSSL.h"
#include "security/DFeHttpWinHttp.h"
#include "security/DFeOpenSSL.h"
#include "security/DFeSSLCryptClass.h"
#include "security/DFeSSLHttpClass.h"
#include "security/DFeSSLXmlSignClass.h"
#include "security/DFeSSLXmlSignLibXml2.h"
#include "security/DFeSSLXmlSignMsXml.h"
#include "security/DFeSSLXmlSignMsXmlCapicom.h"
#include "security/DFeSSLXmlSignXmlSec.h"
#include "security/DFeSendThread.h"
#include "security/DFeWinCrypt.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zori {
namespace {

constexpr std::string_view kMimeTypePadrao = "application/soap+xml; charset=utf-8";

// An unlisted selector, cryNone included, gets the base class, so the facade's pointer can be
// called without a null test.
std::unique_ptr<TDFeSSLCryptClass> CriarCryptClass(TSSLCryptLib lib, TDFeSSL& ssl) {
    switch (lib) {
        case TSSLCryptLib::cryOpenSSL: return std::make_unique<TDFeOpenSSL>(ssl);
        case TSSLCryptLib::cryCapicom: return std::make_unique<TDFeCapicom>(ssl);
        case TSSLCryptLib::cryWinCrypt: return std::make_unique<TDFeWinCrypt>(ssl);
        default: return std::make_unique<TDFeSSLCryptClass>(ssl);
    }
}

std::unique_ptr<TDFeSSLHttpClass> CriarHttpClass(TSSLHttpLib lib, TDFeSSL& ssl) {
    switch (lib) {
        case TSSLHttpLib::httpWinHttp:
        case TSSLHttpLib::httpWinINet: return std::make_unique<TDFeHttpWinHttp>(ssl);
        case TSSLHttpLib::httpOpenSSL: return std::make_unique<TDFeHttpOpenSSL>(ssl);
        case TSSLHttpLib::httpIndy: return std::make_unique<TDFeHttpIndy>(ssl);
        default: return std::make_unique<TDFeSSLHttpClass>(ssl);
    }
}

std::unique_ptr<TDFeSSLXmlSignClass> CriarXmlSignClass(TSSLXmlSignLib lib, TDFeSSL& ssl) {
    switch (lib) {
        case TSSLXmlSignLib::xsMsXml: return std::make_unique<TDFeSSLXmlSignMsXml>(ssl);
        case TSSLXmlSignLib::xsMsXmlCapicom: return std::make_unique<TDFeSSLXmlSignMsXmlCapicom>(ssl);
        case TSSLXmlSignLib::xsLibXml2: return std::make_unique<TDFeSSLXmlSignLibXml2>(ssl);
        case TSSLXmlSignLib::xsXmlSec: return std::make_unique<TDFeSSLXmlSignXmlSec>(ssl);
        default: return std::make_unique<TDFeSSLXmlSignClass>(ssl);
    }
}

// A new scrambling key from the time of day of the change, "hhnnsszzz".
std::string NovaChave() {
    const auto agora = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(agora);
    std::tm tm{};
    localtime_r(&t, &tm);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(agora.time_since_epoch()).count() % 1000;
    // Fixed widths keep the key at nine digits: 07:05:09 and 37 milliseconds give 070509037.
    return IntToStrZero(tm.tm_hour, 2) + IntToStrZero(tm.tm_min, 2) + IntToStrZero(tm.tm_sec, 2) + IntToStrZero(ms, 3);
}

// The block length HMAC pads its key to, which is not the digest length: SHA-256 works on 64-byte
// blocks though its digest has 32 bytes.
std::size_t TamanhoDoBloco(TSSLDgst Digest) {
    switch (Digest) {
        case TSSLDgst::dgstMD2: return 16;
        case TSSLDgst::dgstSHA512: return 128;
        default: return 64;
    }
}

std::string FormatarHash(const std::string& bytes, TSSLHashOutput ModoSaida) {
    switch (ModoSaida) {
        case TSSLHashOutput::outHexa: return BytesToHex(bytes);
        case TSSLHashOutput::outBase64: return Trim(EncodeBase64(bytes));
        case TSSLHashOutput::outBinary: return bytes;
    }
    return bytes;
}

// clear() drops a failure state left by an earlier read to the end, with which the seeks would
// fail. The stream is left at its start, so the hash that follows covers all of it wherever the
// caller had stopped. A stream that cannot be positioned gives -1, which the callers treat as
// empty.
std::streamoff TamanhoDoStream(std::istream& s) {
    s.clear();
    s.seekg(0, std::ios::end);
    const std::streamoff tamanho = s.tellg();
    s.seekg(0, std::ios::beg);
    return tamanho;
}

}  // namespace

TDFeSSL::TDFeSSL() : FCertContexts(std::make_unique<http::TCertContextCache>()) { Clear(); }

TDFeSSL::~TDFeSSL() {
    // Every worker is told to stop before the first join, so their endings overlap instead of
    // adding up. The back ends go last, because the workers were started with references to this
    // object and its sender.
    for (auto& worker : FWorkersAbandonados) worker->Cancelar();
    FWorkersAbandonados.clear();  // joins
    if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
    FSSLCryptClass.reset();
    FSSLHttpClass.reset();
    FSSLXmlSignClass.reset();
}

void TDFeSSL::Clear() {
    {
        // This scope ends before the back ends are rebuilt: their constructors get this object and
        // may call its getters, which lock FConfig again.
        std::lock_guard lock(FConfig);
        FURLPFX.clear();
        FArquivoPFX.clear();
        FDadosPFX.clear();
        FNumeroSerie.clear();
        FSenha.clear();
        FK.clear();
        FProxy = {};
        FNameSpaceURI.clear();
        FTimeOut = 5000;
        FTimeOutPorThread = false;
        FSSLType = TSSLType::LT_TLSv1_2;
        FSSLDgst = TSSLDgst::dgstSHA1;
        FStoreLocation = TSSLStoreLocation::slCurrentUser;
        FStoreName = "My";
        FUseCertificateHTTP = true;
    }
    FSSLCryptLib = TSSLCryptLib::cryNone;
    FSSLHttpLib = TSSLHttpLib::httpNone;
    FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    FSSLCryptClass.reset();
    FSSLHttpClass.reset();
    FSSLXmlSignClass.reset();
    FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(*this);
    FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(*this);
    FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this);
}

// Called by the source and password setters after they release FConfig, since unloading enters the
// back end, which may read settings. The shared contexts are forgotten even when the back end had
// nothing loaded, as a sender can have one opened through CertContextPFX on its own.
void TDFeSSL::DescarregarSeCarregado() {
    FCertContexts->Esquecer();
    if (FSSLCryptClass && FSSLCryptClass->CertificadoLido()) FSSLCryptClass->DescarregarCertificado();
}

// --- Certificate source --------------------------------------------------------------

std::string TDFeSSL::URLPFX() const {
    std::lock_guard lock(FConfig);
    return FURLPFX;
}

// A URL and a file path may be set together: a new URL clears the serial number and the bytes but
// leaves FArquivoPFX. An empty value clears only the URL. Setting the same value returns early and
// keeps the loaded certificate.
void TDFeSSL::SetURLPFX(std::string_view Value) {
    {
        std::lock_guard lock(FConfig);
        if (Value == FURLPFX) return;
        FURLPFX = Value;
        if (!Value.empty()) {
            FNumeroSerie.clear();
            FDadosPFX.clear();
        }
    }
    DescarregarSeCarregado();
}

std::string TDFeSSL::ArquivoPFX() const {
    std::lock_guard lock(FConfig);
    return FArquivoPFX;
}

void TDFeSSL::SetArquivoPFX(std::string_view Value) {
    {
        std::lock_guard lock(FConfig);
        if (Value == FArquivoPFX) return;
        FArquivoPFX = Value;
        if (!Value.empty()) {
            FNumeroSerie.clear();
            FDadosPFX.clear();
        }
    }
    DescarregarSeCarregado();
}

std::string TDFeSSL::DadosPFX() const {
    std::lock_guard lock(FConfig);
    return FDadosPFX;
}

void TDFeSSL::SetDadosPFX(std::string_view Value) {
    {
        std::lock_guard lock(FConfig);
        if (Value == FDadosPFX) return;
        FDadosPFX = Value;
        // Bytes given directly replace the other three sources; an empty value removes only the
        // bytes and brings none of the others back.
        if (!Value.empty()) {
            FArquivoPFX.clear();
            FURLPFX.clear();
            FNumeroSerie.clear();
        }
    }
    DescarregarSeCarregado();
}

std::string TDFeSSL::NumeroSerie() const {
    std::lock_guard lock(FConfig);
    return FNumeroSerie;
}

void TDFeSSL::SetNumeroSerie(std::string_view Value) {
    {
        std::lock_guard lock(FConfig);
        // The raw value is compared with the stored normalised one, so a value that
        // differs only by blanks or case still counts as a change.
        if (Value == FNumeroSerie) return;
        FNumeroSerie = NormalizarNumeroSerie(Value);
        // Tests the normalised text, so input that normalises to nothing leaves the other sources
        // in place.
        if (!FNumeroSerie.empty()) {
            FArquivoPFX.clear();
            FDadosPFX.clear();
            FURLPFX.clear();
        }
    }
    DescarregarSeCarregado();
}

std::string TDFeSSL::Senha() const {
    std::lock_guard lock(FConfig);
    // StrCrypt serves as its own inverse: the same call with the same key scrambles the text in
    // SetSenha and restores it here.
    return StrCrypt(FSenha, FK);
}

void TDFeSSL::SetSenha(std::string_view Value) {
    {
        std::lock_guard lock(FConfig);
        // The new password is compared in scrambled form under the current key. With no key yet,
        // as after Clear, the comparison is skipped and even an empty password is stored.
        if (!FK.empty() && StrCrypt(Value, FK) == FSenha) return;
        FK = NovaChave();
        FSenha = StrCrypt(Value, FK);
    }
    DescarregarSeCarregado();
}

// --- Settings ----------------------------------------------------------------------------

#define ZORI_CONFIG_TEXTO(Nome)                       \
    std::string TDFeSSL::Nome() const {               \
        std::lock_guard lock(FConfig);                \
        return F##Nome;                               \
    }                                                 \
    void TDFeSSL::Set##Nome(std::string_view Value) { \
        std::lock_guard lock(FConfig);                \
        F##Nome = Value;                              \
    }
// These setters only store the value; unlike the certificate source setters they unload nothing. A
// transfer sees a change when its sender next reads the getter.
#define ZORI_CONFIG_VALOR(Tipo, Nome)     \
    Tipo TDFeSSL::Nome() const {          \
        std::lock_guard lock(FConfig);    \
        return F##Nome;                   \
    }                                     \
    void TDFeSSL::Set##Nome(Tipo Value) { \
        std::lock_guard lock(FConfig);    \
        F##Nome = Value;                  \
    }

ZORI_CONFIG_TEXTO(NameSpaceURI)
#define ZORI_CONFIG_PROXY(Nome, Campo)                \
    std::string TDFeSSL::Nome() const {               \
        std::lock_guard lock(FConfig);                \
        return FProxy.Campo;                          \
    }                                                 \
    void TDFeSSL::Set##Nome(std::string_view Value) { \
        std::lock_guard lock(FConfig);                \
        FProxy.Campo = Value;                         \
    }

ZORI_CONFIG_PROXY(ProxyHost, Host)
ZORI_CONFIG_PROXY(ProxyPort, Port)
ZORI_CONFIG_PROXY(ProxyUser, User)
ZORI_CONFIG_PROXY(ProxyPass, Pass)

TProxy TDFeSSL::Proxy() const {
    // Copies the whole record under a single lock, so a sender gets a matching host, port, user
    // and password even while another thread calls SetProxy.
    std::lock_guard lock(FConfig);
    return FProxy;
}

void TDFeSSL::SetProxy(const TProxy& Value) {
    std::lock_guard lock(FConfig);
    FProxy = Value;
}
ZORI_CONFIG_TEXTO(StoreName)
ZORI_CONFIG_VALOR(TSSLType, SSLType)
ZORI_CONFIG_VALOR(TSSLStoreLocation, StoreLocation)
ZORI_CONFIG_VALOR(int, TimeOut)
ZORI_CONFIG_VALOR(bool, TimeOutPorThread)
ZORI_CONFIG_VALOR(bool, UseCertificateHTTP)
ZORI_CONFIG_VALOR(TSSLDgst, SSLDgst)

#undef ZORI_CONFIG_TEXTO
#undef ZORI_CONFIG_VALOR

// --- Selectors ---------------------------------------------------------------------------

void TDFeSSL::SetSSLCryptLib(TSSLCryptLib Value) {
    // Setting the current value again does nothing, which keeps the certificate the back end has
    // loaded.
    if (Value == FSSLCryptLib) return;
    // The old back end releases whatever it had loaded.
    FSSLCryptClass.reset();
    FSSLCryptClass = CriarCryptClass(Value, *this);
    FSSLCryptLib = Value;
}

void TDFeSSL::SetSSLHttpLib(TSSLHttpLib Value) {
    // Switching between httpWinHttp and httpWinINet still builds a new sender, as the stack is
    // fixed when one is constructed.
    if (Value == FSSLHttpLib) return;
    FSSLHttpClass.reset();
    // Stored first: a sender may read the selector while it is constructed.
    FSSLHttpLib = Value;
    FSSLHttpClass = CriarHttpClass(Value, *this);
}

void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib Value) {
    if (Value == FSSLXmlSignLib) return;
    FSSLXmlSignClass.reset();
    FSSLXmlSignClass = CriarXmlSignClass(Value, *this);
    FSSLXmlSignLib = Value;
}

// Takes ownership of a sender made by the caller; null puts the base class back. FSSLHttpLib stays
// as it is, so a later SetSSLHttpLib with the current value keeps this sender.
void TDFeSSL::SetSSLHttpClass(std::unique_ptr<TDFeSSLHttpClass> Sender) {
    if (!Sender) Sender = std::make_unique<TDFeSSLHttpClass>(*this);
    FSSLHttpClass = std::move(Sender);
}

// --- Certificate -------------------------------------------------------------------------

void TDFeSSL::CarregarCertificado() { FSSLCryptClass->CarregarCertificado(); }
void TDFeSSL::CarregarCertificadoSeNecessario() { FSSLCryptClass->CarregarCertificadoSeNecessario(); }
void TDFeSSL::DescarregarCertificado() {
    if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
}
void TDFeSSL::LerCertificadosStore() { FSSLCryptClass->LerCertificadosStore(); }

std::string TDFeSSL::SelecionarCertificado() {
    const std::string numeroSerie = FSSLCryptClass->SelecionarCertificado();
    if (!numeroSerie.empty()) CarregarCertificado();
    return numeroSerie;
}

bool TDFeSSL::CarregarCertificadoPublico(const std::string& DadosX509Base64) {
    // The unload comes before the test, so an empty argument also removes the loaded certificate.
    DescarregarCertificado();
    if (DadosX509Base64.empty()) return false;
    return FSSLCryptClass->CarregarCertificadoPublico(DadosX509Base64);
}

bool TDFeSSL::CertificadoLido() const { return FSSLCryptClass && FSSLCryptClass->CertificadoLido(); }

void* TDFeSSL::CertContextWinApi() {
    CarregarCertificadoSeNecessario();
    return FSSLCryptClass->GetCertContextWinApi();
}

std::shared_ptr<const http::TCertContext> TDFeSSL::CertContextPFX(std::string& Motivo) {
    const TSenhaEmClaro senha(Senha());
    return FCertContexts->Obter(DadosPFX(), senha.Texto(), Motivo);
}

// Prefers the context the back end has loaded, and opens the PFX when it gives none. The pointer
// must be to a TCertContext held by a shared_ptr, or shared_from_this would throw; the share keeps
// the context alive after the back end unloads it.
std::shared_ptr<const http::TCertContext> TDFeSSL::CertContextCertificado(std::string& Motivo) {
    Motivo.clear();
    if (const void* contexto = CertContextWinApi())
        return static_cast<const http::TCertContext*>(contexto)->shared_from_this();
    return CertContextPFX(Motivo);
}

std::string TDFeSSL::CertNumeroSerie() { return FSSLCryptClass->CertNumeroSerie(); }
TDateTime TDFeSSL::CertDataVenc() { return FSSLCryptClass->CertDataVenc(); }
std::string TDFeSSL::CertSubjectName() { return FSSLCryptClass->CertSubjectName(); }
std::string TDFeSSL::CertIssuerName() { return FSSLCryptClass->CertIssuerName(); }
std::string TDFeSSL::CertCertificadora() { return FSSLCryptClass->CertCertificadora(); }
std::string TDFeSSL::CertRazaoSocial() { return FSSLCryptClass->CertRazaoSocial(); }
std::string TDFeSSL::CertCNPJ() { return FSSLCryptClass->CertCNPJ(); }
TSSLTipoCertificado TDFeSSL::CertTipo() { return FSSLCryptClass->CertTipo(); }
TDadosCertificado& TDFeSSL::DadosCertificado() { return FSSLCryptClass->DadosCertificado(); }
TListaCertificados& TDFeSSL::ListaCertificados() { return FSSLCryptClass->ListaCertificados(); }

// --- Signing and validation --------------------------------------------------------------

std::string TDFeSSL::Assinar(const std::string& ConteudoXML, std::string_view docElement, std::string_view infElement,
                             std::string_view SignatureNode, std::string_view SelectionNamespaces,
                             std::string_view IdSignature, std::string_view IdAttr, std::string_view IdSignatureValue) {
    // Kept because the signer may drop or rewrite the declaration; it stays empty for text that is
    // not UTF-8, which turns the restoring step off.
    const std::string declaracao = XmlEhUTF8(ConteudoXML) ? ObterDeclaracaoXML(ConteudoXML) : std::string();

    if (AntesDeAssinar) {
        std::string copia = ConteudoXML;
        AntesDeAssinar(copia, std::string(docElement), std::string(infElement), std::string(SignatureNode),
                       std::string(SelectionNamespaces), std::string(IdSignature));
        // A handler that changes its copy has taken over the signing: its text is returned as it
        // is, without the signer or the declaration step. An unchanged copy lets the normal path
        // run.
        if (copia != ConteudoXML) return copia;
    }

    std::string assinado = FSSLXmlSignClass->Assinar(ConteudoXML, docElement, infElement, SignatureNode,
                                                     SelectionNamespaces, IdSignature, IdAttr, IdSignatureValue);
    // Three cases: no declaration at the very start, so the original is put in front; a different
    // one there, so it is replaced; the same one, so nothing changes. Canonical XML leaves the
    // declaration out, so this does not disturb the signature.
    if (!declaracao.empty()) {
        const std::string atual = ObterDeclaracaoXML(assinado);
        if (atual.empty() || assinado.find(atual) != 0)
            assinado = declaracao + assinado;
        else if (atual != declaracao)
            assinado.replace(assinado.find(atual), atual.size(), declaracao);
    }
    return assinado;
}

bool TDFeSSL::Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) {
    MsgErro.clear();
    if (ArqSchema.empty()) throw EZORiDFeException("Arquivo de Schema não especificado");
    std::error_code ec;
    if (!std::filesystem::exists(ArqSchema, ec))
        throw EZORiDFeException("Arquivo \r\n" + ArqSchema + "\r\nNão encontrado");
    return FSSLXmlSignClass->Validar(ConteudoXML, ArqSchema, MsgErro);
}

bool TDFeSSL::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, std::string_view infElement,
                                  std::string_view SignatureNode, std::string_view SelectionNamespaces,
                                  std::string_view IdSignature, std::string_view IdAttr) {
    MsgErro.clear();
    return FSSLXmlSignClass->VerificarAssinatura(ConteudoXML, MsgErro, infElement, SignatureNode, SelectionNamespaces,
                                                 IdSignature, IdAttr);
}

// Applies only when both numbers have 14 digits, so a CPF on either side ends the check silently.
// The document's number must be valid in itself, and then only its first eight digits are
// compared: 12345678 followed by branch 0001 matches a certificate for branch 0002.
void TDFeSSL::ValidarCNPJCertificado(std::string_view CNPJDocumento) {
    const std::string documento = OnlyNumber(CNPJDocumento);
    if (documento.size() != 14) return;
    const std::string certificado = OnlyNumber(CertCNPJ());
    if (certificado.size() != 14) return;
    const std::string erro = MensagemCNPJ(ConferirCNPJ(documento));
    if (!erro.empty()) throw EZORiDFeException("Erro CNPJ Documento: " + erro);
    if (documento.substr(0, 8) != certificado.substr(0, 8))
        throw EZORiDFeException("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
}

// --- Hashing -------------------------------------------------------------------------------

std::string TDFeSSL::CalcHash(std::istream* AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina) {
    if (AStream == nullptr) throw EZORiDFeException("Stream inválido");
    if (TamanhoDoStream(*AStream) <= 0) throw EZORiDFeException("Stream vazio");
    return FormatarHash(FSSLCryptClass->CalcHash(*AStream, Digest, Assina), ModoSaida);
}

std::string TDFeSSL::CalcHash(std::string_view Dados, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina) {
    std::istringstream stream{std::string(Dados)};
    return CalcHash(&stream, Digest, ModoSaida, Assina);
}

std::string TDFeSSL::CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                                     bool Assina) {
    std::ifstream arquivo(NomeArquivo, std::ios::binary);
    if (!arquivo) throw EZORiDFeException("Arquivo: " + NomeArquivo + " não encontrado");
    return CalcHash(&arquivo, Digest, ModoSaida, Assina);
}

bool TDFeSSL::ValidarHash(std::istream* AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado) {
    if (AStream == nullptr) throw EZORiDFeException("Stream inválido");
    if (TamanhoDoStream(*AStream) <= 0) throw EZORiDFeException("Stream vazio");
    if (Hash.empty()) throw EZORiDFeException("Hash vazio");
    return FSSLCryptClass->ValidarHash(*AStream, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(std::string_view Dados, TSSLDgst Digest, const std::string& Hash, bool Assinado) {
    std::istringstream stream{std::string(Dados)};
    return ValidarHash(&stream, Digest, Hash, Assinado);
}

std::string TDFeSSL::CalcHMAC(std::string_view BinaryString, std::string_view AKey, TSSLDgst Digest) {
    const std::size_t bloco = TamanhoDoBloco(Digest);
    const auto digest = [&](const std::string& dados) {
        // The empty message still has a digest: hash it directly through the back end.
        std::istringstream stream(dados);
        return FSSLCryptClass->CalcHash(stream, Digest, false);
    };
    std::string chave(AKey);
    // A key longer than the block is first replaced by its digest, and a shorter one is padded
    // with zero bytes. With SHA-256 a 100-byte key becomes 32 digest bytes and 32 zeros; a 64-byte
    // key is used as it is.
    if (chave.size() > bloco) chave = digest(chave);
    chave.resize(bloco, '\0');
    std::string interna(bloco, '\0');
    std::string externa(bloco, '\0');
    for (std::size_t i = 0; i < bloco; ++i) {
        interna[i] = static_cast<char>(chave[i] ^ 0x36);
        externa[i] = static_cast<char>(chave[i] ^ 0x5C);
    }
    // The inner digest enters the outer message as raw bytes, and the result is raw too; the
    // caller encodes it if text is needed.
    return digest(externa + digest(interna + std::string(BinaryString)));
}

// --- Transport -----------------------------------------------------------------------------

std::string TDFeSSL::Enviar(const std::string& ConteudoXML, std::string_view AURL, std::string_view ASoapAction,
                            std::string_view AMimeType, std::string_view AAuthorizationHeader,
                            bool AValidateReturnCode) {
    // Stays true while the certificate loads, so an exception from there tells the caller that no
    // transfer had begun. It is false from the moment a transfer may start, and after a failure in
    // this thread takes the sender's own answer.
    FNadaDoPedidoSaiu = true;
    if (UseCertificateHTTP()) CarregarCertificadoSeNecessario();
    const std::string_view mimeType = AMimeType.empty() ? kMimeTypePadrao : AMimeType;
    FNadaDoPedidoSaiu = false;
    if (TimeOutPorThread()) return EnviarPorThread(ConteudoXML, AURL, ASoapAction, mimeType);
    // The sender holds one request and one reply, so transfers on it must not overlap. The lock
    // also covers the handler below, which reads the flag before the next transfer here can change
    // it.
    std::lock_guard envio(FHttpSendCriticalSection);
    try {
        return FSSLHttpClass->Enviar(ConteudoXML, AURL, ASoapAction, mimeType, AAuthorizationHeader,
                                     AValidateReturnCode);
    } catch (...) {
        FNadaDoPedidoSaiu = FSSLHttpClass->NadaDoPedidoSaiu();
        throw;
    }
}

std::string TDFeSSL::EnviarPorThread(const std::string& ConteudoXML, std::string_view AURL,
                                     std::string_view ASoapAction, std::string_view AMimeType) {
    LiberarWorkersTerminados();
    // The deadline is fixed before the worker is created, so its start-up counts towards TimeOut.
    // With 5000 the wait ends five seconds from here; the steady clock is not moved by changes to
    // the system time.
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeOut());
    auto worker = std::make_unique<TDFeSendThread>(this, *FSSLHttpClass, FHttpSendCriticalSection, ConteudoXML,
                                                   std::string(AURL), std::string(ASoapAction), std::string(AMimeType));
    const bool terminou = worker->AguardarAte(prazo);
    const std::string resposta = worker->Response();
    const std::string erro = worker->ExceptMessage();
    if (terminou) {
        worker.reset();  // joins: the transfer has returned
    } else {
        // Destroying the worker here would join its thread and hold the caller past the deadline,
        // so it is aborted and kept for a later release.
        worker->Abort();
        FWorkersAbandonados.push_back(std::move(worker));
    }
    // An error text takes precedence over a reply. An empty reply ends in the timeout message too,
    // even when the worker finished in time.
    if (!erro.empty()) throw EZORiDFeException("Erro na thread de envio: " + erro);
    if (resposta.empty()) throw EZORiDFeException("Timeout - Não foi possível obter a resposta do servidor");
    return resposta;
}

void TDFeSSL::LiberarWorkersTerminados() {
    // Erasing joins the thread, which is short because only finished workers qualify. This runs at
    // the start of each threaded send; the destructor takes the rest.
    std::erase_if(FWorkersAbandonados, [](const std::unique_ptr<TDFeSendThread>& w) { return w->Terminado(); });
}

std::string TDFeSSL::HTTPGet(std::string_view AURL) {
    FSSLHttpClass->Clear();
    FSSLHttpClass->HTTPMethod("GET", AURL);
    return FSSLHttpClass->DataResp();
}

std::string TDFeSSL::HTTPPost(const std::string& ADataToSend, std::string_view AURL) {
    FSSLHttpClass->Clear();
    // Set after Clear, which prepares the sender for a new request, and before HTTPMethod, which
    // sends it.
    FSSLHttpClass->DataReq() = ADataToSend;
    FSSLHttpClass->HTTPMethod("POST", AURL);
    return FSSLHttpClass->DataResp();
}

void TDFeSSL::HTTPMethod(std::string_view AMethod, std::string_view AURL) { FSSLHttpClass->HTTPMethod(AMethod, AURL); }

int TDFeSSL::HTTPResultCode() const { return FSSLHttpClass->HTTPResultCode(); }
int TDFeSSL::InternalErrorCode() const { return FSSLHttpClass->InternalErrorCode(); }

}  // namespace zori
