/*
 * Sends the collection's signed documents as one enviNFe batch and turns the answer into a receipt
 * or an attached protocol. InicializarServico settles the mode and checks the batch size, and the
 * service names and message then follow the layout and version chosen. TratarResposta splits on
 * LeituraAssincrona: one path keeps a receipt to be queried later, the other finds the document
 * the protocol belongs to, completes it and saves it. FSincrono affects the message, the reading
 * of the reply and the log, so it must keep its value throughout an exchange.
 */
#include "webservices/servicos/NFeRecepcao.h"

#include "component/VersaoTexto.h"
#include "platform/Base64.h"
#include "platform/Charset.h"
#include "platform/Compactacao.h"
#include "platform/StrUtils.h"
#include "platform/TextoXMLDocumento.h"
#include "webservices/integrador/ZORiIntegrador.h"
#include "webservices/mensagens/ProtocoloDocumento.h"
#include "webservices/mensagens/RespostaSoap.h"
#include "webservices/servicos/LinhasDeLog.h"

namespace zori {
namespace {

// 500 Kbytes: the longest message the authorities take, counted in characters.
constexpr std::size_t kTamanhoMaximoDadosMsg = 500 * 1024;
constexpr std::size_t kMaximoNFCe = 1;
constexpr std::size_t kMaximoNFe = 50;
constexpr std::size_t kDigitosRecibo = 15;

// Every occurrence of De, in any letter case, replaced by Para.
std::string SubstituirSemCaixa(std::string_view texto, std::string_view De, std::string_view Para) {
    // The lowered copy serves only to find positions, and the pieces are cut from the original, so
    // LowerCase must not change the length in bytes. In "<RetEnviNFe>" the 10 letters are found at
    // 1: "<" and the new name are appended, inicio becomes 11 and the final ">" is copied after
    // the loop. De must not be empty, or inicio would never advance.
    const std::string minusculo = LowerCase(texto);
    const std::string procurado = LowerCase(De);
    std::string resultado;
    std::size_t inicio = 0;
    for (std::size_t p = minusculo.find(procurado); p != std::string::npos; p = minusculo.find(procurado, inicio)) {
        resultado.append(texto.substr(inicio, p - inicio)).append(Para);
        inicio = p + procurado.size();
    }
    return resultado.append(texto.substr(inicio));
}

// The NFe element of a signed document, without anything around it (declaration, nfeProc).
std::string ElementoNFe(const NotaFiscal& nota, const std::string& assinado) {
    // The search respects letter case, so "<NFe" passes over an enclosing "<nfeProc".
    const std::size_t inicio = assinado.find("<NFe");
    // A missing start makes the end npos as well, so the single test below covers both tags.
    const std::size_t fim = inicio == std::string::npos ? inicio : assinado.find("</NFe>", inicio);
    if (fim == std::string::npos)
        throw EZORiNFeException("XML assinado do documento " + nota.NumID() + " sem o elemento NFe");
    // The 6 is the length of "</NFe>", which keeps the closing tag in the result.
    return assinado.substr(inicio, fim + 6 - inicio);
}

}  // namespace

// ---- Asynchronous reply --------------------------------------------------------------------

bool TretEnvNFe::LerXml() {
    try {
        // The search starts from the whole text, and rExtrai then narrows it to the group from
        // which the fields are read.
        Leitor.Grupo = Leitor.Arquivo;
        if (Leitor.rExtrai(1, "retEnviNFe").empty()) return false;
        using enum TpcnTipoCampo;
        versao = Leitor.rAtributo("versao", "retEnviNFe");
        bool ok = false;
        tpAmb = StrToTpAmb(ok, Leitor.rCampo(tcStr, "tpAmb").Texto());
        verAplic = Leitor.rCampo(tcStr, "verAplic").Texto();
        cStat = Leitor.rCampo(tcInt, "cStat").Inteiro();
        xMotivo = Leitor.rCampo(tcStr, "xMotivo").Texto();
        cUF = Leitor.rCampo(tcInt, "cUF").Inteiro();
        infRec.nRec = Leitor.rCampo(tcStr, "nRec").Texto();
        infRec.dhRecbto = Leitor.rCampo(tcDatHor, "dhRecbto").DataHora();
        infRec.tMed = Leitor.rCampo(tcInt, "tMed").Inteiro();
        return true;
    } catch (const std::exception&) {
        // Fields read before the failure keep their new values, so after false the object must not
        // be used as a reply. TratarAssincrono raises in that case.
        return false;
    }
}

// ---- Service -------------------------------------------------------------------------------

TNFeRecepcao::TNFeRecepcao(TZORiNFe& AOwner, TNotasFiscais& ANotasFiscais) : TNFeServicoLote(AOwner, ANotasFiscais) {
    Clear();
}

std::string TNFeRecepcao::Lote() const { return Trim(FLote); }

std::string TNFeRecepcao::Recibo() const { return Trim(FRecibo); }

void TNFeRecepcao::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusZORiNFe::stNFeRecepcao;
    FPLayout = TLayOut::LayNfeRecepcao;
    FPArqEnv = "env-lot";
    FPArqResp = "rec";
    Fversao.clear();
    FverAplic.clear();
    FxMotivo.clear();
    FRecibo.clear();
    FProtocolo.clear();
    FTMed = 0;
    FcStat = 0;
    FdhRecbto = {};
    FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
    // Both readers are replaced on each Clear. The accessors dereference these pointers without a
    // test, so Clear has to run in the constructor, and a reference obtained from NFeRetorno or
    // NFeRetornoSincrono is no longer valid after the next Clear.
    FNFeRetornoSincrono = std::make_unique<TRetConsSitNFe>(FPVersaoServico);
    FNFeRetorno = std::make_unique<TretEnvNFe>();
}

void TNFeRecepcao::InicializarServico() {
    const std::string quantidade = std::to_string(FNotasFiscais.Count());
    if (FPConfiguracoesNFe.Geral().ModeloDF == TpcnModeloDF::moNFCe) {
        // Replaces the caller's choice for good: Clear does not reset it, so a later NF-e batch
        // from the same object stays synchronous until SetSincrono(false).
        FSincrono = true;
        if (FNotasFiscais.Count() > kMaximoNFCe)
            GerarException("ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. Quantidade atual: " +
                           quantidade);
    } else if (FNotasFiscais.Count() > kMaximoNFe) {
        GerarException("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
                       quantidade);
    }
    // Comes last, so that a batch refused by an exception never reaches the common preparation.
    TNFeServicoLote::InicializarServico();
}

TLayOut TNFeRecepcao::LayoutDoLote(bool EhAutorizacao) const {
    return EhAutorizacao ? TLayOut::LayNfeAutorizacao : TLayOut::LayNfeRecepcao;
}

void TNFeRecepcao::DefinirServicoEAction() {
    // The layout decides first and the version second. Names already present in FPServico and
    // FPSoapAction survive only from 4.00 on; the two older branches overwrite them.
    if (FPLayout == TLayOut::LayNfeRecepcao) {
        FPServico = GetUrlWsd() + "NfeRecepcao2";
        FPSoapAction = FPServico;
    } else if (FVersaoDF < TpcnVersaoDF::ve400) {
        FPServico = GetUrlWsd() + "NfeAutorizacao";
        FPSoapAction = FPServico;
    } else {
        // The services table's names, when it gives them.
        if (FPServico.empty()) FPServico = GetUrlWsd() + "NFeAutorizacao4";
        if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeAutorizacaoLote";
    }
    // The suffix is added to the action just settled: "NfeAutorizacao" becomes
    // "NfeAutorizacaoLoteZip" below 4.00, and "/nfeAutorizacaoLote" becomes
    // "/nfeAutorizacaoLoteZIP" from 4.00 on. Since a filled action is kept from 4.00 on, one left
    // over from an earlier call would receive the suffix twice.
    if (FZipado) {
        FPSoapAction += FVersaoDF >= TpcnVersaoDF::ve400 ? "ZIP" : "LoteZip";
        FPBodyElement = "nfeDadosMsgZip";
    } else {
        FPBodyElement = "nfeDadosMsg";
    }
}

void TNFeRecepcao::DefinirDadosMsg() {
    std::string indicador;
    // The indicator is left out only when all three tests fail: reception layout, a model other
    // than NFC-e and a version below 3.10.
    if (FPLayout == TLayOut::LayNfeAutorizacao || FPConfiguracoesNFe.Geral().ModeloDF == TpcnModeloDF::moNFCe ||
        FVersaoDF >= TpcnVersaoDF::ve310)
        indicador = std::string("<indSinc>") + (FSincrono ? "1" : "0") + "</indSinc>";

    std::string documentos;
    for (std::size_t i = 0; i < FNotasFiscais.Count(); ++i) {
        NotaFiscal& nota = FNotasFiscais[i];
        documentos += ElementoNFe(nota, nota.XMLAssinado());
    }
    std::string mensagem = "<enviNFe xmlns=\"" + FPNFeOwner.GetNameSpaceURI() + "\" versao=\"" + FPVersaoServico +
                           "\"><idLote>" + FLote + "</idLote>" + indicador + documentos + "</enviNFe>";
    // The compressed text is a document of its own and carries a declaration. The plain message
    // goes inside the envelope, where XML allows no second declaration.
    FPDadosMsg = FZipado ? EncodeBase64(CompactarGZip(std::string(kDeclaracaoUTF8) + mensagem)) : std::move(mensagem);

    // Measures what is actually sent, so a zipped batch is judged by its Base64 text and not by
    // the XML inside. The division in the report rounds down: 512001 characters are refused and
    // shown as 500 Kbytes.
    const std::size_t tamanho = CodePointCount(FPDadosMsg);
    if (tamanho > kTamanhoMaximoDadosMsg)
        GerarException("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: " +
                       std::to_string(tamanho / 1024) + " Kbytes");
    // A receipt left from an earlier batch would otherwise be taken by GerarPrefixoArquivo as the
    // file name of this synchronous one.
    FRecibo.clear();
}

void TNFeRecepcao::DefinirDadosIntegrador() {
    TNFeWebService::DefinirDadosIntegrador();
    const auto integrador = FPNFeOwner.Integrador();
    if (!integrador) return;
    if (FNotasFiscais.Count() > 0) {
        // The integrator receives the data of the first document only, which describes the whole
        // batch when it is an NFC-e.
        const TNFe& nfe = FNotasFiscais[0].NFe();
        integrador->SetParametro("versaoDados", VersaoComDuasCasas(nfe.infNFe.Versao));
        integrador->SetParametro("NumeroNFCe", OnlyNumber(nfe.infNFe.ID));
        integrador->SetParametro("DataHoraNFCeGerado", nfe.Ide.dEmi.Format("YYYYMMDDhhnnss"));
        integrador->SetParametro("ValorNFCe", nfe.Total.ICMSTot.vNF.ToString(2));
    }
    NomearMetodoIntegrador("NfeAutorizacaoLote12", false);
}

// Not simply the opposite of FSincrono: an NF-e batch below 3.10 is read as asynchronous even when
// synchronous processing was asked for.
bool TNFeRecepcao::LeituraAssincrona() const {
    return !FSincrono ||
           (FPConfiguracoesNFe.Geral().ModeloDF == TpcnModeloDF::moNFe && FVersaoDF < TpcnVersaoDF::ve310);
}

bool TNFeRecepcao::TratarResposta() {
    FPRetWS = SepararResultado(FPRetornoWS,
                               {"nfeAutorizacaoLoteResult", "nfeAutorizacaoResult", "nfeAutorizacaoLoteZipResult",
                                "nfeResultMsg", "nfeResultMsgZip", "nfeRecepcaoLote2Result"});
    VerificarSemResposta();
    return LeituraAssincrona() ? TratarAssincrono() : TratarSincrono();
}

bool TNFeRecepcao::TratarAssincrono() {
    TretEnvNFe& retorno = *FNFeRetorno;
    retorno.Leitor.Arquivo = ResultadoParaLeitura(FPRetWS);
    if (!retorno.LerXml()) throw EZORiDFeException("Não foi possível ler a resposta do webservice: retEnviNFe");
    // The fields are copied before the status is judged, so a refused batch still shows its code
    // and reason.
    Fversao = retorno.versao;
    FTpAmb = retorno.tpAmb;
    FverAplic = retorno.verAplic;
    FcStat = retorno.cStat;
    FxMotivo = retorno.xMotivo;
    FdhRecbto = retorno.infRec.dhRecbto;
    FTMed = retorno.infRec.tMed;
    FcUF = retorno.cUF;
    FPMsg = FxMotivo;
    FRecibo = retorno.infRec.nRec;
    return FcStat == 103;
}

bool TNFeRecepcao::TratarSincrono() {
    // The synchronous answer is read as a situation reply under that root's name.
    std::string texto = FPRetWS;
    // Replacing every occurrence renames the opening and closing tags together. The work is done
    // on a copy, so FPRetWS keeps the answer under its own root name.
    if (ContainsText(texto, "retEnviNFe"))
        texto = SubstituirSemCaixa(texto, "retEnviNFe", "retConsSitNFe");
    else if (ContainsText(texto, "retConsReciNFe"))
        texto = SubstituirSemCaixa(texto, "retConsReciNFe", "retConsSitNFe");
    TRetConsSitNFe& retorno = *FNFeRetornoSincrono;
    retorno.XmlRetorno = ResultadoParaLeitura(texto);
    if (!retorno.LerXml()) throw EZORiDFeException("Não foi possível ler a resposta do webservice: " + retorno.Erro());

    Fversao = retorno.versao;
    FTpAmb = retorno.tpAmb;
    FverAplic = retorno.verAplic;
    FcUF = retorno.cUF;
    FdhRecbto = retorno.dhRecbto;
    FRecibo = retorno.nRec;
    const TProcDFe& protocolo = retorno.protNFe;
    // The document's own result takes precedence over the batch's: batch 104 with protocol 539
    // gives FcStat 539, while a reply without a protocol status falls back to the batch's code.
    // The reason text is chosen separately, by whether the protocol has one.
    FcStat = protocolo.cStat > 0 ? protocolo.cStat : retorno.cStat;
    FxMotivo = protocolo.xMotivo.empty() ? retorno.xMotivo : protocolo.xMotivo;
    FPMsg = FxMotivo;

    // Too busy to answer at once: the receipt query follows, as after an asynchronous batch.
    if (retorno.cStat == 103 && !Recibo().empty()) return true;
    // Tests the reply's own status, because FcStat may already hold the protocol's.
    if (retorno.cStat != 104 || !TZORiNFe::CstatProcessado(protocolo.cStat)) return false;
    // Stored before the document is looked up, so the number remains available even if
    // AnexarProtocolo finds no match.
    FProtocolo = protocolo.nProt;
    return AnexarProtocolo();
}

bool TNFeRecepcao::AnexarProtocolo() {
    const TRetConsSitNFe& retorno = *FNFeRetornoSincrono;
    const TProcDFe& protocolo = retorno.protNFe;
    NotaFiscal* nota = NotaDaChave(FNotasFiscais, protocolo.chDFe);
    if (nota == nullptr) {
        // Only FPMsg is replaced; FxMotivo keeps the authority's own text.
        FPMsg = "Protocolo " + protocolo.nProt + " recebido para a chave " + protocolo.chDFe +
                ", que não é de nenhuma NF-e do lote";
        return false;
    }
    // Done before the document is touched, so a digest that raises leaves it without the protocol
    // and unsaved.
    if (FPConfiguracoesNFe.Geral().ValidarDigest) ConferirDigest(*nota, protocolo.digVal, false);

    TGeradorOpcoes opcoes;
    AjustarOpcoes(opcoes);
    MontarNFeProc(*nota, nota->XMLAssinado(), retorno.XMLprotNFe, FPVersaoServico, opcoes);
    TProcNFe& registro = nota->NFe().procNFe;
    CopiarProtocolo(protocolo, registro);
    // Set after CopiarProtocolo so that the environment and application version of the reply
    // stand, whatever was copied. Saving comes last, once the record is complete.
    registro.tpAmb = retorno.tpAmb;
    registro.verAplic = retorno.verAplic;
    SalvarNFeProcessada(FPNFeOwner, *nota);
    return true;
}

// Takes its values from the reader objects and not from the service's fields, so it can report the
// batch's receipt and the queried key as they were read.
std::string TNFeRecepcao::GerarMsgLog() {
    TLinhasDeLog log;
    if (FSincrono) {
        const TRetConsSitNFe& retorno = *FNFeRetornoSincrono;
        log("Versão Layout", retorno.versao)("Ambiente", TpAmbToStr(retorno.tpAmb))("Versão Aplicativo",
                                                                                    retorno.verAplic);
        log("Status Código", retorno.protNFe.cStat)("Status Descrição", retorno.protNFe.xMotivo);
        log("UF", CUFtoUF(retorno.cUF))("dhRecbto", DataHoraDoLog(retorno.dhRecbto))("chNFe", retorno.chNFe);
        return log.Texto();
    }
    const TretEnvNFe& retorno = *FNFeRetorno;
    log("Versão Layout", retorno.versao)("Ambiente", TpAmbToStr(retorno.tpAmb))("Versão Aplicativo", retorno.verAplic);
    log("Status Código", retorno.cStat)("Status Descrição", retorno.xMotivo)("UF", CUFtoUF(retorno.cUF));
    log("Recibo", retorno.infRec.nRec)("Recebimento", DataHoraDoLog(retorno.infRec.dhRecbto));
    log("Tempo Médio", retorno.infRec.tMed);
    return log.Texto();
}

std::string TNFeRecepcao::GerarPrefixoArquivo() {
    if (LeituraAssincrona()) return Lote();
    // The receipt comes from the answer and would become part of a file name, so it has to pass
    // this check first. The method also changes FPArqResp, so the result depends on when it is
    // called: while FRecibo is still empty, a synchronous exchange gets the batch number and
    // "pro-lot".
    if (NomeSeguroDaResposta(Recibo(), kDigitosRecibo)) {
        FPArqResp = "pro-rec";
        return Recibo();
    }
    FPArqResp = "pro-lot";
    return Lote();
}

}  // namespace zori
