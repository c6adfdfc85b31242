#pragma once
// TDFeWinCrypt: the cryptographic back end over the platform's CryptoAPI (selector
// cryWinCrypt). It holds the certificate as a certificate context: found by serial number
// in the certificate store named by the facade's StoreName and StoreLocation, or imported
// from the facade's PFX bytes (a PFX file or a download reaches it as bytes through the
// base). From the context it fills the certificate record, hands the password to a hardware
// key as its PIN (once per serial number and process), gives the Windows-style senders the
// certificate, exports PFX bytes for whoever needs them, hashes and signs a stream through
// the key's provider and checks digests and signatures.
#include "platform/windows/wincrypt/WinCryptHandles.h"
#include "security/DFeSSLCryptClass.h"

#include <string>

namespace zori {

class TDFeWinCrypt : public TDFeSSLCryptClass {
public:
    explicit TDFeWinCrypt(TDFeSSL& ADFeSSL);
    ~TDFeWinCrypt() override;

    std::string_view NomeClasse() const override { return "TDFeWinCrypt"; }

    // The loaded certificate with its key (a const http::TCertContext*); loads when needed.
    void* GetCertContextWinApi() override;
    // The facade's DadosPFX, else the certificate exported with the facade's password
    // (EZORiDFeExceptionNoPrivateKey when its key may not be exported); kept until unload.
    std::string GetCertPFXData() override;
    // Raises the PFX import's texts ("... não são válidos", "... Senha informada está
    // errada", ...) after opening the configured store.
    void CarregarCertificadoDeDadosPFX() override;
    // Raises "Certificado Série: \"<serial>\", não encontrado!".
    void CarregarCertificadoDeNumeroSerie() override;
    // Raises "Certificado Digital não Carregado!" without a context. Hands the facade's
    // password to a hardware key as its PIN the first time in the process; a wrong or
    // blocked PIN empties the facade's password (which unloads) and raises.
    void LerInfoCertificadoCarregado() override;
    // "crypt32.dll " and the library's version.
    std::string Versao() override;
    // Digest of the stream, or its signature with the certificate's key (most significant
    // byte first, as long as the signing call says). Raises "Digest dgstRMD160 não suportado
    // em " + class, and the platform steps' failures followed by " , erro: $" + code.
    std::string CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assina) override;
    // Signed: whether Hash is a valid signature of the stream by the certificate. Not
    // signed: whether Hash is exactly the stream's digest.
    bool ValidarHash(std::istream& AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado) override;
    void DescarregarCertificado() override;
    // The platform's selection dialog over the store; loads the chosen certificate.
    std::string SelecionarCertificado() override;
    void LerCertificadosStore() override;
    bool CarregarCertificadoPublico(const std::string& DadosX509Base64) override;

    // The loaded certificate context (null when none).
    wincrypt::PCCERT_CONTEXT Certificado() const { return FpCertContext.get(); }

protected:
    // Opens the facade's store when none is open. Raises "TDFeWinCrypt. Erro ao abrir
    // StoreName: <name> Location: <ordinal>".
    void OpenSystemStore();
    // Fills a record from a context; with CheckIsHardware the type from where its key lives
    // (left unknown when the key cannot be reached).
    static void GetCertContextInfo(TDadosCertificado& ADadosCertificado, wincrypt::PCCERT_CONTEXT ACertContext,
                                   bool CheckIsHardware);
    [[noreturn]] void DigestNaoSuportado(TSSLDgst Digest) const;

private:
    wincrypt::TContextoHandle FpCertContext;
    wincrypt::TStoreHandle FpStore;
    std::string FpPFXData;
};

}  // namespace zori
