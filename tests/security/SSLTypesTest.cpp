#include "security/SSLTypes.h"

#include <gtest/gtest.h>

namespace zori {
namespace {

// The names are stored in the store's database: each must read back to its member,
// whatever the letter case, and an unknown name must give nothing.
template <class E>
void ExpectNamesRoundTrip(std::initializer_list<std::string_view> expected) {
    ASSERT_EQ(EnumCount<E>(), expected.size());
    std::size_t i = 0;
    for (std::string_view name : expected) {
        const E member = static_cast<E>(i++);
        EXPECT_EQ(EnumName(member), name);
        EXPECT_EQ(EnumFromName<E>(name), member);
        EXPECT_EQ(EnumFromName<E>(UpperCase(name)), member);
    }
    EXPECT_FALSE(EnumFromName<E>("nenhum").has_value());
    EXPECT_EQ(EnumName(static_cast<E>(expected.size())), "");
}

TEST(SSLTypes, StoredNamesAreTheMembersNames) {
    ExpectNamesRoundTrip<TSSLCryptLib>({"cryNone", "cryOpenSSL", "cryCapicom", "cryWinCrypt"});
    ExpectNamesRoundTrip<TSSLHttpLib>({"httpNone", "httpWinINet", "httpWinHttp", "httpOpenSSL", "httpIndy"});
    ExpectNamesRoundTrip<TSSLXmlSignLib>({"xsNone", "xsXmlSec", "xsMsXml", "xsMsXmlCapicom", "xsLibXml2"});
    ExpectNamesRoundTrip<TSSLType>(
        {"LT_all", "LT_SSLv2", "LT_SSLv3", "LT_TLSv1", "LT_TLSv1_1", "LT_TLSv1_2", "LT_TLSv1_3", "LT_SSHv2"});
    ExpectNamesRoundTrip<TSSLDgst>(
        {"dgstMD2", "dgstMD4", "dgstMD5", "dgstRMD160", "dgstSHA", "dgstSHA1", "dgstSHA256", "dgstSHA512"});
}

}  // namespace
}  // namespace zori
