/*
 * Presents a certificate context, its extensions and its private key as objects with readable
 * properties. The certificate's fields are read through one accessor that raises an error while no
 * context is set, and are converted to text or dates on each call. Extensions are copied out as
 * identifier, critical flag and raw bytes, and decoded only when formatted: alternative names by
 * this code, the others by OpenSSL, with a hexadecimal dump when decoding or printing gives
 * nothing. The private key object shares ownership of its key container.
 */
#include "platform/windows/capicom/CapicomCertificate.h"

#include "platform/Charset.h"
#include "platform/crypto/OpenSSLHandles.h"
#include "platform/windows/wincrypt/CertDecode.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <cstddef>
#include <cstdio>

namespace zori::capicom {
namespace {

using namespace zori::wincrypt;

std::string HexComBrancos(const BYTE* dados, DWORD tamanho) {
    std::string texto;
    // Two digits and the closing zero fit; the bytes 0A FF come out as "0a ff".
    char par[4];
    for (DWORD i = 0; i < tamanho; ++i) {
        std::snprintf(par, sizeof par, "%02x", dados[i]);
        if (!texto.empty()) texto += ' ';
        texto += par;
    }
    return texto;
}

std::string Texto(LPCWSTR texto) { return texto ? Utf16ToUtf8(texto) : std::string(); }

std::string LinhaDoNome(const CERT_ALT_NAME_ENTRY& e, std::string_view quebra) {
    switch (e.dwAltNameChoice) {
        case CERT_ALT_NAME_OTHER_NAME:
            // The value of an "other name" is shown as its raw encoded bytes, because its format
            // depends on the object identifier before it.
            return "Outro Nome:" + std::string(quebra) + "     " + e.pOtherName->pszObjId + "=" +
                   HexComBrancos(e.pOtherName->Value.pbData, e.pOtherName->Value.cbData);
        case CERT_ALT_NAME_RFC822_NAME: return "Nome RFC822=" + Texto(e.pwszText);
        case CERT_ALT_NAME_DNS_NAME: return "Nome DNS=" + Texto(e.pwszText);
        case CERT_ALT_NAME_URL: return "URL=" + Texto(e.pwszText);
        case CERT_ALT_NAME_DIRECTORY_NAME:
            return "Nome de Diretório:" + std::string(quebra) + "     " + TextoDoNome(e.Blob);
        case CERT_ALT_NAME_IP_ADDRESS: return "Endereço IP=" + HexComBrancos(e.Blob.pbData, e.Blob.cbData);
        default: return "Outro tipo de nome";
    }
}

// `quebra` goes inside an entry, between its title and its value, while `separador` goes between
// entries; on a single line they differ (" " and ", ").
std::string NomesAlternativos(const std::string& valor, std::string_view quebra, std::string_view separador) {
    const BYTE* dados = reinterpret_cast<const BYTE*>(valor.data());
    DWORD tamanho = 0;
    // The first call, without a buffer, only asks for the size needed; the second one decodes.
    if (!CryptDecodeObject(X509_ASN_ENCODING, szOID_SUBJECT_ALT_NAME2, dados, static_cast<DWORD>(valor.size()), 0,
                           nullptr, &tamanho))
        return HexComBrancos(dados, static_cast<DWORD>(valor.size()));
    // Elements of max_align_t align the memory for the structure placed in it, and the +1 covers
    // the division's remainder: with 32-byte elements, 100 bytes take 4 of them. The decoded
    // entries point into this buffer, so it must live until the loop ends.
    std::vector<std::max_align_t> memoria(tamanho / sizeof(std::max_align_t) + 1);
    auto* info = reinterpret_cast<CERT_ALT_NAME_INFO*>(memoria.data());
    if (!CryptDecodeObject(X509_ASN_ENCODING, szOID_SUBJECT_ALT_NAME2, dados, static_cast<DWORD>(valor.size()), 0, info,
                           &tamanho))
        return HexComBrancos(dados, static_cast<DWORD>(valor.size()));
    std::string texto;
    for (DWORD i = 0; i < info->cAltEntry; ++i) {
        if (i > 0) texto += separador;
        texto += LinhaDoNome(info->rgAltEntry[i], quebra);
    }
    return texto;
}

// Another extension as OpenSSL prints it, or its bytes when it prints none.
std::string ExtensaoImpressa(const std::string& oid, bool critica, const std::string& valor) {
    openssl::TBio bio(BIO_new(BIO_s_mem()));
    // The 1 accepts only the dotted numeric form, not OpenSSL's names.
    ASN1_OBJECT* objeto = OBJ_txt2obj(oid.c_str(), 1);
    ASN1_OCTET_STRING* dados = ASN1_OCTET_STRING_new();
    X509_EXTENSION* extensao = nullptr;
    // If any step fails, `extensao` stays null and the text ends up as the hexadecimal dump.
    if (objeto && dados &&
        ASN1_OCTET_STRING_set(dados, reinterpret_cast<const unsigned char*>(valor.data()),
                              static_cast<int>(valor.size())))
        extensao = X509_EXTENSION_create_by_OBJ(nullptr, objeto, critica ? 1 : 0, dados);
    std::string texto;
    if (bio && extensao && X509V3_EXT_print(bio.get(), extensao, 0, 0) == 1) {
        char* p = nullptr;
        // The pointer belongs to the BIO and the text has no closing zero, so it is copied by
        // length while the BIO lives.
        const long n = BIO_get_mem_data(bio.get(), &p);
        texto.assign(p, static_cast<std::size_t>(n));
    }
    // The extension holds its own copies of the identifier and the data, so all three are freed.
    // These functions accept null, which lets the failure paths share the same clean-up.
    X509_EXTENSION_free(extensao);
    ASN1_OCTET_STRING_free(dados);
    ASN1_OBJECT_free(objeto);
    // Errors left in OpenSSL's queue for this thread could be mistaken for failures of a later
    // call.
    ERR_clear_error();
    if (texto.empty())
        texto = HexComBrancos(reinterpret_cast<const BYTE*>(valor.data()), static_cast<DWORD>(valor.size()));
    return texto;
}

}  // namespace

std::string TPrivateKey::ContainerName() const { return FRecipiente->Nome(); }
std::string TPrivateKey::ProviderName() const { return FRecipiente->NomeProvedor(); }
int TPrivateKey::ProviderType() const { return static_cast<int>(FRecipiente->Propriedades().TipoProvedor); }
bool TPrivateKey::IsHardwareDevice() const { return FRecipiente->Hardware(); }

std::string TExtension::Format(bool MultiLine) const {
    const std::string_view quebra = MultiLine ? "\r\n" : " ";
    if (FOid == szOID_SUBJECT_ALT_NAME2) return NomesAlternativos(FValor, quebra, MultiLine ? "\r\n" : ", ");
    return ExtensaoImpressa(FOid, FCritica, FValor);
}

// The reference points into the context held by this object, so it must not be kept past a
// SetCertContext.
const CERT_INFO& TCertificate::Info() const {
    if (!FContexto) throw com::EOleException("O objeto do certificado não foi inicializado", com::E_UNEXPECTED);
    return *FContexto->pCertInfo;
}

std::string TCertificate::SerialNumber() const { return TextoDoNumeroSerie(Info().SerialNumber); }
std::string TCertificate::SubjectName() const { return TextoDoNome(Info().Subject); }
std::string TCertificate::IssuerName() const { return TextoDoNome(Info().Issuer); }
TDateTime TCertificate::ValidFromDate() const { return TDateTime::FromUnix(FileTimeParaUnix(Info().NotBefore)); }
TDateTime TCertificate::ValidToDate() const { return TDateTime::FromUnix(FileTimeParaUnix(Info().NotAfter)); }

IPrivateKey TCertificate::PrivateKey() const {
    // Called only for its check, so that an unset certificate raises its own error before the key
    // is looked up.
    Info();
    auto recipiente = RecipienteDoContexto(FContexto.get());
    // TPrivateKey uses its container without testing it, so an empty one must not get past this
    // point.
    if (!recipiente) com::ErroDaPlataforma("Chave privada do certificado", CRYPT_E_NO_KEY_PROPERTY);
    return std::make_shared<TPrivateKey>(std::move(recipiente));
}

std::vector<TExtension> TCertificate::Extensions() const {
    const CERT_INFO& info = Info();
    std::vector<TExtension> extensoes;
    for (DWORD i = 0; i < info.cExtension; ++i) {
        const CERT_EXTENSION& e = info.rgExtension[i];
        // Built with an explicit length, since the encoded bytes may contain zeros.
        extensoes.emplace_back(e.pszObjId, e.fCritical != FALSE,
                               std::string(reinterpret_cast<const char*>(e.Value.pbData), e.Value.cbData));
    }
    return extensoes;
}

// The caller receives a reference of its own and must release it.
PCCERT_CONTEXT TCertificate::CertContext() const { return CertDuplicateCertificateContext(FContexto.get()); }

void TCertificate::SetCertContext(PCCERT_CONTEXT Contexto) {
    // The new reference is taken before the old one is released, so setting the context already
    // held is harmless; the caller keeps its own reference.
    FContexto.reset(CertDuplicateCertificateContext(Contexto));
}

}  // namespace zori::capicom
