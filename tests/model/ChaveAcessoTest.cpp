#include "model/ChaveAcesso.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/VerificacaoChave.h"

namespace zori {

void PrintTo(const TPartesChave& p, std::ostream* os) {
    *os << "{cUF " << p.cUF << ", ano " << p.Ano << ", mes " << p.Mes << ", emitente " << p.CNPJCPF << ", modelo "
        << p.Modelo << ", serie " << p.Serie << ", numero " << p.Numero << ", tpEmis " << p.TipoEmissao << ", codigo "
        << p.Codigo << ", digito " << p.Digito << "}";
}

namespace {

// clang-format off
//                                UF AAMM  CNPJ/CPF         mo  serie  numero      t codigo    d
const std::string kNFCe =        "35" "2407" "12345678000195" "65" "001" "000000123" "9" "12345678" "1";
const std::string kPessoa =      "35" "2407" "00052998224725" "65" "920" "000000123" "1" "12345678" "2";
const std::string kSiteDigito =  "35" "2407" "12345678000195" "66" "001" "000000123" "9" "1" "2345678" "5";
const std::string kSAT =         "35" "2407" "12345678000195" "59" "000123456" "000001" "123456" "3";
// clang-format on

const TPartesChave kPartesNFCe{35, 24, 7, "12345678000195", 65, 1, 123, 9, 12345678, 1};

struct TCasoLeitura {
    const char* nome;
    std::string texto;
    // The key's 44 digits; nothing when the text is no key.
    std::optional<std::string> digitos;
    TPartesChave partes{};
    bool valida = false;
};

TEST(ChaveAcesso, ReadsTheKeyOnceAndRefusesAnythingElse) {
    const std::string corpo = kNFCe.substr(0, 43);
    const std::vector<TCasoLeitura> casos = {
        {"44 digits", kNFCe, kNFCe, kPartesNFCe, true},
        {"the Id's prefix", "NFe" + kNFCe, kNFCe, kPartesNFCe, true},
        {"dots and blanks inside", "3524 0712.3456 7800 0195 6500 1000 0001 2391 2345 6781", kNFCe, kPartesNFCe, true},
        {"prefix, separators and blanks around", " NFe 35-2407-12345678000195-65-001-000000123-9-12345678-1 ", kNFCe,
         kPartesNFCe, true},
        {"a wrong check digit", corpo + "2", std::nullopt},
        {"43 digits", corpo, std::nullopt},
        {"45 digits", kNFCe + "1", std::nullopt},
        {"45 digits whose first 44 are a key", kNFCe + " 0", std::nullopt},
        {"a letter inside", kNFCe.substr(0, 20) + "A" + kNFCe.substr(20), std::nullopt},
        {"another prefix", "CTe" + kNFCe, std::nullopt},
        {"the prefix twice", "NFeNFe" + kNFCe, std::nullopt},
        {"another sign inside", kNFCe.substr(0, 20) + "_" + kNFCe.substr(20), std::nullopt},
        {"nothing", "", std::nullopt},
        {"the prefix alone", "NFe", std::nullopt},
        // An issuer that is a person: series 910-969 carry a CPF in positions 10-20.
        {"a person's series", kPessoa, kPessoa, {35, 24, 7, "52998224725", 65, 920, 123, 1, 12345678, 2}, true},
        // A site digit before the code leaves it 7 digits.
        {"a site digit", kSiteDigito, kSiteDigito, {35, 24, 7, "12345678000195", 66, 1, 123, 9, 2345678, 5}, true},
        // The fiscal equipment's keys: a 9-digit series, a 6-digit number and code, no emission
        // type.
        {"model 59", kSAT, kSAT, {35, 24, 7, "12345678000195", 59, 123456, 1, 0, 123456, 3}, true},
        // The till's mark of a coupon without a key reads, and is no key the authority takes.
        {"all zeros", std::string(44, '0'), std::string(44, '0'), {0, 0, 0, "00000000000000", 0, 0, 0, 0, 0, 0}, false},
    };
    for (const TCasoLeitura& c : casos) {
        const std::optional<TChaveAcesso> chave = TChaveAcesso::Ler(c.texto);
        ASSERT_EQ(chave.has_value(), c.digitos.has_value()) << c.nome;
        if (!chave) {
            try {
                TChaveAcesso{c.texto};
                ADD_FAILURE() << c.nome << ": read as a key";
            } catch (const EChaveAcessoInvalida& e) {
                EXPECT_EQ(std::string(e.what()), "Chave \"" + c.texto + "\" inválida.") << c.nome;
            }
            continue;
        }
        EXPECT_EQ(chave->Digitos(), *c.digitos) << c.nome;
        EXPECT_EQ(chave->Partes(), c.partes) << c.nome;
        EXPECT_EQ(chave->Valida(), c.valida) << c.nome;
        // The extractors and the full check give the same of the same text.
        EXPECT_EQ(auxiliar::ValidarChave(c.texto), c.valida) << c.nome;
        EXPECT_EQ(auxiliar::ExtrairSerieChaveAcesso(c.texto), c.partes.Serie) << c.nome;
        EXPECT_EQ(auxiliar::ExtrairTipoEmissaoChaveAcesso(c.texto), c.partes.TipoEmissao) << c.nome;
        EXPECT_EQ(auxiliar::ExtrairCNPJCPFChaveAcesso(*c.digitos), c.partes.CNPJCPF) << c.nome;
    }
}

TEST(ChaveAcesso, BothStoredFormsReadBackToTheSameKey) {
    for (const std::string& digitos : {kNFCe, kPessoa, kSiteDigito, kSAT}) {
        const TChaveAcesso chave(digitos);
        const std::string comPrefixo = chave.ComPrefixo();
        EXPECT_EQ(comPrefixo, "NFe" + digitos);
        EXPECT_EQ(chave.Digitos(), digitos);
        for (const std::string& forma : {comPrefixo, chave.Digitos()}) {
            const TChaveAcesso lida(forma);
            EXPECT_EQ(lida, chave) << forma;
            EXPECT_EQ(lida.Partes(), chave.Partes()) << forma;
        }
    }
    // Keys differ by their digits alone, and order by them.
    EXPECT_NE(TChaveAcesso(kNFCe), TChaveAcesso(kSAT));
    EXPECT_LT(TChaveAcesso(kSAT), TChaveAcesso(kNFCe));
}

}  // namespace
}  // namespace zori
