/*
 * Builds X.509 certificates, PKCS#12 files and revocation lists in memory with OpenSSL, signed by
 * an authority object that makes its own key and self-signed certificate when constructed. Small
 * helpers fill in names, dates, serials and extensions; the authority's methods call them before
 * signing, since the signature covers all those parts. Holder and server keys come from a cache
 * shared by the whole program, while each authority generates its own. A failure in a checked
 * OpenSSL call becomes a std::runtime_error naming the step.
 */
#pragma once
// A test PKI made at run time with OpenSSL: one certification authority and the holders'
// certificates the tests need, each as PKCS#12 bytes with its password. Nothing here is
// ever written to the repository; keys live only in the test process (and in temporary
// folders the tests remove).
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zori::test {

// The PEM texts hold the same certificate and key as the PFX, for code that takes no PKCS#12. The
// key's PEM is not encrypted, and the authority's certificate is only in the PFX.
struct TCertificadoTeste {
    std::string pfx;    // PKCS#12 bytes
    std::string senha;  // UTF-8
    std::string certPem;
    std::string chavePem;
};

struct TOpcoesCertificado {
    std::string commonName;
    // ICP-Brasil other names of the subject alternative name: OID and value.
    std::vector<std::pair<std::string, std::string>> otherNames;
    // Also chooses the key: certificates of the same size share one.
    int bits = 2048;
    // ASN.1 time texts ("261231235959Z"); empty: from yesterday for validadeDias days.
    std::string notBefore, notAfter;
    // Counted from the moment of issue, even when notBefore is given; ignored when notAfter is.
    long validadeDias = 365;
    std::string senha = "1234";
    // Hexadecimal digits. Certificates that a revocation list must tell apart need different
    // values here.
    std::string serialHex = "01";
    // Protect the PFX with the older RC2/3DES algorithms that Windows exports used.
    bool legado = false;
};

namespace pkidetalhe {

inline void Checar(bool ok, const char* passo) {
    if (!ok) {
        char erro[256] = "";
        // Takes the oldest error in OpenSSL's queue for this thread, which an earlier unchecked
        // call may have left there.
        ERR_error_string_n(ERR_get_error(), erro, sizeof erro);
        throw std::runtime_error(std::string("PKI de teste: ") + passo + ": " + erro);
    }
}

// clang-format off
struct TFreeKey { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
struct TFreeX509 { void operator()(X509* p) const { X509_free(p); } };
// clang-format on
using TKey = std::shared_ptr<EVP_PKEY>;
using TCert = std::unique_ptr<X509, TFreeX509>;

inline TKey NovaChave(int bits) {
    EVP_PKEY* k = EVP_RSA_gen(static_cast<unsigned>(bits));
    Checar(k != nullptr, "EVP_RSA_gen");
    return TKey(k, TFreeKey());
}

// Keys are the slow part: one per size for the whole test program.
inline TKey ChaveDoTamanho(int bits) {
    // The lock is held while a key is generated, so threads asking for the same size get one key
    // and the later ones wait. If generation throws, the entry stays null and the next call tries
    // again.
    static std::mutex lock;
    static std::map<int, TKey> chaves;
    std::lock_guard guard(lock);
    auto& k = chaves[bits];
    if (!k) k = NovaChave(bits);
    return k;
}

inline void AdicionarExtensao(X509* cert, X509* emissor, int nid, const char* valor) {
    X509V3_CTX ctx;
    // The context gives the values that depend on other certificates their source: "hash" reads
    // the subject's public key, "keyid" the issuer's key identifier. Both must be set before the
    // extension that needs them.
    X509V3_set_ctx(&ctx, emissor, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    Checar(ext != nullptr, "X509V3_EXT_conf_nid");
    // Adds a copy at the end (-1), so `ext` is still ours to free.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Entries are appended in the order given, and that order is part of the name. The -1 length makes
// OpenSSL measure the text up to its first zero byte.
inline void DefinirNome(X509_NAME* nome, const std::vector<std::pair<const char*, std::string>>& campos) {
    for (const auto& [campo, valor] : campos)
        Checar(X509_NAME_add_entry_by_txt(nome, campo, MBSTRING_UTF8,
                                          reinterpret_cast<const unsigned char*>(valor.c_str()), -1, -1, 0) == 1,
               "X509_NAME_add_entry_by_txt");
}

// Each end is set by itself: an empty `inicio` means 86400 seconds (one day) ago, and an empty
// `fim` means `dias` days from now. With both empty and 365 days, the certificate spans 366.
inline void DefinirValidade(X509* cert, const std::string& inicio, const std::string& fim, long dias) {
    if (inicio.empty())
        X509_gmtime_adj(X509_getm_notBefore(cert), -86400);
    else
        Checar(ASN1_TIME_set_string(X509_getm_notBefore(cert), inicio.c_str()) == 1, "notBefore");
    if (fim.empty())
        X509_time_adj_ex(X509_getm_notAfter(cert), static_cast<int>(dias), 0, nullptr);
    else
        Checar(ASN1_TIME_set_string(X509_getm_notAfter(cert), fim.c_str()) == 1, "notAfter");
}

inline void DefinirSerial(X509* cert, const std::string& hex) {
    BIGNUM* bn = nullptr;
    // BN_hex2bn allocates the number because `bn` is null, and returns how many digits it read, 0
    // on failure. The next call writes into the certificate's own serial field.
    Checar(BN_hex2bn(&bn, hex.c_str()) > 0, "BN_hex2bn");
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
}

// Puts all names into one subjectAltName extension, as a certificate may hold only one of each
// kind. Each value is stored as an OCTET STRING.
inline void AdicionarOtherNames(X509* cert, const std::vector<std::pair<std::string, std::string>>& nomes) {
    if (nomes.empty()) return;
    GENERAL_NAMES* gens = sk_GENERAL_NAME_new_null();
    for (const auto& [oid, valor] : nomes) {
        ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
        ASN1_OCTET_STRING_set(os, reinterpret_cast<const unsigned char*>(valor.data()), static_cast<int>(valor.size()));
        ASN1_TYPE* tipo = ASN1_TYPE_new();
        ASN1_TYPE_set(tipo, V_ASN1_OCTET_STRING, os);
        GENERAL_NAME* gen = GENERAL_NAME_new();
        // Ownership moves upwards: `tipo` owns `os`, `gen` owns the OID and `tipo`, and `gens`
        // owns `gen` after the push. The one GENERAL_NAMES_free below therefore releases
        // everything, the extension having its own encoded copy.
        Checar(GENERAL_NAME_set0_othername(gen, OBJ_txt2obj(oid.c_str(), 1), tipo) == 1, "othername");
        sk_GENERAL_NAME_push(gens, gen);
    }
    Checar(X509_add1_ext_i2d(cert, NID_subject_alt_name, gens, 0, X509V3_ADD_DEFAULT) == 1, "subjectAltName");
    GENERAL_NAMES_free(gens);
}

inline std::string Pem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* dados = nullptr;
    // `dados` points into the BIO's buffer, without a closing zero, so the text is copied by
    // length before the BIO is freed.
    const long n = BIO_get_mem_data(bio, &dados);
    std::string s(dados, static_cast<std::size_t>(n));
    BIO_free(bio);
    return s;
}

inline std::string PemChave(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    // No cipher and no password: the key is written in clear.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    std::string s(dados, static_cast<std::size_t>(n));
    BIO_free(bio);
    return s;
}

}  // namespace pkidetalhe

// A certification authority of the tests: issues holders' certificates (PKCS#12 with the
// authority in the chain, as stores export them) and servers' certificates whose subject
// alternative name is exactly the one given ("IP:127.0.0.1").
class TAutoridadeTeste {
public:
    using TCampos = std::vector<std::pair<const char*, std::string>>;

    // Makes the self-signed root. The issuer is copied from the subject, so the name has to be
    // complete first.
    TAutoridadeTeste(const TCampos& nome, const std::string& serialHex) {
        using namespace pkidetalhe;
        caKey_ = NovaChave(2048);
        ca_.reset(X509_new());
        X509* ca = ca_.get();
        // Versions count from zero: 2 is X.509 v3, the one that allows extensions.
        X509_set_version(ca, 2);
        DefinirSerial(ca, serialHex);
        DefinirNome(X509_get_subject_name(ca), nome);
        X509_set_issuer_name(ca, X509_get_subject_name(ca));
        DefinirValidade(ca, "", "", 3650);
        X509_set_pubkey(ca, caKey_.get());
        AdicionarExtensao(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
        AdicionarExtensao(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
        // The certificates issued later take their authority key identifier from this one; without
        // it "keyid:always" fails in Emitir and EmitirServidor.
        AdicionarExtensao(ca, ca, NID_subject_key_identifier, "hash");
        Checar(X509_sign(ca, caKey_.get(), EVP_sha256()) > 0, "X509_sign CA");
    }

    std::string CaPem() const { return pkidetalhe::Pem(ca_.get()); }

    // Issues a holder's certificate and packs it with its key and the authority's certificate.
    // Changes nothing in the authority, so the same options can be issued again, with the same
    // serial number.
    TCertificadoTeste Emitir(const TOpcoesCertificado& o) const {
        using namespace pkidetalhe;
        TKey chave = ChaveDoTamanho(o.bits);
        TCert cert(X509_new());
        X509* x = cert.get();
        X509_set_version(x, 2);
        DefinirSerial(x, o.serialHex);
        DefinirNome(X509_get_subject_name(x),
                    {{"C", "BR"}, {"O", "ICP-Brasil"}, {"OU", "Certificado PJ A1"}, {"CN", o.commonName}});
        X509_set_issuer_name(x, X509_get_subject_name(ca_.get()));
        DefinirValidade(x, o.notBefore, o.notAfter, o.validadeDias);
        X509_set_pubkey(x, chave.get());
        AdicionarExtensao(x, ca_.get(), NID_basic_constraints, "critical,CA:FALSE");
        AdicionarExtensao(x, ca_.get(), NID_key_usage, "critical,digitalSignature,nonRepudiation,keyEncipherment");
        AdicionarExtensao(x, ca_.get(), NID_authority_key_identifier, "keyid:always");
        AdicionarOtherNames(x, o.otherNames);
        Checar(X509_sign(x, caKey_.get(), EVP_sha256()) > 0, "X509_sign");

        // The stack only borrows the authority's certificate: sk_X509_free releases the stack and
        // leaves ca_ alone.
        STACK_OF(X509)* cadeia = sk_X509_new_null();
        sk_X509_push(cadeia, ca_.get());
        // Zero lets OpenSSL use its default algorithms. In OpenSSL 3, 40-bit RC2 belongs to the
        // legacy provider, which must be available for `legado` to work.
        const int nidChave = o.legado ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : 0;
        const int nidCert = o.legado ? NID_pbe_WithSHA1And40BitRC2_CBC : 0;
        PKCS12* p12 = PKCS12_create(o.senha.c_str(), "certificado", chave.get(), x, cadeia, nidChave, nidCert, 0, 0, 0);
        sk_X509_free(cadeia);
        Checar(p12 != nullptr, "PKCS12_create");
        unsigned char* der = nullptr;
        // With `der` null, i2d_PKCS12 allocates the buffer, freed below with OPENSSL_free. The
        // bytes may include zeros, hence the copy by length.
        const int n = i2d_PKCS12(p12, &der);
        PKCS12_free(p12);
        Checar(n > 0, "i2d_PKCS12");
        TCertificadoTeste r;
        r.pfx.assign(reinterpret_cast<const char*>(der), static_cast<std::size_t>(n));
        OPENSSL_free(der);
        r.senha = o.senha;
        r.certPem = Pem(x);
        r.chavePem = PemChave(chave.get());
        return r;
    }

    // A revocation list of this authority, in PEM, naming the serial numbers given (hexadecimal).
    std::string CrlPem(const std::vector<std::string>& seriaisHex) const {
        using namespace pkidetalhe;
        X509_CRL* crl = X509_CRL_new();
        // 1 means version 2 of the list format.
        X509_CRL_set_version(crl, 1);
        X509_CRL_set_issuer_name(crl, X509_get_subject_name(ca_.get()));
        // Valid from now for seven days. The setters copy the times, so `agora` also serves as
        // each entry's revocation date and both are freed at the end.
        ASN1_TIME* agora = X509_gmtime_adj(nullptr, 0);
        ASN1_TIME* proxima = X509_gmtime_adj(nullptr, 7L * 24 * 3600);
        X509_CRL_set1_lastUpdate(crl, agora);
        X509_CRL_set1_nextUpdate(crl, proxima);
        for (const std::string& hex : seriaisHex) {
            X509_REVOKED* revogado = X509_REVOKED_new();
            BIGNUM* bn = nullptr;
            Checar(BN_hex2bn(&bn, hex.c_str()) > 0, "BN_hex2bn");
            ASN1_INTEGER* serial = BN_to_ASN1_INTEGER(bn, nullptr);
            X509_REVOKED_set_serialNumber(revogado, serial);
            X509_REVOKED_set_revocationDate(revogado, agora);
            // The list now owns `revogado`; the serial was copied into it, so only `serial` and
            // `bn` are freed here. An empty `seriaisHex` gives a signed list that revokes nothing.
            X509_CRL_add0_revoked(crl, revogado);
            ASN1_INTEGER_free(serial);
            BN_free(bn);
        }
        // Reorders the entries by serial number, so it has to come before the signature.
        X509_CRL_sort(crl);
        Checar(X509_CRL_sign(crl, caKey_.get(), EVP_sha256()) > 0, "X509_CRL_sign");
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509_CRL(bio, crl);
        char* dados = nullptr;
        const long n = BIO_get_mem_data(bio, &dados);
        std::string pem(dados, static_cast<std::size_t>(n));
        BIO_free(bio);
        ASN1_TIME_free(agora);
        ASN1_TIME_free(proxima);
        X509_CRL_free(crl);
        return pem;
    }

    struct TCertificadoServidor {
        std::shared_ptr<X509> cert;
        pkidetalhe::TKey chave;
        std::string CertPem() const { return pkidetalhe::Pem(cert.get()); }
        std::string ChavePem() const { return pkidetalhe::PemChave(chave.get()); }
    };

    TCertificadoServidor EmitirServidor(const std::string& nomeAlternativo) const {
        using namespace pkidetalhe;
        TCertificadoServidor r;
        r.chave = ChaveDoTamanho(2048);
        r.cert.reset(X509_new(), X509_free);
        X509* x = r.cert.get();
        X509_set_version(x, 2);
        // The same for each server certificate, so CrlPem({"0A01"}) lists all those of this
        // authority.
        DefinirSerial(x, "0A01");
        DefinirNome(X509_get_subject_name(x), {{"C", "BR"}, {"CN", "servidor de teste"}});
        X509_set_issuer_name(x, X509_get_subject_name(ca_.get()));
        DefinirValidade(x, "", "", 30);
        X509_set_pubkey(x, r.chave.get());
        AdicionarExtensao(x, ca_.get(), NID_basic_constraints, "critical,CA:FALSE");
        AdicionarExtensao(x, ca_.get(), NID_ext_key_usage, "serverAuth");
        AdicionarExtensao(x, ca_.get(), NID_subject_alt_name, nomeAlternativo.c_str());
        AdicionarExtensao(x, ca_.get(), NID_authority_key_identifier, "keyid:always");
        Checar(X509_sign(x, caKey_.get(), EVP_sha256()) > 0, "X509_sign servidor");
        return r;
    }

private:
    // Set only in the constructor; the const methods sign with this key and copy the issuer's name
    // from ca_.
    pkidetalhe::TKey caKey_;
    pkidetalhe::TCert ca_;
};

// The authority of the holders' certificates, named as the Brazilian ones are.
class TTestPki : public TAutoridadeTeste {
public:
    TTestPki()
        : TAutoridadeTeste({{"C", "BR"},
                            {"O", "ICP-Brasil"},
                            {"OU", "Secretaria da Receita Federal do Brasil"},
                            {"CN", "AC TESTE RFB v5"}},
                           "7E57CA") {}
};

// The CNPJ and CPF the test certificates carry (valid check digits).
inline constexpr const char* kCNPJTeste = "11222333000181";
inline constexpr const char* kCPFTeste = "11144477735";
// A password outside ASCII, as stores type them.
inline constexpr const char* kSenhaTeste = "Farmácia@2024";

// Made on the first call and shared by the whole program, so certificates issued in different
// source files have the same authority.
inline const TTestPki& Pki() {
    static const TTestPki pki;
    return pki;
}

// The company's A1: "EMPRESA TESTE LTDA:<CNPJ>" with the CNPJ also in 2.16.76.1.3.3.
inline TOpcoesCertificado OpcoesEmpresa() {
    TOpcoesCertificado o;
    o.commonName = std::string("EMPRESA TESTE LTDA:") + kCNPJTeste;
    o.otherNames = {{"2.16.76.1.3.3", kCNPJTeste}};
    o.senha = kSenhaTeste;
    o.serialHex = "0100FF00AB";  // inner zero bytes
    return o;
}

// Issued once, then returned by reference: repeated calls give identical PFX bytes. A test that
// needs another variant changes a copy of OpcoesEmpresa() and calls Emitir itself.
inline const TCertificadoTeste& CertEmpresa() {
    static const TCertificadoTeste c = Pki().Emitir(OpcoesEmpresa());
    return c;
}

}  // namespace zori::test
