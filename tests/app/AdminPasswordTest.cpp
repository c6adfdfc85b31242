/*
 * Pins the administrator password check from both sides: letter case is ignored, while a leading
 * or trailing blank, an empty entry or a missing last letter is refused.
 */
#include "app/AdminPassword.h"

#include <gtest/gtest.h>

namespace quiravel {
namespace {

TEST(SenhaAdministrador, CapitalsAcceptedBlanksAndOthersRefused) {
    EXPECT_TRUE(SenhaAdministradorConfere("fendru"));
    EXPECT_TRUE(SenhaAdministradorConfere("FENDRU"));
    EXPECT_TRUE(SenhaAdministradorConfere("FenDru"));
    EXPECT_FALSE(SenhaAdministradorConfere(" fendru"));
    EXPECT_FALSE(SenhaAdministradorConfere("fendru "));
    EXPECT_FALSE(SenhaAdministradorConfere(""));
    EXPECT_FALSE(SenhaAdministradorConfere("fendr"));
}

}  // namespace
}  // namespace quiravel
