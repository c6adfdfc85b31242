/*
 * Moves one document between its model and its XML texts, and signs, checks, saves, prints and
 * mails it. Generation copies the configuration into the writer, runs it and ends in
 * GuardarTextoGerado, which stores the text and drops a signed text that no longer matches; LerXML
 * goes the other way through the reader. Texts are made on demand: saving or mailing generates a
 * missing XML, and asking for the signed text signs. Assinar is the longest path, since an NFC-e
 * is written a second time once its digest is known. Configuration, security layer, report and
 * mail sender are reached through the collection.
 */
#include "collection/NotaFiscal.h"

#include <filesystem>

#include "collection/NotasFiscais.h"
#include "component/ZORiNFe.h"
#include "component/utilitarios/NFeWUtilitariosDFe.h"
#include "component/utilitarios/XmlDFe.h"
#include "model/NFeW.h"
#include "platform/StrUtils.h"
#include "platform/TextoXMLDocumento.h"
#include "platform/TimeZoneConf.h"

namespace zori {
namespace {

constexpr std::string_view kCRLF = "\r\n";
constexpr int cCodigoBrasil = 1058;

// The last line also gets its line break: two alerts "a" and "b" give "a", CRLF, "b", CRLF. An
// empty list gives an empty text.
std::string ListaComoTexto(const std::vector<std::string>& linhas) {
    std::string texto;
    for (const auto& linha : linhas) texto.append(linha).append(kCRLF);
    return texto;
}

// Both slash styles count as a folder, so a name written in the Windows manner also stands as it
// is in CalcularNomeArquivoCompleto.
bool TemPasta(std::string_view nome) { return nome.find_first_of("/\\") != std::string_view::npos; }

// An empty folder stays empty, because adding the slash would turn a relative name into one at the
// root. "notas" becomes "notas/", and "notas/" is left alone.
std::string ComDelimitador(std::string pasta) {
    if (!pasta.empty() && pasta.back() != '/') pasta += '/';
    return pasta;
}

}  // namespace

// Members are built in the order the header declares them, not the order written here. FColecao
// and FNFe must stay declared before the writer and the reader, which are bound to *FNFe.
NotaFiscal::NotaFiscal(TNotasFiscais& Collection2)
    : FColecao(Collection2),
      FNFe(std::make_unique<TNFe>()),
      FNFeW(std::make_unique<TNFeW>(*FNFe, TNFeWUtilitariosDFe::Instancia())),
      FNFeR(std::make_unique<TNFeR>(*FNFe)) {
    const TConfiguracoesNFe& conf = Configuracoes();
    TNFe& nfe = *FNFe;
    nfe.Ide.tpNF = TpcnTipoNFe::tnSaida;
    nfe.Ide.indPag = TpcnIndicadorPagamento::ipVista;
    nfe.Ide.verProc = "ZORiNFe";
    nfe.Emit.EnderEmit.xPais = "BRASIL";
    nfe.Emit.EnderEmit.cPais = cCodigoBrasil;
    nfe.Emit.EnderEmit.nro = "SEM NUMERO";
    nfe.Dest.EnderDest.xPais = "BRASIL";
    nfe.Dest.EnderDest.cPais = cCodigoBrasil;
    // The configured model is kept as a number, the form that Assinar compares with 65. A text
    // that does not convert gives 0.
    nfe.Ide.modelo = StrToIntDef(ModeloDFToStr(conf.Geral().ModeloDF), 0);
    nfe.infNFe.Versao = VersaoDFToDbl(conf.Geral().VersaoDF);
    nfe.Ide.tpAmb = conf.WebServices().Ambiente;
    nfe.Ide.tpEmis = conf.Geral().FormaEmissao;
    // The report is optional, so without one tpImp keeps the model's own default.
    if (const TZORiDFeDANFeReport* relatorio = Componente().DANFE()) nfe.Ide.tpImp = relatorio->TipoDANFE();
}

// The writer and the reader refer to the model, so they go first.
NotaFiscal::~NotaFiscal() {
    FNFeW.reset();
    FNFeR.reset();
    FNFe.reset();
}

TZORiNFe& NotaFiscal::Componente() const { return FColecao.ZORiNFe(); }

const TConfiguracoesNFe& NotaFiscal::Configuracoes() const { return FColecao.Configuracoes(); }

// ---- Texts ----------------------------------------------------------------------------------

void NotaFiscal::SetXMLOriginal(std::string_view AValue) {
    // The text is converted first, so that the signature test and both copies work on the same
    // bytes. An unsigned text empties FXMLAssinado, which makes the next call of XMLAssinado sign
    // again.
    FXMLOriginal = ConverteXMLtoUTF8(AValue);
    if (dfeutil::XmlEstaAssinado(FXMLOriginal))
        FXMLAssinado = FXMLOriginal;
    else
        FXMLAssinado.clear();
}

// Not a plain getter: with no signed text held it runs the whole of Assinar, which can change the
// model, write a file and raise.
const std::string& NotaFiscal::XMLAssinado() {
    if (FXMLAssinado.empty()) Assinar();
    return FXMLAssinado;
}

bool NotaFiscal::Confirmada() const { return TZORiNFe::CstatConfirmada(cStat()); }
bool NotaFiscal::Processada() const { return TZORiNFe::CstatProcessado(cStat()); }
bool NotaFiscal::Cancelada() const { return TZORiNFe::CstatCancelada(cStat()); }

std::string NotaFiscal::NumID() const { return OnlyNumber(FNFe->infNFe.ID); }

// ---- Generation and signing ------------------------------------------------------------------

void NotaFiscal::CopiarOpcoesDoEscritor() {
    const TConfiguracoesNFe& conf = Configuracoes();
    TGeradorOpcoes& opcoesGerador = FNFeW->Gerador.Opcoes;
    opcoesGerador.FormatoAlerta = conf.Geral().FormatoAlerta();
    opcoesGerador.RetirarAcentos = conf.Geral().RetirarAcentos;
    opcoesGerador.RetirarEspacos = conf.Geral().RetirarEspacos;
    opcoesGerador.IdentarXML = conf.Geral().IdentarXML;
    FNFeW->Opcoes.NormatizarMunicipios = conf.Arquivos().NormatizarMunicipios;
    FNFeW->Opcoes.PathArquivoMunicipios = conf.Arquivos().PathArquivoMunicipios;
    FNFeW->Opcoes.CamposFatObrigatorios = conf.Geral().CamposFatObrigatorios;
    FNFeW->Opcoes.ForcarGerarTagRejeicao938 = conf.Geral().ForcarGerarTagRejeicao938;
    FNFeW->Opcoes.ForcarGerarTagRejeicao906 = conf.Geral().ForcarGerarTagRejeicao906;
}

void NotaFiscal::PrepararEscritor() {
    CopiarOpcoesDoEscritor();
    const TConfiguracoesNFe& conf = Configuracoes();
    // The zone goes to an object outside this document. GerarTXT, which copies only the options,
    // therefore runs with whatever zone was assigned last.
    TimeZoneConfProcesso().Assign(conf.WebServices().TimeZoneConf);
    FNFeW->IdCSRT = conf.RespTec().IdCSRT;
    FNFeW->CSRT = conf.RespTec().CSRT;
}

void NotaFiscal::GuardarTextoGerado(const std::string& idAnterior) {
    SetXMLOriginal(FNFeW->Gerador.ArquivoFormatoXML);
    // Only the file name follows the new key; the folder is kept. "notas/old-nfe.xml" becomes
    // "notas/" plus the new key and "-nfe.xml". A name without a folder has an empty parent path,
    // so the configured folder is used instead.
    if (!NomeArq.empty() && FNFe->infNFe.ID != idAnterior)
        NomeArq = CalcularNomeArquivoCompleto("", std::filesystem::path(NomeArq).parent_path().string());
    FAlertas = ListaComoTexto(FNFeW->Gerador.ListaDeAlertas);
}

std::string NotaFiscal::GerarXML() {
    const std::string idAnterior = FNFe->infNFe.ID;
    PrepararEscritor();
    FNFeW->Opcoes.GerarTXTSimultaneamente = false;
    FNFeW->GerarXml();  // the alerts are the outcome
    GuardarTextoGerado(idAnterior);
    return FXMLOriginal;
}

// Signing changed only the signature and the QR-code group, both after infNFe: the writer
// writes just those again after the text it signed, unless its last run cannot be
// continued, and then the whole document.
void NotaFiscal::GerarXMLAposAssinatura() {
    const std::string idAnterior = FNFe->infNFe.ID;
    // When the writer cannot continue its last run, GerarXML does everything, including storing
    // the text, so nothing is left to keep here.
    if (!FNFeW->GerarXmlAposInfNFe()) {
        GerarXML();
        return;
    }
    GuardarTextoGerado(idAnterior);
}

// Not free of effects on the XML side: the run replaces XMLOriginal, and XMLAssinado is emptied
// unless the new text carries a signature.
std::string NotaFiscal::GerarTXT() {
    const std::string idAnterior = FNFe->infNFe.ID;
    CopiarOpcoesDoEscritor();
    FNFeW->Opcoes.GerarTXTSimultaneamente = true;
    FNFeW->GerarXml();
    // The flag belongs to the shared writer, so it is put back before anything else uses it;
    // otherwise a direct run of the writer would go on producing the text layout too.
    FNFeW->Opcoes.GerarTXTSimultaneamente = false;
    GuardarTextoGerado(idAnterior);
    return FNFeW->Gerador.ArquivoFormatoTXT;
}

void NotaFiscal::LerAssinaturaDoTexto() {
    // The signer adds the signature after </infNFe> and changes nothing before it: only that
    // tail is read, so neither a long document nor a text inside infNFe can stand in for it.
    const std::size_t fimInfNFe = FXMLAssinado.rfind("</infNFe>");
    // A separate reader is used so that the document's own one, FNFeR, keeps its text and current
    // group.
    TLeitor leitor;
    // Without the closing tag the whole text is searched. The test is needed because substr with
    // npos as its start would throw.
    leitor.Grupo = fimInfNFe == std::string::npos ? FXMLAssinado : FXMLAssinado.substr(fimInfNFe);
    TSignature& assinatura = FNFe->signature;
    assinatura.URI = leitor.rAtributo("Reference URI=");
    assinatura.DigestValue = leitor.rCampo(TpcnTipoCampo::tcStr, "DigestValue").Texto();
    assinatura.SignatureValue = leitor.rCampo(TpcnTipoCampo::tcStr, "SignatureValue").Texto();
    assinatura.X509Certificate = leitor.rCampo(TpcnTipoCampo::tcStr, "X509Certificate").Texto();
}

void NotaFiscal::Assinar() {
    TZORiNFe& componente = Componente();
    // Checked before anything is generated, so an exception raised here leaves the model and the
    // texts as they were.
    if (!componente.SSL().AntesDeAssinar) componente.SSL().ValidarCNPJCertificado(FNFe->Emit.CNPJCPF);

    GerarXML();
    const std::string assinado = componente.SSL().Assinar(ConverteXMLtoUTF8(FXMLOriginal), "NFe", "infNFe");
    // Both texts are the signer's output and are set directly. FXMLAssinado must be filled before
    // LerAssinaturaDoTexto, which reads the signature back from it into the model.
    FXMLAssinado = assinado;
    FXMLOriginal = assinado;
    LerAssinaturaDoTexto();

    TNFe& nfe = *FNFe;
    // Model 65 is the NFC-e. Its QR code is built with the DigestValue just read back, so it
    // cannot be made before signing, and the document has to be written again afterwards.
    if (nfe.Ide.modelo == 65) {
        // A foreign identification takes precedence. Otherwise the digits of CNPJCPF are used, so
        // "12.345-6" is passed as "123456"; with neither filled the text is empty.
        const std::string destinatario =
            !nfe.Dest.idEstrangeiro.empty() ? nfe.Dest.idEstrangeiro : Trim(OnlyNumber(nfe.Dest.CNPJCPF));
        nfe.infNFeSupl.qrCode = componente.GetURLQRCode(nfe.Ide.cUF, nfe.Ide.tpAmb, NumID(), destinatario, nfe.Ide.dEmi,
                                                        nfe.Total.ICMSTot.vNF, nfe.Total.ICMSTot.vICMS,
                                                        nfe.signature.DigestValue, nfe.infNFe.Versao);
        // The consultation address is filled only from layout 4.00; for 3.10 urlChave is left as
        // it was.
        if (nfe.infNFe.Versao >= 4.0)
            nfe.infNFeSupl.urlChave = componente.GetURLConsultaNFCe(nfe.Ide.cUF, nfe.Ide.tpAmb, nfe.infNFe.Versao);
        // The QR-code group lies outside infNFe, so the second text keeps the signature.
        GerarXMLAposAssinatura();
    }

    const TConfiguracoesNFe& conf = Configuracoes();
    // With SalvarApenasNFeProcessadas on, nothing is written at this point, as the document has
    // only been signed. A name calculated here is used for this save only and is not kept in
    // NomeArq.
    if (conf.Arquivos().Salvar && !conf.Arquivos().SalvarApenasNFeProcessadas) {
        const std::string nome = NomeArq.empty() ? CalcularNomeArquivoCompleto() : NomeArq;
        componente.Gravar(nome, FXMLAssinado, "", true);
    }
}

// ---- Checks ---------------------------------------------------------------------------------

std::string NotaFiscal::TextoNFeParaConferir() const {
    // The signed text is preferred because it is the one that carries the signature. It can differ
    // from XMLOriginal when SetXMLAssinado was used.
    const std::string& texto = FXMLAssinado.empty() ? FXMLOriginal : FXMLAssinado;
    return dfeutil::ObterDFeXML(texto, "NFe", kNameSpaceNFe);
}

void NotaFiscal::Validar() {
    TZORiNFe& componente = Componente();
    const TNFe& nfe = *FNFe;
    bool ok = false;
    const TpcnVersaoDF versao = DblToVersaoDF(ok, nfe.infNFe.Versao);
    const TpcnModeloDF modelo = StrToModeloDF(ok, std::to_string(nfe.Ide.modelo));
    // The layout picks the schema file. It depends on version, model and state together, since
    // EhAutorizacao takes all three.
    const TLayOut layout =
        TZORiNFe::EhAutorizacao(versao, modelo, nfe.Ide.cUF) ? TLayOut::LayNfeAutorizacao : TLayOut::LayNfeRecepcao;
    const std::string texto = TextoNFeParaConferir();
    std::string erro;
    bool valido = false;
    // With no NFe element there is nothing to hand to the security layer, so the document counts
    // as invalid with this message, and the failure goes through the same path as a schema error.
    if (texto.empty())
        erro = "NFe não encontrada no XML";
    else
        valido = componente.SSL().Validar(texto, componente.GerarNomeArqSchema(layout, nfe.infNFe.Versao), erro);

    if (valido) {
        // A document that passes no longer carries the error of an earlier attempt.
        FErroValidacao.clear();
        FErroValidacaoCompleto.clear();
        return;
    }
    // The short text holds the document number and the writer's alerts; the complete one adds the
    // schema's message. Both are stored before the throw, so a caller that catches the exception
    // can still read either, whichever one the exception carried.
    FErroValidacao =
        "Falha na validação dos dados da nota: " + std::to_string(nfe.Ide.nNF) + std::string(kCRLF) + FAlertas;
    FErroValidacaoCompleto = FErroValidacao + std::string(kCRLF) + erro;
    throw EZORiNFeException(Configuracoes().Geral().ExibirErroSchema ? FErroValidacaoCompleto : FErroValidacao);
}

// Unlike Validar, an invalid signature is reported by the result and ErroValidacao, not by an
// exception. A text without an NFe element is also reported as false.
bool NotaFiscal::VerificarAssinatura() {
    const std::string texto = TextoNFeParaConferir();
    std::string erro;
    bool valida = false;
    if (texto.empty())
        erro = "NFe não encontrada no XML";
    else
        valida = Componente().SSL().VerificarAssinatura(texto, erro, "infNFe");
    if (valida) {
        FErroValidacao.clear();
        FErroValidacaoCompleto.clear();
        return true;
    }
    FErroValidacao =
        "Falha na validação da assinatura da nota: " + std::to_string(FNFe->Ide.nNF) + std::string(kCRLF) + erro;
    return false;
}

// ---- Loading ----------------------------------------------------------------------------------

bool NotaFiscal::LerXML(std::string_view AXML) {
    // The text is stored before it is read, so when the reader raises, XMLOriginal already holds
    // the new text while the model may be only partly filled.
    SetXMLOriginal(AXML);
    // No entity is decoded here: the reader decodes each field once, so an escaped "<" in a
    // product text can neither cut the item list nor lose its escaping.
    std::string texto = ReplaceAll(AXML, " xmlns=\"" + std::string(kNameSpaceNFe) + "\"", "");
    // Only this copy loses the default namespace. XMLOriginal keeps it, and TextoNFeParaConferir
    // needs it there to find the NFe element by that namespace.
    FNFeR->Leitor.Arquivo = std::move(texto);
    FNFeR->LerXml();
    return true;
}

// ---- Files ------------------------------------------------------------------------------------

std::string NotaFiscal::CalcularNomeArquivo() const {
    const std::string chave = NumID();
    if (chave.empty()) throw EZORiNFeException("ID Inválido. Impossível Salvar XML");
    return chave + "-nfe.xml";
}

std::string NotaFiscal::CalcularPathArquivo() const {
    TConfiguracoesNFe& conf = FColecao.Configuracoes();
    // Without EmissaoPathNFe the date is that of the call, so saving the same document on another
    // day can lead to another folder.
    const TDateTime data = conf.Arquivos().EmissaoPathNFe ? FNFe->Ide.dEmi : TDateTime::Now();
    return ComDelimitador(conf.Arquivos().GetPathNFe(data, FNFe->Emit.CNPJCPF, FNFe->Emit.IE, FNFe->Ide.modelo));
}

std::string NotaFiscal::CalcularNomeArquivoCompleto(std::string_view NomeArquivo, std::string_view PathArquivo) const {
    // An empty name needs the key, so CalcularNomeArquivo may raise here even when a folder was
    // given.
    const std::string nome = NomeArquivo.empty() ? CalcularNomeArquivo() : std::string(NomeArquivo);
    // Decided before PathArquivo is looked at: "x/a.xml" ignores it, while "a.xml" with the folder
    // "notas" gives "notas/a.xml".
    if (TemPasta(nome)) return nome;
    const std::string pasta = PathArquivo.empty() ? CalcularPathArquivo() : ComDelimitador(std::string(PathArquivo));
    return pasta + nome;
}

bool NotaFiscal::GravarXML(std::string_view NomeArquivo, std::string_view PathArquivo) {
    // Generation comes before the name is calculated because the default name is made from the
    // key, which the writer may only set during this run.
    if (FXMLOriginal.empty()) GerarXML();
    NomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    return Componente().Gravar(NomeArq, FXMLOriginal, "", true);
}

bool NotaFiscal::GravarTXT(std::string_view NomeArquivo, std::string_view PathArquivo) {
    // The name is settled before the text is generated. Without a given name, infNFe.ID must
    // therefore already hold its digits, or CalcularNomeArquivo raises.
    NomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    return Componente().GravarTexto(std::filesystem::path(NomeArq).replace_extension(".txt").string(), GerarTXT());
}

bool NotaFiscal::GravarStream(std::stringstream& AStream) {
    if (FXMLOriginal.empty()) GerarXML();
    AStream.str("");
    // Emptying the content does not reset the stream's state. A stream already read to its end
    // would refuse the insertion below without this call.
    AStream.clear();
    AStream << FXMLOriginal;
    return true;
}

// ---- Report and mail ----------------------------------------------------------------------------

TZORiDFeDANFeReport& NotaFiscal::Relatorio() const {
    TZORiDFeDANFeReport* relatorio = Componente().DANFE();
    if (!relatorio)
        throw EZORiNFeException("Componente DA" + ModeloDFToPrefixo(Configuracoes().Geral().ModeloDF) +
                                " não associado.");
    return *relatorio;
}

void NotaFiscal::Imprimir() { Relatorio().ImprimirDANFE(FNFe.get()); }

void NotaFiscal::ImprimirPDF() { Relatorio().ImprimirDANFEPDF(FNFe.get()); }

bool NotaFiscal::ImprimirPDF(std::stringstream& AStream) {
    // Fetched before the stream is touched, so that a missing report raises while the stream still
    // has its content.
    TZORiDFeDANFeReport& relatorio = Relatorio();
    AStream.str("");
    AStream.clear();
    relatorio.ImprimirDANFEPDF(AStream, FNFe.get());
    return true;
}

void NotaFiscal::EnviarEmail(std::string_view sPara, std::string_view sAssunto,
                             const std::vector<std::string>& sMensagem, bool EnviaPDF,
                             const std::vector<std::string>& sCC, const std::vector<std::string>& Anexos,
                             const std::vector<std::string>& sReplyTo) {
    // A copy, because the caller's list is const and the PDF may have to be added to it.
    std::vector<std::string> anexos = Anexos;
    std::stringstream dados;
    // Generates the XML when there is none yet, so by the time the attachment name is built from
    // NumID below, the writer has run.
    GravarStream(dados);
    // A missing report is no error here, unlike in ImprimirPDF: the mail simply goes out without
    // the PDF.
    if (TZORiDFeDANFeReport* relatorio = Componente().DANFE(); EnviaPDF && relatorio) {
        relatorio->ImprimirDANFEPDF(FNFe.get());
        // ArquivoPDF is read only after the report has run, since it names the file made for this
        // document.
        anexos.push_back(relatorio->ArquivoPDF);
    }
    Componente().EnviarEmail(sPara, sAssunto, sMensagem, sCC, anexos, dados.str(), NumID() + "-nfe.xml", sReplyTo);
}

}  // namespace zori
