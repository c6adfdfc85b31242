#pragma once
// Where the signing certificate comes from (a PFX file, its address, its bytes, or a serial
// number in a certificate store) and its password. Every change reaches the security layer
// at once; the source set last is the one the layer loads. Setting a source to the value it
// holds does nothing, unless a later source has taken its place in the layer: then the
// value is given to the layer again, so switching back to an earlier source works.
#include "platform/IniFile.h"

#include <string>
#include <string_view>

namespace zori {

class TConfiguracoes;

class TCertificadosConf {
public:
    explicit TCertificadosConf(TConfiguracoes& AOwner);
    virtual ~TCertificadosConf() = default;
    TCertificadosConf(const TCertificadosConf&) = delete;
    TCertificadosConf& operator=(const TCertificadosConf&) = delete;

    const std::string& URLPFX() const { return FURLPFX; }
    void SetURLPFX(std::string_view Value);
    const std::string& ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(std::string_view Value);
    // The PFX (PKCS#12) file's bytes.
    const std::string& DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(std::string_view Value);
    // Kept without blanks, in upper case.
    const std::string& NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(std::string_view Value);
    // The clear password. It is held scrambled under a key that changes with every real
    // change; setting the password it already holds does nothing.
    std::string Senha() const;
    void SetSenha(std::string_view Value);
    // Every exchange first refuses an expired certificate.
    bool VerificarValidade = true;

    // Copies the sources, the password and VerificarValidade through the setters.
    virtual void Assign(const TCertificadosConf& Source);
    virtual void GravarIni(TMemIniFile& AIni) const;
    virtual void LerIni(const TMemIniFile& AIni);

private:
    TConfiguracoes& FConfiguracoes;
    std::string FURLPFX;
    std::string FArquivoPFX;
    std::string FDadosPFX;
    std::string FNumeroSerie;
    std::string FSenhaCifrada;
    std::string FChave;
};

}  // namespace zori
