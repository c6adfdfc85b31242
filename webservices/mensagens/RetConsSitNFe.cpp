/*
 * Reads a document's situation reply into fields and, apart from that, builds a processed document
 * out of texts, files or fields. LerXml takes the root's own values first, because cStat then
 * decides whether the protocol and the cancellation group are read. GerarXML belongs to the
 * protocol holder and calls MontarTextos when it has neither text. LerXml fills that holder's
 * protocol fields but puts the protocol element's text in XMLprotNFe, not in the holder's
 * XML_prot.
 */
#include "webservices/mensagens/RetConsSitNFe.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "collection/ProcessadoDFe.h"
#include "platform/FileReading.h"
#include "platform/StrUtils.h"
#include "platform/ZORiDFeException.h"

#include "webservices/xml/FilhosXml.h"

namespace zori {
namespace {

// The codes of a situation whose reply carries the authorisation protocol.
constexpr std::array kComProtocolo{100, 101, 104, 110, 150, 151, 155, 301, 302, 303};
// The codes of a cancelled document, whose reply may carry the cancellation group.
constexpr std::array kCancelada{101, 151, 155};

template <std::size_t N>
bool Contem(const std::array<int, N>& codigos, int cStat) {
    return std::find(codigos.begin(), codigos.end(), cStat) != codigos.end();
}

// Expects the infProt node itself, not the protNFe around it: Id is its attribute and the other
// values are read by name. The reply's chNFe lands in chDFe.
void LerProtocolo(const TZORiXmlNode& infProt, TDadosProtocolo& p) {
    const TFilhosXml ler(infProt);
    p.Id = ler.Atributo("Id");
    p.tpAmb = ler.Ambiente();
    p.verAplic = ler.Texto("verAplic");
    p.chDFe = ler.Texto("chNFe");
    p.dhRecbto = ler.DataHora("dhRecbto");
    p.nProt = ler.Texto("nProt");
    p.digVal = ler.Texto("digVal");
    p.cStat = ler.Inteiro("cStat");
    p.xMotivo = ler.Texto("xMotivo");
    p.cMsg = ler.Inteiro("cMsg");
    p.xMsg = ler.Texto("xMsg");
}

void LerCancelamento(const TZORiXmlNode& infCanc, TRetCancNFe& c) {
    const TFilhosXml ler(infCanc);
    c.tpAmb = ler.Ambiente();
    c.verAplic = ler.Texto("verAplic");
    c.cStat = ler.Inteiro("cStat");
    c.xMotivo = ler.Texto("xMotivo");
    c.cUF = ler.Inteiro("cUF");
    c.chNFE = ler.Texto("chNFe");
    c.dhRecbto = ler.DataHora("dhRecbto");
    c.nProt = ler.Texto("nProt");
}

}  // namespace

void TProcDFe::Assign(const TProcDFe& Source) {
    // The cast limits the assignment to the base part. A plain assignment of the whole object
    // would also replace pVersao, pNameSpace and ptagGrupo.
    static_cast<TDadosProtocolo&>(*this) = Source;
    PathDFe = Source.PathDFe;
    PathRetConsReciDFe = Source.PathRetConsReciDFe;
    PathRetConsSitDFe = Source.PathRetConsSitDFe;
    XML_DFe = Source.XML_DFe;
    XML_prot = Source.XML_prot;
}

namespace {

// An empty path counts as missing without asking the file system, and a file system error gives
// false rather than an exception.
bool ArquivoExiste(const std::string& caminho) {
    std::error_code erro;
    return !caminho.empty() && std::filesystem::is_regular_file(caminho, erro);
}

std::string LerArquivo(const std::string& caminho) {
    if (!ArquivoExiste(caminho)) throw EZORiDFeException("Arquivo não encontrado");
    return ReadFileBytes(caminho);
}

}  // namespace

std::string TProcDFe::GerarXML() {
    // Building starts only when both texts are empty. With XML_DFe set and XML_prot empty, the
    // paths are not consulted and the result is an empty text.
    if (XML_DFe.empty() && XML_prot.empty()) MontarTextos();
    if (XML_DFe.empty() || XML_prot.empty()) return {};
    return "<" + processado::AberturaDaRaiz(ptagGrupo, pVersao, pNameSpace) + ">" +
           processado::ElementoDoDocumento(XML_DFe, ptagGrupo) + processado::ProtocoloSemDeclaracao(XML_prot) + "<" +
           processado::FechamentoDaRaiz(ptagGrupo) + ">";
}

void TProcDFe::MontarTextos() {
    // This change and the new chDFe stay in the holder even if a later step raises.
    nProt = OnlyNumber(nProt);
    const std::string documento = LerArquivo(PathDFe);
    // The key comes from the document, replacing whatever chDFe held, because the branches below
    // use it to pick or build the protocol.
    chDFe = processado::ChaveDoDocumento(documento, ptagGrupo);
    if (Trim(chDFe).empty()) throw EZORiDFeException("Numero da chave da DFe: Nenhum valor informado");

    std::string protocolo;
    // The branches cover no reply path or exactly one. With both paths set none of them runs, the
    // protocol stays empty and GerarXML returns an empty text.
    if (!PathRetConsReciDFe.empty() && PathRetConsSitDFe.empty()) {
        // Called for its check alone: it raises when the file is missing. The text is dropped,
        // since ProtocoloDoRecibo is given the path.
        LerArquivo(PathRetConsReciDFe);
        protocolo = processado::ProtocoloDoRecibo(PathRetConsReciDFe, ptagGrupo, chDFe, nProt, [] {});
    } else if (PathRetConsReciDFe.empty() && !PathRetConsSitDFe.empty()) {
        protocolo = processado::ProtocoloDaSituacao(LerArquivo(PathRetConsSitDFe), ptagGrupo, pVersao);
    } else if (PathRetConsReciDFe.empty() && PathRetConsSitDFe.empty()) {
        protocolo = processado::ProtocoloDosCampos({.Versao = pVersao,
                                                    .tpAmb = tpAmb,
                                                    .verAplic = verAplic,
                                                    .Chave = chDFe,
                                                    .dhRecbto = dhRecbto,
                                                    .nProt = nProt,
                                                    .digVal = digVal,
                                                    .cStat = cStat,
                                                    .xMotivo = xMotivo,
                                                    .cMsg = cMsg,
                                                    .xMsg = xMsg},
                                                   ptagGrupo);
    }
    // Both texts are stored last, so an exception above leaves them empty and the next GerarXML
    // builds them again.
    XML_DFe = documento;
    XML_prot = protocolo;
}

TRetConsSitNFe::TRetConsSitNFe(std::string_view AVersao)
    : protNFe(AVersao, "NFe", "xmlns=\"http://www.portalfiscal.inf.br/nfe\"") {}

bool TRetConsSitNFe::LerXml() {
    return LerResposta(XmlRetorno, FErro, [this](const TZORiXmlNode& raiz) {
        const TFilhosXml ler(raiz);
        versao = ler.Atributo("versao");
        verAplic = ler.Texto("verAplic");
        tpAmb = ler.Ambiente();
        cUF = ler.Inteiro("cUF");
        nRec = ler.Texto("nRec");
        // The root's nRec wins; infRec is looked at only when the root gave none.
        if (const TZORiXmlNode* infRec = ler.No("infRec"); infRec != nullptr && nRec.empty())
            nRec = TFilhosXml(*infRec).Texto("nRec");
        cStat = ler.Inteiro("cStat");
        xMotivo = ler.Texto("xMotivo");
        dhRecbto = ler.DataHora("dhRecbto");
        chNFe = ler.Texto("chNFe");

        // Having the element is not enough, the code must be listed too. The element's whole text
        // is kept even when it has no infProt to read fields from.
        if (const TZORiXmlNode* prot = ler.No("protNFe"); prot != nullptr && Contem(kComProtocolo, cStat)) {
            XMLprotNFe = prot->OuterXml();
            if (const TZORiXmlNode* infProt = prot->Childrens().FindAnyNs("infProt")) LerProtocolo(*infProt, protNFe);
        }
        // Zero marks that this reply gave no cancellation group. The other fields are not reset
        // here, so check cStat before using them.
        retCancNFe.cStat = 0;
        if (const TZORiXmlNode* infCanc = ler.No("infCanc"); infCanc != nullptr && Contem(kCancelada, cStat))
            LerCancelamento(*infCanc, retCancNFe);
        // Without this, a second LerXml on the same object would add its events to the earlier
        // ones.
        procEventoNFe.Clear();
        for (const TZORiXmlNode* evento : raiz.Childrens().FindAllAnyNs("procEventoNFe")) {
            TRetEventoNFe& lido = procEventoNFe.New().RetEventoNFe;
            // XmlRetorno is the event reader's input, so it is set before LerXml. The result of
            // that call is not tested: an event that cannot be read still keeps its place and its
            // text.
            lido.XmlRetorno = evento->OuterXml();
            lido.XML = lido.XmlRetorno;
            lido.LerXml();
        }
        return true;
    });
}

}  // namespace zori
