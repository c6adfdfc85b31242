#pragma once
// Checks an enveloped XML signature the way the authority does: the shape it requires
// (canonical XML 1.0, RSA-SHA1, one reference to the signed element's Id with the enveloped
// and canonical transforms, the signer's certificate in KeyInfo), the certificate (valid at
// the double's clock, issued by an authority the double trusts, not revoked) and the signature itself,
// checked with xmlsec over the certificate's public key.
#include "tests/authority/server/estado/Relogio.h"
#include "tests/authority/server/pedidos/Revogacoes.h"
#include "tests/authority/server/xml/Donos.h"

#include <string>
#include <string_view>

namespace zori::autoridade {

struct TResultadoAssinatura {
    // 0 when everything holds; otherwise the authority's rejection code: 290 (MSG-290), 291
    // (MSG-291), 292 (MSG-292), 293 (MSG-293), 294 (MSG-294), 297 (MSG-297), 298 (MSG-298).
    int cStat = 0;
    // Why not, for the log.
    std::string detalhe;
    // The reference's digest value, as the protocol returns it.
    std::string digestValue;
    // The CNPJ (or CPF) the signer's certificate names.
    std::string cnpjCertificado;
};

class TVerificadorAssinaturas {
public:
    // casPem: the certificates of the authorities the double trusts, one or more in PEM;
    // crlsPem: their revocation lists (empty: none).
    TVerificadorAssinaturas(const std::string& casPem, const std::string& crlsPem);

    // The signature that is a child of dono (NFe, evento, inutNFe) over dono's child named
    // assinado (infNFe, infEvento, infInut). The document must be the message alone, out
    // of its SOAP envelope, so that no namespace of the envelope enters the canonical form.
    TResultadoAssinatura Verificar(xmlDoc* documento, xmlNode* dono, std::string_view assinado, TInstante agora) const;

private:
    TRepositorioX509 confiaveis_;
    TRevogacoes revogacoes_;
};

// The CNPJ of an ICP-Brasil certificate: its other name 2.16.76.1.3.3, else the CPF of its
// other name 2.16.76.1.3.1, else the 14 or 11 digits after the last ':' of its common name;
// empty when it names neither.
std::string CnpjDoCertificado(X509* certificado);

}  // namespace zori::autoridade
