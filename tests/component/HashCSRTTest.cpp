/*
 * Pins the hash to known results, including accented text, whose bytes depend on the encoding
 * chosen before hashing.
 */
#include "component/utilitarios/HashCSRT.h"

#include <gtest/gtest.h>

namespace zori::dfeutil {
namespace {

TEST(HashCSRT, Base64OfTheSha1OfCodeAndKey) {
    EXPECT_EQ(CalcularHashCSRT("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO", "41180678393592000146558900000006041028190697"),
              "aWv6LeEM4X6u4+qBI2OYZ8grigw=");
    EXPECT_EQ(CalcularHashCSRT("Çé", "1"), "DZOD3bgmANkTJDyeBaq/CWNvc44=");  // hashed as Windows-1252 bytes
}

}  // namespace
}  // namespace zori::dfeutil
