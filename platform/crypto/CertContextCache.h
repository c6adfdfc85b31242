#pragma once
// TCertContextCache: the one certificate context of an owner's PFX settings. It opens the
// PFX when asked for bytes and a password it has not opened yet, and otherwise hands out
// the context it holds, so the signers and the senders that borrow it share one opening.
// What it compares is a digest of the inputs under a key of its own; neither the bytes
// nor the password is kept. Safe to use from several threads.
#include "platform/crypto/CertContext.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace zori::http {

class TCertContextCache {
public:
    TCertContextCache();
    TCertContextCache(const TCertContextCache&) = delete;
    TCertContextCache& operator=(const TCertContextCache&) = delete;

    // The context of these bytes and this password (TCertContext::AbrirPFX): the one held
    // when they are the ones it was opened from, else a new one that replaces it. Null, with
    // OpenSSL's reason in Motivo, when they do not open; nothing is held then.
    std::shared_ptr<const TCertContext> Obter(std::string_view PFX, std::string_view Senha, std::string& Motivo);
    // Lets the context go (borrowers keep theirs until they drop it).
    void Esquecer();

private:
    std::string Digest(std::string_view PFX, std::string_view Senha) const;

    std::mutex FLock;
    std::string FChaveDoDigest;
    std::string FDigest;
    std::shared_ptr<const TCertContext> FContexto;
};

}  // namespace zori::http
