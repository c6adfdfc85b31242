#include "security/DadosCertificado.h"

#include <gtest/gtest.h>

namespace zori {
namespace {

TEST(DadosCertificado, HolderNameAndNumberComeFromTheCommonName) {
    struct Case {
        const char* subject;
        const char* razao;
        const char* cnpj;
    };
    const Case cases[] = {
        {"C=BR, O=ICP-Brasil, OU=AC TESTE, CN=EMPRESA TESTE LTDA:11222333000181", "EMPRESA TESTE LTDA",
         "11222333000181"},
        // A CPF followed by more text: the 14 characters after the colon, digits only.
        {"C=BR, O=ICP-Brasil, CN=FULANO DE TAL:11144477735, OU=RFB e-CPF A1", "FULANO DE TAL", "11144477735"},
        // A colon followed by a number that is neither a CNPJ nor a CPF.
        {"C=BR, CN=EMPRESA X:12345678000100", "EMPRESA X", ""},
        // No colon: the name runs to the next comma, and there is no number.
        {"CN=FARMACIA CENTRAL, O=ICP-Brasil, C=BR", "FARMACIA CENTRAL", ""},
        {"CN=FARMACIA CENTRAL", "FARMACIA CENTRAL", ""},
        {"O=Sem nome comum, C=BR", "", ""},
    };
    for (const Case& c : cases) {
        TDadosCertificado dados;
        dados.SetSubjectName(c.subject);
        EXPECT_EQ(dados.RazaoSocial(), c.razao) << c.subject;
        EXPECT_EQ(dados.CNPJ(), c.cnpj) << c.subject;
    }
}

TEST(DadosCertificado, IssuingAuthorityStopsBeforeRfbOrTheNextField) {
    TDadosCertificado dados;
    dados.SetIssuerName("C=BR, O=ICP-Brasil, OU=Secretaria da Receita Federal do Brasil, CN=AC TESTE RFB v5");
    EXPECT_EQ(dados.Certificadora(), "AC TESTE");
    dados.SetIssuerName("C=BR, O=ICP-Brasil, CN=AC Raiz de Teste, OU=Testes");
    EXPECT_EQ(dados.Certificadora(), "AC Raiz de Teste");
}

TEST(DadosCertificado, ClearEmptiesEverything) {
    TDadosCertificado dados;
    dados.SetSubjectName("CN=EMPRESA TESTE LTDA:11222333000181");
    dados.SetTipo(TSSLTipoCertificado::tpcA1);
    dados.SetDataVenc(TDateTime::Encode(2030, 1, 1));
    dados.Clear();
    EXPECT_EQ(dados.SubjectName(), "");
    EXPECT_EQ(dados.CNPJ(), "");
    EXPECT_EQ(dados.Tipo(), TSSLTipoCertificado::tpcDesconhecido);
    EXPECT_TRUE(dados.DataVenc().IsEmpty());
}

}  // namespace
}  // namespace zori
