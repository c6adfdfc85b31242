#include "model/VerificacaoChave.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zori::auxiliar {
namespace {

TEST(VerificacaoChave, CheckDigitOfPublishedKeys) {
    const std::vector<std::pair<const char*, int>> chaves = {
        {"5206043300991100250655012000000780026730161", 5},
        {"4317120736461700013555000000012014100012014", 6},
        {"1318101792142700012565001000000030988725117", 0},  // remainder 0
        {"1318101792142700012565001000000030988725112", 0},  // remainder 1
    };
    for (const auto& [corpo, esperado] : chaves) {
        int digito = -1;
        EXPECT_TRUE(GerarDigito(digito, corpo)) << corpo;
        EXPECT_EQ(digito, esperado) << corpo;
        EXPECT_TRUE(ValidarChave(std::string(corpo) + std::to_string(esperado))) << corpo;
        EXPECT_FALSE(ValidarChave(std::string(corpo) + std::to_string((esperado + 1) % 10))) << corpo;
    }
}

TEST(VerificacaoChave, DigitNeedsExactly43Digits) {
    int digito = -1;
    EXPECT_FALSE(GerarDigito(digito, "520604330099110025065501200000078002673016"));  // 42
    EXPECT_EQ(digito, 0);
    EXPECT_FALSE(GerarDigito(digito, "52060433009911002506550120000007800267301615"));  // 44
    EXPECT_EQ(digito, 5);                                                               // the digit of the first 43
    EXPECT_TRUE(GerarDigito(digito, "NFe 5206 0433 0099 1100 2506 5501 2000 0007 8002 6730 161"));
    EXPECT_EQ(digito, 5);
}

// A valid key with one field replaced, its check digit recomputed.
std::string ComCampo(std::string corpo43, std::size_t posicao, std::string_view valor) {
    corpo43.replace(posicao - 1, valor.size(), valor);
    int digito = 0;
    GerarDigito(digito, corpo43);
    return corpo43 + std::to_string(digito);
}

// clang-format off
TEST(VerificacaoChave, FullKeyCheck) {
    const std::string corpo = "5206043300991100250655012000000780026730161";
    EXPECT_TRUE(ValidarChave("NFe5206 0433-0099.1100/2506 5501 2000 0007 8002 6730 1615"));
    EXPECT_FALSE(ValidarChave(corpo));                  // 43 digits
    EXPECT_FALSE(ValidarChave(corpo + "51"));           // 45 digits
    EXPECT_FALSE(ValidarChave(ComCampo(corpo, 1, "00")));  // state code
    EXPECT_FALSE(ValidarChave(ComCampo(corpo, 1, "99")));
    EXPECT_TRUE(ValidarChave(ComCampo(corpo, 1, "91")));
    EXPECT_FALSE(ValidarChave(ComCampo(corpo, 5, "00")));  // month
    EXPECT_FALSE(ValidarChave(ComCampo(corpo, 5, "13")));
    EXPECT_FALSE(ValidarChave(ComCampo(corpo, 7, "33009911002507")));  // issuer CNPJ digit
    // Series 910-969 of model 55 belong to issuers that are persons: a CPF in 10-20.
    EXPECT_TRUE(ValidarChave(ComCampo(corpo, 7, "00052998224725" "55" "920")));
    EXPECT_FALSE(ValidarChave(ComCampo(corpo, 7, "00052998224724" "55" "920")));
}
// clang-format on

// clang-format off
TEST(VerificacaoChave, IssuerDocumentByModelSeriesAndEmissionType) {
    //                         UF AAMM CNPJ/CPF       mo ser numero    t codigo   d
    const std::string base65 = "35" "2407" "12345678000195" "65" "001" "000000123" "1" "12345678" "0";
    auto com = [&](std::size_t posicao, std::string_view valor) {
        std::string chave = base65;
        return chave.replace(posicao - 1, valor.size(), valor);
    };
    EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(base65), "12345678000195");
    // Emission type 3 with the NFF indicator 2 at position 30: a CPF.
    EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(com(30, "2").replace(34, 1, "3")), "45678000195");
    EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(com(35, "3")), "12345678000195");
    EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(com(23, "920")), "45678000195");
    EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(com(21, "58").replace(22, 3, "915")), "12345678000195");
    EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(com(21, "58").replace(22, 3, "925")), "45678000195");
    EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(com(21, "57").replace(34, 1, "3")), "45678000195");
}
// clang-format on

// clang-format off
TEST(VerificacaoChave, FieldExtractors) {
    const std::string chave = "35" "2407" "12345678000195" "65" "001" "000000123" "9" "12345678" "0";
    EXPECT_EQ(ExtrairModeloChaveAcesso(chave), "65");
    EXPECT_EQ(ExtrairModeloChaveAcesso("NFe35240712345678000195650"), "19");  // not filtered
    EXPECT_EQ(ExtrairSerieChaveAcesso(chave), 1);
    EXPECT_EQ(ExtrairTipoEmissaoChaveAcesso(chave), 9);
    // Model 59 (fiscal equipment) keys carry a 9-digit series and no emission type.
    const std::string sat = "35" "2407" "12345678000195" "59" "000123456" "000001" "123456" "0";
    EXPECT_EQ(ExtrairSerieChaveAcesso(sat), 123456);
    EXPECT_EQ(ExtrairTipoEmissaoChaveAcesso(sat), 0);
    EXPECT_EQ(ExtrairSerieChaveAcesso("3524"), 0);
    EXPECT_EQ(ExtrairTipoEmissaoChaveAcesso(""), 0);
    EXPECT_EQ(ExtrairCNPJCPFChaveAcesso("35"), "");
}
// clang-format on

TEST(VerificacaoChave, TheTextsPartsAreTheKeysOwnWhenItIsOneAndElseWhatTheExtractorsRead) {
    // State, year-month, issuer, model, series, number, emission type, numeric code.
    const std::string corpo = "3524071234567800019565001000000123912345678";
    const std::string chave = corpo + std::to_string(TChaveAcesso::DigitoVerificador(corpo));
    // A key whose check digit is wrong is no key.
    const std::string digitoErrado = corpo + std::to_string((TChaveAcesso::DigitoVerificador(corpo) + 1) % 10);
    for (const std::string& texto : {chave, "NFe" + chave, digitoErrado}) {
        const TPartesChave partes = PartesDoTexto(texto);
        EXPECT_EQ(partes.cUF, 35) << texto;
        EXPECT_EQ(partes.Modelo, 65) << texto;
        EXPECT_EQ(partes.Serie, 1) << texto;
        EXPECT_EQ(partes.CNPJCPF, "12345678000195") << texto;
    }
    EXPECT_EQ(PartesDoTexto(chave), TChaveAcesso(chave).Partes());
    // A text that is no key is read as each extractor reads it: the state and the series from
    // its digits alone, the model at its place in the text as given (characters 21-22), and the
    // issuer by that model (an unknown model's from the digits). So a prefix or a separator
    // before the digits moves the model, never the state.
    const std::pair<std::string, int> semChave[] = {{"NFe" + digitoErrado, 19}, {"NFe-" + digitoErrado, 1}};
    for (const auto& [texto, modelo] : semChave) {
        const TPartesChave partes = PartesDoTexto(texto);
        EXPECT_EQ(partes.cUF, 35) << texto;
        EXPECT_EQ(partes.Serie, 1) << texto;
        EXPECT_EQ(partes.Modelo, modelo) << texto;
        EXPECT_EQ(partes.CNPJCPF, "12345678000195") << texto;
    }
    // A part the digits do not reach reads 0.
    EXPECT_EQ(PartesDoTexto("").cUF, 0);
    EXPECT_EQ(PartesDoTexto("AB").cUF, 0);
    EXPECT_EQ(PartesDoTexto("3524071234567800019565").Modelo, 65);
    EXPECT_EQ(PartesDoTexto("35240712345678000195650").Serie, 0);
}

}  // namespace
}  // namespace zori::auxiliar
