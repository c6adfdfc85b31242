/*
 * Loads revocation lists from PEM and tells whether a certificate is on one of them. The
 * constructor keeps a list only if a given authority bears its issuer's name and verifies its
 * signature, and throws otherwise, so lookups need not verify again. With empty list text, nothing
 * counts as revoked.
 */
#include "tests/authority/server/pedidos/Revogacoes.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace zori::autoridade {
namespace {

std::vector<TX509> Certificados(const std::string& pem) {
    std::vector<TX509> certificados;
    TBio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    while (TX509 c{PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)}) certificados.push_back(std::move(c));
    return certificados;
}

bool AssinadaPorUma(X509_CRL* lista, const std::vector<TX509>& autoridades) {
    for (const TX509& ca : autoridades)
        if (X509_NAME_cmp(X509_get_subject_name(ca.get()), X509_CRL_get_issuer(lista)) == 0 &&
            X509_CRL_verify(lista, X509_get0_pubkey(ca.get())) == 1)
            return true;
    return false;
}

}  // namespace

TRevogacoes::TRevogacoes(const std::string& crlsPem, const std::string& casPem) {
    if (crlsPem.empty()) return;
    const std::vector<TX509> autoridades = Certificados(casPem);
    TBio bio(BIO_new_mem_buf(crlsPem.data(), static_cast<int>(crlsPem.size())));
    while (TCrl lista{PEM_read_bio_X509_CRL(bio.get(), nullptr, nullptr, nullptr)}) {
        if (!AssinadaPorUma(lista.get(), autoridades))
            throw std::invalid_argument("lista de revogação que nenhuma autoridade confiável assinou");
        listas_.push_back(std::move(lista));
    }
    // Text was given but held no readable list; going on would silently treat every certificate as
    // not revoked.
    if (listas_.empty()) throw std::invalid_argument("nenhuma lista de revogação foi lida");
}

bool TRevogacoes::Revogado(X509* certificado) const {
    for (const TCrl& lista : listas_) {
        X509_REVOKED* revogado = nullptr;
        // Serial numbers are unique only within an issuer, hence the name comparison. A result of
        // 2 marks an entry removed from the list and does not count.
        if (X509_NAME_cmp(X509_CRL_get_issuer(lista.get()), X509_get_issuer_name(certificado)) == 0 &&
            X509_CRL_get0_by_cert(lista.get(), &revogado, certificado) == 1)
            return true;
    }
    return false;
}

bool TRevogacoes::RevogadoDer(const std::string& der) const {
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    // Empty or unreadable DER gives null, which is reported as not revoked.
    const TX509 certificado(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    return certificado && Revogado(certificado.get());
}

}  // namespace zori::autoridade
