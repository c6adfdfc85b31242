// The refusals the authority's manual documents for the services' requests, against the
// double: of a voiding, of an event, of a query and of the request as a whole, one change to
// a sound request per row and the code it must be answered with; the services' optional
// checks and the cancellations' deadlines; the settings a test steers the double with; and
// the reason texts of every code.
#include "tests/authority/regras/RegrasTeste.h"
#include "tests/authority/server/estado/Codigos.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>

namespace zori::test {
namespace {

using namespace std::chrono_literals;
using autoridade::Descricao;

// The sale of an emitter of Minas Gerais, in Belo Horizonte (before its key is made again).
std::string EmMinasGerais(const std::string& xml) {
    const std::string emMinas =
        Trocar(Trocar(xml, "<cUF>35</cUF>", "<cUF>31</cUF>"), "<cMunFG>3550308", "<cMunFG>3106200");
    return Trocar(emMinas, "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>",
                  "<cMun>3106200</cMun><xMun>BELO HORIZONTE</xMun><UF>MG</UF>");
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
        {"faixa de Minas Gerais",
         [&] { return Codigo(TServico::Inutilizacao, faixa([](TFaixaTeste& f) { f.cUF = 31; })); }, "250"},
        {"CNPJ com dígito errado",
         [&] { return Codigo(TServico::Inutilizacao, faixa([](TFaixaTeste& f) { f.cnpj = "11222333000182"; })); },
         "489"},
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
    // The cancellation, dated that far from now, of an NF-e issued 10 minutes ago and
    // authorised now.
    const auto cancelamentoDeNfe = [&](int numero, std::chrono::seconds quando) {
        TOpcoesNfce o = NfceDeAgora(numero);
        o.Modelo = 55;
        o.Emissao = DataHoraSP(-10min);
        TEventoTeste e = Cancelamento(ChaveNfceDeTeste(o), Autorizar(NfceDeTeste(o)));
        e.dhEvento = DataHoraSP(quando);
        return e;
    };
    const auto deMinas = [](const std::string& chave) { return ChaveComDigito("31" + chave.substr(2, 41)); };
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
        {"cancelamento com o CNPJ do autor com dígito errado",
         [&] {
             const std::string nProt = Autorizar(Nfce(5));
             TEventoTeste e = Cancelamento(ChaveNfceDeTeste(NfceDeAgora(5)), nProt);
             e.cnpj = "11222333000182";
             return Codigo(TServico::Evento, EnvEvento({Evento(e)}));
         },
         "489"},
        // An event may be dated up to 5 minutes before the authorisation (the clocks' margin).
        {"cancelamento datado 4 minutos antes da autorização",
         [&] { return Codigo(TServico::Evento, EnvEvento({Evento(cancelamentoDeNfe(6, -4min))})); }, "135"},
        {"cancelamento datado 6 minutos antes da autorização",
         [&] { return Codigo(TServico::Evento, EnvEvento({Evento(cancelamentoDeNfe(8, -6min))})); }, "579"},
        {"cancelamento datado antes da autorização de uma NFC-e em contingência",
         [&] {
             TOpcoesNfce o = NfceDeAgora(7);
             o.Emissao = DataHoraSP(-20min);
             o.TipoEmissao = 9;
             TEventoTeste e = Cancelamento(ChaveNfceDeTeste(o), Autorizar(NfceDeTeste(o)));
             e.dhEvento = DataHoraSP(-10min);
             return Codigo(TServico::Evento, EnvEvento({Evento(e)}));
         },
         "135"},
        {"cancelamento com o órgão de outro estado",
         [&] {
             const std::string nProt = Autorizar(Nfce(4));
             TEventoTeste e = Cancelamento(ChaveNfceDeTeste(NfceDeAgora(4)), nProt);
             e.cOrgao = 31;
             return Codigo(TServico::Evento, EnvEvento({Evento(e)}));
         },
         "250"},
        {"cancelamento com a sequência 1",
         [&] {
             TEventoTeste e = Cancelamento(ChaveNfceDeTeste(NfceDeAgora(9)), Autorizar(Nfce(9)));
             return Codigo(TServico::Evento, EnvEvento({Evento(e)}));
         },
         "135"},
        {"cancelamento com a sequência 2",
         [&] {
             TEventoTeste e = Cancelamento(ChaveNfceDeTeste(NfceDeAgora(10)), Autorizar(Nfce(10)));
             e.nSeqEvento = 2;
             return Codigo(TServico::Evento, EnvEvento({Evento(e)}));
         },
         "594"},
        // A key of Minas Gerais at São Paulo's service, whichever state the event names.
        {"cancelamento de uma chave de Minas Gerais",
         [&] {
             TEventoTeste e = Cancelamento(deMinas(ChaveNfceDeTeste(NfceDeAgora(11))), "135000000000001");
             e.cOrgao = 31;
             return Codigo(TServico::Evento, EnvEvento({Evento(e)}));
         },
         "249"},
        {"cancelamento de uma chave de Minas Gerais no órgão de São Paulo",
         [&] {
             TEventoTeste e = Cancelamento(deMinas(ChaveNfceDeTeste(NfceDeAgora(12))), "135000000000001");
             return Codigo(TServico::Evento, EnvEvento({Evento(e)}));
         },
         "249"},
    };
    for (const TCaso& c : casos) {
        autoridade_->Zerar();
        EXPECT_EQ(c.codigo(), c.esperado) << c.nome;
    }
}

// The switches of the services' own checks: a batch of one emitter (a state's choice); a
// cancellation by substitution that is not the NFC-e's, a voiding in the series 900 to 999,
// and the situation a query gives a document cancelled late, whose codes the manual does not
// settle. Off by default, where the authority takes the request (or answers 151); each
// answering its code once switched on.
TEST_F(Regras, EachOptionalCheckOfTheServicesAnswersItsCodeOnlyWhenSwitchedOn) {
    // An NF-e cancelled by substitution for another NF-e of its own, issued offline, which the
    // double never saw (the substitute it holds comes after the switch).
    const auto nfeSubstituida = [&](int numero) {
        const std::string xml = NfceDaSerie(numero, 1, 55);
        const std::string nProt = Autorizar(xml);
        TOpcoesNfce substituta = NfceOfflineDeAgora(numero + 1);
        substituta.Modelo = 55;
        return Codigo(TServico::Evento,
                      EnvEvento({Evento(Substituicao(ChaveDoDocumento(xml), nProt, ChaveNfceDeTeste(substituta)))}));
    };
    // The code of the second document of a batch whose first is the company's.
    const auto segundoDoLote = [&](const std::string& segundo) {
        const std::string ret =
            Resultado(TServico::Autorizacao, EnviNFe({AssinarTeste(Nfce(20), "infNFe"), segundo}, false),
                      "retEnviNFe_v4.00.xsd");
        const std::string consulta =
            Resultado(TServico::RetAutorizacao, ConsReciNFe(Campo(ret, "nRec")), "retConsReciNFe_v4.00.xsd");
        const std::vector<std::string> protocolos = Elementos(consulta, "protNFe");
        return protocolos.size() == 2 ? Campo(protocolos[1], "cStat") : "protocolos: " + consulta;
    };
    const auto inutilizada = [&](int serie) {
        TFaixaTeste f;
        f.serie = serie;
        return Codigo(TServico::Inutilizacao, InutNFe(f));
    };
    // The situation of an NFC-e whose cancellation came late (answered 155).
    const auto canceladaForaDoPrazo = [&] {
        const TOpcoesNfce o = NfceDeAgora(30);
        const std::string chave = ChaveNfceDeTeste(o);
        const std::string nProt = Autorizar(NfceDeTeste(o));
        autoridade_->Injetar({.servico = TServico::Evento, .tipo = TTipoFalha::CStatItem, .cStat = 155});
        const std::string cancelamento = Codigo(TServico::Evento, EnvEvento({Evento(Cancelamento(chave, nProt))}));
        if (cancelamento != "155") return "cancelamento " + cancelamento;
        const std::string consulta = Resultado(TServico::Consulta, ConsSitNFe(chave), "retConsSitNFe_v4.00.xsd");
        // The document's protocol and its cancellation come with either code.
        const std::vector<std::string> protocolos = Elementos(consulta, "protNFe");
        if (protocolos.empty() || Campo(protocolos[0], "nProt") != nProt ||
            Elementos(consulta, "procEventoNFe").empty())
            return "sem protocolo ou evento: " + consulta;
        return Campo(consulta, "cStat");
    };
    struct TOpcional {
        const char* nome;
        std::function<std::string()> codigo;
        std::string desligada, ligada;
    };
    const TOpcional casos[] = {
        {"substituição de uma NF-e", [&] { return nfeSubstituida(8); }, "912", "491"},
        {"lote com outro emitente", [&] { return segundoDoLote(AssinadaPorOutroEmitente(Nfce(21))); }, "100", "560"},
        {"lote com uma filial do emitente",
         [&] {
             const std::string filial = Rechavear(Trocar(Nfce(22), "<CNPJ>11222333000181", "<CNPJ>11222333000262"));
             return segundoDoLote(AssinarTeste(filial, "infNFe"));
         },
         "100", "100"},
        {"inutilização na série 899", [&] { return inutilizada(899); }, "102", "102"},
        {"inutilização na série 900", [&] { return inutilizada(900); }, "102", "266"},
        {"inutilização na série 999", [&] { return inutilizada(999); }, "102", "266"},
        {"consulta de uma NFC-e cancelada fora do prazo", canceladaForaDoPrazo, "151", "155"},
    };
    for (const TOpcional& c : casos) {
        autoridade_->Zerar();
        EXPECT_EQ(c.codigo(), c.desligada) << c.nome << ", desligadas";
        autoridade_->Zerar();
        RegrasOpcionais("substituicao,inutilizacao900,situacao155,C02-20");
        EXPECT_EQ(c.codigo(), c.ligada) << c.nome << ", ligadas";
    }
}

// A query by a key the double never authorised: of another state, or one that differs from an
// authorised document's key only in its code or its month, which the answer names.
TEST_F(Regras, EachDocumentedRefusalOfAQueryAnswersItsCode) {
    const TOpcoesNfce autorizada = NfceDeAgora(1, 13572468);
    Autorizar(NfceDeTeste(autorizada));
    const std::string chave = ChaveNfceDeTeste(autorizada);
    TOpcoesNfce outroMes = autorizada;
    outroMes.Emissao = (outroMes.Emissao.substr(5, 2) == "01" ? "2025-12" : outroMes.Emissao.substr(0, 4) + "-01") +
                       outroMes.Emissao.substr(7);
    const auto consultar = [&](const std::string& c) {
        return Resultado(TServico::Consulta, ConsSitNFe(c), "retConsSitNFe_v4.00.xsd");
    };
    struct TConsulta {
        const char* nome;
        std::string chave, cStat;
    };
    const TConsulta casos[] = {
        {"a chave autorizada", chave, "100"},
        {"outro número", ChaveNfceDeTeste(NfceDeAgora(2, 13572468)), "217"},
        {"outro código", ChaveNfceDeTeste(NfceDeAgora(1, 87654321)), "562"},
        {"outro mês", ChaveNfceDeTeste(outroMes), "561"},
        {"outro código e outro mês", ChaveNfceDeTeste([&] {
             TOpcoesNfce o = outroMes;
             o.CodigoNumerico = 87654321;
             return o;
         }()),
         "217"},
        {"chave de Minas Gerais", ChaveComDigito("31" + chave.substr(2, 41)), "226"},
    };
    for (const TConsulta& c : casos) {
        const std::string ret = consultar(c.chave);
        EXPECT_EQ(Campo(ret, "cStat"), c.cStat) << c.nome;
        if (c.cStat == "561" || c.cStat == "562") {
            EXPECT_NE(Campo(ret, "xMotivo").find(chave), std::string::npos) << c.nome;
        }
    }
}

// Refusals of the request as a whole, whatever the service: its transmitter, its encoding,
// its namespaces, its version, the state it names, the party it asks about.
TEST_F(Regras, EachDocumentedRefusalOfARequestAnswersItsCode) {
    const TCertificadoTeste semCnpj = CertificadoSemCnpj();
    const std::string status = ConsStatServ();
    const std::string comEspacos = TrocarTodos(status, "><", ">\n  <");
    const std::string outroNamespace =
        Trocar(status, "versao=\"4.00\"", "xmlns:outro=\"http://example.com/outro\" versao=\"4.00\"");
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
        {"espaços entre as tags", [&] { return Codigo(TServico::Status, comEspacos); }, "588"},
        {"outro namespace declarado", [&] { return Codigo(TServico::Status, outroNamespace); }, "587"},
        // The signature's own namespace is the signature's to use.
        {"documento assinado",
         [&] { return Codigo(TServico::Autorizacao, EnviNFe({AssinarTeste(Nfce(1), "infNFe")})); }, "100"},
        {"outra mensagem no serviço",
         [&] { return Codigo(TServico::Status, ConsSitNFe(ChaveNfceDeTeste(NfceDeAgora(1)))); }, "516"},
        {"sem versão", [&] { return Codigo(TServico::Status, Trocar(status, " versao=\"4.00\"", "")); }, "517"},
        {"versão 5.00", [&] { return Codigo(TServico::Status, Trocar(status, "versao=\"4.00\"", "versao=\"5.00\"")); },
         "238"},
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
    RegrasOpcionais("substituicao,inutilizacao900,C02-20,B22-20");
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
    EXPECT_EQ(Nota(NfceOffline(2, DataHoraSP())), "100");
    TFaixaTeste serie900;
    serie900.serie = 900;
    EXPECT_EQ(Codigo(TServico::Inutilizacao, InutNFe(serie900)), "102");
}

// How long after its authorisation a document may be cancelled, per state, model and event:
// São Paulo takes an NFC-e's cancellation for 30 minutes and then refuses it; elsewhere an
// NFC-e may be cancelled late for a day; an NF-e for a day, late for a week; an NFC-e
// cancelled by substitution, for a week in any state.
TEST(PrazosDeCancelamento, EachStateModelAndEventHasItsDeadline) {
    struct TCaso {
        const char* uf;
        const char* modelo;
        std::chrono::seconds depois;
        std::string esperado;
        bool substituicao = false;
    };
    const TCaso casos[] = {
        {"SP", "65", 29min, "135"},
        {"SP", "65", 31min, "501"},
        {"MG", "65", 29min, "135"},
        {"MG", "65", 31min, "155"},
        {"MG", "65", 24h + 31min, "501"},
        {"SP", "55", 23h, "135"},
        {"SP", "55", 25h, "155"},
        {"SP", "55", 8 * 24h, "501"},
        {"SP", "65", 31min, "135", true},
        {"SP", "65", 7 * 24h - 1min, "135", true},
        {"SP", "65", 7 * 24h + 1min, "501", true},
        {"MG", "65", 24h + 31min, "135", true},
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
        if (!saoPaulo) xml = EmMinasGerais(xml);
        xml = Rechavear(xml);
        const std::string chave = xml.substr(xml.find("Id=\"NFe") + 7, 44);

        const auto autorizar = [&](const std::string& documento) {
            const std::optional<std::string> ret = ResultadoDaResposta(
                cliente.Enviar(TServico::Autorizacao, EnviNFe({AssinarTeste(documento, "infNFe")})).corpo);
            EXPECT_TRUE(ret && Campo(*ret, "cStat") == "104") << ret.value_or("sem resposta");
            return ret ? Campo(*ret, "nProt") : std::string();
        };
        const std::string nProt = autorizar(xml);
        // The substitute: the same sale issued offline in the same state, authorised beside it.
        std::string substituta = NfceDeTeste(NfceOfflineDeAgora(++numero));
        if (!saoPaulo) substituta = Rechavear(EmMinasGerais(substituta));
        if (c.substituicao) autorizar(substituta);
        autoridade->AvancarRelogio(c.depois);
        TEventoTeste e =
            c.substituicao ? Substituicao(chave, nProt, ChaveDoDocumento(substituta)) : Cancelamento(chave, nProt);
        e.cOrgao = saoPaulo ? 35 : 31;
        if (c.substituicao)
            e.detalhe = Trocar(e.detalhe, "<cOrgaoAutor>35", "<cOrgaoAutor>" + std::to_string(e.cOrgao));
        e.dhEvento = DataHoraSP(c.depois);
        const std::optional<std::string> evento =
            ResultadoDaResposta(cliente.Enviar(TServico::Evento, EnvEvento({Evento(e)})).corpo);
        ASSERT_TRUE(evento);
        EXPECT_EQ(Campo(Elementos(*evento, "retEvento").at(0), "cStat"), c.esperado)
            << c.uf << " modelo " << c.modelo << " " << c.depois.count() << " s"
            << (c.substituicao ? " por substituição" : "");
    }
}

// A reply whose reason holds a character its schema does not take (a typographic quote, a
// dash) fails the client's check: every text is of the characters from the space to U+00FF,
// without a space at either end.
TEST(Motivos, EveryReasonTextIsOneTheRepliesSchemaTakes) {
    for (const autoridade::TCodigo& c : autoridade::kCodigos) {
        std::vector<char32_t> caracteres;
        for (std::size_t i = 0; i < c.xMotivo.size();) {
            const auto byte = static_cast<unsigned char>(c.xMotivo[i]);
            const std::size_t tamanho = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            char32_t ponto = tamanho == 1 ? byte : byte & (0xFF >> (tamanho + 1));
            for (std::size_t j = 1; j < tamanho; ++j) ponto = (ponto << 6) | (c.xMotivo[i + j] & 0x3F);
            caracteres.push_back(ponto);
            i += tamanho;
        }
        ASSERT_FALSE(caracteres.empty()) << c.cStat;
        EXPECT_TRUE(
            std::all_of(caracteres.begin(), caracteres.end(), [](char32_t p) { return p >= 0x20 && p <= 0xFF; }))
            << c.cStat << ": " << c.xMotivo;
        EXPECT_TRUE(caracteres.front() != ' ' && caracteres.back() != ' ') << c.cStat;
    }
}

// Every code of the manual's table (the README's, held to the rules the double checks) and
// every denial a fault may answer carries its own text: none reads "Rejeição: código N", the
// text of a code the double does not know.
TEST(Motivos, EveryCodeOfTheTableAndEveryDenialHasItsText) {
    std::set<int> codigos{110, 301, 302, 303};
    std::ifstream readme(QUIRAVEL_TEST_SOURCE_DIR "/tests/authority/README.md");
    const std::regex linha(R"(^\| [0-9A-Za-z-]+ \| (\d{3}) \| (?:O|F|UF) \|)");
    for (std::string texto; std::getline(readme, texto);)
        if (std::smatch m; std::regex_search(texto, m, linha)) codigos.insert(std::stoi(m[1].str()));
    ASSERT_GT(codigos.size(), 300u) << "the README's table of rules was not read";
    for (const int codigo : codigos)
        EXPECT_FALSE(autoridade::MotivoPadrao(codigo).starts_with("Rejeição: código")) << codigo;
}

}  // namespace
}  // namespace zori::test
