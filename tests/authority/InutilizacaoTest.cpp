// Number voiding against the double: an unused range is voided once with a protocol; the
// same range, a range that meets it, a range with a used number and a request that does not
// add up are refused with the authority's codes; a voided number cannot be authorised.
#include "tests/authority/ClienteSoap.h"
#include "tests/authority/DocumentosTeste.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

namespace zori::test {
namespace {

// Voids ranges of numbers and compares the `cStat` of each answer. `InutNFe` turns a `TFaixaTeste`
// into the request and `Inutilizar` sends it and returns the result message. The double remembers
// voided ranges and authorised numbers, and most of the checks rest on that memory, so the order
// of the requests within a test matters. The last test starts a second double for another state.
class Inutilizacao : public ComAutoridade {
protected:
    std::string Inutilizar(const std::string& inutNFe) {
        return Resultado(TServico::Inutilizacao, inutNFe, "retInutNFe_v4.00.xsd");
    }
};

TEST_F(Inutilizacao, VoidsAnUnusedRangeOnceWithAProtocol) {
    TFaixaTeste f;
    f.inicio = 10;
    f.fim = 12;
    // Kept in a variable because the same request, byte for byte, is joined with its answer below.
    const std::string pedido = InutNFe(f);
    const std::string ret = Inutilizar(pedido);
    EXPECT_EQ(Campo(ret, "cStat"), "102");
    EXPECT_EQ(Campo(ret, "xMotivo"), "Inutilização de número homologado");
    EXPECT_TRUE(std::regex_match(Campo(ret, "nProt"), std::regex(R"(135\d{12})")));
    EXPECT_EQ(Campo(ret, "nNFIni"), "10");
    EXPECT_EQ(Campo(ret, "nNFFin"), "12");
    // The request and the answer make the processed voiding the client stores.
    EXPECT_EQ(ErroDeSchema(std::string("<ProcInutNFe versao=\"4.00\" xmlns=\"") + kNsNFe + "\">" + pedido + ret +
                               "</ProcInutNFe>",
                           "procInutNFe_v4.00.xsd"),
              "");
    // The whole list is compared, so exactly one record may exist: issuer, model 65, series 1,
    // first and last number, then the protocol just answered.
    EXPECT_EQ(autoridade_->Situacao(),
              std::vector<std::string>{"inutilizacao 11222333000181 65 1 10 12 " + Campo(ret, "nProt")});

    // A voided number is not authorised afterwards.
    TOpcoesNfce o = NfceDeAgora(11);
    // Number 11 lies inside 10 to 12 and at neither end, so the double has to compare with the
    // range and not just its limits.
    const std::string autorizacao =
        Resultado(TServico::Autorizacao, EnviNFe({NfceAssinada(o)}), "retEnviNFe_v4.00.xsd");
    // The refusal is the document's, so it is read from its `protNFe` and not from the batch's own
    // `cStat`.
    EXPECT_EQ(Campo(Elementos(autorizacao, "protNFe").at(0), "cStat"), "206");
}

TEST_F(Inutilizacao, RefusalsByTheRangeAndByTheRequest) {
    TFaixaTeste anterior;
    anterior.inicio = 20;
    anterior.fim = 25;
    // These two steps set up what the table relies on: 20 to 25 voided and 31 authorised in series
    // 1. Being ASSERTs, they stop the test if either fails.
    ASSERT_EQ(Campo(Inutilizar(InutNFe(anterior)), "cStat"), "102");
    ASSERT_EQ(Campo(Elementos(Resultado(TServico::Autorizacao, EnviNFe({NfceAssinada(NfceDeAgora(31))}),
                                        "retEnviNFe_v4.00.xsd"),
                              "protNFe")
                        .at(0),
                    "cStat"),
              "100");

    const auto faixa = [](int inicio, int fim) {
        TFaixaTeste f;
        f.inicio = inicio;
        f.fim = fim;
        return f;
    };
    struct TCaso {
        const char* nome;
        std::function<std::string()> pedido;
        std::string cStat;
    };
    // Rows run in order on one double with no reset between them. 25 to 27 shares only number 25
    // with the voided range, 30 to 32 contains the used 31, and the later rows take numbers from
    // 40 up so that neither earlier record interferes.
    const TCaso casos[] = {
        {"a mesma faixa", [&] { return InutNFe(anterior); }, "563"},
        {"faixa que cruza outra", [&] { return InutNFe(faixa(25, 27)); }, "256"},
        {"número já usado", [&] { return InutNFe(faixa(30, 32)); }, "241"},
        {"outra série não cruza",
         [&] {
             // The same numbers as the voided range, accepted because ranges are compared within
             // one series.
             TFaixaTeste f = anterior;
             f.serie = 2;
             return InutNFe(f);
         },
         "102"},
        {"Id que não confere", [&] { return InutNFe(faixa(40, 40), IdDaFaixa(faixa(40, 41))); }, "502"},
        {"alterada depois de assinada",
         [&] {
             std::string x = InutNFe(faixa(41, 41));
             // Replaces ten characters, the tag and "41", after signing, so the signed digest no
             // longer fits. The Id, made for 41 to 41, does not fit either, yet 297 is expected
             // and not 502: the signature is judged first.
             x.replace(x.find("<nNFFin>41"), 10, "<nNFFin>42");
             return x;
         },
         "297"},
        {"ano seguinte",
         [&] {
             TFaixaTeste f = faixa(43, 43);
             f.ano = std::to_string(std::stoi(f.ano) + 1);
             return InutNFe(f);
         },
         "453"},
        {"justificativa curta",
         [&] {
             TFaixaTeste f = faixa(44, 44);
             f.xJust = "CURTA";
             return InutNFe(f);
         },
         "215"},
        {"homologação pedida em produção",
         [&] {
             TFaixaTeste f = faixa(45, 45);
             // Environment 1 is production, asked of a double that answers for the test
             // environment.
             f.tpAmb = 1;
             return InutNFe(f);
         },
         "252"},
    };
    for (const TCaso& c : casos) EXPECT_EQ(Campo(Inutilizar(c.pedido()), "cStat"), c.cStat) << c.nome;
}

TEST_F(Inutilizacao, AnIssuerWithACpfVoidsInMatoGrosso) {
    TOpcoesAutoridade opcoes;
    opcoes.uf = "MT";
    const TAutoridadeLocal mato(opcoes);
    TFaixaTeste f;
    // 51 is the code of Mato Grosso and must agree with the double's `uf`. The CNPJ is emptied so
    // that the CPF identifies the issuer.
    f.cUF = 51;
    f.cnpj.clear();
    f.cpf = "11144477735";
    const std::optional<std::string> resultado =
        ResultadoDaResposta(TClienteSoap(mato).Enviar(TServico::Inutilizacao, InutNFe(f)).corpo);
    ASSERT_TRUE(resultado);
    const std::string& ret = *resultado;
    EXPECT_EQ(Campo(ret, "cStat"), "102");
    EXPECT_EQ(Campo(ret, "cUF"), "51");
    // Mato Grosso is an hour behind São Paulo, so the time of the answer must carry its own
    // offset.
    EXPECT_TRUE(std::regex_search(Campo(ret, "dhRecbto"), std::regex(R"(-04:00$)")));
}

}  // namespace
}  // namespace zori::test
