#pragma once
// The security layer's closed lists: the three back-end selectors, the TLS choice, the
// digest, hash output, certificate store location and certificate type.
//
// The selector and TLS value names are stored as text in the store's database and matched
// by name, so each list is written once below and both the enumeration and its name table
// are generated from it: a member can never be renamed in one place and not the other.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/StrUtils.h"

namespace zori {

// Name table of an enumeration declared with ZORI_NAMED_ENUM.
template <class E>
struct TEnumNames;

#define ZORI_ENUM_MEMBER_(name) name,
#define ZORI_ENUM_NAME_(name) #name,
#define ZORI_NAMED_ENUM(Type, LIST)                                           \
    enum class Type { LIST(ZORI_ENUM_MEMBER_) };                              \
    template <>                                                               \
    struct TEnumNames<Type> {                                                 \
        static constexpr std::string_view kNames[] = {LIST(ZORI_ENUM_NAME_)}; \
    };

#define ZORI_SSL_CRYPT_LIB(X) X(cryNone) X(cryOpenSSL) X(cryCapicom) X(cryWinCrypt)
#define ZORI_SSL_HTTP_LIB(X) X(httpNone) X(httpWinINet) X(httpWinHttp) X(httpOpenSSL) X(httpIndy)
#define ZORI_SSL_XMLSIGN_LIB(X) X(xsNone) X(xsXmlSec) X(xsMsXml) X(xsMsXmlCapicom) X(xsLibXml2)
#define ZORI_SSL_TYPE(X) \
    X(LT_all) X(LT_SSLv2) X(LT_SSLv3) X(LT_TLSv1) X(LT_TLSv1_1) X(LT_TLSv1_2) X(LT_TLSv1_3) X(LT_SSHv2)
#define ZORI_SSL_DGST(X) \
    X(dgstMD2) X(dgstMD4) X(dgstMD5) X(dgstRMD160) X(dgstSHA) X(dgstSHA1) X(dgstSHA256) X(dgstSHA512)
#define ZORI_SSL_HASH_OUTPUT(X) X(outHexa) X(outBase64) X(outBinary)
#define ZORI_SSL_STORE_LOCATION(X) X(slMemory) X(slLocalMachine) X(slCurrentUser) X(slActiveDirectory) X(slSmartCard)
#define ZORI_SSL_TIPO_CERTIFICADO(X) X(tpcDesconhecido) X(tpcA1) X(tpcA3)

ZORI_NAMED_ENUM(TSSLCryptLib, ZORI_SSL_CRYPT_LIB)
ZORI_NAMED_ENUM(TSSLHttpLib, ZORI_SSL_HTTP_LIB)
ZORI_NAMED_ENUM(TSSLXmlSignLib, ZORI_SSL_XMLSIGN_LIB)
ZORI_NAMED_ENUM(TSSLType, ZORI_SSL_TYPE)
ZORI_NAMED_ENUM(TSSLDgst, ZORI_SSL_DGST)
ZORI_NAMED_ENUM(TSSLHashOutput, ZORI_SSL_HASH_OUTPUT)
ZORI_NAMED_ENUM(TSSLStoreLocation, ZORI_SSL_STORE_LOCATION)
ZORI_NAMED_ENUM(TSSLTipoCertificado, ZORI_SSL_TIPO_CERTIFICADO)

// The member's name ("cryOpenSSL"); empty for a value outside the list.
template <class E>
constexpr std::string_view EnumName(E value) {
    const auto index = static_cast<std::size_t>(value);
    constexpr std::size_t count = std::size(TEnumNames<E>::kNames);
    return index < count ? TEnumNames<E>::kNames[index] : std::string_view{};
}

// The member of that name, compared without regard to letter case; nothing when no member
// has it (the caller keeps its current value then).
template <class E>
std::optional<E> EnumFromName(std::string_view name) {
    constexpr std::size_t count = std::size(TEnumNames<E>::kNames);
    for (std::size_t i = 0; i < count; ++i)
        if (SameText(TEnumNames<E>::kNames[i], name)) return static_cast<E>(i);
    return std::nullopt;
}

// Number of members of a named enumeration.
template <class E>
constexpr std::size_t EnumCount() {
    return std::size(TEnumNames<E>::kNames);
}

}  // namespace zori
