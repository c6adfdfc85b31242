#pragma once
// TDFeCapicom: the CAPICOM variant of the CryptoAPI back end (selector cryCapicom), the
// application's default. Beside the CryptoAPI context it keeps a CAPICOM certificate object
// and an in-memory CAPICOM store holding it, which the MSXML-with-CAPICOM signer signs with;
// the certificate object is the source of the certificate record.
//
// Sources: a serial number in the configured store, or a PFX file. PFX bytes load the
// CryptoAPI context only, so reading the certificate's data then fails with "Certificado
// Digital não Carregado!" (the other back ends take PFX bytes).
#include "platform/windows/capicom/CapicomStore.h"
#include "security/DFeWinCrypt.h"

namespace zori {

class TDFeCapicom : public TDFeWinCrypt {
public:
    explicit TDFeCapicom(TDFeSSL& ADFeSSL);
    ~TDFeCapicom() override;

    std::string_view NomeClasse() const override { return "TDFeCapicom"; }

    // The CryptoAPI context from the file's bytes, and the certificate object of the same
    // certificate. Afterwards the facade's source is the bytes.
    void CarregarCertificadoDeArquivoPFX() override;
    // The CryptoAPI context, then the first certificate of the CAPICOM view of the store with
    // exactly that serial number. Raises "Erro ao inicializar biblioteca COM" when COM
    // cannot be initialised, and COM's error when the store cannot be opened.
    void CarregarCertificadoDeNumeroSerie() override;
    // Raises "Certificado Digital não Carregado!" without a certificate object. ThumbPrint
    // and DERBase64 are left empty; no PIN is handed to a hardware key here.
    void LerInfoCertificadoCarregado() override;
    void DescarregarCertificado() override;
    // CAPICOM's selection dialog over the store; loads the chosen certificate.
    std::string SelecionarCertificado() override;

    // The CNPJ in the certificate's extensions (the digits of the other name 2.16.76.1.3.3).
    std::string GetCNPJFromExtensions() const;

    // Read by the MSXML-with-CAPICOM signer once the certificate is loaded; empty before.
    const capicom::ICertificate2& Certificado() const { return FCertificado; }
    const capicom::IStore3& Store() const { return FCertStoreMem; }

private:
    capicom::ICertificate2 FCertificado;
    capicom::IStore3 FCertStoreMem;
};

}  // namespace zori
