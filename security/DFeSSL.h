#pragma once
// TDFeSSL: the security layer of the fiscal component, the one object through which
// everything that needs the digital certificate passes. It keeps the certificate source
// and the (scrambled) password, owns exactly one back end of each kind (cryptography and
// certificates, HTTP sending, XML signing), each replaced at once when its selector
// changes, and offers signing, schema validation, signature verification, hashing, the
// certificate's data and sending, one send at a time per facade.
//
// Threads: the facade is used from one thread. In the per-thread time-out mode each send
// runs on a worker thread; the settings a sender reads are guarded, so a worker may read
// them while the caller changes them.
#include "platform/DateTime.h"
#include "platform/http/Proxy.h"
#include "security/DadosCertificado.h"
#include "security/SSLTypes.h"

#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zori {

namespace http {
class TCertContext;
class TCertContextCache;
}  // namespace http

class TDFeSSLCryptClass;
class TDFeSSLHttpClass;
class TDFeSSLXmlSignClass;
class TDFeSendThread;

// Called before signing with a copy of the XML; a handler that changes the text makes
// that text the result, unsigned.
using TDFeSSLAntesDeAssinar =
    std::function<void(std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                       const std::string& SignatureNode, const std::string& SelectionNamespaces,
                       const std::string& IdSignature)>;

class TDFeSSL {
public:
    // No certificate source or password, inert base back ends (cryNone, httpNone, xsNone),
    // TimeOut 5000 ms, SSLType LT_TLSv1_2, SSLDgst dgstSHA1, store "My" of the current
    // user, UseCertificateHTTP on.
    TDFeSSL();
    // Aborts and joins any worker still sending, then unloads and frees the back ends.
    virtual ~TDFeSSL();
    TDFeSSL(const TDFeSSL&) = delete;
    TDFeSSL& operator=(const TDFeSSL&) = delete;

    TDFeSSLAntesDeAssinar AntesDeAssinar;

    // --- Certificate source. The source set last wins; each setter acts only on a change
    // and unloads a loaded certificate. ArquivoPFX and URLPFX together mean: download from
    // URLPFX, cache in ArquivoPFX.
    std::string URLPFX() const;
    void SetURLPFX(std::string_view Value);
    std::string ArquivoPFX() const;
    void SetArquivoPFX(std::string_view Value);
    // PFX (PKCS#12) bytes.
    std::string DadosPFX() const;
    void SetDadosPFX(std::string_view Value);
    // Serial number of a certificate in a store; stored without blanks, upper case.
    std::string NumeroSerie() const;
    void SetNumeroSerie(std::string_view Value);
    // The clear password (held scrambled under a key renewed on every change).
    std::string Senha() const;
    void SetSenha(std::string_view Value);

    // --- Settings.
    std::string NameSpaceURI() const;
    void SetNameSpaceURI(std::string_view Value);
    // The four proxy settings together, read or written in one step.
    TProxy Proxy() const;
    void SetProxy(const TProxy& Value);
    std::string ProxyHost() const;
    void SetProxyHost(std::string_view Value);
    std::string ProxyPort() const;
    void SetProxyPort(std::string_view Value);
    std::string ProxyUser() const;
    void SetProxyUser(std::string_view Value);
    std::string ProxyPass() const;
    void SetProxyPass(std::string_view Value);
    TSSLType SSLType() const;
    void SetSSLType(TSSLType Value);
    TSSLStoreLocation StoreLocation() const;
    void SetStoreLocation(TSSLStoreLocation Value);
    std::string StoreName() const;
    void SetStoreName(std::string_view Value);
    // Transfer time-out in milliseconds; also the deadline of the per-thread mode.
    int TimeOut() const;
    void SetTimeOut(int Value);
    bool TimeOutPorThread() const;
    void SetTimeOutPorThread(bool Value);
    // Load the certificate before a send and let the sender present it.
    bool UseCertificateHTTP() const;
    void SetUseCertificateHTTP(bool Value);
    // Signature and digest algorithm of XML signatures.
    TSSLDgst SSLDgst() const;
    void SetSSLDgst(TSSLDgst Value);

    // --- Back-end selectors: a new value replaces the back end at once (an equal value
    // does nothing).
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib Value);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib Value);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib Value);
    TDFeSSLCryptClass& SSLCryptClass() const { return *FSSLCryptClass; }
    TDFeSSLHttpClass& SSLHttpClass() const { return *FSSLHttpClass; }
    TDFeSSLXmlSignClass& SSLXmlSignClass() const { return *FSSLXmlSignClass; }
    // Installs a sender of the caller's own in place of the selector's (a transport this
    // build does not select by name); the selector keeps its value.
    void SetSSLHttpClass(std::unique_ptr<TDFeSSLHttpClass> Sender);

    // --- Certificate.
    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();
    void DescarregarCertificado();
    void LerCertificadosStore();
    std::string SelecionarCertificado();
    // Unloads, then loads a public certificate from DER in Base64; false for empty text.
    virtual bool CarregarCertificadoPublico(const std::string& DadosX509Base64);
    bool CertificadoLido() const;
    void* CertContextWinApi();
    // The certificate of DadosPFX opened with the password: the one context the
    // cryptographic back end, the signers and the senders borrow. The PFX is opened again
    // only when the bytes or the password changed since it was opened, and a change of the
    // certificate source or the password lets the old one go. Null, with OpenSSL's reason in
    // Motivo, when the bytes do not open. Any thread may ask.
    std::shared_ptr<const http::TCertContext> CertContextPFX(std::string& Motivo);
    // The loaded certificate with its key as the signers and senders borrow it: the one the
    // cryptographic back end holds itself (a certificate of a store, GetCertContextWinApi),
    // else the certificate of DadosPFX (CertContextPFX). Loads the certificate when none is
    // loaded. Null, with the reason in Motivo, when neither is there.
    std::shared_ptr<const http::TCertContext> CertContextCertificado(std::string& Motivo);
    // The loaded certificate's data; each loads the certificate from the configured
    // source first when none is loaded (a failure raises the loader's message).
    std::string CertNumeroSerie();
    // Expiry date and time, local.
    TDateTime CertDataVenc();
    std::string CertSubjectName();
    std::string CertIssuerName();
    std::string CertCertificadora();
    std::string CertRazaoSocial();
    std::string CertCNPJ();
    // tpcA1 (key in software), tpcA3 (key on hardware) or tpcDesconhecido.
    TSSLTipoCertificado CertTipo();
    TDadosCertificado& DadosCertificado();
    TListaCertificados& ListaCertificados();

    // --- Signing and validation (arguments as TDFeSSLXmlSignClass::Assinar).
    std::string Assinar(const std::string& ConteudoXML, std::string_view docElement, std::string_view infElement,
                        std::string_view SignatureNode = {}, std::string_view SelectionNamespaces = {},
                        std::string_view IdSignature = {}, std::string_view IdAttr = {},
                        std::string_view IdSignatureValue = {});
    // Raises "Arquivo de Schema não especificado" for an empty name and "Arquivo \r\n" +
    // name + "\r\nNão encontrado" for a missing file; otherwise the signer decides.
    bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
    bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, std::string_view infElement = {},
                             std::string_view SignatureNode = {}, std::string_view SelectionNamespaces = {},
                             std::string_view IdSignature = {}, std::string_view IdAttr = {});
    // Raises when a 14-digit document CNPJ is invalid or its company root (first 8 digits)
    // differs from the certificate's CNPJ; CPFs and empty values pass.
    void ValidarCNPJCertificado(std::string_view CNPJDocumento);

    // --- Hashing. A null stream raises "Stream inválido", an empty one "Stream vazio".
    std::string CalcHash(std::istream* AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa,
                         bool Assina = false);
    std::string CalcHash(std::string_view Dados, TSSLDgst Digest, TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa,
                         bool Assina = false);
    std::string CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest,
                                TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
    // An empty Hash raises "Hash vazio".
    bool ValidarHash(std::istream* AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado = false);
    bool ValidarHash(std::string_view Dados, TSSLDgst Digest, const std::string& Hash, bool Assinado = false);
    // HMAC (RFC 2104) over the back end's digest; raw bytes.
    std::string CalcHMAC(std::string_view BinaryString, std::string_view AKey, TSSLDgst Digest);

    // --- Transport.
    // One request through the current sender, serialised by the facade's send lock; an
    // empty AMimeType means "application/soap+xml; charset=utf-8". Returns the reply body.
    std::string Enviar(const std::string& ConteudoXML, std::string_view AURL, std::string_view ASoapAction,
                       std::string_view AMimeType = {}, std::string_view AAuthorizationHeader = {},
                       bool AValidateReturnCode = true);
    // GET / POST through the current sender without result-code check and without lock.
    std::string HTTPGet(std::string_view AURL);
    std::string HTTPPost(const std::string& ADataToSend, std::string_view AURL);
    void HTTPMethod(std::string_view AMethod, std::string_view AURL);
    int HTTPResultCode() const;
    int InternalErrorCode() const;
    // Whether the last Enviar failed with no byte of its request written: it failed before its
    // request reached the sender (the certificate would not load), or the sender reports that
    // none went (TDFeSSLHttpClass::NadaDoPedidoSaiu). False after a request that may have gone,
    // and always in the per-thread time-out mode, whose abandoned transfer may still be sending.
    bool NadaDoPedidoSaiu() const { return FNadaDoPedidoSaiu; }

private:
    void Clear();
    std::string EnviarPorThread(const std::string& ConteudoXML, std::string_view AURL, std::string_view ASoapAction,
                                std::string_view AMimeType);
    void LiberarWorkersTerminados();
    void DescarregarSeCarregado();

    mutable std::mutex FConfig;  // guards the settings below
    std::string FURLPFX;
    std::string FArquivoPFX;
    std::string FDadosPFX;
    std::string FNumeroSerie;
    std::string FSenha;  // scrambled under FK
    std::string FK;
    std::string FNameSpaceURI;
    TProxy FProxy;
    TSSLType FSSLType = TSSLType::LT_TLSv1_2;
    TSSLStoreLocation FStoreLocation = TSSLStoreLocation::slCurrentUser;
    std::string FStoreName;
    int FTimeOut = 5000;
    bool FTimeOutPorThread = false;
    bool FUseCertificateHTTP = true;
    bool FNadaDoPedidoSaiu = false;
    TSSLDgst FSSLDgst = TSSLDgst::dgstSHA1;

    TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
    TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
    TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    std::unique_ptr<TDFeSSLCryptClass> FSSLCryptClass;
    std::unique_ptr<TDFeSSLHttpClass> FSSLHttpClass;
    std::unique_ptr<TDFeSSLXmlSignClass> FSSLXmlSignClass;
    std::unique_ptr<http::TCertContextCache> FCertContexts;

    std::mutex FHttpSendCriticalSection;
    // Workers given up at their deadline whose transfer may still be running.
    std::vector<std::unique_ptr<TDFeSendThread>> FWorkersAbandonados;
};

}  // namespace zori
