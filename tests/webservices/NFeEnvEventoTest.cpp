// The event service against the local tax-authority double: a cancellation registered and
// stored as a processed event whose signature still verifies, read back into a batch; a
// duplicate, a refusal, several events on one key, the reply forms of the authorities, the
// checks that stop a request before it is sent, and the routing by event type.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "platform/http/ServerTrust.h"
#include "tests/authority/server/estado/Relogio.h"
#include "tests/support/AutoridadeLocal.h"
#include "tests/support/ConferenciaXml.h"
#include "tests/support/NfceFixture.h"
#include "tests/webservices/ComponenteDeTeste.h"
#include "webservices/servicos/NFeEnvEvento.h"

namespace zori {
namespace {

using namespace std::chrono_literals;
using enum TpcnTpEvento;
using quiravel::test::ErrosDeSchema;
using test::TAutoridadeLocal;
using test::TFalha;
using test::TServico;
using test::TTipoFalha;

// Runs the event service through whole exchanges: a document is authorised to obtain a real key
// and protocol, Cancelar adds an event to the batch, and Executar signs and sends the batch and
// writes the answers back into its items. The results are judged by means outside the service: the
// XML schemas, the xmlsec1 program and the request bodies that the authority recorded. One
// authority is shared by the suite and reset before each test, while the batch and the service are
// new in each. The routing test at the end needs no authority, since the address is already set
// when signing fails.
constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";
constexpr const char* kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Binary mode keeps the bytes as they were written, so a stored event can be compared with the
// text in memory. A file that cannot be opened gives an empty text.
std::string LerArquivo(const std::filesystem::path& caminho) {
    std::ifstream entrada(caminho, std::ios::binary);
    return {std::istreambuf_iterator<char>(entrada), {}};
}

std::size_t Ocorrencias(const std::string& texto, std::string_view parte) {
    std::size_t n = 0;
    // The search resumes one character after the last hit, so overlapping occurrences would be
    // counted too.
    for (auto pos = texto.find(parte); pos != std::string::npos; pos = texto.find(parte, pos + 1)) ++n;
    return n;
}

// The text of the first element of that name.
std::string Campo(const std::string& xml, const std::string& nome) {
    // The match holds iterators into xml and not copies. It stays valid because xml outlives it;
    // matching against a temporary text would leave it dangling. Only an element without
    // attributes or child elements matches.
    const std::smatch m = [&] {
        std::smatch r;
        std::regex_search(xml, r, std::regex("<" + nome + ">([^<]*)</" + nome + ">"));
        return r;
    }();
    return m.empty() ? std::string() : m[1].str();
}

class EventoComAutoridade : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        autoridade_ = std::make_unique<TAutoridadeLocal>();
        // The trust files are written first, because the rule set next names one of them.
        autoridade_->InstalarConfianca(autoridade_->Pasta());
        http::TConfiancaServidor confianca;
        confianca.ArquivoCAs = autoridade_->Pasta() / "ICPBrasil.pem";
        http::DefinirConfiancaServidor(confianca);
        // xmlsec1 knows nothing of the trust set in this process, so it gets the authority's
        // certificate as a file of its own.
        std::ofstream(autoridade_->Pasta() / "ca.pem") << autoridade_->CaPem();
    }
    static void TearDownTestSuite() {
        // The trust refers to a file in the authority's folder, so it is lifted before the
        // authority goes away.
        http::DefinirConfiancaServidor({});
        autoridade_.reset();
    }

    void SetUp() override {
        // The authority is shared, so what earlier tests sent has to be cleared. The test that
        // expects no event request at all depends on it.
        autoridade_->Zerar();
        const auto tabela = c.pasta.Path() / "tabela-autoridade.ini";
        autoridade_->EscreverTabelaServicos(tabela);
        // The table passes through a temporary file: the authority writes its addresses there, and
        // the component then takes over the content.
        c.EscreverTabela(LerArquivo(tabela));
        TConfiguracoesNFe& conf = c.nfe.Configuracoes();
        conf.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        conf.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        conf.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        conf.Certificados().SetDadosPFX(autoridade_->Certificado().pfx);
        conf.Certificados().SetSenha(autoridade_->Certificado().senha);
    }

    struct TAutorizada {
        std::string chave, nProt;
    };
    // An NFC-e of the test company issued now, authorised by the double.
    TAutorizada Autorizar(int numero, int modelo = 65) {
        test::TOpcoesNfce o;
        o.Itens = 1;
        o.Numero = numero;
        // A numeric code the authority takes (not a run of digits such as the fixture's).
        o.CodigoNumerico = 13572468;
        o.Modelo = modelo;
        // The issue time is the state's own local time (35 is São Paulo), not that of the machine
        // running the test.
        o.Emissao = autoridade::DataHoraDoEstado(std::chrono::system_clock::now(), 35);
        const std::string ns = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4";
        // The signed document goes inside an envelope, where an XML declaration would not be
        // allowed.
        const std::string nfe = RemoverDeclaracao(c.nfe.SSL().Assinar(test::NfceDeTeste(o), "NFe", "infNFe"));
        const std::string envelope =
            "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
            "<nfeDadosMsg xmlns=\"" +
            ns + "\"><enviNFe xmlns=\"" + kNamespaceNFe + "\" versao=\"4.00\"><idLote>1</idLote><indSinc>1</indSinc>" +
            nfe + "</enviNFe></nfeDadosMsg></soap12:Body></soap12:Envelope>";
        // The envelope is built by hand and sent through the SSL layer directly, so these tests do
        // not depend on the reception service.
        const std::string resposta =
            c.nfe.SSL().Enviar(envelope, autoridade_->Url(TServico::Autorizacao), ns + "/nfeAutorizacaoLote");
        // The whole reply is searched, since the first cStat in it may be the batch's rather than
        // the document's. On a refusal the check fails with the reply as its message.
        EXPECT_NE(resposta.find("<cStat>100</cStat>"), std::string::npos) << resposta;
        return {test::ChaveNfceDeTeste(o), Campo(resposta, "nProt")};
    }

    static std::string RemoverDeclaracao(std::string xml) {
        if (xml.starts_with("<?xml")) xml.erase(0, xml.find("?>") + 2);
        return xml;
    }

    TInfEvento& Cancelar(const TAutorizada& nota, int nSeqEvento = 1) {
        // The reference points into the batch, so a test can change the event after this call and
        // before Executar sends it.
        TInfEvento& e = lote.Evento.New().InfEvento;
        e.chNFe = nota.chave;
        e.CNPJ = test::kCNPJTeste;
        e.tpAmb = TpcnTipoAmbiente::taHomologacao;
        e.dhEvento = TDateTime::Now();
        e.tpEvento = teCancelamento;
        e.nSeqEvento = nSeqEvento;
        e.detEvento.nProt = nota.nProt;
        e.detEvento.xJust = "Cliente desistiu da compra";
        return e;
    }

    // Empty when xmlsec1, on its own, verifies the signature of the document with the test
    // authority trusted; its complaint otherwise.
    std::string VerificarComXmlsec1(const std::string& xml) {
        // The file names are fixed, so each call overwrites the files of the call before it.
        const auto arquivo = c.pasta.Path() / "assinado.xml";
        const auto saida = c.pasta.Path() / "xmlsec1.txt";
        std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << xml;
        // xmlsec1 does not know by itself that Id identifies infEvento. The id-attr option tells
        // it so, and without it the signature's reference could not be resolved. Output goes to
        // the file first and errors follow it there, so the file holds the whole complaint.
        const std::string comando = "xmlsec1 --verify --trusted-pem '" + (autoridade_->Pasta() / "ca.pem").string() +
                                    "' --id-attr:Id " + kNamespaceNFe + ":infEvento '" + arquivo.string() + "' > '" +
                                    saida.string() + "' 2>&1";
        return std::system(comando.c_str()) == 0 ? "" : LerArquivo(saida);
    }

    // The evento elements of a request, each on its own.
    static std::vector<std::string> Eventos(const std::string& pedido) {
        std::vector<std::string> eventos;
        // The shortest match is taken, so two neighbouring events do not merge into one. The dot
        // matches no line break, so an event has to stand on one line to be found.
        const std::regex evento("<evento [^>]*>.*?</evento>");
        for (auto it = std::sregex_iterator(pedido.begin(), pedido.end(), evento); it != std::sregex_iterator(); ++it)
            eventos.push_back(it->str());
        return eventos;
    }

    std::size_t PedidosDeEvento() const {
        std::size_t n = 0;
        // Only requests to the event service count; the authorisations that a test needs
        // beforehand do not disturb the number.
        for (const test::TPedidoRecebido& p : autoridade_->Pedidos()) n += p.servico == "evento" ? 1 : 0;
        return n;
    }

    static inline std::unique_ptr<TAutoridadeLocal> autoridade_;
    test::TComponenteDeTeste c;
    TEventoNFe lote;
    // Members are built in the order of declaration, so this one has to come after the two it is
    // made from. It keeps working on the same batch when a test clears and refills it.
    TNFeEnvEvento servico{c.nfe, lote};
};

TEST_F(EventoComAutoridade, ACancellationIsStoredAsAProcessedEventThatValidatesVerifiesAndReadsBack) {
    const TAutorizada nota = Autorizar(101);
    // The text carries both an ampersand and accented letters: the first must be escaped exactly
    // once, the second are sent without accents.
    Cancelar(nota).detEvento.xJust = "Troca & devolução pedida pelo cliente";
    servico.idLote = 77;
    ASSERT_TRUE(servico.Executar()) << servico.Msg();
    EXPECT_EQ(servico.cStat(), 128);
    EXPECT_EQ(servico.Msg(), "Lote de Evento Processado");
    // The number was set on the service, and must have reached the batch too.
    EXPECT_EQ(lote.idLote, 77);

    // The request: valid against the official cancellation schema, each event's signature
    // verified by xmlsec1, the "&" escaped once on its way to the authority.
    EXPECT_EQ(ErrosDeSchema(servico.DadosMsg(), "envEventoCancNFe_v1.00.xsd"), "");
    for (const std::string& evento : Eventos(servico.DadosMsg())) EXPECT_EQ(VerificarComXmlsec1(evento), "");
    // The authorisation was sent earlier, so the last recorded request is the event's.
    const std::string corpo = autoridade_->CorpoDoPedido(autoridade_->Pedidos().back().numero);
    EXPECT_EQ(Ocorrencias(corpo, "Troca &amp; devolucao"), 1u) << corpo;
    EXPECT_EQ(Ocorrencias(corpo, "&amp;amp;"), 0u);

    const TInfEventoCollectionItem& item = lote.Evento[0];
    // The identifier is ID, type 110111, the 44-digit key and sequence 01 in two digits. Without
    // the ID that makes 6 + 44 + 2 = 52 digits, the part used for the file name.
    const std::string id = "ID110111" + nota.chave + "01";
    EXPECT_EQ(item.InfEvento.id, id);
    const TRetInfEvento& resposta = item.RetInfEvento;
    EXPECT_EQ(resposta.cStat, 135);
    EXPECT_EQ(resposta.xMotivo, "Evento registrado e vinculado a NF-e");
    EXPECT_TRUE(std::regex_match(resposta.nProt, std::regex(R"(135\d{12})"))) << resposta.nProt;
    EXPECT_FALSE(resposta.dhRegEvento.IsEmpty());

    // The processed event: one UTF-8 declaration, valid, the signature still verifying,
    // saved under the event id's 52 digits.
    const std::string& proc = resposta.XML;
    EXPECT_TRUE(proc.starts_with(kDeclaracao)) << proc;
    EXPECT_EQ(Ocorrencias(proc, "<?xml"), 1u);
    EXPECT_EQ(ErrosDeSchema(proc, "procEventoCancNFe_v1.00.xsd"), "") << proc;
    EXPECT_EQ(VerificarComXmlsec1(proc), "");
    // One changed letter of equal length must break the signature. This shows that xmlsec1 really
    // compares the content, which gives the successful checks their weight.
    std::string adulterado = proc;
    adulterado.replace(adulterado.find("Troca"), 5, "Troka");
    EXPECT_NE(VerificarComXmlsec1(adulterado), "");
    EXPECT_EQ(std::filesystem::path(resposta.NomeArquivo).filename().string(), id.substr(2) + "-procEventoNFe.xml");
    EXPECT_EQ(LerArquivo(resposta.NomeArquivo), proc);
    // The same processed event is available in the reply that the service keeps, not only in the
    // batch.
    EXPECT_EQ(servico.EventoRetorno().retEvento[0].RetInfEvento.XML, proc);

    // Read back as the application does after a cancellation.
    TEventoNFe lido;
    ASSERT_TRUE(lido.LerXMLFromString(proc));
    EXPECT_EQ(lido.Evento[0].InfEvento.id, id);
    EXPECT_EQ(lido.Evento[0].InfEvento.chNFe, nota.chave);
    // The reader turns the entity back into a plain ampersand; the accents do not come back,
    // because they were gone before signing.
    EXPECT_EQ(lido.Evento[0].InfEvento.detEvento.xJust, "Troca & devolucao pedida pelo cliente");
    EXPECT_EQ(lido.Evento[0].RetInfEvento.cStat, 135);
    EXPECT_EQ(lido.Evento[0].RetInfEvento.nProt, resposta.nProt);

    // The log entry must match as a whole. Its receipt time is taken from the event's registration
    // moment, and its version and status from the batch.
    EXPECT_NE(std::find(c.log.begin(), c.log.end(),
                        "Versão Layout: 1.00 \r\nAmbiente: 2 \r\nVersão Aplicativo: " +
                            servico.EventoRetorno().verAplic +
                            " \r\nStatus Código: 128 \r\nStatus Descrição: Lote de "
                            "Evento Processado \r\nRecebimento: " +
                            resposta.dhRegEvento.Format("DD/MM/YYYY hh:nn:ss") + " \r\n"),
              c.log.end());
    const std::vector<std::string> salvos = c.Salvos();
    EXPECT_NE(std::find(salvos.begin(), salvos.end(), "77-ped-eve.xml"), salvos.end());
    EXPECT_NE(std::find(salvos.begin(), salvos.end(), "77-eve.xml"), salvos.end());

    // Sent again: a duplicate, answered without a processed event.
    TEventoNFe outraVez;
    // Copying the event keeps key, type and sequence, so the identifier is the same and the
    // authority sees a repetition.
    outraVez.Evento.New().InfEvento = item.InfEvento;
    TNFeEnvEvento reenvio(c.nfe, outraVez);
    // Executar is true because the batch was processed, although its only event was refused with
    // 573. Callers have to look at the status of each event.
    ASSERT_TRUE(reenvio.Executar());
    EXPECT_EQ(outraVez.Evento[0].RetInfEvento.cStat, 573);
    EXPECT_EQ(outraVez.Evento[0].RetInfEvento.XML, "");
    EXPECT_EQ(outraVez.Evento[0].RetInfEvento.NomeArquivo, "");
}

// An NF-e, since the authority takes a correction letter of no NFC-e, and the letter first,
// since it takes none of a cancelled document; a second cancellation is refused (a
// cancellation is its type's first event).
TEST_F(EventoComAutoridade, EventsOnOneKeyEachGetTheirOwnAnswerAndDetailSchema) {
    const TAutorizada nota = Autorizar(102, 55);
    // With saving off the processed events are still built in memory, but their file names stay
    // empty, as checked below.
    c.nfe.Configuracoes().Arquivos().Salvar = false;
    // Cancelar fills in a complete cancellation, which is then turned into a correction letter by
    // changing its type and adding the text. This is done before further events are added to the
    // batch.
    TInfEvento& correcao = Cancelar(nota, 1);
    correcao.tpEvento = teCCe;
    correcao.detEvento.xCorrecao = "Descrição do produto corrigida";
    Cancelar(nota, 1);
    Cancelar(nota, 2);
    ASSERT_TRUE(servico.Executar()) << servico.Msg();

    const std::vector<int> codigos = {lote.Evento[0].RetInfEvento.cStat, lote.Evento[1].RetInfEvento.cStat,
                                      lote.Evento[2].RetInfEvento.cStat};
    // The answers must land on their own items in the order sent: letter registered, first
    // cancellation registered, second one refused with 594.
    EXPECT_EQ(codigos, (std::vector<int>{135, 135, 594}));
    EXPECT_NE(lote.Evento[0].RetInfEvento.nProt, lote.Evento[1].RetInfEvento.nProt);
    // The processed form follows the event's type, so the cancellation and the letter are each
    // checked against a different schema.
    EXPECT_EQ(ErrosDeSchema(lote.Evento[1].RetInfEvento.XML, "procEventoCancNFe_v1.00.xsd"), "");
    EXPECT_EQ(ErrosDeSchema(lote.Evento[0].RetInfEvento.XML, "procCCeNFe_v1.00.xsd"), "");
    EXPECT_EQ(VerificarComXmlsec1(lote.Evento[0].RetInfEvento.XML), "");
    EXPECT_EQ(lote.Evento[2].RetInfEvento.XML, "");
    for (const TInfEventoCollectionItem& item : lote.Evento) EXPECT_EQ(item.RetInfEvento.NomeArquivo, "");
    for (const std::string& evento : Eventos(servico.DadosMsg())) EXPECT_EQ(VerificarComXmlsec1(evento), "");
}

// An NF-e, which may be cancelled late (São Paulo takes no late cancellation of an NFC-e).
TEST_F(EventoComAutoridade, ALateCancellationIsRegisteredAndStoredToo) {
    const TAutorizada nota = Autorizar(103, 55);
    autoridade_->AvancarRelogio(25h);
    // Both clocks have to agree: the authority is moved 25 hours on, and the event's moment by the
    // same 25 * 3600 = 90000 seconds. The answer is then 155 instead of the usual 135.
    Cancelar(nota).dhEvento = TDateTime::Now().AddSeconds(25 * 3600);
    ASSERT_TRUE(servico.Executar()) << servico.Msg();
    EXPECT_EQ(lote.Evento[0].RetInfEvento.cStat, 155);
    EXPECT_EQ(ErrosDeSchema(lote.Evento[0].RetInfEvento.XML, "procEventoCancNFe_v1.00.xsd"), "");
}

TEST_F(EventoComAutoridade, EveryFormOfTheResultElementIsReadAlike) {
    int numero = 110;
    for (TTipoFalha forma : {TTipoFalha::ResultadoPrefixado, TTipoFalha::ResultadoEscapado}) {
        // Each form needs a document of its own (111, then 112), since a document already
        // cancelled in the first round would not give 135 again.
        const TAutorizada nota = Autorizar(++numero);
        lote.Evento.Clear();
        Cancelar(nota);
        // The altered reply is set after the authorisation and for the event service only, so the
        // document is still authorised normally.
        autoridade_->Injetar({.servico = TServico::Evento, .tipo = forma});
        ASSERT_TRUE(servico.Executar()) << numero << " " << servico.Msg();
        EXPECT_EQ(lote.Evento[0].RetInfEvento.cStat, 135) << numero;
        EXPECT_EQ(ErrosDeSchema(lote.Evento[0].RetInfEvento.XML, "procEventoCancNFe_v1.00.xsd"), "") << numero;
    }
}

TEST_F(EventoComAutoridade, ARefusedBatchGivesFalseWithTheReasonAndNoAnswer) {
    const TAutorizada nota = Autorizar(120);
    Cancelar(nota);
    autoridade_->Injetar({.servico = TServico::Evento, .tipo = TTipoFalha::CStat, .cStat = 215});
    EXPECT_FALSE(servico.Executar());
    EXPECT_EQ(servico.cStat(), 215);
    EXPECT_EQ(servico.Msg(), "Rejeição: Falha no schema XML");
    // The refusal concerns the whole batch and carries no answer for the event, so the item keeps
    // status 0 and no processed event.
    EXPECT_EQ(lote.Evento[0].RetInfEvento.cStat, 0);
    EXPECT_EQ(lote.Evento[0].RetInfEvento.XML, "");

    // A reply cut in half is a failure with a reason too.
    autoridade_->Injetar({.servico = TServico::Evento, .tipo = TTipoFalha::XmlQuebrado});
    EXPECT_FALSE(servico.Executar());
    EXPECT_EQ(servico.Msg(), "Não foi possível ler a resposta do webservice.");
    EXPECT_EQ(lote.Evento[0].RetInfEvento.cStat, 0);
}

TEST_F(EventoComAutoridade, AnEventThatFailsItsSchemaIsNeverSent) {
    struct Caso {
        const char* nome;
        std::function<void(TInfEvento&)> estragar;
        std::string erro;
    };
    // The three cases fail at different points: the detail's own schema, the choice of a schema
    // for the type, and the message around the detail. The expected texts are only the beginnings,
    // since the validator's wording may follow.
    const Caso casos[] = {
        {"short justification", [](TInfEvento& e) { e.detEvento.xJust = "Curta"; },
         "Falha na validação dos dados do Evento: "},
        {"type without a schema", [](TInfEvento& e) { e.tpEvento = teEncerramento; },
         "Falha na validação da Mensagem do Evento: Schema do Evento não foi definido"},
        {"no moment", [](TInfEvento& e) { e.dhEvento = TDateTime(); }, "Falha na validação da Mensagem do Evento: "},
    };
    // Nothing gets as far as the authority here, so the fixture's key and an invented protocol are
    // enough.
    const TAutorizada nota{test::kChaveNfceTeste, "135260000000001"};
    for (const Caso& caso : casos) {
        lote.Evento.Clear();
        caso.estragar(Cancelar(nota));
        const std::string erro = test::ErroDe([&] { servico.Executar(); });
        EXPECT_TRUE(erro.starts_with(caso.erro)) << caso.nome << ": " << erro;
    }
    // This is the real proof that the checks come before sending. The status must also be back to
    // idle, although Executar left by an exception each time.
    EXPECT_EQ(PedidosDeEvento(), 0u);
    EXPECT_EQ(c.nfe.Status(), TStatusZORiNFe::stIdle);
}

// The address is chosen before the message is written, so a batch that goes no further
// still shows where it would have gone.
TEST(NFeEnvEvento, TheBatchIsRoutedByTheTypeOfItsFirstEvent) {
    test::TComponenteDeTeste c;
    // A section names model, state or national service, and environment. The addresses differ from
    // section to section, so the address found tells which section and entry were used; the
    // .invalid domain is reserved and cannot resolve.
    c.EscreverTabela(
        "[NFCe_SP_H]\nRecepcaoEvento_1.00=https://sp.invalid/evento\nEventoEPEC_1.00=https://sp.invalid/epec\n"
        "[NFCe_SVC-AN_H]\nRecepcaoEvento_1.00=https://svcan.invalid/evento\n"
        "[NFCe_SVRS_H]\nRecepcaoEvento_1.00=https://svrs.invalid/evento\n"
        "[NFCe_AN_H]\nRecepcaoEvento_1.00=https://an.invalid/evento\n"
        "[NFe_AN_H]\nRecepcaoEvento_1.00=https://an.invalid/evento-nfe\n");
    struct Caso {
        TpcnTpEvento tipo;
        TpcnTipoEmissao forma;
        TpcnModeloDF modelo;
        std::string chave, url;
    };
    // The key is built from state 35, year and month 2612, the CNPJ, model 55, series, number,
    // emission form and numeric code: 43 digits, to which the check digit is added.
    const std::string chaveNFe =
        test::ChaveComDigito(std::string("352612") + test::kCNPJTeste + "55001000000001112345678");
    std::string semChave = test::kChaveNfceTeste;
    // The last digit is moved up by one, with 9 wrapping round to 0, so the check digit is certain
    // to be wrong.
    semChave.back() = semChave.back() == '9' ? '0' : static_cast<char>(semChave.back() + 1);
    // Neighbouring cases differ in one thing. The manifestation goes to the national service for
    // both keys, but model 65 in the key picks the NFCe_AN_H section and model 55 the NFe_AN_H
    // one. For teEPECNFe with the same key, the configured model decides: moNFCe uses the state's
    // own EPEC address, moNFe the national one.
    const Caso casos[] = {
        {teCancelamento, TpcnTipoEmissao::teNormal, TpcnModeloDF::moNFCe, test::kChaveNfceTeste,
         "https://sp.invalid/evento"},
        {teCancelamento, TpcnTipoEmissao::teSVCAN, TpcnModeloDF::moNFCe, test::kChaveNfceTeste,
         "https://svcan.invalid/evento"},
        {teManifDestCiencia, TpcnTipoEmissao::teNormal, TpcnModeloDF::moNFCe, test::kChaveNfceTeste,
         "https://an.invalid/evento"},
        {teManifDestCiencia, TpcnTipoEmissao::teNormal, TpcnModeloDF::moNFCe, chaveNFe,
         "https://an.invalid/evento-nfe"},
        {teInsucessoEntregaNFe, TpcnTipoEmissao::teNormal, TpcnModeloDF::moNFCe, test::kChaveNfceTeste,
         "https://svrs.invalid/evento"},
        {teEPECNFe, TpcnTipoEmissao::teNormal, TpcnModeloDF::moNFCe, test::kChaveNfceTeste, "https://sp.invalid/epec"},
        {teEPECNFe, TpcnTipoEmissao::teNormal, TpcnModeloDF::moNFe, test::kChaveNfceTeste, "https://an.invalid/evento"},
        // The key's state and model in any of its written forms, whatever model is configured.
        {teCancelamento, TpcnTipoEmissao::teNormal, TpcnModeloDF::moNFe, std::string("NFe") + test::kChaveNfceTeste,
         "https://sp.invalid/evento"},
        {teCancelamento, TpcnTipoEmissao::teNormal, TpcnModeloDF::moNFe,
         std::string(test::kChaveNfceTeste).insert(2, "-"), "https://sp.invalid/evento"},
        {teManifDestCiencia, TpcnTipoEmissao::teNormal, TpcnModeloDF::moNFCe, "NFe" + chaveNFe,
         "https://an.invalid/evento-nfe"},
        // A text that is no key (its check digit is wrong) goes to the state its digits name; its
        // model, read at its place past the prefix, is none, so the configured one holds.
        {teCancelamento, TpcnTipoEmissao::teNormal, TpcnModeloDF::moNFCe, "NFe-" + semChave,
         "https://sp.invalid/evento"},
    };
    for (const Caso& caso : casos) {
        // The emission form and model are set before the service is made, because the component is
        // shared by the cases and still holds the values of the previous one.
        c.nfe.Configuracoes().Geral().FormaEmissao = caso.forma;
        c.nfe.Configuracoes().Geral().ModeloDF = caso.modelo;
        TEventoNFe lote;
        TInfEvento& e = lote.Evento.New().InfEvento;
        e.chNFe = caso.chave;
        e.tpEvento = caso.tipo;
        e.tpAmb = TpcnTipoAmbiente::taHomologacao;
        TNFeEnvEvento servico(c.nfe, lote);
        EXPECT_ANY_THROW(servico.Executar());  // no certificate: nothing is signed, nothing sent
        // The address, version and SOAP action must be readable after the exception, which shows
        // that they were settled before signing was tried.
        EXPECT_EQ(servico.URL(), caso.url) << TpEventoToStr(caso.tipo);
        EXPECT_EQ(servico.VersaoServico(), "1.00");
        EXPECT_EQ(servico.SoapAction(), "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4/nfeRecepcaoEvento");
    }
}

}  // namespace
}  // namespace zori
