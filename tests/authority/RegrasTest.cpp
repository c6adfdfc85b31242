// The refusals the authority's manual documents for what a schema lets through, against the
// double: one change to a sound message per row and the code it must be answered with. Every
// row starts from a message the double accepts, so a row that fails on another rule shows.
#include "tests/authority/ClienteSoap.h"
#include "tests/authority/DocumentosTeste.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <functional>
#include <map>
#include <memory>

namespace zori::test {
namespace {

using namespace std::chrono_literals;
using autoridade::Descricao;

// Replaces the first occurrence; a row whose text is not there is a broken row.
std::string Trocar(std::string xml, const std::string& de, const std::string& para) {
    const std::size_t onde = xml.find(de);
    if (onde == std::string::npos) throw std::logic_error("trecho ausente: " + de);
    return xml.replace(onde, de.size(), para);
}

// The key made again from the document's fields (state, month, emitter, model, series,
// number, emission type, code), with its Id and check digit.
std::string Rechavear(std::string xml) {
    const std::string antiga = Campo(xml, "infNFe").empty() ? "" : xml.substr(xml.find("Id=\"NFe") + 7, 44);
    const std::string dhEmi = Campo(xml, "dhEmi");
    char digitos[64];
    std::snprintf(digitos, sizeof digitos, "%s%s%s%s%s%03d%09d%s%s", Campo(xml, "cUF").c_str(),
                  dhEmi.substr(2, 2).c_str(), dhEmi.substr(5, 2).c_str(), Campo(xml, "CNPJ").c_str(),
                  Campo(xml, "mod").c_str(), std::stoi(Campo(xml, "serie")), std::stoi(Campo(xml, "nNF")),
                  Campo(xml, "tpEmis").c_str(), Campo(xml, "cNF").c_str());
    const std::string nova = ChaveComDigito(digitos);
    xml = Trocar(xml, "Id=\"NFe" + antiga, "Id=\"NFe" + nova);
    return Trocar(xml, "<cDV>" + antiga.substr(43) + "</cDV>", "<cDV>" + nova.substr(43) + "</cDV>");
}

std::string Sha1Hex(const std::string& texto) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), digest);
    std::string hex;
    for (const unsigned char b : digest) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}

constexpr int kIdCsc = 1;
constexpr const char* kCsc = "A1B2C3D4E5F6G7H8I9J0";

// The NFC-e's supplementary group with a version-2 online QR code for the key, signed with
// the CSC given.
std::string ComQrCode(const std::string& xml, const std::string& csc) {
    const std::string chave = xml.substr(xml.find("Id=\"NFe") + 7, 44);
    const std::string parametros = chave + "|2|2|" + std::to_string(kIdCsc);
    const std::string supl =
        "<infNFeSupl><qrCode>https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + parametros + "|" +
        Sha1Hex(parametros + csc) +
        "</qrCode><urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/consulta</urlChave>"
        "</infNFeSupl>";
    return Trocar(xml, "</infNFe>", "</infNFe>" + supl);
}

TCertificadoTeste CertificadoSemCnpj() {
    TOpcoesCertificado o = OpcoesEmpresa();
    o.commonName = "FARMACIA SEM IDENTIFICACAO";
    o.otherNames.clear();
    return Pki().Emitir(o);
}

class Regras : public ComAutoridade {
protected:
    // The code the double answers the request with: the document's, the event's or the
    // request's own when it carries no other.
    std::string Codigo(TServico servico, const std::string& mensagem, const std::string& caminho = {},
                       const TCertificadoTeste& cliente = CertEmpresa()) {
        TEnvioSoap envio;
        const autoridade::TDescricaoServico& d = Descricao(servico);
        envio.caminho = caminho.empty() ? std::string(d.caminho) : caminho;
        // The distribution's message travels inside the operation's element.
        envio.corpo =
            servico == TServico::Distribuicao
                ? Envelope(d.namespaceWsdl, "<nfeDadosMsg>" + mensagem + "</nfeDadosMsg>", "nfeDistDFeInteresse")
                : Envelope(d.namespaceWsdl, mensagem);
        envio.certificadoPem = cliente.certPem;
        envio.chavePem = cliente.chavePem;
        return CodigoDaResposta(cliente_.Enviar(envio), servico);
    }
    static std::string CodigoDaResposta(const TRespostaSoap& r, TServico servico) {
        const std::optional<std::string> ret = ResultadoDaResposta(r.corpo, Descricao(servico).resultado);
        if (!ret) return "sem resultado: " + r.corpo;
        for (const char* item : {"protNFe", "retEvento"})
            if (const std::vector<std::string> itens = Elementos(*ret, item); !itens.empty())
                return Campo(itens[0], "cStat");
        return Campo(*ret, "cStat");
    }
    std::string Nota(const std::string& xml) {
        return Codigo(TServico::Autorizacao, EnviNFe({AssinarTeste(xml, "infNFe")}));
    }
    // An authorised document's protocol.
    std::string Autorizar(const std::string& xml) {
        const std::string ret =
            Resultado(TServico::Autorizacao, EnviNFe({AssinarTeste(xml, "infNFe")}), "retEnviNFe_v4.00.xsd");
        EXPECT_EQ(Campo(ret, "cStat"), "104");
        EXPECT_EQ(Campo(Elementos(ret, "protNFe").at(0), "cStat"), "100") << ret;
        return Campo(ret, "nProt");
    }
};

struct TCaso {
    const char* nome;
    std::function<std::string()> codigo;
    std::string esperado;
};

// An NFC-e of now, with two items of 10.00 paid in cash, in its text form before signing.
std::string Nfce(int numero) { return NfceDeTeste(NfceDeAgora(numero)); }

TEST_F(Regras, EachDocumentedRefusalOfAnNfceAnswersItsCode) {
    const TCertificadoTeste semCnpj = CertificadoSemCnpj();
    const TCaso casos[] = {
        {"sem mudança", [&] { return Nota(Nfce(1)); }, "100"},
        {"assinada com certificado sem CNPJ",
         [&] { return Codigo(TServico::Autorizacao, EnviNFe({AssinarTeste(Nfce(2), "infNFe", semCnpj)})); }, "292"},
        {"documento de Minas Gerais",
         [&] {
             return Nota(Rechavear(
                 Trocar(Trocar(Nfce(3), "<cUF>35</cUF>", "<cUF>31</cUF>"), "<cMunFG>3550308", "<cMunFG>3106200")));
         },
         "226"},
        {"CNPJ do emitente com dígito errado",
         [&] { return Nota(Rechavear(Trocar(Nfce(4), "<CNPJ>11222333000181", "<CNPJ>11222333000182"))); }, "207"},
        {"emitente fora do cadastro",
         [&] {
             autoridade_->DefinirCadastro({"11444777000161"});
             return Nota(Nfce(5));
         },
         "245"},
        {"emitente no cadastro",
         [&] {
             autoridade_->DefinirCadastro({"11444777000161", "11222333000181"});
             return Nota(Nfce(6));
         },
         "100"},
        {"município de outro estado", [&] { return Nota(Trocar(Nfce(7), "<cMunFG>3550308", "<cMunFG>3106200")); },
         "271"},
        {"homologação sem o texto no primeiro item",
         [&] {
             return Nota(Trocar(Nfce(8), "<xProd>NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL",
                                "<xProd>MEDICAMENTO 1 500MG CX 20 COMP"));
         },
         "373"},
        {"total dos produtos", [&] { return Nota(Trocar(Nfce(9), "<vProd>20.00</vProd>", "<vProd>21.00</vProd>")); },
         "564"},
        {"base do ICMS", [&] { return Nota(Trocar(Nfce(10), "<ICMSTot><vBC>0.00</vBC>", "<ICMSTot><vBC>1.00</vBC>")); },
         "531"},
        {"ICMS",
         [&] { return Nota(Trocar(Nfce(11), "<vICMS>0.00</vICMS><vICMSDeson>", "<vICMS>1.00</vICMS><vICMSDeson>")); },
         "532"},
        {"base do ICMS-ST", [&] { return Nota(Trocar(Nfce(12), "<vBCST>0.00</vBCST>", "<vBCST>1.00</vBCST>")); },
         "533"},
        {"ICMS-ST", [&] { return Nota(Trocar(Nfce(13), "<vST>0.00</vST>", "<vST>1.00</vST>")); }, "534"},
        {"frete", [&] { return Nota(Trocar(Nfce(14), "<vFrete>0.00</vFrete>", "<vFrete>1.00</vFrete>")); }, "535"},
        {"total da nota",
         [&] {
             return Nota(
                 Trocar(Trocar(Nfce(15), "<vNF>20.00</vNF>", "<vNF>21.00</vNF>"), "<vPag>20.00", "<vPag>21.00"));
         },
         "610"},
        {"pagamentos menores que o total", [&] { return Nota(Trocar(Nfce(16), "<vPag>20.00", "<vPag>19.00")); }, "767"},
        {"pagamento maior com o troco",
         [&] {
             return Nota(
                 Trocar(Nfce(17), "<vPag>20.00</vPag></detPag>", "<vPag>50.00</vPag></detPag><vTroco>30.00</vTroco>"));
         },
         "100"},
        {"QR Code com o CSC da loja",
         [&] {
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             return Nota(ComQrCode(Nfce(18), kCsc));
         },
         "100"},
        {"QR Code com outro CSC",
         [&] {
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             return Nota(ComQrCode(Nfce(19), "OUTRO0CSC0DA0LOJA000"));
         },
         "464"},
        {"QR Code de outra chave",
         [&] {
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             const std::string deOutra = ComQrCode(Nfce(20), kCsc);
             const std::size_t inicio = deOutra.find("<infNFeSupl>");
             const std::string supl = deOutra.substr(inicio, deOutra.find("</infNFeSupl>") + 13 - inicio);
             return Nota(Trocar(Nfce(21), "</infNFe>", "</infNFe>" + supl));
         },
         "464"},
    };
    for (const TCaso& c : casos) {
        autoridade_->Zerar();
        EXPECT_EQ(c.codigo(), c.esperado) << c.nome;
    }
}

TEST_F(Regras, EachDocumentedRefusalOfAVoidingAnswersItsCode) {
    const auto faixa = [](auto mudar) {
        TFaixaTeste f;
        mudar(f);
        return InutNFe(f);
    };
    const TCaso casos[] = {
        {"sem mudança", [&] { return Codigo(TServico::Inutilizacao, faixa([](TFaixaTeste&) {})); }, "102"},
        {"faixa invertida",
         [&] {
             return Codigo(TServico::Inutilizacao, faixa([](TFaixaTeste& f) {
                               f.inicio = 20;
                               f.fim = 10;
                           }));
         },
         "224"},
        {"10.000 números",
         [&] {
             return Codigo(TServico::Inutilizacao, faixa([](TFaixaTeste& f) {
                               f.inicio = 1;
                               f.fim = 10000;
                           }));
         },
         "102"},
        {"10.001 números",
         [&] {
             return Codigo(TServico::Inutilizacao, faixa([](TFaixaTeste& f) {
                               f.inicio = 1;
                               f.fim = 10001;
                           }));
         },
         "201"},
        {"ano anterior a 2006",
         [&] { return Codigo(TServico::Inutilizacao, faixa([](TFaixaTeste& f) { f.ano = "05"; })); }, "454"},
    };
    for (const TCaso& c : casos) {
        autoridade_->Zerar();
        EXPECT_EQ(c.codigo(), c.esperado) << c.nome;
    }
}

TEST_F(Regras, EachDocumentedRefusalOfAnEventAnswersItsCode) {
    // An NF-e (model 55) made from the test coupon, so that a correction letter may reach it.
    const auto nfe = [](int numero) { return Rechavear(Trocar(Nfce(numero), "<mod>65</mod>", "<mod>55</mod>")); };
    const auto chaveDe = [](const std::string& xml) { return xml.substr(xml.find("Id=\"NFe") + 7, 44); };
    const auto correcao = [](const std::string& chave) {
        TEventoTeste e;
        e.chave = chave;
        e.tpEvento = 110110;
        e.descricao = "Carta de Correcao";
        e.detalhe =
            "<xCorrecao>Descricao do produto corrigida</xCorrecao><xCondUso>A Carta de Correcao e disciplinada "
            "pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de 1970 e pode ser utilizada para "
            "regularizacao de erro ocorrido na emissao de documento fiscal, desde que o erro nao esteja "
            "relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de calculo, "
            "aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de "
            "dados cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou "
            "de saida.</xCondUso>";
        return e;
    };
    const auto ciencia = [](int cOrgao) {
        TEventoTeste e;
        e.chave = ChaveNfceDeTeste(NfceDeAgora(99));
        e.tpEvento = 210210;
        e.cOrgao = cOrgao;
        e.descricao = "Ciencia da Operacao";
        return e;
    };
    const std::string nacional(autoridade::kCaminhoEventoNacional);
    const TCaso casos[] = {
        {"carta de correção de uma NF-e",
         [&] {
             const std::string xml = nfe(1);
             Autorizar(xml);
             return Codigo(TServico::Evento, EnvEvento({Evento(correcao(chaveDe(xml)))}));
         },
         "135"},
        {"carta de correção de uma NFC-e",
         [&] {
             Autorizar(Nfce(2));
             return Codigo(TServico::Evento, EnvEvento({Evento(correcao(ChaveNfceDeTeste(NfceDeAgora(2))))}));
         },
         "784"},
        {"carta de correção de uma NF-e cancelada",
         [&] {
             const std::string xml = nfe(3);
             const std::string nProt = Autorizar(xml);
             EXPECT_EQ(Codigo(TServico::Evento, EnvEvento({Evento(Cancelamento(chaveDe(xml), nProt))})), "135");
             return Codigo(TServico::Evento, EnvEvento({Evento(correcao(chaveDe(xml)))}));
         },
         "580"},
        {"ciência da operação no serviço do estado",
         [&] { return Codigo(TServico::Evento, EnvEvento({Evento(ciencia(91))})); }, "575"},
        {"ciência da operação no ambiente nacional com o órgão do estado",
         [&] { return Codigo(TServico::Evento, EnvEvento({Evento(ciencia(35))}), nacional); }, "657"},
        {"ciência da operação no ambiente nacional",
         [&] { return Codigo(TServico::Evento, EnvEvento({Evento(ciencia(91))}), nacional); }, "494"},
        {"cancelamento com o órgão de outro estado",
         [&] {
             const std::string nProt = Autorizar(Nfce(4));
             TEventoTeste e = Cancelamento(ChaveNfceDeTeste(NfceDeAgora(4)), nProt);
             e.cOrgao = 31;
             return Codigo(TServico::Evento, EnvEvento({Evento(e)}));
         },
         "657"},
    };
    for (const TCaso& c : casos) {
        autoridade_->Zerar();
        EXPECT_EQ(c.codigo(), c.esperado) << c.nome;
    }
}

// Refusals of the request as a whole, whatever the service: its transmitter, its encoding,
// its namespaces, its version, the state it names, the party it asks about.
TEST_F(Regras, EachDocumentedRefusalOfARequestAnswersItsCode) {
    const TCertificadoTeste semCnpj = CertificadoSemCnpj();
    const std::string status = ConsStatServ();
    const TCaso casos[] = {
        {"sem mudança", [&] { return Codigo(TServico::Status, status); }, "107"},
        {"transmissor sem CNPJ", [&] { return Codigo(TServico::Status, status, {}, semCnpj); }, "282"},
        {"declaração em ISO-8859-1",
         [&] {
             TEnvioSoap envio;
             envio.caminho = std::string(Descricao(TServico::Status).caminho);
             envio.corpo = Trocar(Envelope(Descricao(TServico::Status).namespaceWsdl, status), "encoding=\"UTF-8\"",
                                  "encoding=\"ISO-8859-1\"");
             envio.certificadoPem = CertEmpresa().certPem;
             envio.chavePem = CertEmpresa().chavePem;
             return CodigoDaResposta(cliente_.Enviar(envio), TServico::Status);
         },
         "402"},
        {"prefixo de namespace",
         [&] {
             return Codigo(TServico::Status,
                           std::string("<n:consStatServ xmlns:n=\"") + kNsNFe +
                               "\" versao=\"4.00\"><n:tpAmb>2</n:tpAmb><n:cUF>35</n:cUF><n:xServ>STATUS</n:xServ>"
                               "</n:consStatServ>");
         },
         "404"},
        {"versão 3.10", [&] { return Codigo(TServico::Status, Trocar(status, "versao=\"4.00\"", "versao=\"3.10\"")); },
         "239"},
        {"status de outro estado",
         [&] { return Codigo(TServico::Status, Trocar(status, "<cUF>35</cUF>", "<cUF>31</cUF>")); }, "410"},
        {"distribuição de outro CNPJ",
         [&] { return Codigo(TServico::Distribuicao, DistDFeInt("distNSU", "000000000000000", "11444777000161")); },
         "593"},
        {"distribuição de outra filial",
         [&] { return Codigo(TServico::Distribuicao, DistDFeInt("distNSU", "000000000000000", "11222333000262")); },
         "137"},
    };
    for (const TCaso& c : casos) {
        autoridade_->Zerar();
        EXPECT_EQ(c.codigo(), c.esperado) << c.nome;
    }
}

TEST_F(Regras, AReceiptIsInProcessingUntilTheAverageTimeHasPassedOnTheDoublesClock) {
    autoridade_->DefinirTMed(5);
    const std::string ret =
        Resultado(TServico::Autorizacao, EnviNFe({AssinarTeste(Nfce(1), "infNFe")}, false), "retEnviNFe_v4.00.xsd");
    EXPECT_EQ(Campo(ret, "tMed"), "5");
    const auto consultar = [&] {
        return Campo(Resultado(TServico::RetAutorizacao, ConsReciNFe(Campo(ret, "nRec")), "retConsReciNFe_v4.00.xsd"),
                     "cStat");
    };
    EXPECT_EQ(consultar(), "105");
    autoridade_->AvancarRelogio(5s);
    EXPECT_EQ(consultar(), "104");
}

TEST_F(Regras, QueriesRepeatedTooSoonAreAnsweredAsUndueUseWhenAsked) {
    const auto status = [&] {
        return Campo(Resultado(TServico::Status, ConsStatServ(), "retConsStatServ_v4.00.xsd"), "cStat");
    };
    EXPECT_EQ(status(), "107");
    EXPECT_EQ(status(), "107");
    autoridade_->DefinirConsumoIndevido(60);
    EXPECT_EQ(status(), "107");
    EXPECT_EQ(status(), "656");
    autoridade_->AvancarRelogio(60s);
    EXPECT_EQ(status(), "107");
    // Another subject is another query.
    const std::string chave = ChaveNfceDeTeste(NfceDeAgora(1));
    EXPECT_EQ(Campo(Resultado(TServico::Consulta, ConsSitNFe(chave), "retConsSitNFe_v4.00.xsd"), "cStat"), "217");
    EXPECT_EQ(Campo(Resultado(TServico::Consulta, ConsSitNFe(chave), "retConsSitNFe_v4.00.xsd"), "cStat"), "656");
}

// What a test changes through the control port lasts until the reset, never into the next
// test: every setting goes back to the command line's.
TEST_F(Regras, TheResetBringsEverySettingBackToTheCommandLines) {
    autoridade_->DefinirEmProcessamento(3);
    autoridade_->DefinirTMed(60);
    autoridade_->DefinirConsumoIndevido(60);
    autoridade_->DefinirCsc(kIdCsc, kCsc);
    autoridade_->DefinirCadastro({"11444777000161"});
    autoridade_->Zerar();

    const std::string ret =
        Resultado(TServico::Autorizacao,
                  EnviNFe({AssinarTeste(ComQrCode(Nfce(1), "OUTRO0CSC0DA0LOJA000"), "infNFe")}, false),
                  "retEnviNFe_v4.00.xsd");
    EXPECT_EQ(Campo(ret, "tMed"), "0");
    const std::string recibo = Campo(ret, "nRec");
    const std::string consulta = Resultado(TServico::RetAutorizacao, ConsReciNFe(recibo), "retConsReciNFe_v4.00.xsd");
    EXPECT_EQ(Campo(consulta, "cStat"), "104");
    EXPECT_EQ(Campo(Elementos(consulta, "protNFe").at(0), "cStat"), "100");
    EXPECT_EQ(Campo(Resultado(TServico::RetAutorizacao, ConsReciNFe(recibo), "retConsReciNFe_v4.00.xsd"), "cStat"),
              "104");
}

// How long after its authorisation a document may be cancelled, per state and model: São
// Paulo takes an NFC-e's cancellation for 30 minutes and then refuses it; elsewhere an NFC-e
// may be cancelled late for a day; an NF-e for a day, late for a week.
TEST(PrazosDeCancelamento, EachStateAndModelHasItsDeadline) {
    struct TCaso {
        const char* uf;
        const char* modelo;
        std::chrono::seconds depois;
        std::string esperado;
    };
    const TCaso casos[] = {
        {"SP", "65", 29min, "135"}, {"SP", "65", 31min, "501"},       {"MG", "65", 29min, "135"},
        {"MG", "65", 31min, "155"}, {"MG", "65", 24h + 31min, "770"}, {"SP", "55", 23h, "135"},
        {"SP", "55", 25h, "155"},   {"SP", "55", 8 * 24h, "501"},
    };
    std::map<std::string, std::unique_ptr<TAutoridadeLocal>> autoridades;
    int numero = 0;
    for (const TCaso& c : casos) {
        std::unique_ptr<TAutoridadeLocal>& autoridade = autoridades[c.uf];
        if (!autoridade) {
            TOpcoesAutoridade opcoes;
            opcoes.uf = c.uf;
            autoridade = std::make_unique<TAutoridadeLocal>(opcoes);
        }
        autoridade->Zerar();
        const TClienteSoap cliente(*autoridade);
        const bool saoPaulo = std::string_view(c.uf) == "SP";
        std::string xml = Trocar(Nfce(++numero), "<mod>65</mod>", std::string("<mod>") + c.modelo + "</mod>");
        if (!saoPaulo)
            xml = Trocar(Trocar(xml, "<cUF>35</cUF>", "<cUF>31</cUF>"), "<cMunFG>3550308", "<cMunFG>3106200");
        xml = Rechavear(xml);
        const std::string chave = xml.substr(xml.find("Id=\"NFe") + 7, 44);

        const std::optional<std::string> autorizacao =
            ResultadoDaResposta(cliente.Enviar(TServico::Autorizacao, EnviNFe({AssinarTeste(xml, "infNFe")})).corpo);
        ASSERT_TRUE(autorizacao);
        ASSERT_EQ(Campo(*autorizacao, "cStat"), "104") << *autorizacao;
        autoridade->AvancarRelogio(c.depois);
        TEventoTeste e = Cancelamento(chave, Campo(*autorizacao, "nProt"));
        e.cOrgao = saoPaulo ? 35 : 31;
        e.dhEvento = DataHoraSP(c.depois);
        const std::optional<std::string> evento =
            ResultadoDaResposta(cliente.Enviar(TServico::Evento, EnvEvento({Evento(e)})).corpo);
        ASSERT_TRUE(evento);
        EXPECT_EQ(Campo(Elementos(*evento, "retEvento").at(0), "cStat"), c.esperado)
            << c.uf << " modelo " << c.modelo << " " << c.depois.count() << " s";
    }
}

}  // namespace
}  // namespace zori::test
