// The event batch writer: the identifier and its alert, the author by series, the dates in
// the state's offset, the maximum of events, escaping once, the detail of the types with
// groups of their own, and the file names. The signed request against the official
// schemas and the authority is in the event service's tests.
#include <gtest/gtest.h>

#include "platform/TimeZoneConf.h"
#include "tests/support/NfceFixture.h"
#include "webservices/eventos/EventoNFe.h"

namespace zori {
namespace {

using enum TpcnTpEvento;

// Builds event batches in memory and checks the XML, the alerts and the file names that come out
// of them. A test adds events with Cancelamento, which fills a complete cancellation, and then
// changes just the fields its case is about. Gerar writes the batch and returns the request; the
// alerts and the identifier are read from the batch afterwards. Invalid data shows up as alerts,
// not as a failed generation, so even the cases with a short key expect GerarXml to succeed. The
// time zone setting is shared by the whole process, so the tests that compare dhEvento hold a
// TFusoPorUF while they run.
constexpr const char* kChave = test::kChaveNfceTeste;
// Its check digits are right; a test below changes the last digit from 1 to 2 to get the alert of
// invalid content.
constexpr const char* kCNPJ = "11222333000181";
constexpr const char* kCPF = "11144477735";

// A key of the series 920 (reserved for issuers that are persons) carrying 000 + the CPF.
const std::string kChaveSerie920 = test::ChaveComDigito(std::string("352612000") + kCPF + "65920000000001112345678");

// The event is already in the batch when it is returned, so what a test changes through the
// reference reaches the XML. Several events made this way share key, type and sequence until the
// test changes them.
TInfEvento& Cancelamento(TEventoNFe& lote, const std::string& chave = kChave) {
    TInfEvento& e = lote.Evento.New().InfEvento;
    e.chNFe = chave;
    e.CNPJ = kCNPJ;
    e.tpAmb = TpcnTipoAmbiente::taHomologacao;
    // A local time without offset; the writer adds the offset of the event's state, such as -03:00
    // for 35.
    e.dhEvento = TDateTime::Encode(2026, 12, 12, 10, 30, 0);
    e.tpEvento = teCancelamento;
    e.nSeqEvento = 1;
    e.detEvento.nProt = "135260000000001";
    e.detEvento.xJust = "Cliente desistiu da compra";
    return e;
}

// The version goes into the versao attributes and must be set before the XML is generated.
std::string Gerar(TEventoNFe& lote) {
    lote.Versao = "1.00";
    // EXPECT, not ASSERT: ASSERT returns without a value, which a function returning a string
    // cannot do.
    EXPECT_TRUE(lote.GerarXml());
    return lote.XmlEnvio();
}

bool Contem(const std::string& texto, std::string_view parte) { return texto.find(parte) != std::string::npos; }

// Puts the process-wide time-zone setting back when the test ends.
struct TFusoPorUF {
    // A copy, not a reference, and taken before the constructor's body runs because members are
    // initialised first. With a reference the destructor would assign the changed setting to
    // itself.
    TTimeZoneConf anterior = TimeZoneConfProcesso();
    // The offset now follows the state of the event, which the expected texts rely on.
    TFusoPorUF() { TimeZoneConfProcesso().SetModo(TTimeZoneModoDeteccao::tzPorUF); }
    // Runs on every way out of the test, an early return from a failed ASSERT included.
    ~TFusoPorUF() { TimeZoneConfProcesso().Assign(anterior); }
};

// The whole request is compared, so the order of the elements, the repeated namespace and both
// versao attributes are all fixed here. The empty list of alerts shows that the data of
// Cancelamento is a valid base for the other tests.
TEST(EventoNFe, ACancellationIsWrittenExactlyWithItsIdentifierAndNoAlert) {
    TFusoPorUF fuso;
    TEventoNFe lote;
    lote.idLote = 42;
    Cancelamento(lote);
    const std::string id = std::string("ID110111") + kChave + "01";
    // clang-format off
    EXPECT_EQ(Gerar(lote),
              "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>42</idLote>"
              "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"" + id + "\">"
              "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + kChave + "</chNFe>"
              "<dhEvento>2026-12-12T10:30:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
              "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
              "<nProt>135260000000001</nProt><xJust>Cliente desistiu da compra</xJust></detEvento></infEvento>"
              "</evento></envEvento>");
    // The message is evaluated only when the check fails, so the first alert is not read from an
    // empty list.
    EXPECT_TRUE(lote.ListaDeAlertas().empty()) << lote.ListaDeAlertas()[0];
    // clang-format on
    EXPECT_EQ(lote.Evento[0].InfEvento.id, id);
    // 2 letters, 6 digits of the type, 44 of the key and 2 of the sequence make 54.
    EXPECT_EQ(id.size(), 54u);
}

// The key is checked by its digits alone; the identifier takes only its digits.
TEST(EventoNFe, TheIdentifierIsMadeOfDigitsAndAShortOneIsAnAlert) {
    // The alerts are compared as a whole list, so an extra one or another order fails the case
    // too.
    struct Caso {
        std::string nome, chave;
        int nSeqEvento;
        std::string id;
        std::vector<std::string> alertas;
    };
    // The 44 digits of kChave with 8 hyphens, 52 characters in all. The identifier comes out the
    // same as for the bare key, while chNFe keeps the hyphens and is reported as too long.
    const std::string comSeparadores = "35-2612-11222333000181-65-001-000000001-1-12345678-0";
    // clang-format off
    const Caso casos[] = {
        {"sequence above 99", kChave, 100, std::string("ID110111") + kChave + "100",
         {"TAG:%TAGNIVEL% ID:HP15/nSeqEvento() - Tamanho maior que o máximo permitido [100]."}},
        {"key with separators", comSeparadores, 1, std::string("ID110111") + kChave + "01",
         {"TAG:%TAGNIVEL% ID:HP12/chNFe(Chave do DFe) - Tamanho maior que o máximo permitido [" + comSeparadores +
          "]."}},
        {"short key", "3526", 1, "ID110111352601",
         {"TAG:%TAGNIVEL% ID:HP07/ID() - ID de Evento inválido.",
          "TAG:%TAGNIVEL% ID:HP12/chNFe(Chave do DFe) - Tamanho menor que o mínimo permitido [3526].",
          "TAG:%TAGNIVEL% ID:HP12/chNFe() - Chave de NFe inválida."}},
    };
    // clang-format on
    for (const Caso& c : casos) {
        // A new batch for each case, so that the list holds the alerts of that case alone.
        TEventoNFe lote;
        TInfEvento& e = Cancelamento(lote, c.chave);
        // The sequence is padded to two digits but not cut: 1 gives 01, and 100 gives 100, an
        // identifier of 55 characters with an alert about nSeqEvento only.
        e.nSeqEvento = c.nSeqEvento;
        const std::string xml = Gerar(lote);
        // Read after Gerar because the test never sets the identifier itself.
        EXPECT_EQ(lote.Evento[0].InfEvento.id, c.id) << c.nome;
        EXPECT_TRUE(Contem(xml, "<chNFe>" + c.chave + "</chNFe>")) << c.nome;
        EXPECT_EQ(lote.ListaDeAlertas(), c.alertas) << c.nome;
    }
}

// The key is read once, in any of its written forms: its digits, "NFe" and its digits, or its
// digits with separators give the same authority, author and alerts about the key (the
// element chNFe carries the text as the event holds it, so a longer text is an alert of its
// length). A text that is no key is read as it stands: the authority its first two
// characters, no author.
TEST(EventoNFe, TheKeyInAnyOfItsFormsGivesTheSameAuthorityAuthorAndAlerts) {
    // A document the tax office issued (emission type 3) for a person: the key carries the CPF,
    // and the number's fifth digit (the key's 30th) is 2.
    const std::string chaveNFF = test::ChaveComDigito(std::string("352612000") + kCPF + "65001000020001312345678");
    const std::pair<std::string, std::string> chaves[] = {
        {kChave, "<CNPJ>11222333000181</CNPJ>"},
        {chaveNFF, std::string("<CPF>") + kCPF + "</CPF>"},
    };
    // The expected alert quotes the text as the event holds it, prefix or separators included.
    const auto tamanho = [](const std::string& texto) {
        return "TAG:%TAGNIVEL% ID:HP12/chNFe(Chave do DFe) - Tamanho maior que o máximo permitido [" + texto + "].";
    };
    struct Caso {
        std::string chave, autor;
        std::vector<std::string> alertas;
    };
    // Three forms of each of the two keys and one short text make seven cases.
    std::vector<Caso> casos;
    for (const auto& [k, autor] : chaves) {
        // Cuts the 44 digits into 2, 4, 14 and 24 and puts a separator between the parts, which
        // gives 47 characters, as many as "NFe" and the digits.
        const std::string comSeparadores =
            k.substr(0, 2) + "-" + k.substr(2, 4) + "." + k.substr(6, 14) + "/" + k.substr(20, 24);
        casos.push_back({k, autor, {}});
        casos.push_back({"NFe" + k, autor, {tamanho("NFe" + k)}});
        casos.push_back({comSeparadores, autor, {tamanho(comSeparadores)}});
    }
    // With no author to be found the writer still puts out an empty CPF element, which raises two
    // alerts of its own. The alerts follow the order of the fields: HP07, HP11, HP12.
    casos.push_back({"3526",
                     "<CPF></CPF>",
                     {"TAG:%TAGNIVEL% ID:HP07/ID() - ID de Evento inválido.",
                      "TAG:%TAGNIVEL% ID:HP11/CPF(CPF) - Nenhum valor informado.",
                      "TAG:%TAGNIVEL% ID:HP11/CPF(CPF) - Conteúdo inválido.",
                      "TAG:%TAGNIVEL% ID:HP12/chNFe(Chave do DFe) - Tamanho menor que o mínimo permitido [3526].",
                      "TAG:%TAGNIVEL% ID:HP12/chNFe() - Chave de NFe inválida."}});
    for (const Caso& c : casos) {
        TFusoPorUF fuso;
        TEventoNFe lote;
        // Without the CNPJ set by the helper the author has to come from the key.
        Cancelamento(lote, c.chave).CNPJ.clear();
        const std::string xml = Gerar(lote);
        EXPECT_TRUE(Contem(xml, "<cOrgao>35</cOrgao>")) << c.chave << "\n" << xml;
        EXPECT_TRUE(Contem(xml, "<dhEvento>2026-12-12T10:30:00-03:00</dhEvento>")) << c.chave << "\n" << xml;
        EXPECT_TRUE(Contem(xml, c.autor)) << c.chave << "\n" << xml;
        EXPECT_EQ(lote.ListaDeAlertas(), c.alertas) << c.chave;
    }
}

// A CNPJ set in the event comes before the issuer in the key. For a key of series 920 a
// cancellation drops the leading 000, so 00011144477735 is written as the CPF 11144477735; a
// manifestation writes all 14 digits as a CNPJ. Punctuation is removed, so 11.222.333/0001-81
// gives 11222333000181.
TEST(EventoNFe, TheAuthorIsTheCNPJOrTheKeysIssuerAndAPersonsSeriesFilesAsCPF) {
    struct Caso {
        std::string nome, chave, cnpj;
        TpcnTpEvento tipo;
        std::string autor;
    };
    const Caso casos[] = {
        {"the event's CNPJ", kChave, "11.222.333/0001-81", teCancelamento, "<CNPJ>11222333000181</CNPJ>"},
        {"the key's CNPJ", kChave, "", teCancelamento, "<CNPJ>11222333000181</CNPJ>"},
        {"the key's CPF", kChaveSerie920, "", teCancelamento, std::string("<CPF>") + kCPF + "</CPF>"},
        {"a CNPJ cut to the CPF", kChaveSerie920, std::string("000") + kCPF, teCancelamento,
         std::string("<CPF>") + kCPF + "</CPF>"},
        {"a manifestation keeps it", kChaveSerie920, std::string("000") + kCPF, teManifDestCiencia,
         std::string("<CNPJ>000") + kCPF + "</CNPJ>"},
    };
    for (const Caso& c : casos) {
        TEventoNFe lote;
        TInfEvento& e = Cancelamento(lote, c.chave);
        // Replaces the helper's CNPJ even when the case has none: empty is what sends the writer
        // to the key.
        e.CNPJ = c.cnpj;
        e.tpEvento = c.tipo;
        EXPECT_TRUE(Contem(Gerar(lote), c.autor)) << c.nome << "\n" << lote.XmlEnvio();
    }

    TEventoNFe invalido;
    // Only the last check digit is wrong. The event is still generated, with this single alert.
    Cancelamento(invalido).CNPJ = "11222333000182";
    Gerar(invalido);
    EXPECT_EQ(invalido.ListaDeAlertas(),
              std::vector<std::string>{"TAG:%TAGNIVEL% ID:HP10/CNPJ(CNPJ(MF)) - Conteúdo inválido."});
}

// The hour stays 10:30 in every state and only the offset changes: the moment is taken as local
// time of the event's state and is not converted.
TEST(EventoNFe, TheMomentCarriesTheOffsetOfTheEventsState) {
    TFusoPorUF fuso;
    struct Caso {
        int cOrgao;
        std::string chave, dhEvento;
    };
    // The same layout as an issuer's key of state 35, but beginning with 41. The text has 43
    // digits and ChaveComDigito supplies the last one.
    const std::string chaveDoParana = test::ChaveComDigito(std::string("412612") + kCNPJ + "65001000000001112345678");
    // An authority of 0 counts as not set and leaves the state to the key, 35 or 41. Codes 13 and
    // 12 win over the key's 35 and bring -04:00 and -05:00. The last field is whatever fragment
    // the request must contain, so in two rows it is the cOrgao element.
    const Caso casos[] = {
        {0, kChave, "<cOrgao>35</cOrgao>"},
        {13, kChave, "<dhEvento>2026-12-12T10:30:00-04:00</dhEvento>"},
        {12, kChave, "<dhEvento>2026-12-12T10:30:00-05:00</dhEvento>"},
        {0, chaveDoParana, "<cOrgao>41</cOrgao>"},
        {0, chaveDoParana, "<dhEvento>2026-12-12T10:30:00-03:00</dhEvento>"},
    };
    for (const Caso& c : casos) {
        TEventoNFe lote;
        TInfEvento& e = Cancelamento(lote, c.chave);
        e.SetcOrgao(c.cOrgao);
        EXPECT_TRUE(Contem(Gerar(lote), c.dhEvento)) << c.cOrgao << "\n" << lote.XmlEnvio();
    }
}

// The limit of 20 is reported but not enforced: event 21 is written like the others, and the alert
// comes once for the batch.
TEST(EventoNFe, MoreThanTwentyEventsAreAllWrittenWithOneAlert) {
    TEventoNFe lote;
    // Key and type are the same in all of them, so the sequence is what makes each identifier
    // different.
    for (int i = 1; i <= 21; ++i) Cancelamento(lote).nSeqEvento = i;
    const std::string xml = Gerar(lote);
    std::size_t eventos = 0;
    // The space after the name limits the match to opening tags with attributes; closing tags and
    // envEvento do not match.
    for (auto pos = xml.find("<evento "); pos != std::string::npos; pos = xml.find("<evento ", pos + 1)) ++eventos;
    EXPECT_EQ(eventos, 21u);
    EXPECT_EQ(lote.ListaDeAlertas(),
              std::vector<std::string>{
                  "TAG:%TAGNIVEL% ID:#1/evento() - Número de ocorrências maior que o máximo permitido - Máximo 20."});
}

TEST(EventoNFe, ATextIsEscapedOnceAndAccentsAndLineBreaksDoNotReachTheRequest) {
    TEventoNFe lote;
    Cancelamento(lote).detEvento.xJust = "Troca & devolução\r\n<urgente>";
    const std::string xml = Gerar(lote);
    // The expected text stops just before the line break, so what takes its place is left open;
    // the next check picks up after it.
    EXPECT_TRUE(Contem(xml, "<xJust>Troca &amp; devolucao")) << xml;
    EXPECT_TRUE(Contem(xml, "&lt;urgente&gt;</xJust>")) << xml;
    // Escaping a second time would turn &amp; into &amp;amp;.
    EXPECT_FALSE(Contem(xml, "&amp;amp;"));
    // Searches the entire request, so no element may bring in a line break.
    EXPECT_EQ(xml.find_first_of("\r\n"), std::string::npos);
}

// The model is in digits 21 and 22 of the key: 65 in kChave, 55 in chaveNFe. With 65 the totals
// stand outside dest, and the group needs a UF; with 55 the totals, vST among them, are written
// inside dest.
TEST(EventoNFe, TheEPECAddresseeGroupDependsOnTheModelOfTheKey) {
    const std::string chaveNFe = test::ChaveComDigito(std::string("352612") + kCNPJ + "55001000000001112345678");
    // All cases share these values and differ only in key and addressee, so a difference in the
    // XML comes from those two.
    const auto epec = [](TEventoNFe& lote, const std::string& chave, const TDestinatario& dest) {
        TInfEvento& e = Cancelamento(lote, chave);
        e.tpEvento = teEPECNFe;
        e.detEvento.cOrgaoAutor = 35;
        e.detEvento.verAplic = "Quiravel 1.0";
        e.detEvento.dhEmi = TDateTime::Encode(2026, 12, 12, 10);
        e.detEvento.tpNF = TpcnTipoNFe::tnSaida;
        e.detEvento.IE = "111111111111";
        e.detEvento.dest = dest;
        e.detEvento.vNF = Currency(100);
        e.detEvento.vICMS = Currency(18);
        e.detEvento.vST = Currency(0);
        return Gerar(lote);
    };
    TEventoNFe nfceSemUF;
    // The addressee has a CPF but no UF, and the whole group is left out. vST is left out too,
    // although it is filled: detEvento ends right after vICMS.
    const std::string nfce = epec(nfceSemUF, kChave, {.CNPJCPF = kCPF});
    EXPECT_TRUE(Contem(nfce, "<IE>111111111111</IE><vNF>100.00</vNF><vICMS>18.00</vICMS></detEvento>")) << nfce;
    EXPECT_FALSE(Contem(nfce, "<dest>"));

    TEventoNFe nfceComDestinatario;
    EXPECT_TRUE(Contem(epec(nfceComDestinatario, kChave, {.UF = "SP", .CNPJCPF = kCPF}),
                       std::string("<dest><UF>SP</UF><CPF>") + kCPF + "</CPF></dest><vNF>100.00</vNF>"));

    TEventoNFe nfe;
    EXPECT_TRUE(Contem(epec(nfe, chaveNFe, {.UF = "RJ", .CNPJCPF = kCNPJ, .IE = "12345678"}),
                       "<dest><UF>RJ</UF><CNPJ>11222333000181</CNPJ><IE>12345678</IE><vNF>100.00</vNF>"
                       "<vICMS>18.00</vICMS><vST>0.00</vST></dest></detEvento>"));

    // UF EX without a document makes the writer use idEstrangeiro, which is written empty and
    // reported by the last alert in the list.
    TEventoNFe exterior;
    const std::string xml = epec(exterior, chaveNFe, {.UF = "EX"});
    EXPECT_TRUE(Contem(xml, "<dest><UF>EX</UF><idEstrangeiro></idEstrangeiro>")) << xml;
    EXPECT_TRUE(Contem(exterior.ListaDeAlertas().back(), "ID:HP30/idEstrangeiro() - Nenhum valor informado")) << xml;
}

// The order of the events matters: the cancellation comes after the two events of an interested
// party and keeps the accents that a batch of cancellations alone loses.
TEST(EventoNFe, AnInterestedPartyKeepsItsAccentsAndSoDoesEveryLaterEvent) {
    TEventoNFe lote;
    // tpAutorizacao is not set here, so 0 is written and xCondUso is left out.
    TInfEvento& semPermissao = Cancelamento(lote);
    semPermissao.tpEvento = teAtorInteressadoNFe;
    semPermissao.detEvento.cOrgaoAutor = 91;
    semPermissao.detEvento.verAplic = "1.0";
    semPermissao.detEvento.autXML.New().CNPJCPF = kCNPJ;
    TInfEvento& comPermissao = Cancelamento(lote);
    comPermissao.tpEvento = teAtorInteressadoNFe;
    comPermissao.nSeqEvento = 2;
    // Shorter than a CPF, it is filled with zeros on the left to 11 digits: 00000000123.
    comPermissao.detEvento.autXML.New().CNPJCPF = "123";
    // A second autXML is one more than the maximum. Both are written and an alert reports it.
    comPermissao.detEvento.autXML.New().CNPJCPF = kCPF;
    comPermissao.detEvento.tpAutorizacao = TAutorizacao::taPermite;
    Cancelamento(lote).nSeqEvento = 3;
    lote.Evento[2].InfEvento.detEvento.xJust = "Devolução do cliente";

    const std::string xml = Gerar(lote);
    EXPECT_TRUE(Contem(xml,
                       "<tpAutor>1</tpAutor><verAplic>1.0</verAplic><autXML><CNPJ>11222333000181</CNPJ></autXML>"
                       "<tpAutorizacao>0</tpAutorizacao></detEvento>"))
        << xml;
    EXPECT_TRUE(Contem(xml,
                       "<autXML><CPF>00000000123</CPF></autXML><autXML><CPF>11144477735</CPF></autXML>"
                       "<tpAutorizacao>1</tpAutorizacao><xCondUso>O emitente ou destinatário da NF-e, declara"))
        << xml;
    EXPECT_TRUE(Contem(xml, "<xJust>Devolução do cliente</xJust>"));
    // The option is left off in the batch after the generation, which is why the third event keeps
    // its accents.
    EXPECT_FALSE(lote.Opcoes().RetirarAcentos);
    // Looks for one alert only; the rest of the list is not compared.
    EXPECT_NE(
        std::find(lote.ListaDeAlertas().begin(), lote.ListaDeAlertas().end(),
                  "TAG:%TAGNIVEL% ID:#1/autXML() - Número de ocorrências maior que o máximo permitido - Máximo 1."),
        lote.ListaDeAlertas().end());
}

// The helper has filled nProt and xJust, but this type has no use for them: infEvento closes right
// after verEvento, without even an empty detEvento.
TEST(EventoNFe, ATypeWithoutADetailWriterHasNoDetail) {
    TEventoNFe lote;
    Cancelamento(lote).tpEvento = teEncerramento;
    const std::string xml = Gerar(lote);
    EXPECT_TRUE(Contem(xml,
                       "<tpEvento>110112</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
                       "</infEvento></evento>"))
        << xml;
}

// The type passed in decides the name, whatever type the event in the batch has, and no XML needs
// to be generated first. Some names begin with the batch number, others with the key of the event.
TEST(EventoNFe, TheFileNameFollowsTheTypeAndAnUnknownTypeRaises) {
    TEventoNFe lote;
    lote.idLote = 7;
    Cancelamento(lote);
    EXPECT_EQ(lote.ObterNomeArquivo(teCancelamento), "7-can-eve.xml");
    EXPECT_EQ(lote.ObterNomeArquivo(teCancSubst), "7-can-eve.xml");
    EXPECT_EQ(lote.ObterNomeArquivo(teCCe), "7-cce.xml");
    EXPECT_EQ(lote.ObterNomeArquivo(teManifDestOperNaoRealizada), "7-man-des.xml");
    EXPECT_EQ(lote.ObterNomeArquivo(teEPECNFe), std::string(kChave) + "-ped-epec.xml");
    EXPECT_EQ(lote.ObterNomeArquivo(teAtorInteressadoNFe), std::string(kChave) + "-ator-inter.xml");
    try {
        // The type has no file name, so the call must throw; FAIL catches a normal return.
        lote.ObterNomeArquivo(teInsucessoEntregaNFe);
        FAIL() << "no exception";
    } catch (const EventoException& e) {
        EXPECT_STREQ(e.what(), "Obter nome do arquivo de Evento não Implementado!");
    }
}

}  // namespace
}  // namespace zori
