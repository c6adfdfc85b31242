#pragma once
// The client certificate the Windows-style senders present: the one the cryptographic back
// end holds itself (a certificate of a store), else the one the facade opened from the PFX
// bytes the back end hands out (TDFeSSL::CertContextPFX), borrowed for as long as the sender
// may use it.
#include "platform/crypto/CertContext.h"

#include <memory>

namespace zori {

class TDFeSSL;

class THttpCertContext {
public:
    // Loads the facade's certificate when none is loaded (its errors propagate); null when
    // the back end hands out no PFX bytes. Raises EZORiException "Certificado de cliente
    // inválido\r\n" + the reason when the PFX does not open or holds no key. The context
    // lives until the next call.
    const http::TCertContext* Obter(TDFeSSL& ADFeSSL);

private:
    std::shared_ptr<const http::TCertContext> FContexto;
};

}  // namespace zori
