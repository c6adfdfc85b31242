// The gzip form of a message: what the decompressor of the data services reads back, byte
// for byte, whatever the size.
#include <gtest/gtest.h>

#include <string>

#include "platform/Compactacao.h"
#include "platform/Descompactacao.h"

namespace zori {
namespace {

TEST(Compactacao, GZipRoundTripsEveryByteAtAnySize) {
    std::string binario;
    for (unsigned i = 0; i < 300000; ++i) binario.push_back(static_cast<char>((i * 7919u) % 256u));
    for (const std::string& dados : {std::string(), std::string("<enviNFe>Farmácia &amp; Cia</enviNFe>"), binario}) {
        const std::string gzip = CompactarGZip(dados);
        ASSERT_GE(gzip.size(), 18u) << "header and trailer";
        EXPECT_EQ(DetectarCompactacao(gzip), TCompactacao::ctGZip);
        EXPECT_EQ(Descompactar(gzip), dados);
    }
}

}  // namespace
}  // namespace zori
