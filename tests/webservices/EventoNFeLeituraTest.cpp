// The event batch's readers: a stored event XML back into a batch item, and the INI form.
// Reading back what the event service stored is in the service's tests.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/Exception.h"
#include "tests/support/ProcessoNoFuso.h"
#include "tests/support/TempFolder.h"
#include "webservices/eventos/EventoNFe.h"

namespace zori {
namespace {

using enum TpcnTpEvento;

// Feeds TEventoNFe stored XML and INI text, from memory and from files, and compares the batch
// items that come out. The two readers treat an existing batch differently: XML appends an item
// even when the text can't be read, while INI replaces the items already there. Unreadable XML
// text gives false, but a file that does not exist raises EZORiException in both.
constexpr const char* kChave = "35261211222333000181650010000000011123456780";

// The event and its answer each have an infEvento with its own nProt, ending in 1 and in 2, so a
// reader that mixed up the two blocks would be caught.
const std::string kProcEvento = std::string(
                                    "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                                    "<evento versao=\"1.00\"><infEvento Id=\"ID110111") +
                                kChave + "01\"><cOrgao>0</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" +
                                kChave +
                                "</chNFe><dhEvento>2026-12-12T10:30:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
                                "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
                                "<descEvento>Cancelamento</descEvento><nProt>135260000000001</nProt>"
                                "<xJust>Cliente desistiu da compra</xJust></detEvento></infEvento></evento>"
                                "<retEvento versao=\"1.00\"><infEvento Id=\"ID135260000000002\"><tpAmb>2</tpAmb>"
                                "<cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>" +
                                kChave +
                                "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                                "<dhRegEvento>2026-12-12T10:31:02-03:00</dhRegEvento><nProt>135260000000002</nProt>"
                                "<chNFePend>" +
                                kChave + "</chNFePend></infEvento></retEvento></procEventoNFe>";

TEST(EventoNFeLeitura, AProcessedEventBecomesOneItemWithItsAnswer) {
    const quiravel::test::ProcessoNoFuso saoPaulo("America/Sao_Paulo");  // moments read as written
    TEventoNFe lote;
    // An item already in the batch shows that reading adds after it: the event read lands at index
    // 1.
    lote.Evento.New();
    ASSERT_TRUE(lote.LerXMLFromString(kProcEvento));
    ASSERT_EQ(lote.Evento.Count(), 2u);  // appended
    const TInfEventoCollectionItem& item = lote.Evento[1];
    EXPECT_EQ(item.XML, kProcEvento);
    EXPECT_EQ(item.InfEvento.id, std::string("ID110111") + kChave + "01");
    EXPECT_EQ(item.InfEvento.chNFe, kChave);
    // The XML says cOrgao 0; the 35 expected here matches the first two digits of chNFe.
    EXPECT_EQ(item.InfEvento.cOrgao(), 35);
    EXPECT_EQ(item.InfEvento.tpEvento, teCancelamento);
    EXPECT_EQ(item.InfEvento.detEvento.nProt, "135260000000001");
    EXPECT_EQ(item.InfEvento.detEvento.xJust, "Cliente desistiu da compra");
    // The stored event has no Signature element, so its fields stay empty and reading still
    // succeeds.
    EXPECT_TRUE(item.signature.URI.empty());
    EXPECT_EQ(item.RetInfEvento.Id, "ID135260000000002");
    EXPECT_EQ(item.RetInfEvento.cStat, 135);
    EXPECT_EQ(item.RetInfEvento.nProt, "135260000000002");
    // The text carries the offset -03:00, the same as the zone set above, so the clock time comes
    // out unshifted as 10:31:02.
    EXPECT_EQ(item.RetInfEvento.dhRegEvento, TDateTime::Encode(2026, 12, 12, 10, 31, 2));
    EXPECT_TRUE(item.RetInfEvento.XML.starts_with("<infEvento Id=\"ID135260000000002\">"));
    EXPECT_TRUE(item.RetInfEvento.chNFePend.Empty());

    // From a file, the same.
    quiravel::test::TempFolder pasta;
    const auto arquivo = pasta.Path() / "evento.xml";
    std::ofstream(arquivo, std::ios::binary) << kProcEvento;
    // Read into the same batch, so this event becomes the third item, at index 2.
    ASSERT_TRUE(lote.LerXML(arquivo));
    EXPECT_EQ(lote.Evento[2].RetInfEvento.nProt, "135260000000002");
    EXPECT_THROW(lote.LerXML(pasta.Path() / "nenhum.xml"), EZORiException);
}

// Both an empty text and one cut before its closing tags give false, yet the item added keeps the
// raw text in XML. A caller must go by the result and not by the count.
TEST(EventoNFeLeitura, AnUnreadableTextStillAppendsAnItem) {
    for (const char* texto : {"", "<procEventoNFe><evento>"}) {
        TEventoNFe lote;
        EXPECT_FALSE(lote.LerXMLFromString(texto)) << texto;
        ASSERT_EQ(lote.Evento.Count(), 1u);
        EXPECT_EQ(lote.Evento[0].XML, texto);
        EXPECT_EQ(lote.Evento[0].InfEvento.chNFe, "");
        // The conditions-of-use text is there with nothing read, so it is a default of the item.
        EXPECT_EQ(lote.Evento[0].InfEvento.detEvento.xCondUso().size(), 525u);
    }
}

TEST(EventoNFeLeitura, TheIniFormFillsTheBatch) {
    // One row of the table: the INI text, the flag that makes each event a correction letter, and
    // the checks to run on the batch. nome labels a failure.
    struct Caso {
        std::string nome, ini;
        bool cce;
        std::function<void(const TEventoNFe&)> conferir;
    };
    const std::string chave = std::string("chNFe=") + kChave + "\n";
    const Caso casos[] = {
        {"no first event", "[EVENTO]\nidLote=5\n[EVENTO002]\n" + chave, false,
         [](const TEventoNFe& l) {
             // Events are read from EVENTO001 on, so EVENTO002 alone gives none, while idLote is
             // still taken from its own section.
             EXPECT_EQ(l.idLote, 5);
             EXPECT_TRUE(l.Evento.Empty());
         }},
        {"numbering must be contiguous", "[CCE]\nidLote=9\n[EVENTO001]\n" + chave + "[EVENTO003]\n" + chave, false,
         [](const TEventoNFe& l) {
             // idLote is also accepted under [CCE], even with the flag off. The gap at 002 ends
             // the reading, so EVENTO003 is left out.
             EXPECT_EQ(l.idLote, 9);
             EXPECT_EQ(l.Evento.Count(), 1u);
         }},
        {"common keys and defaults",
         "[EVENTO001]\n" + chave +
             "cOrgao=35\nCNPJ=11222333000181\ndhEvento=12/12/2026 10:30:00\ntpEvento=110111\nnProt=135260000000001\n"
             "xJust=Cliente desistiu da compra\n",
         false,
         [](const TEventoNFe& l) {
             ASSERT_EQ(l.Evento.Count(), 1u);
             const TInfEvento& e = l.Evento[0].InfEvento;
             EXPECT_EQ(e.chNFe, kChave);
             EXPECT_EQ(e.cOrgao(), 35);
             EXPECT_EQ(e.CNPJ, "11222333000181");
             EXPECT_EQ(e.dhEvento, TDateTime::Encode(2026, 12, 12, 10, 30));
             EXPECT_EQ(e.tpEvento, teCancelamento);
             // From here, nSeqEvento, both versions and the conditions of use are absent from the
             // INI and come from defaults.
             EXPECT_EQ(e.nSeqEvento, 1);
             EXPECT_EQ(e.versaoEvento, "1.00");
             EXPECT_EQ(e.detEvento.verAplic, "1.0");
             EXPECT_EQ(e.detEvento.nProt, "135260000000001");
             EXPECT_EQ(e.detEvento.xJust, "Cliente desistiu da compra");
             EXPECT_EQ(e.detEvento.xCondUso().size(), 525u);
         }},
        {"every event a correction letter", "[EVENTO001]\n" + chave + "tpEvento=110111\nxCorrecao=Produto errado\n",
         true,
         [](const TEventoNFe& l) {
             // The flag wins over the tpEvento=110111 written in the section.
             EXPECT_EQ(l.Evento[0].InfEvento.tpEvento, teCCe);
             EXPECT_EQ(l.Evento[0].InfEvento.detEvento.xCorrecao, "Produto errado");
         }},
        {"EPEC values with either separator",
         "[EVENTO001]\n" + chave + "tpEvento=110140\nvNF=10,50\nvICMS=10.50\nIE=111\n[EVENTO002]\n" + chave +
             "tpEvento=110140\n[DEST]\nDestUF=SP\nDestCNPJCPF=11144477735\n",
         false,
         [](const TEventoNFe& l) {
             ASSERT_EQ(l.Evento.Count(), 2u);
             const TDetEvento& d = l.Evento[0].InfEvento.detEvento;
             // Currency is scaled by 10000, so 10.50 is 105000. The next check shows that "10,50"
             // and "10.50" read as the same value.
             EXPECT_EQ(d.vNF, Currency::FromScaled(105000));
             EXPECT_EQ(d.vICMS, d.vNF);
             EXPECT_EQ(d.tpNF, TpcnTipoNFe::tnSaida);
             EXPECT_EQ(d.IE, "111");
             // [DEST] has no number and serves both events: its CNPJCPF is checked on the second
             // and its UF on the first.
             EXPECT_EQ(l.Evento[1].InfEvento.detEvento.dest.CNPJCPF, "11144477735");
             EXPECT_EQ(d.dest.UF, "SP");
         }},
        {"prolongation items up to the first without a quantity",
         "[EVENTO001]\n" + chave +
             "tpEvento=111500\n[itemPedido001]\nnumItem=1\nqtdeItem=3\n[itemPedido002]\nnumItem=2\n",
         false,
         [](const TEventoNFe& l) {
             const TitemPedidoCollection& itens = l.Evento[0].InfEvento.detEvento.itemPedido;
             // itemPedido002 has a numItem but no qtdeItem, which ends the list after one item.
             ASSERT_EQ(itens.Count(), 1u);
             EXPECT_EQ(itens[0].numItem, 1);
             EXPECT_EQ(itens[0].qtdeItem, Currency(3));
         }},
        {"failed delivery defaults", "[EVENTO001]\n" + chave + "tpEvento=110192\nUF=AM\n", false,
         [](const TEventoNFe& l) {
             const TDetEvento& d = l.Evento[0].InfEvento.detEvento;
             // Only UF is given; the author's code 92, the first attempt and the reason are
             // defaults.
             EXPECT_EQ(d.cOrgaoAutor, 92);
             EXPECT_EQ(d.nTentativa, 1);
             EXPECT_EQ(d.tpMotivo, TtpMotivo::tmNaoEncontrado);
             EXPECT_EQ(d.UF, "AM");
         }},
        {"interested parties up to the first without digits",
         "[EVENTO001]\n" + chave +
             "tpEvento=110150\ntpAutorizacao=1\n[autXML01]\nCNPJCPF=111.444.777-35\n[autXML02]\nCNPJCPF=-\n"
             "[autXML03]\nCNPJCPF=11222333000181\n",
         false,
         [](const TEventoNFe& l) {
             const TDetEvento& d = l.Evento[0].InfEvento.detEvento;
             EXPECT_EQ(d.tpAutorizacao, TAutorizacao::taPermite);
             // The punctuation of 111.444.777-35 is dropped. "-" leaves no digits and ends the
             // list, so autXML03 is not reached although its number is complete.
             ASSERT_EQ(d.autXML.Count(), 1u);
             EXPECT_EQ(d.autXML[0].CNPJCPF, "11144477735");
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TEventoNFe lote;
        // This item must be gone after the reading: the first row expects an empty batch, and the
        // others index their events from 0.
        lote.Evento.New();
        ASSERT_TRUE(lote.LerFromIni(c.ini, c.cce));
        c.conferir(lote);
    }

    quiravel::test::TempFolder pasta;
    const auto arquivo = pasta.Path() / "eventos.ini";
    std::ofstream(arquivo) << "[EVENTO001]\n" << chave;
    TEventoNFe doArquivo;
    // The same method takes a path in place of the text, and the second argument may be omitted.
    ASSERT_TRUE(doArquivo.LerFromIni(arquivo.string()));
    EXPECT_EQ(doArquivo.Evento.Count(), 1u);
    EXPECT_THROW(doArquivo.LerFromIni((pasta.Path() / "nenhum.ini").string()), EZORiException);
}

}  // namespace
}  // namespace zori
