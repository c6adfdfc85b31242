/*
 * Checks the QR address built by GetURLQRCode from two independent sides: most expected texts are
 * put together here with a separate SHA-1 and hexadecimal conversion, and finished addresses are
 * matched against the patterns read from the layout schema. The fixture sets model, versions and
 * CSC in its constructor, so each test changes only what it is about before it calls QrCode.
 * Addresses come from the component's services table, except where a test puts lines of its own
 * into Params and then calls LerParamsIni.
 */
#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>

#include "component/ZORiNFe.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

// Keys of a consumer invoice in São Paulo (35) and Minas Gerais (31), emission type 1
// (online) and 9 (offline); the check digit plays no part in the code.
constexpr std::string_view kChaveOnlineSP = "35240512345678000195650010000012341000012345";
// Differs from the online key only in the 35th digit, 9 in place of 1. That digit alone switches
// the expected address to the longer offline form.
constexpr std::string_view kChaveOfflineSP = "35240512345678000195650010000012349000012345";
constexpr std::string_view kChaveOfflineMG = "31240512345678000195650010000012349000012345";
constexpr std::string_view kDigest = "m9ZrQTKMxv7A1Blnf/nmNGVX+N8=";

// Calls OpenSSL directly, so the expected hash does not come from the component being tested. The
// 20 digest bytes become 40 upper case digits, high half first: 0x3F gives "3F".
std::string Sha1HexIndependente(const std::string& texto) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), digest);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : digest) {
        hex += kHex[b >> 4];
        hex += kHex[b & 0xF];
    }
    return hex;
}

// Turns the characters themselves into hexadecimal, not the bytes the Base64 text stands for: "m9"
// gives "6D39". The 28 characters of kDigest become 56 digits. The loop variable is unsigned so
// that the shift can never give a negative index.
std::string HexAscii(std::string_view texto) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : texto) {
        hex += kHex[c >> 4];
        hex += kHex[c & 0xF];
    }
    return hex;
}

// The qrCode patterns of the installed layout schema, as written there.
std::vector<std::regex> PadroesQrCode() {
    const char* pasta = std::getenv("QUIRAVEL_SCHEMA_DIR");
    std::ifstream arquivo(std::string(pasta ? pasta : QUIRAVEL_TEST_SCHEMA_DIR) + "/leiauteNFe_v4.00.xsd");
    // A file that cannot be opened leaves the text empty, so no pattern is found and
    // AtendeAoLeiaute answers false: the tests then fail instead of passing unchecked.
    const std::string xsd((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
    std::size_t p = xsd.find("name=\"qrCode\"");
    // Ends the search at the restriction of qrCode itself; without this limit the patterns of
    // later elements would be accepted too.
    const std::size_t fim = xsd.find("</xs:restriction>", p);
    std::vector<std::regex> padroes;
    while ((p = xsd.find("<xs:pattern value=\"", p)) != std::string::npos && p < fim) {
        // 19 is the length of the searched text `<xs:pattern value="`, so p now stands on the
        // first character of the pattern.
        p += 19;
        // The pattern is an XML attribute, where an ampersand is written as an entity. It must be
        // turned back, or no address with "&" between its parameters could match.
        const std::string valor = ReplaceAll(xsd.substr(p, xsd.find('"', p) - p), "&amp;", "&");
        padroes.emplace_back(valor);
    }
    return padroes;
}

// The patterns of one restriction are alternatives, so a single hit is enough. regex_match demands
// that the whole address fits, as a schema validator does.
bool AtendeAoLeiaute(const std::string& qrCode) {
    for (const auto& padrao : PadroesQrCode())
        if (std::regex_match(qrCode, padrao)) return true;
    return false;
}

class QRCodeNFCe : public ::testing::Test {
protected:
    QRCodeNFCe() {
        auto& geral = nfe.Configuracoes().Geral();
        geral.ModeloDF = TpcnModeloDF::moNFCe;
        geral.VersaoDF = TpcnVersaoDF::ve400;
        geral.VersaoQRCode = TpcnVersaoQrCode::veqr200;
        geral.SetIdCSC("000001");
        geral.SetCSC("0123456789ABCDEF0123456789ABCDEF");
    }
    // The fixed values show up in the expected texts: day 6 as "06", 15.5 as "15.50", 2.79 as the
    // vICMS value, and the test environment as 2. Change them together with the tests.
    std::string QrCode(std::string_view chave, int cUF = 35) {
        return nfe.GetURLQRCode(cUF, TpcnTipoAmbiente::taHomologacao, chave, "12345678909",
                                TDateTime::Encode(2024, 5, 6, 10, 15, 30), *Currency::Parse("15.5"),
                                *Currency::Parse("2.79"), kDigest, 4.0);
    }
    TZORiNFe nfe;
};

TEST_F(QRCodeNFCe, OnlineVersion2FollowsThePublicRule) {
    const std::string base = nfe.LerURLDeParams("NFCe", "SP", TpcnTipoAmbiente::taHomologacao, "URL-QRCode", 2);
    ASSERT_FALSE(base.empty());
    // After the key come the QR version and the environment. The hash covers these parameters, the
    // CSC id without its leading zeros and then the CSC, with no bar between the last two; the
    // address itself shows id, bar and hash, never the CSC.
    const std::string parametros = std::string(kChaveOnlineSP) + "|2|2|";
    const std::string esperado =
        base + "?p=" + parametros + "1|" + Sha1HexIndependente(parametros + "1" + "0123456789ABCDEF0123456789ABCDEF");
    const std::string qr = QrCode(kChaveOnlineSP);
    EXPECT_EQ(qr, esperado);
    // Four bars separate five fields: key, version, environment, CSC id and hash.
    EXPECT_EQ(std::count(qr.begin() + qr.find("?p="), qr.end(), '|'), 4);
    EXPECT_TRUE(AtendeAoLeiaute(qr)) << qr;
}

TEST_F(QRCodeNFCe, OfflineVersion2CarriesDayTotalAndDigestInHex) {
    const std::string sp = QrCode(kChaveOfflineSP, 35);
    const std::string parametrosSP =
        std::string(kChaveOfflineSP) + "|2|2|06|15.50|" + LowerCase(HexAscii(kDigest)) + "|";
    EXPECT_TRUE(sp.ends_with("?p=" + parametrosSP + "1|" +
                             Sha1HexIndependente(parametrosSP + "1" + "0123456789ABCDEF0123456789ABCDEF")))
        << sp;
    // The offline form has eight fields: day, total and digest stand between the environment and
    // the CSC id.
    EXPECT_EQ(std::count(sp.begin() + sp.find("?p="), sp.end(), '|'), 7);
    EXPECT_TRUE(AtendeAoLeiaute(sp)) << sp;

    // Outside São Paulo, Paraná and Mato Grosso do Sul the hexadecimal stays upper case.
    const std::string mg = QrCode(kChaveOfflineMG, 31);
    EXPECT_NE(mg.find("|06|15.50|" + HexAscii(kDigest) + "|1|"), std::string::npos) << mg;
    EXPECT_TRUE(AtendeAoLeiaute(mg)) << mg;

    // The day always has two digits and the total two decimals.
    const std::string dia =
        nfe.GetURLQRCode(35, TpcnTipoAmbiente::taProducao, kChaveOfflineSP, "",
                         TDateTime::Encode(2024, 5, 31, 23, 59, 0), Currency(7), Currency(), kDigest, 4.0);
    // Production puts 1 in the environment field, and the whole amount 7 still gets its two
    // decimals.
    EXPECT_NE(dia.find("|2|1|31|7.00|"), std::string::npos) << dia;
}

TEST_F(QRCodeNFCe, TheHashDependsOnTheCSCAndIsAlways40HexDigits) {
    const std::string primeiro = QrCode(kChaveOnlineSP);
    nfe.Configuracoes().Geral().SetCSC("outro-csc");
    const std::string segundo = QrCode(kChaveOnlineSP);
    const std::regex hash40(".*\\|[0-9A-F]{40}");
    EXPECT_TRUE(std::regex_match(primeiro, hash40));
    EXPECT_TRUE(std::regex_match(segundo, hash40));
    // Only the CSC changed, so the last 40 characters, which are the hash, have to differ.
    EXPECT_NE(primeiro.substr(primeiro.size() - 40), segundo.substr(segundo.size() - 40));
}

TEST_F(QRCodeNFCe, ABaseAddressThatAlreadyHoldsTheParameterMarkGetsNoSecondOne) {
    auto& params = nfe.Configuracoes().WebServices().Params;
    params = {"[NFCe_SP_H]", "URL-QRCode_2.00=https://qr.exemplo.gov.br/consulta?p=",
              "URL-ConsultaNFCe_2.00=https://exemplo.gov.br/consulta"};
    nfe.LerParamsIni(false);
    const std::string qr = QrCode(kChaveOnlineSP);
    EXPECT_TRUE(qr.starts_with("https://qr.exemplo.gov.br/consulta?p=" + std::string(kChaveOnlineSP) + "|2|2|1|"))
        << qr;
    // The second search starts one position after the first hit, so it can find only a repeated
    // mark.
    EXPECT_EQ(qr.find("?p=", qr.find("?p=") + 1), std::string::npos);
    EXPECT_EQ(nfe.GetURLConsultaNFCe(35, TpcnTipoAmbiente::taHomologacao, 4.0), "https://exemplo.gov.br/consulta");
}

TEST_F(QRCodeNFCe, AnEmptyCSCIsRefused) {
    nfe.Configuracoes().Geral().SetCSC("");
    // A hash made without the CSC would still have 40 digits and look well formed, so the refusal
    // has to come before an address is returned.
    EXPECT_THROW(QrCode(kChaveOnlineSP), EZORiDFeException);
}

TEST_F(QRCodeNFCe, VersionRuleAndTheOlderLayout) {
    using enum TpcnVersaoQrCode;
    // Under layout 4.00 an unset version is raised to 1.00 and 2.00 is kept; layout 3.10 turns
    // 2.00 back to unset.
    EXPECT_EQ(TZORiNFe::AjustarVersaoQRCode(veqr000, TpcnVersaoDF::ve400), veqr100);
    EXPECT_EQ(TZORiNFe::AjustarVersaoQRCode(veqr200, TpcnVersaoDF::ve400), veqr200);
    EXPECT_EQ(TZORiNFe::AjustarVersaoQRCode(veqr200, TpcnVersaoDF::ve310), veqr000);

    // Version 1: the CSC id keeps its six digits and the recipient appears when given.
    nfe.Configuracoes().Geral().VersaoQRCode = veqr100;
    auto& params = nfe.Configuracoes().WebServices().Params;
    params = {"[NFCe_SP_H]", "URL-QRCode=https://qr.exemplo.gov.br/qrcode"};
    nfe.LerParamsIni(false);
    const std::string v1 = QrCode(kChaveOnlineSP);
    // Version 1 uses named parameters instead of bars. The comparison stops at dhEmi, whose value
    // is covered only by the schema pattern below.
    EXPECT_TRUE(v1.starts_with("https://qr.exemplo.gov.br/qrcode?chNFe=" + std::string(kChaveOnlineSP) +
                               "&nVersao=100&tpAmb=2&cDest=12345678909&dhEmi="))
        << v1;
    EXPECT_NE(v1.find("&vNF=15.50&vICMS=2.79&digVal=" + LowerCase(HexAscii(kDigest)) + "&cIdToken=000001&cHashQRCode="),
              std::string::npos)
        << v1;
    EXPECT_TRUE(AtendeAoLeiaute(v1)) << v1;
    const std::string semDestinatario =
        nfe.GetURLQRCode(35, TpcnTipoAmbiente::taHomologacao, kChaveOnlineSP, "", TDateTime::Encode(2024, 5, 6),
                         Currency(1), Currency(), kDigest, 4.0);
    // An empty recipient drops the whole parameter, name included, instead of sending it without a
    // value.
    EXPECT_EQ(semDestinatario.find("&cDest="), std::string::npos);
}

}  // namespace
}  // namespace zori
