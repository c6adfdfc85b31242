#include "security/HttpCertContext.h"

#include "security/DFeSSL.h"
#include "security/DFeSSLCryptClass.h"

#include <string>

namespace zori {

const http::TCertContext* THttpCertContext::Obter(TDFeSSL& ADFeSSL) {
    ADFeSSL.CertContextWinApi();  // loads the certificate when none is loaded
    if (ADFeSSL.SSLCryptClass().GetCertPFXData().empty()) {
        FContexto.reset();
        return nullptr;
    }
    std::string motivo;
    FContexto = http::TCertContext::ParaCliente(ADFeSSL.CertContextPFX(motivo), motivo);
    return FContexto.get();
}

}  // namespace zori
