// Whose sale a document or a key is: what the monitor's own patches may change and what makes
// another sale, the renumbering, the till's instant, and the window a sale may be cancelled in.
#include "app/cupom/venda/VendaDoCupom.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/NfceFixture.h"

namespace quiravel::test {
namespace {

std::string Trocar(std::string xml, const std::string& de, const std::string& para) {
    const std::size_t onde = xml.find(de);
    EXPECT_NE(onde, std::string::npos) << de;
    if (onde != std::string::npos) xml.replace(onde, de.size(), para);
    return xml;
}

zori::test::TOpcoesNfce Opcoes(int numero = 600) {
    zori::test::TOpcoesNfce o;
    o.Itens = 3;
    o.Numero = numero;
    o.CodigoNumerico = 10000000 + numero;
    o.TipoEmissao = 9;
    o.Emissao = "2026-12-12T10:00:00-03:00";
    return o;
}

// The till's document of the sale, with an accented item as tills write them.
std::string DoCaixa(const zori::test::TOpcoesNfce& o = Opcoes()) {
    return Trocar(zori::test::NfceDeTeste(o), "MEDICAMENTO 2 500MG", "MEDICAMENTO 2 DIPIRONA SÓDICA  500MG");
}

// The same sale as the monitor sends it in SP: a normal issue dated at the send, the payment
// mended, the text filed without accents, items repaired, signed.
std::string ComoEnviado(const std::string& xml, const std::string& emissao = "2026-12-13T08:00:00-03:00") {
    std::string enviado = Trocar(xml, "MEDICAMENTO 2 DIPIRONA SÓDICA  500MG", "MEDICAMENTO 2 DIPIRONA SODICA 500MG");
    enviado = Trocar(enviado, "<dhEmi>2026-12-12T10:00:00-03:00</dhEmi>", "<dhEmi>" + emissao + "</dhEmi>");
    enviado = Trocar(enviado, "<tPag>01</tPag>", "<tPag>20</tPag><xPag>PBM</xPag>");
    enviado = Trocar(enviado, "<NCM>30049099</NCM>", "<NCM>30045090</NCM><CEST>1300100</CEST>");
    return Trocar(enviado, "</infNFe>",
                  "</infNFe><Signature><SignedInfo><Reference><DigestValue>abc=</DigestValue></Reference>"
                  "</SignedInfo></Signature>");
}

TVenda Ler(const std::string& xml) {
    const std::optional<TVenda> venda = LerVenda(xml);
    EXPECT_TRUE(venda.has_value()) << xml.substr(0, 200);
    return venda.value_or(TVenda{});
}

TEST(VendaDoCupom, TheMonitorsPatchesKeepTheSaleAndEachPartOfItsIdentityMakesAnother) {
    const TVenda doCaixa = Ler(DoCaixa());
    EXPECT_EQ(doCaixa.Emissao, "20261212100000-0300");
    ASSERT_TRUE(doCaixa.Chave);
    EXPECT_EQ(doCaixa.Chave->Digitos(), zori::test::ChaveNfceDeTeste(Opcoes()));

    // Sent in SP: re-dated, so only with the till's instant filed beside it is it this sale.
    TVenda enviada = Ler(ComoEnviado(DoCaixa()));
    EXPECT_EQ(enviada.Digest, "abc=");
    EXPECT_FALSE(MesmaVenda(doCaixa, enviada));
    EXPECT_TRUE(OutraVenda(doCaixa, enviada));
    enviada.Emissao = doCaixa.Emissao;
    EXPECT_TRUE(MesmaVenda(doCaixa, enviada));
    EXPECT_FALSE(OutraVenda(doCaixa, enviada));
    // Its instant not known: neither shown the same sale nor another.
    enviada.Emissao.clear();
    EXPECT_FALSE(MesmaVenda(doCaixa, enviada));
    EXPECT_FALSE(OutraVenda(doCaixa, enviada));

    struct Caso {
        const char* nome;
        std::string de, para;
    };
    const std::vector<Caso> outras = {
        {"another quantity", "<qCom>1.0000</qCom>", "<qCom>2.0000</qCom>"},
        {"another product", "<cProd>3</cProd>", "<cProd>33</cProd>"},
        {"another unit price", "<vUnCom>10.00</vUnCom>", "<vUnCom>10.01</vUnCom>"},
        {"another total", "<vNF>30.00</vNF>", "<vNF>30.10</vNF>"},
        {"another payment", "<vPag>30.00</vPag>", "<vPag>30.10</vPag>"},
        {"another series", "<serie>1</serie>", "<serie>2</serie>"},
        {"another issuer", "<emit><CNPJ>11222333000181</CNPJ>", "<emit><CNPJ>11444777000161</CNPJ>"},
        {"another model", "<mod>65</mod>", "<mod>55</mod>"},
        {"another environment", "<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>"},
        // Two customers buying the same box at the same price, seconds apart.
        {"another instant", "<dhEmi>2026-12-12T10:00:00-03:00</dhEmi>", "<dhEmi>2026-12-12T10:00:07-03:00</dhEmi>"},
    };
    for (const Caso& c : outras) {
        const TVenda outra = Ler(Trocar(DoCaixa(), c.de, c.para));
        EXPECT_FALSE(MesmaVenda(doCaixa, outra)) << c.nome;
        EXPECT_TRUE(OutraVenda(doCaixa, outra)) << c.nome;
    }
    // In homologation the writer names the first item as the authority requires.
    EXPECT_TRUE(MesmaVenda(doCaixa, Ler(Trocar(DoCaixa(), "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO",
                                               "MEDICAMENTO 1 500MG"))));
    // Amounts are numbers, whatever their decimals.
    EXPECT_TRUE(
        MesmaVenda(doCaixa, Ler(Trocar(DoCaixa(), "<vUnCom>10.00</vUnCom>", "<vUnCom>10.0000000000</vUnCom>"))));
}

TEST(VendaDoCupom, InstantsAreMomentsAndASignedDocumentsOffsetIsItsWritersNotTheTills) {
    const TVenda doCaixa = Ler(DoCaixa());  // 10:00:00-03:00
    const auto comInstante = [](const std::string& xml, const std::string& dhEmi) {
        return Trocar(xml, "<dhEmi>2026-12-12T10:00:00-03:00</dhEmi>", "<dhEmi>" + dhEmi + "</dhEmi>");
    };
    struct Caso {
        const char* nome;
        std::string xml;
        bool mesma;
    };
    const std::vector<Caso> casos = {
        // Two of the till's documents: moments, whatever offset each was written with.
        {"the same moment in another zone", comInstante(DoCaixa(), "2026-12-12T09:00:00-04:00"), true},
        {"the same moment in UTC", comInstante(DoCaixa(), "2026-12-12T13:00:00Z"), true},
        {"the same wall time in another zone", comInstante(DoCaixa(), "2026-12-12T10:00:00-04:00"), false},
        // A document this monitor signed: its writer kept the till's wall time and gave it the
        // machine's offset.
        {"signed, the wall time under another offset",
         comInstante(ComoEnviado(DoCaixa(), "2026-12-12T10:00:00-03:00"), "2026-12-12T10:00:00-02:00"), true},
        {"signed, another wall time",
         comInstante(ComoEnviado(DoCaixa(), "2026-12-12T10:00:00-03:00"), "2026-12-12T09:00:00-04:00"), false},
    };
    for (const Caso& c : casos) {
        const TVenda outra = Ler(c.xml);
        EXPECT_EQ(MesmaVenda(doCaixa, outra), c.mesma) << c.nome;
        EXPECT_EQ(MesmaVenda(outra, doCaixa), c.mesma) << c.nome;
        EXPECT_EQ(OutraVenda(doCaixa, outra), !c.mesma) << c.nome;
    }
}

TEST(VendaDoCupom, ARenumberingKeepsTheSaleButATillsSaleOfTheNumberItGaveIsAnother) {
    const TVenda doCaixa = Ler(DoCaixa(Opcoes(600)));
    zori::test::TOpcoesNfce renumerada = Opcoes(701);
    renumerada.CodigoNumerico = 701 + 1974;
    const TVenda aRenumerada = Ler(DoCaixa(renumerada));
    EXPECT_TRUE(aRenumerada.Renumerada());
    EXPECT_TRUE(MesmaVenda(doCaixa, aRenumerada));
    EXPECT_TRUE(MesmaVenda(aRenumerada, doCaixa));
    // The till gave 701 to a sale of its own after the monitor gave it away.
    const TVenda doCaixaEm701 = Ler(DoCaixa(Opcoes(701)));
    EXPECT_TRUE(OutraVenda(aRenumerada, doCaixaEm701));
    // Two of the till's numbers are two sales.
    EXPECT_TRUE(OutraVenda(doCaixa, doCaixaEm701));

    struct Caso {
        std::string chave;
        bool podeSer;
    };
    const std::vector<Caso> chaves = {
        {zori::test::ChaveNfceDeTeste(Opcoes(600)), true},
        {zori::test::ChaveNfceDeTeste(renumerada), true},
        // The same number under the other emission type or another numeric code may be it.
        {[] {
             zori::test::TOpcoesNfce o = Opcoes(600);
             o.TipoEmissao = 1;
             o.CodigoNumerico = 12121212;
             return zori::test::ChaveNfceDeTeste(o);
         }(),
         true},
        {zori::test::ChaveNfceDeTeste(Opcoes(701)), false},
        {zori::test::ChaveNfceDeTeste(Opcoes(599)), false},
        {[] {
             zori::test::TOpcoesNfce o = Opcoes(600);
             o.Serie = 2;
             return zori::test::ChaveNfceDeTeste(o);
         }(),
         false},
    };
    for (const Caso& c : chaves)
        EXPECT_EQ(ChavePodeSerDaVenda(doCaixa, zori::TChaveAcesso(c.chave)), c.podeSer) << c.chave;
}

TEST(VendaDoCupom, AProcessedDocumentIsReadAndATextWithoutOneIsNoSale) {
    const std::string processado =
        "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + ComoEnviado(DoCaixa()) +
        "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>" + zori::test::ChaveNfceDeTeste(Opcoes()) +
        "</chNFe><nProt>135260000000001</nProt><cStat>100</cStat></infProt></protNFe>"
        "</nfeProc>";
    const TVenda venda = Ler(processado);
    EXPECT_TRUE(venda.Processada);
    EXPECT_FALSE(Ler(DoCaixa()).Processada);
    // A sale's sends are filed together whatever their number and date; another content apart.
    EXPECT_EQ(IndiceDaVenda(venda), IndiceDaVenda(Ler(DoCaixa())));
    EXPECT_EQ(IndiceDaVenda(venda), IndiceDaVenda(Ler(DoCaixa(Opcoes(701)))));
    zori::test::TOpcoesNfce outroPreco = Opcoes();
    outroPreco.CentavosPorItem = 1100;
    EXPECT_NE(IndiceDaVenda(venda), IndiceDaVenda(Ler(DoCaixa(outroPreco))));

    for (const std::string& texto : {std::string(), std::string("isto não é um documento"), std::string("<infNFe/>")})
        EXPECT_FALSE(LerVenda(texto)) << texto;
    // An Id that is not the key of the document's own fields is no evidence of any key.
    const TVenda alterada = Ler(Trocar(DoCaixa(), "<nNF>600</nNF>", "<nNF>601</nNF>"));
    EXPECT_FALSE(alterada.Chave);
}

TEST(VendaDoCupom, ASaleMayBeCancelledForThirtyMinutesInSaoPauloAndADayElsewhere) {
    const zori::TDateTime autorizada = zori::TDateTime::Encode(2026, 12, 31, 23, 50);
    EXPECT_EQ(FimDoPrazoDeCancelamento("SP", autorizada), zori::TDateTime::Encode(2027, 1, 1, 0, 20));
    EXPECT_EQ(FimDoPrazoDeCancelamento("MG", autorizada), zori::TDateTime::Encode(2027, 1, 1, 23, 50));
    EXPECT_EQ(MinutosParaCancelar("PR"), 24 * 60);
    EXPECT_EQ(MinutosParaCancelar("SP"), 30);
}

TEST(VendaDoCupom, TheWindowIsMeasuredOnTheAuthoritysClockTheAnswerInHandFirst) {
    const zori::TDateTime autorizada = zori::TDateTime::Encode(2026, 12, 12, 10, 0);
    const zori::TDateTime dentro = autorizada.AddSeconds(29 * 60);
    const zori::TDateTime fora = autorizada.AddSeconds(31 * 60);
    const zori::TDateTime semResposta;
    // The answer in hand decides, whatever the corrected clock says.
    EXPECT_FALSE(PrazoDeCancelamentoPassou("SP", autorizada, dentro, fora));
    EXPECT_TRUE(PrazoDeCancelamentoPassou("SP", autorizada, fora, dentro));
    // With none, the monitor's clock as corrected by the last gap measured.
    EXPECT_FALSE(PrazoDeCancelamentoPassou("SP", autorizada, semResposta, dentro));
    EXPECT_TRUE(PrazoDeCancelamentoPassou("SP", autorizada, semResposta, fora));
    EXPECT_FALSE(PrazoDeCancelamentoPassou("PR", autorizada, fora, fora));
}

}  // namespace
}  // namespace quiravel::test
