// The rules of a document's totals against its items, each beside its control; and one a
// state may ask for in production only.
#include "tests/authority/regras/RegrasTeste.h"

#include <gtest/gtest.h>

namespace zori::test {
namespace {

// The service's ISSQN with the field given, and the services' total with it or without it.
std::string ServicoComCampo(int numero, const std::string& campo, bool noTotal) {
    return ComoServico(Nfce(numero), Trocar(kIssqn, "</cListServ>", "</cListServ><" + campo + ">1.00</" + campo + ">"),
                       "<vServ>10.00</vServ><vBC>10.00</vBC><vISS>0.50</vISS>",
                       noTotal ? "<" + campo + ">1.00</" + campo + ">" : std::string());
}

TEST_F(RegrasDaTabela, EachRuleOfTheTotalsAnswersItsCode) {
    const auto comTributos = [](bool noTotal) {
        return [=](int n) {
            const std::string xml = TrocarTodos(Nfce(n), "<imposto>", "<imposto><vTotTrib>0.50</vTotTrib>");
            return noTotal ? Trocar(xml, "</vNF></ICMSTot>", "</vNF><vTotTrib>1.00</vTotTrib></ICMSTot>") : xml;
        };
    };
    const auto deValor = [](int centavosPorItem, bool comprador) {
        return [=](int n) {
            TOpcoesNfce o = NfceDeAgora(n);
            o.CentavosPorItem = centavosPorItem;
            if (comprador) o.CpfDestinatario = "11144477735";
            return NfceDeTeste(o);
        };
    };
    std::vector<TRegraComControle> casos = {
        // The products' total is the goods'; a service's value is in the services' total.
        {"W07-10", "564",
         [](int n) {
             return ComTotal(
                 Trocar(ComoServico(Nfce(n)), "<vProd>10.00</vProd><vFrete>", "<vProd>20.00</vProd><vFrete>"), "30.00");
         },
         [](int n) { return ComoServico(Nfce(n)); }},
        // The items' approximate taxes without the total's: the total counts as zero.
        {"W16a-10", "685", comTributos(false), comTributos(true)},
        {"W16-30", "780", deValor(10000001, true), deValor(10000000, true)},
        {"W16-40", "750", deValor(500001, false), deValor(500001, true)},
    };
    // The services' totals against their items' ISSQN.
    struct TTotalDoIss {
        const char* regra;
        const char* codigo;
        const char* campo;
    };
    constexpr TTotalDoIss kTotaisDoIss[] = {{"W22b-10", "364", "vDeducao"},
                                            {"W22c-10", "365", "vOutro"},
                                            {"W22d-10", "366", "vDescIncond"},
                                            {"W22e-10", "367", "vDescCond"},
                                            {"W22f-10", "368", "vISSRet"}};
    for (const TTotalDoIss& t : kTotaisDoIss)
        casos.push_back({t.regra, t.codigo,
                         [campo = std::string(t.campo)](int n) { return ServicoComCampo(n, campo, false); },
                         [campo = std::string(t.campo)](int n) { return ServicoComCampo(n, campo, true); }});
    Conferir(casos);
}

// Above R$ 10,000.00 a state may ask for the recipient's name, which in homologation is the
// environment's text: the rule is seen in production.
TEST(RegrasEmProducao, AStateMayAskAHighNfceForTheRecipientsName) {
    TOpcoesAutoridade opcoes;
    opcoes.ambiente = 1;
    TAutoridadeLocal autoridade(opcoes);
    const TClienteSoap cliente(autoridade);
    const auto nota = [&](int numero, bool nome) {
        TOpcoesNfce o = NfceDeAgora(numero);
        o.Ambiente = 1;
        o.CentavosPorItem = 500001;
        o.CpfDestinatario = "11144477735";
        std::string xml = NfceDeTeste(o);
        if (nome) xml = Trocar(xml, "</CPF>", "</CPF><xNome>MARIA DA SILVA</xNome>");
        const std::optional<std::string> ret =
            ResultadoDaResposta(cliente.Enviar(TServico::Autorizacao, EnviNFe({AssinarTeste(xml, "infNFe")})).corpo);
        const std::vector<std::string> protocolos = ret ? Elementos(*ret, "protNFe") : std::vector<std::string>{};
        return protocolos.empty() ? "sem protocolo" : Campo(protocolos[0], "cStat");
    };
    EXPECT_EQ(nota(1, false), "100");
    httplib::Client controle("127.0.0.1", autoridade.PortaControle());
    const httplib::Result r = controle.Post("/ajustes", "regrasopcionais=W16-50", "text/plain");
    ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "sem resposta");
    EXPECT_EQ(nota(2, false), "751");
    EXPECT_EQ(nota(3, true), "100");
}

}  // namespace
}  // namespace zori::test
