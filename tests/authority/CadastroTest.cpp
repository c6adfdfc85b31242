// The taxpayer registry against the double: one registration (111), several (112), none
// (259 by CNPJ, 261 by IE, 264 by CPF), by CNPJ, IE or CPF, and Mato Grosso's form of the request.
#include "tests/authority/ClienteSoap.h"
#include "tests/authority/DocumentosTeste.h"

#include <gtest/gtest.h>

namespace zori::test {
namespace {

using autoridade::Descricao;

// Consultar sends the message in the common form; the tests that need the raw answer or Mato
// Grosso's wrapper use cliente_ themselves.
class Cadastro : public ComAutoridade {
protected:
    std::string Consultar(const std::string& mensagem) {
        return Resultado(TServico::Cadastro, mensagem, "retConsCad_v2.00.xsd");
    }
};

TEST_F(Cadastro, FindsOneOrSeveralRegistrationsOrNone) {
    struct TCaso {
        std::string uf, identificador, valor;
        std::string cStat;
        std::size_t inscricoes;
    };
    // The state is part of the search: 11222333000181 is found in SP but not in RJ. The whole CNPJ
    // has to match as well, so 11222333000262, with the same first eight digits, finds nothing.
    const TCaso casos[] = {
        {"SP", "CNPJ", "11222333000181", "111", 1}, {"SP", "IE", "111111110110", "111", 1},
        {"SP", "CNPJ", "11444777000161", "112", 2}, {"RJ", "CNPJ", "11222333000181", "259", 0},
        {"SP", "CNPJ", "11222333000262", "259", 0}, {"SP", "IE", "999999999999", "261", 0},
        {"MT", "CPF", "11144477700", "264", 0},
    };
    for (const TCaso& c : casos) {
        const std::string ret = Consultar(ConsCad(c.uf, c.identificador, c.valor));
        EXPECT_EQ(Campo(ret, "cStat"), c.cStat) << c.uf << " " << c.valor;
        EXPECT_EQ(Elementos(ret, "infCad").size(), c.inscricoes) << c.uf << " " << c.valor;
        // The state asked for comes back even when no registration is found.
        EXPECT_EQ(Campo(ret, "UF"), c.uf);
    }
}

TEST_F(Cadastro, AnswersTheRegistrationWithItsTextsAsTheAuthorityWritesThem) {
    // Sent without Consultar because the raw body is needed below.
    const TRespostaSoap r = cliente_.Enviar(TServico::Cadastro, ConsCad("SP", "CNPJ", "11222333000181"));
    const std::optional<std::string> ret = ResultadoDaResposta(r.corpo);
    ASSERT_TRUE(ret) << r.corpo;
    EXPECT_EQ(Campo(*ret, "xMotivo"), "Consulta cadastro com uma ocorrência");
    EXPECT_EQ(Campo(*ret, "xNome"), "FARMÁCIA TESTE LTDA");
    EXPECT_EQ(Campo(*ret, "xFant"), "DROGARIA SÃO JOÃO & CIA");
    // Campo gives the text already decoded, so only the body shows how it was written: the
    // ampersand escaped, the accented letters as they are.
    EXPECT_NE(r.corpo.find("<xFant>DROGARIA SÃO JOÃO &amp; CIA</xFant>"), std::string::npos);
    EXPECT_EQ(Campo(*ret, "cUF"), "35");
    EXPECT_EQ(Campo(*ret, "IE"), "111111110110");
}

TEST_F(Cadastro, MatoGrossoTakesTheMessageInsideConsultaCadastro) {
    const autoridade::TDescricaoServico& d = Descricao(TServico::Cadastro);
    TEnvioSoap envio;
    envio.caminho = std::string(d.caminho);
    // The usual nfeDadosMsg element goes one level deeper here, inside consultaCadastro, and the
    // result element changes its name to match.
    envio.corpo = Envelope(d.namespaceWsdl, "<nfeDadosMsg>" + ConsCad("MT", "CPF", "11144477735") + "</nfeDadosMsg>",
                           "consultaCadastro");
    envio.certificadoPem = autoridade_->Certificado().certPem;
    envio.chavePem = autoridade_->Certificado().chavePem;
    const TRespostaSoap r = cliente_.Enviar(envio);
    EXPECT_NE(r.corpo.find("<consultaCadastroResult xmlns=\"" + std::string(d.namespaceWsdl) + "\">"),
              std::string::npos)
        << r.corpo;
    const std::optional<std::string> ret = ResultadoDaResposta(r.corpo, "consultaCadastroResult");
    ASSERT_TRUE(ret);
    // This answer did not pass through Resultado, so its schema is checked here; an empty text
    // means no error.
    EXPECT_EQ(ErroDeSchema(*ret, "retConsCad_v2.00.xsd"), "");
    EXPECT_EQ(Campo(*ret, "cStat"), "111");
    EXPECT_EQ(Campo(*ret, "CPF"), "11144477735");
    EXPECT_EQ(Campo(*ret, "cUF"), "51");
}

TEST_F(Cadastro, AMessageOutsideTheSchemaIsRefused) {
    std::string mensagem = ConsCad("SP", "CNPJ", "11222333000181");
    // CONS-CAD and CONSULTA both have eight characters. The message stays well-formed XML, and
    // only the value of the service name is wrong, which leaves the schema to refuse it.
    mensagem.replace(mensagem.find("CONS-CAD"), 8, "CONSULTA");
    EXPECT_EQ(Campo(Consultar(mensagem), "cStat"), "215");
}

}  // namespace
}  // namespace zori::test
