#pragma once
// The client certificate the Windows-style senders present, made in memory from the PFX
// bytes the cryptographic back end hands out (GetCertPFXData) with the facade's password,
// so every back end that has them works. It is made again only when the bytes or the
// password change.
#include "platform/http/CertContext.h"

#include <memory>
#include <string>

namespace zori {

class TDFeSSL;

class THttpCertContext {
public:
    // Loads the facade's certificate when none is loaded (its errors propagate); null when
    // the back end hands out no PFX bytes. The context lives until the next call.
    const http::TCertContext* Obter(TDFeSSL& ADFeSSL);

private:
    std::shared_ptr<const http::TCertContext> FContexto;
    std::string FPFX, FSenha;
};

}  // namespace zori
