// The NFC-e security-code administration against the double: the active codes of a
// taxpayer kept between calls (at most two), new ones and revocations; the request's shape
// and its header checked, since no schema of it is published.
#include "tests/authority/ClienteSoap.h"
#include "tests/authority/DocumentosTeste.h"

#include <gtest/gtest.h>

#include <regex>

namespace zori::test {
namespace {

using autoridade::Descricao;

// Each test sends hand-written admCscNFCe messages through Administrar, which wraps them in a SOAP
// envelope, posts them with the company's certificate and hands back the result element as text.
// Campo and Ids then read status codes and code ids out of that text. The double keeps its codes
// between calls, so the steps of the first test depend on their order, while the second sends
// independent requests that are each refused.
class Csc : public ComAutoridade {
protected:
    // The reply to the message in an envelope with the header the service asks for.
    std::string Administrar(const std::string& mensagem,
                            const std::string& cabecalho = "<cUF>35</cUF><versaoDados>1.00</versaoDados>") {
        const autoridade::TDescricaoServico& d = Descricao(TServico::Csc);
        TEnvioSoap envio;
        envio.caminho = std::string(d.caminho);
        envio.corpo = Envelope(d.namespaceWsdl, mensagem, "nfeDadosMsg", cabecalho);
        envio.certificadoPem = autoridade_->Certificado().certPem;
        envio.chavePem = autoridade_->Certificado().chavePem;
        const TRespostaSoap r = cliente_.Enviar(envio);
        // A missing result is recorded with EXPECT because ASSERT cannot be used in a function
        // that returns a value; the test then goes on with an empty string.
        const std::optional<std::string> ret = ResultadoDaResposta(r.corpo, "admCscNFCeResult");
        EXPECT_TRUE(ret) << r.corpo;
        return ret.value_or("");
    }
    // Ids come out in the order of the reply, so comparing them with a vector checks order as well
    // as content.
    static std::vector<std::string> Ids(const std::string& ret) {
        std::vector<std::string> ids;
        for (const std::string& d : Elementos(ret, "dadosCsc")) ids.push_back(Campo(d, "idCsc"));
        return ids;
    }
};

TEST_F(Csc, NewCodesQueriesAndRevocationsKeepAtMostTwoActive) {
    EXPECT_EQ(Campo(Administrar(AdmCscNFCe(1)), "cStat"), "150");
    // Asking twice shows that a query creates nothing: the list is still empty.
    EXPECT_TRUE(Ids(Administrar(AdmCscNFCe(1))).empty());

    const std::string primeiro = Administrar(AdmCscNFCe(2));
    EXPECT_EQ(Campo(primeiro, "cStat"), "151");
    EXPECT_EQ(Campo(primeiro, "indOp"), "2");
    EXPECT_EQ(Ids(primeiro), std::vector<std::string>{"000001"});
    // regex_match covers the whole text, so the code must be exactly 36 uppercase hexadecimal
    // digits.
    EXPECT_TRUE(std::regex_match(Campo(primeiro, "codigoCsc"), std::regex("[0-9A-F]{36}")));
    EXPECT_EQ(Campo(Administrar(AdmCscNFCe(2)), "cStat"), "151");
    // With two codes already active, the third request answers 153 instead of 151, and the query
    // after it shows 000001 gone while numbering went on to 000003.
    const std::string terceiro = Administrar(AdmCscNFCe(2));
    EXPECT_EQ(Campo(terceiro, "cStat"), "153");
    EXPECT_EQ(Ids(Administrar(AdmCscNFCe(1))), (std::vector<std::string>{"000002", "000003"}));

    // A revocation names both the id and its code, so the code is taken from the third reply.
    const std::string dados =
        "<dadosCsc><idCsc>000003</idCsc><codigoCsc>" + Campo(terceiro, "codigoCsc") + "</codigoCsc></dadosCsc>";
    EXPECT_EQ(Campo(Administrar(AdmCscNFCe(3, "11222333", dados)), "cStat"), "152");
    // The same revocation again finds 000003 no longer active and gets 998; 000002 is untouched.
    EXPECT_EQ(Campo(Administrar(AdmCscNFCe(3, "11222333", dados)), "cStat"), "998");
    const std::string consulta = Administrar(AdmCscNFCe(1));
    EXPECT_EQ(Ids(consulta), std::vector<std::string>{"000002"});
    EXPECT_EQ(Campo(consulta, "xMotivo"), "Consulta de CSC realizada com sucesso");
}

TEST_F(Csc, TheRequestsShapeAndHeaderAreChecked) {
    const std::string dadosValidos =
        "<dadosCsc><idCsc>000001</idCsc><codigoCsc>0123456789ABCDEF</codigoCsc></dadosCsc>";
    struct TCaso {
        const char* nome;
        std::string mensagem, cabecalho, cStat;
    };
    const std::string cabecalho = "<cUF>35</cUF><versaoDados>1.00</versaoDados>";
    // The first five rows vary only the header around a good query; the others keep a good header
    // and vary the message, so each status has one cause.
    const TCaso casos[] = {
        {"sem cabeçalho", AdmCscNFCe(1), "", "242"},
        {"cabeçalho sem estado", AdmCscNFCe(1), "<versaoDados>1.00</versaoDados>", "409"},
        {"cabeçalho de Minas Gerais", AdmCscNFCe(1), "<cUF>31</cUF><versaoDados>1.00</versaoDados>", "410"},
        {"cabeçalho sem versão", AdmCscNFCe(1), "<cUF>35</cUF>", "411"},
        {"cabeçalho de outra versão", AdmCscNFCe(1), "<cUF>35</cUF><versaoDados>2.00</versaoDados>", "545"},
        {"dados numa consulta", AdmCscNFCe(1, "11222333", dadosValidos), cabecalho, "215"},
        {"revogação sem dados", AdmCscNFCe(3), cabecalho, "215"},
        {"raiz de 7 dígitos", AdmCscNFCe(1, "1122233"), cabecalho, "215"},
        {"operação 4", AdmCscNFCe(4), cabecalho, "215"},
        {"raiz de outra empresa", AdmCscNFCe(1, "11444777"), cabecalho, "213"},
    };
    for (const TCaso& c : casos) EXPECT_EQ(Campo(Administrar(c.mensagem, c.cabecalho), "cStat"), c.cStat) << c.nome;
}

}  // namespace
}  // namespace zori::test
