#include "security/HttpCertContext.h"

#include "security/DFeSSL.h"
#include "security/DFeSSLCryptClass.h"

#include <string>

namespace zori {

const http::TCertContext* THttpCertContext::Obter(TDFeSSL& ADFeSSL) {
    // A certificate the back end holds itself (one of a store) is presented as it is: its key
    // need not be exported for that.
    if (const void* contexto = ADFeSSL.CertContextWinApi()) {  // loads when none is loaded
        FContexto =
            http::TCertContext::ParaCliente(static_cast<const http::TCertContext*>(contexto)->shared_from_this());
        return FContexto.get();
    }
    if (ADFeSSL.SSLCryptClass().GetCertPFXData().empty()) {
        FContexto.reset();
        return nullptr;
    }
    std::string motivo;
    FContexto = http::TCertContext::ParaCliente(ADFeSSL.CertContextPFX(motivo), motivo);
    return FContexto.get();
}

}  // namespace zori
