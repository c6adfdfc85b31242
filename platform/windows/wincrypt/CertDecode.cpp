/*
 * Turns the encoded pieces of a certificate context into readable values: names into text,
 * alternative names into structures, file times into seconds and serial numbers into hexadecimal.
 * Alternative names take two stages: OpenSSL's list is first copied into plain values, then one
 * layout routine runs twice, once without a buffer to learn the size and once to write.
 * TextoDoNome likewise calls CertNameToStrW twice, for the length and then for the text.
 */
#include "platform/windows/wincrypt/CertDecode.h"

#include "platform/Charset.h"
#include "platform/HexText.h"
#include "platform/crypto/OpenSSLHandles.h"
#include "platform/windows/wincrypt/TamanhoDaResposta.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace zori::wincrypt {
namespace {

constexpr std::int64_t kSegundosAte1970 = 11644473600;

// One decoded alternative name, before it is laid out in the caller's memory.
struct TNomeAlternativo {
    DWORD escolha = 0;
    std::string oid;
    std::string valor;  // other name value, directory name, IP address
    // Filled for e-mail, DNS and URL names. Apart from other names, Dispor picks the output field
    // by which of these two members is not empty.
    std::u16string texto;
};

// Copies by length, because the bytes of an IP address may contain zeros.
std::string Texto(const ASN1_STRING* s) {
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                       static_cast<std::size_t>(ASN1_STRING_length(s)));
}

std::vector<TNomeAlternativo> Decodificar(GENERAL_NAMES* nomes) {
    std::vector<TNomeAlternativo> lista;
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes); ++i) {
        const GENERAL_NAME* nome = sk_GENERAL_NAME_value(nomes, i);
        TNomeAlternativo n;
        switch (nome->type) {
            case GEN_OTHERNAME: {
                n.escolha = CERT_ALT_NAME_OTHER_NAME;
                char oid[128] = "";
                // The final 1 asks for the dotted number even when OpenSSL knows a name for the
                // OID.
                OBJ_obj2txt(oid, sizeof oid, nome->d.otherName->type_id, 1);
                n.oid = oid;
                unsigned char* der = nullptr;
                // Given a null pointer, OpenSSL allocates the output, which has to go back through
                // OPENSSL_free. A failed encoding leaves the value empty and the name stays in the
                // list.
                const int tamanho = i2d_ASN1_TYPE(nome->d.otherName->value, &der);
                if (tamanho > 0) n.valor.assign(reinterpret_cast<const char*>(der), static_cast<std::size_t>(tamanho));
                OPENSSL_free(der);
                break;
            }
            case GEN_EMAIL:
                n.escolha = CERT_ALT_NAME_RFC822_NAME;
                n.texto = Utf8ToUtf16(Texto(nome->d.rfc822Name));
                break;
            case GEN_DNS:
                n.escolha = CERT_ALT_NAME_DNS_NAME;
                n.texto = Utf8ToUtf16(Texto(nome->d.dNSName));
                break;
            case GEN_URI:
                n.escolha = CERT_ALT_NAME_URL;
                n.texto = Utf8ToUtf16(Texto(nome->d.uniformResourceIdentifier));
                break;
            case GEN_IPADD:
                n.escolha = CERT_ALT_NAME_IP_ADDRESS;
                n.valor = Texto(nome->d.iPAddress);
                break;
            case GEN_DIRNAME: {
                n.escolha = CERT_ALT_NAME_DIRECTORY_NAME;
                unsigned char* der = nullptr;
                const int tamanho = i2d_X509_NAME(nome->d.directoryName, &der);
                if (tamanho > 0) n.valor.assign(reinterpret_cast<const char*>(der), static_cast<std::size_t>(tamanho));
                OPENSSL_free(der);
                break;
            }
            // OpenSSL numbers these types from 0 and CryptoAPI from 1 in the same order, so a
            // registered ID goes from 8 to 9. No value is kept for them.
            default: n.escolha = static_cast<DWORD>(nome->type + 1); break;
        }
        lista.push_back(std::move(n));
    }
    return lista;
}

// Lays pieces out one after the other in a buffer (or only measures them, without one),
// each at the alignment its type needs.
class TDisposicao {
public:
    explicit TDisposicao(BYTE* Inicio) : FInicio(Inicio) {}
    template <class T>
    T* Reservar(std::size_t quantos) {
        // Rounds the offset up to the type's alignment: offset 13 with alignment 8 gives (13 + 7)
        // / 8 * 8 = 16. Only the offset is aligned, so the buffer itself must start at an address
        // fit for the structures.
        FTamanho = (FTamanho + alignof(T) - 1) / alignof(T) * alignof(T);
        T* p = FInicio ? reinterpret_cast<T*>(FInicio + FTamanho) : nullptr;
        FTamanho += sizeof(T) * quantos;
        return p;
    }
    template <class T>
    T* Copiar(const T* dados, std::size_t quantos) {
        T* p = Reservar<T>(quantos);
        if (p && quantos) std::memcpy(p, dados, sizeof(T) * quantos);
        return p;
    }
    std::size_t Tamanho() const { return FTamanho; }

private:
    BYTE* FInicio;
    std::size_t FTamanho = 0;
};

// Reserves the header, then the entry array, then what each entry points at. The order and sizes
// must not depend on whether there is a buffer, or the measured size would not match what is
// written.
void Dispor(const std::vector<TNomeAlternativo>& nomes, TDisposicao& d) {
    auto* info = d.Reservar<CERT_ALT_NAME_INFO>(1);
    auto* entradas = d.Reservar<CERT_ALT_NAME_ENTRY>(nomes.size());
    if (info) *info = {static_cast<DWORD>(nomes.size()), nomes.empty() ? nullptr : entradas};
    for (std::size_t i = 0; i < nomes.size(); ++i) {
        const TNomeAlternativo& n = nomes[i];
        CERT_ALT_NAME_ENTRY entrada;
        entrada.dwAltNameChoice = n.escolha;
        if (n.escolha == CERT_ALT_NAME_OTHER_NAME) {
            auto* outro = d.Reservar<CERT_OTHER_NAME>(1);
            char* oid = d.Copiar(n.oid.c_str(), n.oid.size() + 1);
            BYTE* valor = d.Copiar(reinterpret_cast<const BYTE*>(n.valor.data()), n.valor.size());
            if (outro) *outro = {oid, {static_cast<DWORD>(n.valor.size()), valor}};
            entrada.pOtherName = outro;
        } else if (!n.texto.empty()) {
            entrada.pwszText = d.Copiar(n.texto.c_str(), n.texto.size() + 1);
        } else if (!n.valor.empty()) {
            entrada.Blob = {static_cast<DWORD>(n.valor.size()),
                            d.Copiar(reinterpret_cast<const BYTE*>(n.valor.data()), n.valor.size())};
        }
        if (entradas) entradas[i] = entrada;
    }
}

}  // namespace

DWORD CertNameToStrW(DWORD, const CERT_NAME_BLOB* pName, DWORD dwStrType, LPWSTR psz, DWORD csz) {
    if (pName == nullptr || dwStrType != CERT_X500_NAME_STR) {
        SetLastError(E_INVALIDARG);
        return 0;
    }
    const unsigned char* p = pName->pbData;
    X509_NAME* nome = d2i_X509_NAME(nullptr, &p, static_cast<long>(pName->cbData));
    if (nome == nullptr) {
        // The failed decode leaves entries in OpenSSL's error queue, which a later unrelated call
        // could mistake for its own.
        ERR_clear_error();
        SetLastError(CRYPT_E_BAD_ENCODE);
        return 0;
    }
    openssl::TBio bio(BIO_new(BIO_s_mem()));
    X509_NAME_print_ex(bio.get(), nome, 0, XN_FLAG_SEP_CPLUS_SPC | ASN1_STRFLGS_UTF8_CONVERT);
    X509_NAME_free(nome);
    char* dados = nullptr;
    // The data belongs to the BIO and has no terminating zero, so it is read by length while the
    // BIO lives.
    const long tamanho = BIO_get_mem_data(bio.get(), &dados);
    const std::u16string texto = Utf8ToUtf16(std::string_view(dados, static_cast<std::size_t>(tamanho)));
    SetLastError(0);
    if (psz == nullptr || csz == 0) return static_cast<DWORD>(texto.size() + 1);
    // csz is at least 1 here, so the subtraction cannot wrap. With csz 5 the text "C=BR, O=X" is
    // cut to "C=BR" and 5 is returned, the zero included.
    const std::size_t copiados = std::min<std::size_t>(texto.size(), csz - 1);
    std::memcpy(psz, texto.data(), copiados * sizeof(char16_t));
    psz[copiados] = u'\0';
    return static_cast<DWORD>(copiados + 1);
}

CERT_EXTENSION* CertFindExtension(const char* pszObjId, DWORD cExtensions, CERT_EXTENSION* rgExtensions) {
    // Null arguments skip the loop and end as not found. The result points into the caller's array
    // and lives as long as it does.
    for (DWORD i = 0; pszObjId && rgExtensions && i < cExtensions; ++i)
        if (rgExtensions[i].pszObjId && std::strcmp(rgExtensions[i].pszObjId, pszObjId) == 0) {
            SetLastError(0);
            return &rgExtensions[i];
        }
    SetLastError(CRYPT_E_NOT_FOUND);
    return nullptr;
}

BOOL CryptDecodeObject(DWORD, const char* lpszStructType, const BYTE* pbEncoded, DWORD cbEncoded, DWORD,
                       void* pvStructInfo, DWORD* pcbStructInfo) {
    if (pcbStructInfo == nullptr || lpszStructType == nullptr) {
        SetLastError(E_INVALIDARG);
        return FALSE;
    }
    if (std::strcmp(lpszStructType, szOID_SUBJECT_ALT_NAME2) != 0) {
        SetLastError(CRYPT_E_NOT_FOUND);
        return FALSE;
    }
    const unsigned char* p = pbEncoded;
    openssl::TNomesGerais nomes(d2i_GENERAL_NAMES(nullptr, &p, static_cast<long>(pbEncoded ? cbEncoded : 0)));
    if (!nomes) {
        ERR_clear_error();
        SetLastError(CRYPT_E_BAD_ENCODE);
        return FALSE;
    }
    const std::vector<TNomeAlternativo> lista = Decodificar(nomes.get());
    TDisposicao medida(nullptr);
    Dispor(lista, medida);
    // Having no room is a success when only the size was asked for, and a failure when a buffer
    // was given.
    if (!ConferirEspaco(pvStructInfo, pcbStructInfo, static_cast<DWORD>(medida.Tamanho())))
        return pvStructInfo == nullptr ? TRUE : FALSE;
    TDisposicao escrita(static_cast<BYTE*>(pvStructInfo));
    Dispor(lista, escrita);
    SetLastError(0);
    return TRUE;
}

std::int64_t FileTimeParaUnix(const FILETIME& Tempo) {
    // File times count 100-nanosecond intervals, ten million a second. The start of 1970 is
    // 116444736000000000 intervals, or 11644473600 seconds, and gives 0; fractions of a second are
    // dropped.
    const std::uint64_t intervalos = (static_cast<std::uint64_t>(Tempo.dwHighDateTime) << 32) | Tempo.dwLowDateTime;
    return static_cast<std::int64_t>(intervalos / 10000000ULL) - kSegundosAte1970;
}

std::string TextoDoNome(const CERT_NAME_BLOB& Nome) {
    const DWORD tamanho = CertNameToStrW(X509_ASN_ENCODING, &Nome, CERT_X500_NAME_STR, nullptr, 0);
    // 0 means the name did not decode and 1 that there is only the terminating zero; both give an
    // empty text.
    if (tamanho <= 1) return {};
    std::u16string texto(tamanho, u'\0');
    const DWORD escrito = CertNameToStrW(X509_ASN_ENCODING, &Nome, CERT_X500_NAME_STR, texto.data(), tamanho);
    texto.resize(escrito > 0 ? escrito - 1 : 0);
    return Utf16ToUtf8(texto);
}

std::string TextoDoNumeroSerie(const CRYPT_INTEGER_BLOB& Serial) {
    std::string bytes(reinterpret_cast<const char*>(Serial.pbData), Serial.pbData ? Serial.cbData : 0);
    // CryptoAPI stores the least significant byte first: the bytes 34 12 become "1234".
    std::reverse(bytes.begin(), bytes.end());
    return BytesToHex(bytes);
}

}  // namespace zori::wincrypt
