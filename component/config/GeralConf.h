#pragma once
// The general settings of the fiscal component: which back end does cryptography, HTTPS
// and XML signing (mirrored into the security layer at once), the emission type, the XML
// generator's options, and the NF-e additions (model, layout and QR-code versions, CSC).
#include "model/ConversaoGeral.h"
#include "model/ConversaoNFe.h"
#include "platform/IniFile.h"
#include "security/SSLTypes.h"

#include <string>
#include <string_view>

namespace zori {

class TConfiguracoes;

// A preset of the three back ends; libCustom names any other combination.
enum class TSSLLib { libNone, libOpenSSL, libCapicom, libCapicomVarnelSoap, libWinCrypt, libCustom };

inline constexpr std::string_view kFormatoAlertaPadrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

class TGeralConf {
public:
    explicit TGeralConf(TConfiguracoes& AOwner);
    virtual ~TGeralConf() = default;
    TGeralConf(const TGeralConf&) = delete;
    TGeralConf& operator=(const TGeralConf&) = delete;

    // Setting a preset applies its three back ends (libCustom applies none) and keeps the
    // preset as given; setting one back end passes it to the security layer first, then
    // recomputes the preset from the three (libCustom when no preset matches).
    TSSLLib SSLLib() const { return FSSLLib; }
    void SetSSLLib(TSSLLib Value);
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib Value);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib Value);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib Value);

    // Also picks the contingency servers of the services lookup.
    TpcnTipoEmissao FormaEmissao = TpcnTipoEmissao::teNormal;
    // The number of the emission type's code (1 for teNormal, 9 for teOffLine).
    int FormaEmissaoCodigo() const;
    // The web services save each request and reply message as a file.
    bool Salvar = true;
    // A document that fails validation is reported with the validator's full message.
    bool ExibirErroSchema = true;
    // Template of the generator's alerts; a text without any placeholder reads as the default.
    std::string FormatoAlerta() const;
    void SetFormatoAlerta(std::string_view Value) { FFormatoAlerta = Value; }
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    // Reply handling compares the digest of the authorised document with the sent one.
    bool ValidarDigest = true;

    // Copies every setting, the back ends through their setters so that a custom
    // combination arrives exactly.
    virtual void Assign(const TGeralConf& Source);
    virtual void GravarIni(TMemIniFile& AIni) const;
    virtual void LerIni(const TMemIniFile& AIni);

protected:
    TConfiguracoes& FConfiguracoes;

private:
    void RecalcularSSLLib();

    TSSLLib FSSLLib = TSSLLib::libNone;
    TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
    TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
    TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    std::string FFormatoAlerta{kFormatoAlertaPadrao};
    bool FPodeRecalcularSSLLib = true;  // off while a preset is being applied
};

class TGeralConfNFe : public TGeralConf {
public:
    using TGeralConf::TGeralConf;

    TpcnModeloDF ModeloDF = TpcnModeloDF::moNFe;
    // 55 or 65.
    int ModeloDFCodigo() const;
    TpcnVersaoDF VersaoDF = TpcnVersaoDF::ve400;
    // A protocol query that finds a loaded document cancelled rewrites its protocol data.
    bool AtualizarXMLCancelado = false;
    // The CSC id is kept as six digits: "1" is stored as "000001", a text that is no
    // number as "000000", "1234567" as "123456".
    const std::string& IdCSC() const { return FIdCSC; }
    void SetIdCSC(std::string_view Value);
    // The CSC token itself, kept trimmed.
    const std::string& CSC() const { return FCSC; }
    void SetCSC(std::string_view Value);
    TpcnVersaoQrCode VersaoQRCode = TpcnVersaoQrCode::veqr200;
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtNunca;

    // Copies the NF-e settings too when Source is an NF-e group.
    void Assign(const TGeralConf& Source) override;
    void GravarIni(TMemIniFile& AIni) const override;
    void LerIni(const TMemIniFile& AIni) override;

private:
    std::string FIdCSC;
    std::string FCSC;
};

}  // namespace zori
