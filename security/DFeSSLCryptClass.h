#pragma once
// TDFeSSLCryptClass: the base of every cryptographic back end of the security layer. It
// fixes the contract, the order in which the certificate sources are tried, the loading
// from a PFX file and the download of a PFX with a local cache. Every operation a
// concrete back end does not supply is refused with a text that names the operation and
// the back end's class; the facade holds a plain instance for the selector cryNone.
#include "security/DadosCertificado.h"
#include "security/SSLTypes.h"

#include <cstddef>
#include <functional>
#include <istream>
#include <string>
#include <string_view>

namespace zori {

class TDFeSSL;

class TDFeSSLCryptClass {
public:
    // ADFeSSL must outlive the back end; its settings are read whenever they are needed.
    explicit TDFeSSLCryptClass(TDFeSSL& ADFeSSL);
    virtual ~TDFeSSLCryptClass();
    TDFeSSLCryptClass(const TDFeSSLCryptClass&) = delete;
    TDFeSSLCryptClass& operator=(const TDFeSSLCryptClass&) = delete;

    // The class name shown in refusals ("TDFeSSLCryptClass", "TDFeOpenSSL").
    virtual std::string_view NomeClasse() const { return "TDFeSSLCryptClass"; }

    // The certificate a platform sender presents itself, as a const http::TCertContext*
    // holding the certificate and its key (a certificate the back end holds apart from the
    // facade's PFX bytes); null here.
    virtual void* GetCertContextWinApi();
    // The PFX bytes of the loaded certificate (the facade's DadosPFX here).
    virtual std::string GetCertPFXData();
    // Reads the facade's ArquivoPFX and loads it as PFX bytes. Afterwards the facade's
    // source is the bytes (ArquivoPFX, URLPFX and NumeroSerie are emptied).
    virtual void CarregarCertificadoDeArquivoPFX();
    // Loads the PFX published at the facade's URLPFX, keeping the facade's ArquivoPFX as
    // its local cache (downloaded again when 15 days or fewer remain and the file was not
    // written today).
    virtual void CarregarCertificadoDeURLPFX();
    // Opens the facade's DadosPFX with the facade's password. Refused here.
    virtual void CarregarCertificadoDeDadosPFX();
    // Finds the facade's NumeroSerie in its certificate store. Refused here.
    virtual void CarregarCertificadoDeNumeroSerie();
    // Fills the record from the loaded certificate (nothing here).
    virtual void LerInfoCertificadoCarregado();
    // Empties the record and the list.
    virtual void Clear();
    // Names the cryptographic library; empty here.
    virtual std::string Versao();
    // Raw digest of the whole stream, or that digest signed with the certificate's
    // private key when Assina. Refused here.
    virtual std::string CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assina);
    // Whether Hash (raw bytes; a signature when Assinado) matches the stream. Refused here.
    virtual bool ValidarHash(std::istream& AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado);
    // Clear, then not loaded.
    virtual void DescarregarCertificado();
    // Lets the user pick a certificate of the store; returns its serial number. Refused here.
    virtual std::string SelecionarCertificado();
    // Fills ListaCertificados from the store. Refused here.
    virtual void LerCertificadosStore();
    // Unloads and loads a public certificate (DER in Base64). Refused here.
    virtual bool CarregarCertificadoPublico(const std::string& DadosX509Base64);

    // Unloads, then loads from the first non-empty source of the facade: URLPFX, DadosPFX,
    // ArquivoPFX, NumeroSerie. A failure leaves nothing loaded and the record cleared.
    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();
    // Loads when the record has no serial number and nothing is loaded.
    void CarregarCertificadoSeVazio();

    // The loaded certificate's data; each loads the certificate first when needed.
    std::string CertNumeroSerie();
    TDateTime CertDataVenc();
    std::string CertSubjectName();
    std::string CertIssuerName();
    std::string CertCertificadora();
    std::string CertRazaoSocial();
    std::string CertCNPJ();
    TSSLTipoCertificado CertTipo();

    TDadosCertificado& DadosCertificado() { return FpDadosCertificado; }
    TListaCertificados& ListaCertificados() { return FpListaCertificados; }
    bool CertificadoLido() const { return FpCertificadoLido; }

protected:
    // Raises EZORiDFeException: "\"Operacao\" não suportado em: " + class name
    // (" não implementado em: " when NaoImplementado).
    [[noreturn]] void Recusar(std::string_view Operacao, bool NaoImplementado = false) const;
    TDFeSSL& DFeSSL() const { return FpDFeSSL; }
    // Hands the whole stream, from its start, to Atualizar in blocks of 32768 bytes.
    static void LerStream(std::istream& AStream, const std::function<void(const char*, std::size_t)>& Atualizar);

private:
    TDadosCertificado FpDadosCertificado;
    TListaCertificados FpListaCertificados;
    TDFeSSL& FpDFeSSL;
    bool FpCertificadoLido = false;
};

}  // namespace zori
