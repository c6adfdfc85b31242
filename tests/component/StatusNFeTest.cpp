/*
 * Checks how TZORiNFe sorts numeric result codes, how it reports changes of its work in progress,
 * and which mixes of layout and model it treats as authorisation. The code and layout checks call
 * static functions and need no object. The status tests hang a lambda on OnStatusChange that reads
 * Status() back, so they record the value already in force when the notice is raised.
 */
#include <gtest/gtest.h>

#include <vector>

#include "component/ZORiNFe.h"

namespace zori {
namespace {

TEST(StatusNFe, ResultCodeSets) {
    for (int codigo : {100, 110, 150, 301, 302, 303}) {
        EXPECT_TRUE(TZORiNFe::CstatProcessado(codigo)) << codigo;
        EXPECT_TRUE(TZORiNFe::CstatConfirmada(codigo)) << codigo;
        EXPECT_FALSE(TZORiNFe::CstatCancelada(codigo)) << codigo;
    }
    for (int codigo : {101, 135, 151, 155}) {
        EXPECT_TRUE(TZORiNFe::CstatCancelada(codigo)) << codigo;
        EXPECT_FALSE(TZORiNFe::CstatProcessado(codigo)) << codigo;
    }
    for (int codigo : {0, 99, 204, 539}) {
        EXPECT_FALSE(TZORiNFe::CstatConfirmada(codigo)) << codigo;
        EXPECT_FALSE(TZORiNFe::CstatCancelada(codigo)) << codigo;
    }
}

TEST(StatusNFe, OnlyAChangeOfTheWorkInProgressIsAnnounced) {
    TZORiNFe nfe;
    std::vector<TStatusZORiNFe> avisos;
    nfe.OnStatusChange = [&] { avisos.push_back(nfe.Status()); };
    EXPECT_EQ(nfe.Status(), TStatusZORiNFe::stIdle);
    // The object is idle from the start, so this call and the repeated one below add nothing to
    // avisos: four calls leave two notices.
    nfe.SetStatus(TStatusZORiNFe::stIdle);
    nfe.SetStatus(TStatusZORiNFe::stNFeStatusServico);
    nfe.SetStatus(TStatusZORiNFe::stNFeStatusServico);
    nfe.SetStatus(TStatusZORiNFe::stIdle);
    EXPECT_EQ(avisos, (std::vector{TStatusZORiNFe::stNFeStatusServico, TStatusZORiNFe::stIdle}));
}

TEST(StatusNFe, AnEmailIsWorkInProgressUntilItEndsEvenWhenItFails) {
    TZORiNFe nfe;
    std::vector<TStatusZORiNFe> avisos;
    nfe.OnStatusChange = [&] { avisos.push_back(nfe.Status()); };
    // The failed send still ends in stIdle, so a caller that catches the exception doesn't find
    // the object stuck in stNFeEmail.
    EXPECT_THROW(nfe.EnviarEmail("farmacia@example.com", "Cupom"), EZORiDFeException);
    EXPECT_EQ(avisos, (std::vector{TStatusZORiNFe::stNFeEmail, TStatusZORiNFe::stIdle}));
}

TEST(StatusNFe, AuthorisationServicesByLayout) {
    using enum TpcnVersaoDF;
    using enum TpcnModeloDF;
    // For ve310 with moNFCe the third argument decides, 13 refused and 35 accepted; with moNFe or
    // ve400 the same 13 is accepted.
    EXPECT_FALSE(TZORiNFe::EhAutorizacao(ve310, moNFCe, 13));
    EXPECT_TRUE(TZORiNFe::EhAutorizacao(ve310, moNFCe, 35));
    EXPECT_TRUE(TZORiNFe::EhAutorizacao(ve310, moNFe, 13));
    EXPECT_TRUE(TZORiNFe::EhAutorizacao(ve400, moNFCe, 13));
    EXPECT_FALSE(TZORiNFe::EhAutorizacao(ve200, moNFe, 35));
    EXPECT_FALSE(TZORiNFe::EhAutorizacao(ve300, moNFCe, 35));
}

}  // namespace
}  // namespace zori
