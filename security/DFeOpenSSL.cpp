/*
 * Gives the facade its certificate data, digests and signatures through OpenSSL. A certificate
 * arrives either as PFX bytes, opened through the facade, or as Base64 DER, which brings no
 * private key; both paths end in GetCertInfo, which fills the certificate record through the x509
 * readers. CalcHash and ValidarHash load the certificate on demand when a signature is involved,
 * and feed the stream to OpenSSL in pieces. Digest contexts and the public key sit in owning
 * wrappers, so an exception in mid-operation releases them.
 */
#include "security/DFeOpenSSL.h"

#include "platform/Base64.h"
#include "platform/HexText.h"
#include "platform/StrUtils.h"
#include "platform/ZORiDFeException.h"
#include "platform/crypto/CertContext.h"
#include "platform/crypto/OpenSSLHandles.h"
#include "security/DFeSSL.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>
#include <vector>

namespace zori {
namespace {

using openssl::TBio;

std::string BioToStr(BIO* bio) {
    std::string out;
    char buffer[1024];
    for (;;) {
        const int lido = BIO_read(bio, buffer, sizeof buffer);
        if (lido <= 0) break;
        out.append(buffer, static_cast<std::size_t>(lido));
    }
    return out;
}

std::string NomeDoDigest(TSSLDgst Digest) {
    switch (Digest) {
        case TSSLDgst::dgstMD2: return "md2";
        case TSSLDgst::dgstMD4: return "md4";
        case TSSLDgst::dgstMD5: return "md5";
        case TSSLDgst::dgstRMD160: return "rmd160";
        case TSSLDgst::dgstSHA: return "sha";
        case TSSLDgst::dgstSHA1: return "sha1";
        case TSSLDgst::dgstSHA256: return "sha256";
        case TSSLDgst::dgstSHA512: return "sha512";
    }
    return "sha1";
}

// The error queue is emptied first so the text in the exception belongs to this lookup and not to
// an earlier call. The returned digest is owned by OpenSSL and is not freed.
const EVP_MD* CarregarDigest(const std::string& nome) {
    ERR_clear_error();
    const EVP_MD* md = EVP_get_digestbyname(nome.c_str());
    if (md == nullptr) throw EZORiDFeException("Erro ao carregar Digest: " + nome + "\r\n" + OpenSSLErrorText());
    return md;
}

// A missing or unparsable time gives a default TDateTime instead of an exception.
TDateTime AsnTimeToDateTime(const ASN1_TIME* t) {
    if (t == nullptr) return TDateTime();
    std::tm tm{};
    // ASN1_TIME_to_tm applies RFC 5280: a UTCTime year 50-99 is 19xx, 00-49 is 20xx.
    if (ASN1_TIME_to_tm(t, &tm) != 1) {
        ERR_clear_error();
        return TDateTime();
    }
    // The fields are in UTC, so timegm is needed; mktime would read them as local time and, in a
    // zone three hours behind UTC, move the instant by three hours.
    return TDateTime::FromUnix(static_cast<std::int64_t>(timegm(&tm)));
}

std::string X509NameToString(X509_NAME* name) {
    TBio bio(BIO_new(BIO_s_mem()));
    if (!bio || name == nullptr) return {};
    // Fields separated by ", " in the certificate's order; text converted to UTF-8.
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_SEP_CPLUS_SPC | ASN1_STRFLGS_UTF8_CONVERT);
    return BioToStr(bio.get());
}

// The text of an ICP-Brasil other name of the subject alternative name, decoded by
// OpenSSL's ASN.1 parser (lengths are checked there, never trusted from the bytes).
std::string OtherName(X509* cert, const char* oid) {
    // The decoded list belongs to the caller, hence the owning wrapper. The result is null when
    // the certificate has no such extension as well as when it cannot be decoded; both give an
    // empty text.
    openssl::TNomesGerais nomes(
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr)));
    if (!nomes) {
        ERR_clear_error();
        return {};
    }
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes.get()); ++i) {
        const GENERAL_NAME* nome = sk_GENERAL_NAME_value(nomes.get(), i);
        if (nome->type != GEN_OTHERNAME || nome->d.otherName == nullptr) continue;
        char texto[80];
        // The last argument asks for dotted numbers, not a registered name, because the callers
        // pass identifiers such as 2.16.76.1.3.3. An identifier longer than the buffer is cut and
        // so matches nothing.
        if (OBJ_obj2txt(texto, sizeof texto, nome->d.otherName->type_id, 1) <= 0) continue;
        if (std::string_view(texto) != oid) continue;
        const ASN1_TYPE* valor = nome->d.otherName->value;
        if (valor == nullptr) continue;
        // The listed string types share the asn1_string member of the union, so one branch reads
        // them all; another type is skipped and the search goes on.
        switch (valor->type) {
            case V_ASN1_OCTET_STRING:
            case V_ASN1_PRINTABLESTRING:
            case V_ASN1_UTF8STRING:
            case V_ASN1_IA5STRING:
            case V_ASN1_VISIBLESTRING:
            case V_ASN1_T61STRING: {
                const ASN1_STRING* s = valor->value.asn1_string;
                return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                                   static_cast<std::size_t>(ASN1_STRING_length(s)));
            }
            default: break;
        }
    }
    return {};
}

}  // namespace

std::string FormatarVersaoOpenSSL(unsigned long VersionNum, std::string_view VersionText) {
    if (VersionNum > 0) {
        char h[32];
        std::snprintf(h, sizeof h, "%09lX", VersionNum);
        const std::string s(h);
        return s.substr(0, 2) + "." + s.substr(2, 2) + "." + s.substr(4, 2) + "." + s.substr(6, 3);
    }
    const std::size_t branco = VersionText.find(' ');
    if (branco == std::string_view::npos) return {};
    const std::string_view resto = VersionText.substr(branco + 1);
    return Trim(resto.substr(0, resto.find(' ')));
}

bool VersaoOpenSSLAntiga(std::string_view Versao) {
    const std::vector<std::string> partes = Split(Versao, '.');
    const int referencia[] = {1, 1, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        const int valor = i < partes.size() ? StrToIntDef(partes[i], 0) : 0;
        if (valor != referencia[i]) return valor < referencia[i];
    }
    return false;
}

TDFeOpenSSL::TDFeOpenSSL(TDFeSSL& ADFeSSL) : TDFeSSLCryptClass(ADFeSSL) {
    openssl::GarantirAlgoritmosLegados();
    Clear();
}

TDFeOpenSSL::~TDFeOpenSSL() { TDFeOpenSSL::DescarregarCertificado(); }

void TDFeOpenSSL::Clear() {
    TDFeSSLCryptClass::Clear();
    FVersion.clear();
    FOldVersion = false;
}

std::string TDFeOpenSSL::Versao() { return OpenSSL_version(OPENSSL_VERSION); }

std::string TDFeOpenSSL::OpenSSLVersion() {
    OpenSSLOldVersion();
    return FVersion;
}

// FVersion doubles as the marker that the pair was computed; Clear empties it, which makes the
// next call compute both again.
bool TDFeOpenSSL::OpenSSLOldVersion() {
    if (FVersion.empty()) {
        FVersion = FormatarVersaoOpenSSL(OpenSSL_version_num(), OpenSSL_version(OPENSSL_VERSION));
        FOldVersion = VersaoOpenSSLAntiga(FVersion);
    }
    return FOldVersion;
}

X509* TDFeOpenSSL::Certificado() const { return FCertContext ? FCertContext->Certificado() : nullptr; }

EVP_PKEY* TDFeOpenSSL::ChavePrivada() const { return FCertContext ? FCertContext->Chave() : nullptr; }

void TDFeOpenSSL::CarregarCertificadoDeDadosPFX() {
    std::string erro;
    if (!LerPFXInfo(erro))
        throw EZORiDFeException("Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada\r\n" +
                                erro);
}

bool TDFeOpenSSL::LerPFXInfo(std::string& Erro) {
    // Assigned before the test, so a failed reading also drops the certificate held until then.
    FCertContext = DFeSSL().CertContextPFX(Erro);
    if (!FCertContext) return false;
    GetCertInfo(FCertContext->Certificado());
    return true;
}

void TDFeOpenSSL::GetCertInfo(X509* cert) {
    TDadosCertificado& dados = DadosCertificado();
    dados.Clear();
    dados.SetNumeroSerie(x509::GetSerialNumber(cert));
    dados.SetThumbPrint(x509::GetThumbPrint(cert));
    dados.SetSubjectName(x509::GetSubjectName(cert));
    // Runs after SetSubjectName: the extension is only searched when the record still has no CNPJ
    // at that point, and its value may be an eleven-digit CPF.
    if (dados.CNPJ().empty()) dados.SetCNPJ(x509::GetTaxIDFromExtensions(cert));
    dados.SetDataVenc(x509::GetNotAfter(cert));
    dados.SetDataInicioValidade(x509::GetNotBefore(cert));
    dados.SetIssuerName(x509::GetIssuerName(cert));
    dados.SetDERBase64(x509::CertToDERBase64(cert));
    dados.SetTipo(TSSLTipoCertificado::tpcA1);
}

std::string TDFeOpenSSL::CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assina) {
    const std::string nome = NomeDoDigest(Digest);
    // A certificate loaded without its key, as from Base64, also leads to a new load here.
    if (Assina && ChavePrivada() == nullptr) CarregarCertificado();
    const EVP_MD* md = CarregarDigest(nome);
    openssl::TContextoDigest ctx(EVP_MD_CTX_new());
    if (!ctx) throw EZORiDFeException("Erro ao carregar Digest: " + nome + "\r\n" + OpenSSLErrorText());

    const int iniciou = Assina ? EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, ChavePrivada())
                               : EVP_DigestInit_ex(ctx.get(), md, nullptr);
    if (iniciou != 1) throw EZORiDFeException("Erro ao carregar Digest: " + nome + "\r\n" + OpenSSLErrorText());

    bool falhou = false;
    // The callback returns nothing and so cannot stop the reading; a failed piece is remembered
    // and reported once the stream ends.
    LerStream(AStream, [&](const char* dados, std::size_t n) {
        const int r = Assina ? EVP_DigestSignUpdate(ctx.get(), dados, n) : EVP_DigestUpdate(ctx.get(), dados, n);
        falhou = falhou || r != 1;
    });
    if (falhou) throw EZORiDFeException("Erro ao calcular Digest: " + nome + "\r\n" + OpenSSLErrorText());

    if (Assina) {
        // The buffer is sized from the key (and confirmed by OpenSSL for this signature).
        std::size_t tamanho = static_cast<std::size_t>(EVP_PKEY_get_size(ChavePrivada()));
        std::string assinatura(tamanho, '\0');
        if (EVP_DigestSignFinal(ctx.get(), reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho) != 1)
            throw EZORiDFeException("Erro ao assinar Digest: " + nome + "\r\n" + OpenSSLErrorText());
        assinatura.resize(tamanho);
        return assinatura;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &tamanho) != 1 || tamanho == 0)
        throw EZORiDFeException("Erro ao calcular Digest: " + nome + "\r\n" + OpenSSLErrorText());
    return std::string(reinterpret_cast<const char*>(digest), tamanho);
}

bool TDFeOpenSSL::ValidarHash(std::istream& AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado) {
    const std::string nome = NomeDoDigest(Digest);
    if (Assinado && Certificado() == nullptr) CarregarCertificado();
    // The whole value must be the digest: a digest merely contained in Hash does not match.
    if (!Assinado) return CalcHash(AStream, Digest, false) == Hash;

    const EVP_MD* md = CarregarDigest(nome);
    openssl::TChave chavePublica(X509_get_pubkey(Certificado()));
    if (!chavePublica) throw EZORiDFeException("Erro ao ler a Chave Pública do Certificado\r\n" + OpenSSLErrorText());
    openssl::TContextoDigest ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, chavePublica.get()) != 1)
        throw EZORiDFeException("Erro ao carregar Digest: " + nome + "\r\n" + OpenSSLErrorText());
    bool falhou = false;
    LerStream(AStream, [&](const char* dados, std::size_t n) {
        falhou = falhou || EVP_DigestVerifyUpdate(ctx.get(), dados, n) != 1;
    });
    if (falhou) throw EZORiDFeException("Erro ao calcular Digest: " + nome + "\r\n" + OpenSSLErrorText());
    // The result is 1 for a match, 0 for a mismatch and may be negative on an error; everything
    // but 1 is reported as not valid. The queue is emptied afterwards so a rejected signature does
    // not show up in a later error text.
    const int r = EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char*>(Hash.data()), Hash.size());
    ERR_clear_error();
    return r == 1;
}

void TDFeOpenSSL::DescarregarCertificado() {
    FCertContext.reset();
    TDFeSSLCryptClass::DescarregarCertificado();
}

// The previous certificate goes first, so undecodable input leaves none loaded.
bool TDFeOpenSSL::CarregarCertificadoPublico(const std::string& DadosX509Base64) {
    DescarregarCertificado();
    const std::optional<std::string> der = DecodeBase64(DadosX509Base64);
    if (!der || der->empty()) return false;
    FCertContext = http::TCertContext::DoDER(*der);
    if (!FCertContext) return false;
    GetCertInfo(FCertContext->Certificado());
    return true;
}

namespace x509 {

std::string CertToDERBase64(X509* cert) {
    // With a null pointer i2d_X509 allocates the buffer itself, and the caller must release it
    // with OPENSSL_free once the bytes are copied.
    unsigned char* der = nullptr;
    const int tamanho = i2d_X509(cert, &der);
    if (tamanho <= 0) return {};
    std::string bytes(reinterpret_cast<const char*>(der), static_cast<std::size_t>(tamanho));
    OPENSSL_free(der);
    return EncodeBase64(bytes);
}

TDateTime GetNotAfter(X509* cert) { return AsnTimeToDateTime(X509_get0_notAfter(cert)); }

TDateTime GetNotBefore(X509* cert) { return AsnTimeToDateTime(X509_get0_notBefore(cert)); }

std::string GetSerialNumber(X509* cert) {
    const ASN1_INTEGER* serial = X509_get0_serialNumber(cert);
    if (serial == nullptr) return {};
    return BytesToHex(std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(serial)),
                                       static_cast<std::size_t>(ASN1_STRING_length(serial))));
}

std::string GetThumbPrint(X509* cert) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    if (X509_digest(cert, EVP_sha1(), digest, &tamanho) != 1)
        throw EZORiDFeException("Erro ao calcular Digest: sha1\r\n" + OpenSSLErrorText());
    return BytesToHex(std::string_view(reinterpret_cast<const char*>(digest), tamanho));
}

std::string GetSubjectName(X509* cert) { return X509NameToString(X509_get_subject_name(cert)); }

std::string GetIssuerName(X509* cert) { return X509NameToString(X509_get_issuer_name(cert)); }

// The company's identifier is tried first. In the person's entry the first eight characters are
// skipped and the next eleven taken: AAAAAAAA12345678909 gives 12345678909. An entry of eight
// characters or fewer yields an empty result.
std::string GetTaxIDFromExtensions(X509* cert) {
    const std::string cnpj = Trim(OtherName(cert, "2.16.76.1.3.3"));
    if (!cnpj.empty()) return cnpj.substr(0, 14);
    const std::string pessoa = Trim(OtherName(cert, "2.16.76.1.3.1"));
    if (pessoa.size() > 8) return pessoa.substr(8, 11);
    return {};
}

}  // namespace x509

}  // namespace zori
