// The document report linked to the component the application drives: the link both ways,
// the documents the report reads, and every print operation of the component, of its
// collection and of its documents, without a report (the error each raises) and with one
// (the report operation each calls, with which document).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "component/ZORiDFeDANFeReport.h"
#include "component/ZORiMail.h"
#include "tests/webservices/ServicosComAutoridade.h"
#include "webservices/ZORiNFeCompleto.h"

namespace zori {
namespace {

using test::ErroDe;
using test::NfceDeAgora;
using test::NfceDeTeste;

// The recorder only assigns these two names to ArquivoPDF and creates no file. They differ so that
// the e-mail test can tell which operation's PDF was attached.
constexpr const char* kPdfDocumento = "/pdf/documento.pdf";
constexpr const char* kPdfEvento = "/pdf/evento.pdf";

// The defaulted comparison takes documento by address, so an expected call must point at the very
// document in the collection; an equal copy would not match. Gravar and the tests fill the fields
// by position, so their order matters.
struct TChamada {
    std::string operacao;
    const TNFe* documento = nullptr;
    bool fluxo = false;
    // The report's Cancelada as it stood during the call. It has to be copied then, because the
    // flag is expected to be false again once the operation returns.
    bool cancelada = false;
    bool operator==(const TChamada&) const = default;
};

std::ostream& operator<<(std::ostream& s, const TChamada& c) {
    return s << c.operacao << (c.documento ? "(documento" : "(todos") << (c.fluxo ? ", fluxo" : "")
             << (c.cancelada ? ", cancelada" : "") << ")";
}

// A report that records every operation it is asked for. The PDF operations name their file
// in ArquivoPDF, or write a mark into the stream.
class TDANFeGravador : public TZORiDFeDANFeReport {
public:
    std::string ClassName() const override { return "TDANFeGravador"; }
    void ImprimirDANFE(const TNFe* ANFe) override { Gravar("ImprimirDANFE", ANFe); }
    void ImprimirDANFEResumido(const TNFe* ANFe) override { Gravar("ImprimirDANFEResumido", ANFe); }
    void ImprimirDANFEPDF(const TNFe* ANFe) override {
        Gravar("ImprimirDANFEPDF", ANFe);
        ArquivoPDF = kPdfDocumento;
    }
    // Shares its recorded name with the file form above, so only fluxo tells the two apart. It
    // leaves ArquivoPDF as it was.
    void ImprimirDANFEPDF(std::ostream& AStream, const TNFe* ANFe) override {
        Gravar("ImprimirDANFEPDF", ANFe, true);
        AStream << "%PDF";
    }
    void ImprimirDANFEResumidoPDF(const TNFe* ANFe) override { Gravar("ImprimirDANFEResumidoPDF", ANFe); }
    void ImprimirDANFEResumidoPDF(std::ostream& AStream, const TNFe* ANFe) override {
        Gravar("ImprimirDANFEResumidoPDF", ANFe, true);
        AStream << "%PDF";
    }
    void ImprimirEVENTO(const TNFe* ANFe) override { Gravar("ImprimirEVENTO", ANFe); }
    using TZORiDFeDANFeReport::ImprimirEVENTOPDF;
    // Declaring this override would by itself hide other inherited overloads of the same name; the
    // using-declaration before it keeps them callable on this class.
    void ImprimirEVENTOPDF(const TNFe* ANFe) override {
        Gravar("ImprimirEVENTOPDF", ANFe);
        ArquivoPDF = kPdfEvento;
    }
    void ImprimirINUTILIZACAO(const TNFe* ANFe) override { Gravar("ImprimirINUTILIZACAO", ANFe); }
    using TZORiDFeDANFeReport::ImprimirINUTILIZACAOPDF;
    void ImprimirINUTILIZACAOPDF(const TNFe* ANFe) override { Gravar("ImprimirINUTILIZACAOPDF", ANFe); }

    // Calls in the order they came. It grows until a test clears it, so a test expecting an exact
    // list clears it first.
    std::vector<TChamada> chamadas;

private:
    // Reads Cancelada from the report at the moment of the call instead of taking it as an
    // argument, so every operation records it alike.
    void Gravar(const char* operacao, const TNFe* documento, bool fluxo = false) {
        chamadas.push_back({operacao, documento, fluxo, Cancelada});
    }
};

// A mail sender that keeps the attachments of the last message.
class TCorreioDeTeste : public TZORiMail {
public:
    // Emptied here and in ClearAttachments, so whichever of the two the sending code uses, the
    // list starts afresh with each message.
    void Clear() override { arquivos.clear(); }
    void AddAddress(std::string_view) override {}
    void AddCC(std::string_view) override {}
    void AddBCC(std::string_view) override {}
    void AddReplyTo(std::string_view) override {}
    void SetSubject(std::string_view) override {}
    void SetBody(std::string_view) override {}
    void SetAltBody(std::string_view) override {}
    void ClearAttachments() override { arquivos.clear(); }
    // Copies the text, since the view need not outlive the call.
    void AddAttachmentFile(std::string_view c) override { arquivos.emplace_back(c); }
    void AddAttachmentData(std::string_view, std::string_view) override {}
    void Send() override {}
    std::vector<std::string> arquivos;
};

// Holds a component with one coupon loaded and a report that is not linked yet: each test that
// wants the link makes it. No authority is involved, as nothing here is sent.
class ZORiNFeDANFeTest : public ::testing::Test {
protected:
    ZORiNFeDANFeTest() { c.nfe.NotasFiscais().LoadFromString(NfceDeTeste({})); }

    NotaFiscal& Nota() { return c.nfe.NotasFiscais()[0]; }

    test::TComponenteDeTesteDe<TZORiNFeCompleto> c;
    // Declared after the component and so destroyed before it, which exercises the report's own
    // unlinking whenever a test leaves the two linked.
    TDANFeGravador relatorio;
};

// ---- The link ---------------------------------------------------------------------------------

TEST(DANFeDoComponente, TheLinkGoesBothWaysAndEndsWithEitherSide) {
    TZORiNFeCompleto a, b;
    // A component of the base type, which has no documents to print; the report must refuse it and
    // keep the link it already has.
    TZORiDFe semDocumentos;
    {
        TDANFeGravador r;
        a.SetDANFE(&r);
        EXPECT_EQ(r.ZORiNFe(), &a);

        // Linking to b must also release a, or two components would point at a report that knows
        // only one of them.
        r.SetZORiNFe(&b);  // from the report's side
        EXPECT_EQ(b.DANFE(), &r);
        EXPECT_EQ(a.DANFE(), nullptr);
        EXPECT_EQ(ErroDe([&] { r.SetZORiNFe(&semDocumentos); }), "ZORiDANFE.NFE deve ser do tipo TZORiNFe");
        EXPECT_EQ(b.DANFE(), &r);

        b.SetDANFE(nullptr);
        EXPECT_EQ(r.ZORiNFe(), nullptr);
        // Linked again so that the report is destroyed at the end of the block while a still
        // points to it.
        a.SetDANFE(&r);
    }
    EXPECT_EQ(a.DANFE(), nullptr) << "a destroyed report leaves no link behind";

    TDANFeGravador r;
    {
        // The reverse order: the component ends first and must clear the pointer held by the
        // report that survives it.
        TZORiNFeCompleto temporario;
        temporario.SetDANFE(&r);
    }
    EXPECT_EQ(r.ZORiNFe(), nullptr) << "nor a destroyed component";
}

// The old report is destroyed after its replacement is linked. If its end cleared the component's
// pointer without regard to whose it was, the link to novo would be lost.
TEST(DANFeDoComponente, AReplacedReportIsUnlinkedAndItsEndLeavesTheNewLinkAlone) {
    TZORiNFeCompleto nfe;
    TDANFeGravador novo;
    {
        TDANFeGravador antigo;
        nfe.SetDANFE(&antigo);
        nfe.SetDANFE(&novo);
        EXPECT_EQ(antigo.ZORiNFe(), nullptr);
        EXPECT_EQ(novo.ZORiNFe(), &nfe);
    }
    EXPECT_EQ(nfe.DANFE(), &novo);
}

TEST(DANFeDoComponente, ThePdfFolderFollowsTheSaveFolderRuleForTheCollectionsDocuments) {
    quiravel::test::TempFolder pasta;
    const std::string base = pasta.Path().string();
    TZORiNFeCompleto nfe;
    TArquivosConfNFe& arquivos = nfe.Configuracoes().Arquivos();
    arquivos.SepararPorCNPJ = true;
    arquivos.SetSepararPorMes(true);
    arquivos.AdicionarLiteral = true;
    arquivos.EmissaoPathNFe = true;

    TZORiDFeDANFeReport r;
    r.UsaSeparadorPathPDF = true;
    r.SetPathPDF(base);
    EXPECT_EQ(r.PathPDF(), base + "/") << "no linked component";
    nfe.SetDANFE(&r);
    EXPECT_EQ(r.PathPDF(), base + "/") << "a component without documents";

    // The two documents differ only in model, so any change in the path between them comes from
    // the index chosen below.
    for (int modelo : {55, 65}) {
        TNFe& doc = nfe.NotasFiscais().Add().NFe();
        doc.Emit.CNPJCPF = "12345678000195";
        doc.Ide.modelo = modelo;
        doc.Ide.dEmi = TDateTime::Encode(2024, 3, 15, 10, 0, 0);
    }
    // The parts follow the base in order: issuer's CNPJ, year and month of emission (15 March 2024
    // gives 202403), then the literal for the model, NFe for 55 and NFCe for 65.
    EXPECT_EQ(r.PathPDF(), base + "/12345678000195/202403/NFe/");
    r.IndexImpressaoIndividual = 1;
    EXPECT_EQ(r.PathPDF(), base + "/12345678000195/202403/NFCe/");
    // Nothing in the test creates this folder, so asking for the path has to create it.
    EXPECT_TRUE(std::filesystem::is_directory(r.PathPDF()));
}

TEST(DANFeDoComponente, ANewDocumentTakesThePrintFormOfTheLinkedReport) {
    TZORiNFeCompleto nfe;
    // Taken before any report is linked. The print form is set when a document is added, so this
    // first document must still hold this value at the end.
    const TpcnTipoImpressao semRelatorio = nfe.NotasFiscais().Add().NFe().Ide.tpImp;
    TDANFeGravador r;
    r.SetTipoDANFE(TpcnTipoImpressao::tiNFCe);
    nfe.SetDANFE(&r);
    EXPECT_EQ(nfe.NotasFiscais().Add().NFe().Ide.tpImp, TpcnTipoImpressao::tiNFCe);
    EXPECT_EQ(nfe.NotasFiscais()[0].NFe().Ide.tpImp, semRelatorio) << "a document made before keeps its own";
}

// ---- The print operations -------------------------------------------------------------------

struct TOperacao {
    const char* nome;
    // Operations without a stream ignore the second argument; one signature lets a single loop run
    // them all.
    std::function<void(TZORiNFeCompleto&, std::stringstream&)> executar;
    // Without a report: the message; with one: the call it makes (documento: the first
    // document's model, else none).
    const char* semRelatorio;
    // The name the recorder stores, which can differ from the operation called: ImprimirCancelado
    // arrives as ImprimirDANFE with cancelada set.
    const char* chamada;
    // A flag and not a pointer, because the table is built once and shared by tests whose
    // documents live at different addresses.
    bool documento = false;
    bool fluxo = false;
    bool cancelada = false;
};

constexpr const char* kSemDANFE = "Componente DANFE não associado.";
// Raised by a document while the configuration is for NFC-e. With moNFe the text says "DANFe",
// which differs from the collection's "DANFE" in its last letter's case.
constexpr const char* kSemDANFCe = "Componente DANFCe não associado.";

const std::vector<TOperacao>& Operacoes() {
    // The trailing values are documento, fluxo and cancelada in that order, so "false, true" means
    // a stream call for the whole collection.
    static const std::vector<TOperacao> operacoes = {
        {"ImprimirEvento", [](auto& n, auto&) { n.ImprimirEvento(); }, kSemDANFE, "ImprimirEVENTO"},
        {"ImprimirEventoPDF", [](auto& n, auto&) { n.ImprimirEventoPDF(); }, kSemDANFE, "ImprimirEVENTOPDF"},
        {"ImprimirInutilizacao", [](auto& n, auto&) { n.ImprimirInutilizacao(); }, kSemDANFE, "ImprimirINUTILIZACAO"},
        {"ImprimirInutilizacaoPDF", [](auto& n, auto&) { n.ImprimirInutilizacaoPDF(); }, kSemDANFE,
         "ImprimirINUTILIZACAOPDF"},
        {"TNotasFiscais::Imprimir", [](auto& n, auto&) { n.NotasFiscais().Imprimir(); }, kSemDANFE, "ImprimirDANFE"},
        {"TNotasFiscais::ImprimirCancelado", [](auto& n, auto&) { n.NotasFiscais().ImprimirCancelado(); }, kSemDANFE,
         "ImprimirDANFE", false, false, true},
        {"TNotasFiscais::ImprimirResumido", [](auto& n, auto&) { n.NotasFiscais().ImprimirResumido(); }, kSemDANFE,
         "ImprimirDANFEResumido"},
        {"TNotasFiscais::ImprimirPDF", [](auto& n, auto&) { n.NotasFiscais().ImprimirPDF(); }, kSemDANFE,
         "ImprimirDANFEPDF"},
        {"TNotasFiscais::ImprimirPDF(fluxo)", [](auto& n, auto& s) { n.NotasFiscais().ImprimirPDF(s); }, kSemDANFE,
         "ImprimirDANFEPDF", false, true},
        {"TNotasFiscais::ImprimirResumidoPDF", [](auto& n, auto&) { n.NotasFiscais().ImprimirResumidoPDF(); },
         kSemDANFE, "ImprimirDANFEResumidoPDF"},
        {"TNotasFiscais::ImprimirResumidoPDF(fluxo)", [](auto& n, auto& s) { n.NotasFiscais().ImprimirResumidoPDF(s); },
         kSemDANFE, "ImprimirDANFEResumidoPDF", false, true},
        {"NotaFiscal::Imprimir", [](auto& n, auto&) { n.NotasFiscais()[0].Imprimir(); }, kSemDANFCe, "ImprimirDANFE",
         true},
        {"NotaFiscal::ImprimirPDF", [](auto& n, auto&) { n.NotasFiscais()[0].ImprimirPDF(); }, kSemDANFCe,
         "ImprimirDANFEPDF", true},
        {"NotaFiscal::ImprimirPDF(fluxo)", [](auto& n, auto& s) { EXPECT_TRUE(n.NotasFiscais()[0].ImprimirPDF(s)); },
         kSemDANFCe, "ImprimirDANFEPDF", true, true},
    };
    return operacoes;
}

TEST_F(ZORiNFeDANFeTest, WithoutAReportEachPrintOperationRaisesItsMessageAndLeavesTheStreamAlone) {
    for (const TOperacao& op : Operacoes()) {
        // Starts with text because a document's stream form discards earlier content: the missing
        // report must be noticed before that happens.
        std::stringstream fluxo("anterior");
        EXPECT_EQ(ErroDe([&] { op.executar(c.nfe, fluxo); }), op.semRelatorio) << op.nome;
        EXPECT_EQ(fluxo.str(), "anterior") << op.nome;
    }
    EXPECT_TRUE(relatorio.chamadas.empty());

    // A document names the configured model's report.
    c.nfe.Configuracoes().Geral().ModeloDF = TpcnModeloDF::moNFe;
    EXPECT_EQ(ErroDe([&] { Nota().Imprimir(); }), "Componente DANFe não associado.");
}

TEST_F(ZORiNFeDANFeTest, TheComponentsOwnOperationsGoThroughTheErrorConvention) {
    // With errors handled, a failure becomes a log line, so the two calls below need no wrapper;
    // an exception escaping either would fail the test.
    c.tratarErros = true;
    c.nfe.ImprimirEvento();
    c.nfe.ImprimirInutilizacaoPDF();
    EXPECT_EQ(std::count(c.log.begin(), c.log.end(), std::string("ERRO: ") + kSemDANFE), 2);
}

TEST_F(ZORiNFeDANFeTest, WithAReportEachPrintOperationCallsTheReportsOperationOfItsKind) {
    c.nfe.SetDANFE(&relatorio);
    for (const TOperacao& op : Operacoes()) {
        relatorio.chamadas.clear();
        std::stringstream fluxo("anterior");
        // The text ErroDe gives when nothing was raised.
        EXPECT_EQ(ErroDe([&] { op.executar(c.nfe, fluxo); }), "(nada lançado)") << op.nome;
        const TChamada esperada{op.chamada, op.documento ? &Nota().NFe() : nullptr, op.fluxo, op.cancelada};
        EXPECT_EQ(relatorio.chamadas, std::vector<TChamada>{esperada}) << op.nome;
        // ImprimirCancelado must put the flag back, or every later print would come out marked as
        // cancelled.
        EXPECT_FALSE(relatorio.Cancelada) << op.nome;
    }
    // A document's stream holds only its PDF; the collection's stream is written on.
    std::stringstream fluxo("anterior");
    // A stringstream built from text writes from its start, so without clearing, the four
    // characters of the mark would leave "%PDFrior".
    Nota().ImprimirPDF(fluxo);
    EXPECT_EQ(fluxo.str(), "%PDF");
}

TEST_F(ZORiNFeDANFeTest, EMailsCarryThePdfOfTheLinkedReportWhenOneIsAskedFor) {
    auto correio = std::make_shared<TCorreioDeTeste>();
    c.nfe.SetMAIL(correio);
    c.nfe.SetDANFE(&relatorio);
    Nota().EnviarEmail("a@b", "NFC-e", {}, false, {}, {"/anexo.txt"});
    EXPECT_EQ(correio->arquivos, std::vector<std::string>{"/anexo.txt"});
    Nota().EnviarEmail("a@b", "NFC-e", {}, true, {}, {"/anexo.txt"});
    // The caller's files come first and the PDF last. The file of the previous message is not
    // repeated, so the list was emptied in between.
    EXPECT_EQ(correio->arquivos, (std::vector<std::string>{"/anexo.txt", kPdfDocumento}));

    TInfEvento& evento = c.nfe.EventoNFe().Evento.New().InfEvento;
    // The event carries the key of the loaded document, which ties the two together.
    evento.chNFe = Nota().NumID();
    evento.tpEvento = TpcnTpEvento::teCancelamento;
    c.nfe.EnviarEmailEvento("a@b", "Cancelamento", {}, {}, {"/anexo.txt"});
    EXPECT_EQ(correio->arquivos, (std::vector<std::string>{"/anexo.txt", kPdfEvento}));

    // Without a report a document's e-mail goes without the PDF; the events' e-mail reports
    // the missing report first.
    c.nfe.SetDANFE(nullptr);
    // The PDF is asked for and no other file is given, so an empty list shows both that it was
    // left out and that the previous attachments are gone.
    Nota().EnviarEmail("a@b", "NFC-e", {}, true);
    EXPECT_TRUE(correio->arquivos.empty());
    EXPECT_EQ(ErroDe([&] { c.nfe.EnviarEmailEvento("a@b", "Cancelamento"); }), kSemDANFE);
}

// ---- Enviar with Imprimir -------------------------------------------------------------------

class EnviarEImprimir : public test::ServicosComAutoridadeDe<TZORiNFeCompleto> {
protected:
    TDANFeGravador relatorio;
};

TEST_F(EnviarEImprimir, TheConfirmedDocumentsArePrintedOnlyWhenAskedAndAReportIsLinked) {
    TNotasFiscais& notas = c.nfe.NotasFiscais();
    notas.LoadFromString(NfceDeTeste(NfceDeAgora(1)));
    // Each send that should succeed uses a new coupon number, since the authority refuses one it
    // has already authorised.
    ASSERT_TRUE(c.nfe.Enviar("1", true, true, false)) << "no report: nothing to print, nothing raised";

    c.nfe.SetDANFE(&relatorio);
    notas.Clear();
    notas.LoadFromString(NfceDeTeste(NfceDeAgora(2)));
    ASSERT_TRUE(c.nfe.Enviar("2", false, true, false));
    EXPECT_TRUE(relatorio.chamadas.empty());

    notas.Clear();
    notas.LoadFromString(NfceDeTeste(NfceDeAgora(3)));
    ASSERT_TRUE(c.nfe.Enviar("3", true, true, false)) << c.nfe.WebServices().Enviar().Msg();
    ASSERT_TRUE(notas[0].Confirmada());
    // The expected call names the document itself, not null: printing after a send goes document
    // by document.
    EXPECT_EQ(relatorio.chamadas, (std::vector<TChamada>{TChamada{"ImprimirDANFE", &notas[0].NFe()}}));

    // A document the authority refused (the same number again) is not printed.
    relatorio.chamadas.clear();
    notas.Clear();
    notas.LoadFromString(NfceDeTeste(NfceDeAgora(3)));
    // The refusal would otherwise be raised; handled, it comes back as false, and the document's
    // state can then be checked.
    c.tratarErros = true;
    EXPECT_EQ(ErroDe([&] { EXPECT_FALSE(c.nfe.Enviar("4", true, true, false)); }), "(nada lançado)");
    EXPECT_FALSE(notas[0].Confirmada()) << notas[0].cStat();
    EXPECT_TRUE(relatorio.chamadas.empty());
}

}  // namespace
}  // namespace zori
