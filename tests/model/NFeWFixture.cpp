/*
 * Builds the sample consumer invoice that the writer tests start from and reads the generated XML
 * back for their checks. PreencherNFCe fills the model, and NFCeCompleta takes it through
 * generation, signature fields and QR code to a finished document. The reading functions parse the
 * text anew on every call with libxml2, keep no state between calls and number repeated elements
 * from zero in document order. Asking for the children or text of an absent element throws, while
 * counting it gives zero. Schema validation is handed to a shared test helper.
 */
#include "NFeWFixture.h"

#include "tests/support/ConferenciaXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace zori::teste {
namespace {

// libxml2 documents must be released with xmlFreeDoc, not delete. Freeing the document also frees
// its nodes, so no xmlNode pointer may outlive the Documento it came from.
struct LiberaDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Documento = std::unique_ptr<xmlDoc, LiberaDoc>;

// Malformed XML throws with the first 200 characters, so a broken document fails loudly instead of
// looking like one without elements. XML_PARSE_NONET keeps the parser off the network.
Documento Ler(const std::string& xml) {
    Documento doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "nfe.xml", "UTF-8", XML_PARSE_NONET));
    if (!doc) throw std::runtime_error("XML mal formado: " + xml.substr(0, 200));
    return doc;
}

std::string Nome(const xmlNode* no) { return reinterpret_cast<const char*>(no->name); }

// Visits a node before its children and the children before the next sibling. That order defines
// the occurrence numbers: the issuer's xNome is 0 and the recipient's is 1. Matches at any depth
// count, including those nested in another match.
void Coletar(xmlNode* no, const std::string& elemento, std::vector<xmlNode*>& achados) {
    for (xmlNode* filho = no; filho; filho = filho->next) {
        if (filho->type != XML_ELEMENT_NODE) continue;
        if (Nome(filho) == elemento) achados.push_back(filho);
        Coletar(filho->children, elemento, achados);
    }
}

std::vector<xmlNode*> Elementos(xmlDoc* doc, const std::string& elemento) {
    std::vector<xmlNode*> achados;
    Coletar(xmlDocGetRootElement(doc), elemento, achados);
    return achados;
}

// ocorrencia starts at zero and must not be negative. The returned node belongs to doc.
xmlNode* Elemento(xmlDoc* doc, const std::string& elemento, int ocorrencia) {
    const auto achados = Elementos(doc, elemento);
    if (ocorrencia >= static_cast<int>(achados.size()))
        throw std::runtime_error("elemento ausente: " + elemento + "[" + std::to_string(ocorrencia) + "]");
    return achados[static_cast<std::size_t>(ocorrencia)];
}

// The quantity is 1, so unit price and item total can share one amount. CFOP and the tax codes are
// left to the caller, as they differ between the items.
TDetCollectionItem& NovoItem(TNFe& nfe, int nItem, const char* cProd, const char* xProd, Currency vProd) {
    TDetCollectionItem& item = nfe.Det.New();
    TProd& prod = item.Prod;
    prod.nItem = nItem;
    prod.cProd = cProd;
    prod.xProd = xProd;
    prod.NCM = "30049099";
    prod.uCom = "UN";
    prod.qCom = Currency(1);
    prod.vUnCom = vProd.ToDouble();
    prod.vProd = vProd;
    prod.uTrib = "UN";
    prod.qTrib = Currency(1);
    prod.vUnTrib = vProd.ToDouble();
    // 12.34 for each item; the two make up the 24.68 of the document total, so change them
    // together.
    item.Imposto.vTotTrib = Currency::FromScaled(12'3400);
    return item;
}

}  // namespace

// Expects a new TNFe, since items and payments are appended and not replaced. The amounts agree
// with each other: items of 30 and 50 give the total of 80, paid with 60 and 30 less 10 in change.
// The access key is left for the writer to build.
void PreencherNFCe(TNFe& nfe, const TOpcoesNFCe& opcoes) {
    nfe.infNFe.Versao = 4.0;
    TIde& ide = nfe.Ide;
    ide.cUF = 35;
    ide.cNF = 12345678;
    ide.natOp = "VENDA AO CONSUMIDOR";
    ide.modelo = 65;
    ide.serie = 1;
    ide.nNF = 604;
    ide.dEmi = TDateTime::Encode(2026, 12, 12, 10, 30, 0);
    ide.tpNF = TpcnTipoNFe::tnSaida;
    ide.idDest = TpcnDestinoOperacao::doInterna;
    ide.cMunFG = 3550308;
    ide.tpImp = TpcnTipoImpressao::tiNFCe;
    // Offline issue is a contingency, which is why dhCont and xJust are filled below; the
    // contingency starts fifteen minutes before the issue time.
    ide.tpEmis = TpcnTipoEmissao::teOffLine;
    ide.tpAmb = opcoes.tpAmb;
    ide.finNFe = TpcnFinalidadeNFe::fnNormal;
    ide.indFinal = opcoes.indFinal;
    ide.indPres = TpcnPresencaComprador::pcPresencial;
    ide.procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
    ide.verProc = "Quiravel 1.0";
    ide.dhCont = TDateTime::Encode(2026, 12, 12, 10, 15, 0);
    ide.xJust = "Falha de comunicacao com a SEFAZ autorizadora";

    TEmit& emit = nfe.Emit;
    emit.CNPJCPF = "11222333000181";
    emit.xNome = "Drogaria Boa Saude Ltda";
    emit.xFant = "Boa Saude";
    emit.EnderEmit.xLgr = "Rua das Flores";
    emit.EnderEmit.nro = "100";
    emit.EnderEmit.xBairro = "Centro";
    emit.EnderEmit.cMun = 3550308;
    emit.EnderEmit.xMun = "Sao Paulo";
    emit.EnderEmit.UF = "SP";
    emit.EnderEmit.CEP = 1001000;
    emit.EnderEmit.fone = "(11) 3333-4444";
    emit.IE = "110.042.490.114";
    emit.CRT = opcoes.CRT;

    nfe.Dest.CNPJCPF = "12345678909";
    nfe.Dest.xNome = "Maria da Silva";
    nfe.Dest.indIEDest = TpcnindIEDest::inNaoContribuinte;

    TDetCollectionItem& dipirona = NovoItem(nfe, 1, "1001", "DIPIRONA 500MG 10 COMPRIMIDOS", Currency(30));
    dipirona.Prod.CFOP = "5102";
    // Both codes are set so that the same item serves either tax regime; the writer picks one by
    // CRT.
    dipirona.Imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn102;
    dipirona.Imposto.ICMS.CST = TpcnCSTIcms::cst40;
    dipirona.Imposto.PIS.CST = TpcnCstPis::pis49;
    dipirona.Imposto.COFINS.CST = TpcnCstCofins::cof49;
    TmedCollectionItem& med = dipirona.Prod.med.New();
    med.cProdANVISA = "1234567890123";
    med.vPMC = Currency(35);

    TDetCollectionItem& protetor = NovoItem(nfe, 2, "2002", "PROTETOR SOLAR FPS 50", Currency(50));
    protetor.Prod.cEAN = "7891000315507";
    protetor.Prod.cEANTrib = "7891000315507";
    protetor.Prod.CFOP = "5405";
    protetor.Prod.CEST = "20.033.00";
    protetor.Prod.NCM = "33049910";
    protetor.Imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn500;
    protetor.Imposto.ICMS.CST = TpcnCSTIcms::cst60;
    protetor.Imposto.PIS.CST = TpcnCstPis::pis99;
    protetor.Imposto.COFINS.CST = TpcnCstCofins::cof99;

    TICMSTot& total = nfe.Total.ICMSTot;
    total.vProd = Currency(80);
    total.vNF = Currency(80);
    total.vTotTrib = Currency::FromScaled(24'6800);
    nfe.Transp.modFrete = TpcnModalidadeFrete::mfSemFrete;

    TpagCollectionItem& dinheiro = nfe.pag.New();
    dinheiro.tPag = TpcnFormaPagamento::fpDinheiro;
    dinheiro.vPag = Currency(60);
    TpagCollectionItem& cartao = nfe.pag.New();
    cartao.tPag = TpcnFormaPagamento::fpCartaoCredito;
    cartao.vPag = Currency(30);
    // This value makes the writer open the card group that holds the brand and the authorization
    // code.
    cartao.tpIntegra = TtpIntegra::tiPagNaoIntegrado;
    cartao.tBand = TpcnBandeiraCartao::bcVisa;
    cartao.cAut = "123456";
    nfe.pag.vTroco = Currency(10);

    // The ampersand is there to show that the text is escaped on writing and comes back intact
    // when read.
    nfe.InfAdic.infCpl = "Emitida em contingencia & sem comunicacao";
    nfe.infRespTec.CNPJ = "11222333000181";
    nfe.infRespTec.xContato = "Suporte Quiravel";
    nfe.infRespTec.email = "suporte@quiravel.com.br";
    nfe.infRespTec.fone = "1133334444";
}

// Computes nothing: the three fields receive fixed texts, enough for the Signature group to be
// written.
void Assinar(TNFe& nfe) {
    nfe.signature.DigestValue = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
    nfe.signature.SignatureValue = "c2lnbmF0dXJlIHZhbHVl";
    nfe.signature.X509Certificate = "MIIBszCCAVmgAwIBAgIUQ2VydGlmaWNhZG8=";
}

void PreencherQrCode(TNFe& nfe) {
    // Drops the three letters NFe in front of the 44-digit key. The ID must have been generated
    // already; on an empty one substr throws.
    const std::string chave = nfe.infNFe.ID.substr(3);
    const std::string ambiente = nfe.Ide.tpAmb == TpcnTipoAmbiente::taProducao ? "1" : "2";
    nfe.infNFeSupl.qrCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + chave + "|2|" + ambiente +
                            "|12|80.00|" + std::string(56, 'a') + "|1|" + std::string(40, 'F');
    nfe.infNFeSupl.urlChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
}

// Generates twice on purpose. The first pass puts the access key into the model, which the QR code
// needs; the second writes the document again with signature and QR code in place. Without it, the
// returned XML would lack both groups.
std::unique_ptr<TDocumento> NFCeCompleta(const TOpcoesNFCe& opcoes) {
    auto documento = std::make_unique<TDocumento>();
    PreencherNFCe(documento->nfe, opcoes);
    documento->escritor.IdCSRT = 1;
    documento->escritor.CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
    documento->escritor.Opcoes.ForcarGerarTagRejeicao938 = opcoes.rejeicao938;
    documento->escritor.Opcoes.ForcarGerarTagRejeicao906 = opcoes.rejeicao906;
    documento->Gerar();
    Assinar(documento->nfe);
    PreencherQrCode(documento->nfe);
    documento->Gerar();
    return documento;
}

// Returns direct children only, in order and with repetitions, so a comparison checks presence,
// order and count at once. An empty result means that the element exists without child elements.
std::vector<std::string> Filhos(const std::string& xml, const std::string& elemento, int ocorrencia) {
    const Documento doc = Ler(xml);
    std::vector<std::string> nomes;
    for (xmlNode* filho = Elemento(doc.get(), elemento, ocorrencia)->children; filho; filho = filho->next)
        if (filho->type == XML_ELEMENT_NODE) nomes.push_back(Nome(filho));
    return nomes;
}

bool Existe(const std::string& xml, const std::string& elemento) { return Contar(xml, elemento) > 0; }

int Contar(const std::string& xml, const std::string& elemento) {
    const Documento doc = Ler(xml);
    return static_cast<int>(Elementos(doc.get(), elemento).size());
}

// Entities come back decoded, and the text of nested elements is joined. libxml2 allocates the
// content, so it is copied into the string before being freed.
std::string Texto(const std::string& xml, const std::string& elemento, int ocorrencia) {
    const Documento doc = Ler(xml);
    xmlChar* conteudo = xmlNodeGetContent(Elemento(doc.get(), elemento, ocorrencia));
    std::string texto = conteudo ? reinterpret_cast<const char*>(conteudo) : "";
    xmlFree(conteudo);
    return texto;
}

// An empty result means that the document is valid; otherwise it holds the schema errors.
std::string ValidarNFe400(const std::string& xml) { return quiravel::test::ErrosDeSchema(xml, "nfe_v4.00.xsd"); }

// Same contract, for the document that wraps the invoice together with its protocol.
std::string ValidarProcNFe400(const std::string& xml) {
    return quiravel::test::ErrosDeSchema(xml, "procNFe_v4.00.xsd");
}

}  // namespace zori::teste
