/*
 * Builds the distribution request, reads the answer and files its documents. DefinirURL settles
 * the layout version that DefinirDadosMsg then writes into a TDistDFeInt message, so the URL step
 * has to come first. TratarResposta loads the answer into FretDistDFeInt and hands its items one
 * by one to NomearESalvar, which takes a name from the kNomes table and a folder from
 * GerarPathDistribuicao, and writes the file if the settings allow. The reader object and
 * FListaArqs hold the outcome until Clear replaces them, while the public inputs survive it.
 */
#include "webservices/servicos/DistribuicaoDFe.h"

#include <filesystem>

#include "platform/StrUtils.h"
#include "webservices/mensagens/RespostaSoap.h"

namespace zori {
namespace {

using enum TpcnTipoCampo;

// An NSU as the request writes it: 15 digits, 0 for a text that is no number.
std::string NsuComQuinzeDigitos(std::string_view nsu) { return IntToStrZero(StrToInt64Def(nsu, 0), 15); }

// How each of the four NF-e forms is named: the digits that make its name and how many
// they must be, followed by the form's suffix.
struct TNomeDoDocumento {
    TSchemaDFe schema;
    std::string (*digitos)(const TdocZipCollectionItem&);
    std::size_t quantidade;
    std::string_view sufixo;
};

std::string ChaveDoDocumento(const TdocZipCollectionItem& item) { return item.resDFe.chDFe; }

// Joins a 6-digit event code, the 44-digit key and a 2-digit sequence, 52 in all: code 110111 with
// sequence 1 gives "110111", the key, then "01".
std::string CodigoChaveESequencia(const TdocZipCollectionItem& item) {
    const TresEvento& e = item.resEvento;
    return OnlyNumber(TpEventoToStr(e.tpEvento)) + e.chDFe + IntToStrZero(e.nSeqEvento, 2);
}

// The Id puts the letters "ID" before its digits; dropping them leaves the 52 digits the name
// needs.
std::string DigitosDoIdDoEvento(const TdocZipCollectionItem& item) { return OnlyNumber(item.procEvento.Id); }

// A form missing from this table gets no name, so its documents are neither listed nor saved. A
// new row also needs a case in GerarPathDistribuicao, whose default returns an empty folder.
constexpr TNomeDoDocumento kNomes[] = {
    {TSchemaDFe::schresNFe, &ChaveDoDocumento, 44, "-resNFe.xml"},
    {TSchemaDFe::schresEvento, &CodigoChaveESequencia, 52, "-resEventoNFe.xml"},
    {TSchemaDFe::schprocNFe, &ChaveDoDocumento, 44, "-nfe.xml"},
    {TSchemaDFe::schprocEventoNFe, &DigitosDoIdDoEvento, 52, "-procEventoNFe.xml"},
};

bool EhEvento(TSchemaDFe schema) {
    return schema == TSchemaDFe::schresEvento || schema == TSchemaDFe::schprocEventoNFe;
}

std::string DataHoraOuVazio(TDateTime d) { return d.IsEmpty() ? std::string() : d.Format("DD/MM/YYYY hh:nn:ss"); }

}  // namespace

// ---- Request -------------------------------------------------------------------------------

TDistDFeInt::TDistDFeInt(std::string_view AVersao, std::string_view ANameSpace, std::string_view AtagGrupoMsg,
                         std::string_view AtagconsChDFe, std::string_view AtagchDFe, bool AGerarcUFAutor)
    : FVersao(AVersao),
      FNameSpace(ANameSpace),
      FtagGrupoMsg(AtagGrupoMsg),
      FtagconsChDFe(AtagconsChDFe),
      FtagchDFe(AtagchDFe),
      FGerarcUFAutor(AGerarcUFAutor) {}

bool TDistDFeInt::GerarXML() {
    Gerador.IniciarDocumento();
    Gerador.wGrupo(FtagGrupoMsg);
    // The attributes travel in the same text as the element name, so the closing call further down
    // repeats the bare name only.
    Gerador.wGrupo("distDFeInt " + FNameSpace + " versao=\"" + FVersao + "\"");
    Gerador.wCampo(tcStr, "A03", "tpAmb", 1, 1, 1, TpAmbToStr(tpAmb), "Identificação do Ambiente");
    if (FGerarcUFAutor) Gerador.wCampo(tcInt, "A04", "cUFAutor", 2, 2, 0, cUFAutor, "Código da UF do Autor");
    Gerador.wCampoCNPJCPF("A05", "A06", CNPJCPF, true, true);
    if (!NSU.empty()) {
        Gerador.wGrupo("consNSU");
        Gerador.wCampo(tcStr, "A10", "NSU", 1, 15, 1, NsuComQuinzeDigitos(NSU), "Número Sequencial Único");
        Gerador.wGrupo("/consNSU");
    } else if (!Chave.empty()) {
        Gerador.wGrupo(FtagconsChDFe);
        Gerador.wCampo(tcStr, "A12", FtagchDFe, 44, 44, 1, Chave, "Chave de Acesso");
        Gerador.wGrupo("/" + FtagconsChDFe);
    } else {
        Gerador.wGrupo("distNSU");
        // An ultNSU of "1234" goes out as "000000000001234".
        Gerador.wCampo(tcStr, "A08", "ultNSU", 1, 15, 1, NsuComQuinzeDigitos(ultNSU), "Último NSU recebido");
        Gerador.wGrupo("/distNSU");
    }
    Gerador.wGrupo("/distDFeInt");
    Gerador.wGrupo("/" + FtagGrupoMsg);
    return Gerador.ListaDeAlertas.empty();
}

std::string TDistDFeInt::ObterNomeArquivo() const {
    return TDateTime::Now().Format("YYYYMMDDhhnnss") + "-con-dist-dfe.xml";
}

// ---- Service -------------------------------------------------------------------------------

TDistribuicaoDFe::TDistribuicaoDFe(TZORiNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }

void TDistribuicaoDFe::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusZORiNFe::stDistDFeInt;
    FPLayout = TLayOut::LayDistDFeInt;
    FPArqEnv = "con-dist-dfe";
    FPArqResp = "dist-dfe";
    FPBodyElement = "nfeDistDFeInteresse";
    FPHeaderElement.clear();
    // A new reader drops the fields and documents of the previous answer. A reference obtained
    // earlier from retDistDFeInt() dangles after this.
    FretDistDFeInt = std::make_unique<TRetDistDFeInt>("NFe");
    FListaArqs.clear();
}

void TDistribuicaoDFe::DefinirURL() {
    FPVersaoServico.clear();
    FPURL.clear();
    double versao = VersaoDFToDbl(FPConfiguracoesNFe.Geral().VersaoDF);
    FPNFeOwner.LerServicoDeParams(ModeloDFToPrefixo(ModeloDFe(chNFe)), "AN", FPConfiguracoesNFe.WebServices().Ambiente,
                                  LayOutToServico(TLayOut::LayDistDFeInt), versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = FPNFeOwner.VersaoSchemaDoubleToString(versao);
}

// Both names are fixed here whatever the services table holds. The action ends in the same
// operation name that Clear puts in FPBodyElement, so the two must change together.
void TDistribuicaoDFe::DefinirServicoEAction() {
    FPServico = GetUrlWsd() + "NFeDistribuicaoDFe";
    FPSoapAction = FPServico + "/nfeDistDFeInteresse";
}

void TDistribuicaoDFe::DefinirDadosMsg() {
    TDistDFeInt pedido(FPVersaoServico, "xmlns=\"" + FPNFeOwner.GetNameSpaceURI() + "\"", "nfeDadosMsg", "consChNFe",
                       "chNFe", true);
    pedido.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    pedido.cUFAutor = cUFAutor;
    pedido.CNPJCPF = CNPJCPF;
    // Trimming decides which query is sent: an NSU made of blanks becomes empty here, and GerarXML
    // moves on to the key or the sequence.
    pedido.ultNSU = Trim(ultNSU);
    pedido.NSU = Trim(NSU);
    pedido.Chave = Trim(chNFe);
    AjustarOpcoes(pedido.Gerador.Opcoes);
    pedido.GerarXML();
    FPDadosMsg = pedido.Gerador.ArquivoFormatoXML;
}

bool TDistribuicaoDFe::TratarResposta() {
    FPRetWS = SepararResultado(FPRetornoWS, {"nfeDistDFeInteresseResult", "nfeResultMsg"});
    VerificarSemResposta();
    // The answer is read as the XML it is; the reader decodes each field's entities once, so
    // the accents of the answer's own texts reach the fields unchanged.
    FretDistDFeInt->Leitor.Arquivo = ResultadoParaLeitura(FPRetWS);
    FretDistDFeInt->LerXml();
    // The item is taken by reference because NomearESalvar writes the full path back into its
    // NomeArq.
    for (TdocZipCollectionItem& item : FretDistDFeInt->docZip) NomearESalvar(item);
    FPMsg = FretDistDFeInt->xMotivo;
    return FretDistDFeInt->cStat == 137 || FretDistDFeInt->cStat == 138;
}

std::string TDistribuicaoDFe::NomeDoDocumento(const TdocZipCollectionItem& AItem) const {
    for (const TNomeDoDocumento& forma : kNomes) {
        if (forma.schema != AItem.schema) continue;
        const std::string digitos = forma.digitos(AItem);
        // Length alone would not do, since ChaveDoDocumento passes on the answer's text
        // unfiltered. An event code that yields no digits leaves 46 instead of 52, and the
        // document gets no name.
        if (digitos.size() != forma.quantidade || !IsAllDigits(digitos)) return {};
        return digitos + std::string(forma.sufixo);
    }
    return {};
}

void TDistribuicaoDFe::NomearESalvar(TdocZipCollectionItem& AItem) {
    // Cleared first, so that a document skipped below does not leave the previous one's name in
    // NomeArq().
    FNomeArq.clear();
    if (AItem.XML.empty()) return;
    FNomeArq = NomeDoDocumento(AItem);
    if (FNomeArq.empty()) return;
    const std::string pasta = GerarPathDistribuicao(AItem);
    AItem.NomeArq = (std::filesystem::path(pasta) / FNomeArq).string();
    // The path is listed before the save settings are looked at, so ListaArqs can hold paths of
    // files that were not written.
    FListaArqs.push_back(AItem.NomeArq);

    // Events need both switches: with Salvar on and SalvarEvento off, a resNFe is written while a
    // resEvento is just listed.
    const TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
    if (arquivos.Salvar && (!EhEvento(AItem.schema) || arquivos.SalvarEvento))
        FPNFeOwner.Gravar(FNomeArq, AItem.XML, pasta, true);
}

std::string TDistribuicaoDFe::GerarPathDistribuicao(const TdocZipCollectionItem& AItem) {
    TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
    TDateTime data = TDateTime::Now();
    if (arquivos.EmissaoPathNFe) {
        // The first date that is filled wins: the document's emission, then the summary event's,
        // then the full event's. An item is expected to fill the part that matches its schema.
        data = AItem.resDFe.dhEmi;
        if (data.IsEmpty()) data = AItem.resEvento.dhEvento;
        if (data.IsEmpty()) data = AItem.procEvento.dhEvento;
    }
    const TresDFe& documento = AItem.resDFe;
    switch (AItem.schema) {
        case TSchemaDFe::schresNFe:
        case TSchemaDFe::schprocNFe:
            return arquivos.GetPathDownload(documento.xNome, documento.CNPJCPF, documento.IE, data);
        case TSchemaDFe::schresEvento:
            // The folder follows the CNPJ or CPF recorded in the event itself, while the name and
            // the IE still come from resDFe.
            return arquivos.GetPathDownloadEvento(AItem.resEvento.tpEvento, documento.xNome, AItem.resEvento.CNPJCPF,
                                                  documento.IE, data);
        case TSchemaDFe::schprocEventoNFe:
            return arquivos.GetPathDownloadEvento(AItem.procEvento.tpEvento, documento.xNome, AItem.procEvento.CNPJ,
                                                  documento.IE, data);
        // NomearESalvar does not get here, because NomeDoDocumento has already refused other
        // schemas; a direct caller of this public method can.
        default: return {};
    }
}

std::string TDistribuicaoDFe::GerarMsgLog() {
    const TRetDistDFeInt& ret = *FretDistDFeInt;
    std::string log;
    // The labels carry their own ": ", and the value is followed by a blank and CR LF, the same
    // line shape TLinhasDeLog writes.
    const auto linha = [&log](std::string_view rotulo, std::string_view valor) {
        log.append(rotulo).append(valor).append(" \r\n");
    };
    linha("Versão Layout: ", ret.versao);
    linha("Ambiente: ", TpAmbToStr(ret.tpAmb));
    linha("Versão Aplicativo: ", ret.verAplic);
    linha("Status Código: ", std::to_string(ret.cStat));
    linha("Status Descrição: ", ret.xMotivo);
    linha("Resposta: ", DataHoraOuVazio(ret.dhResp));
    linha("Último NSU: ", ret.ultNSU);
    linha("Máximo NSU: ", ret.maxNSU);
    return log;
}

// The exception is left unnamed because its text plays no part in the message.
std::string TDistribuicaoDFe::GerarMsgErro(const std::exception&) {
    return "WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace zori
