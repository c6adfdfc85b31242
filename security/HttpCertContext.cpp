#include "security/HttpCertContext.h"

#include "security/DFeSSL.h"
#include "security/DFeSSLCryptClass.h"

namespace zori {

const http::TCertContext* THttpCertContext::Obter(TDFeSSL& ADFeSSL) {
    ADFeSSL.CertContextWinApi();  // loads the certificate when none is loaded
    const std::string pfx = ADFeSSL.SSLCryptClass().GetCertPFXData();
    const std::string senha = ADFeSSL.Senha();
    if (pfx.empty()) {
        FContexto.reset();
        return nullptr;
    }
    if (!FContexto || pfx != FPFX || senha != FSenha) {
        FContexto = http::TCertContext::DoPFX(pfx, senha);
        FPFX = pfx;
        FSenha = senha;
    }
    return FContexto.get();
}

}  // namespace zori
