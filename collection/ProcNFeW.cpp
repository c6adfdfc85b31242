#include "collection/ProcNFeW.h"

#include <filesystem>

#include "collection/Leitor.h"
#include "collection/ProcessadoDFe.h"
#include "model/ConversaoGeral.h"
#include "model/EscaparXML.h"
#include "platform/StrUtils.h"
#include "platform/TextoXMLDocumento.h"
#include "platform/TimeZoneConf.h"
#include "security/XmlSupport.h"

namespace zori {
namespace {

using processado::RetornarConteudoEntre;

constexpr std::string_view kGrupo = "NFe";
constexpr std::string_view kNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";
constexpr std::string_view kArquivoNaoEncontrado = "Arquivo não encontrado";

void AlertaSemProtocolo(TGerador& g) {
    g.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", "Nenhum valor informado");
}

std::string TextoDoArquivo(const std::string& caminho) {
    TLeitor leitor;
    leitor.CarregarArquivo(caminho);
    return leitor.Arquivo;
}

bool ArquivoExiste(const std::string& caminho) {
    std::error_code erro;
    return !caminho.empty() && std::filesystem::is_regular_file(caminho, erro);
}

// The protocol text of a receipt-query reply: the protNFe element of this document's key;
// once it is found, the alerts of the elements passed over are dropped. The elements are
// walked in one pass, however many the reply holds.
std::string ProtocoloDoRecibo(TProcNFe& proc) {
    const std::string protocolo = processado::ProtocoloDoRecibo(proc.PathRetConsReciNFe, kGrupo, proc.chNFe, proc.nProt,
                                                                [&] { AlertaSemProtocolo(proc.Gerador); });
    if (!protocolo.empty()) proc.Gerador.ListaDeAlertas.clear();
    return protocolo;
}

// The protocol text rebuilt from a protocol-query reply; one without a protocol number is
// an alert.
std::string ProtocoloDaSituacao(TProcNFe& proc, const std::string& R) {
    std::string protocolo = processado::ProtocoloDaSituacao(R, kGrupo, proc.Versao);
    if (protocolo.empty()) AlertaSemProtocolo(proc.Gerador);
    return protocolo;
}

// The protocol text written from the record's own fields.
std::string ProtocoloDosCampos(const TProcNFe& proc) {
    return processado::ProtocoloDosCampos({.Versao = proc.Versao,
                                           .tpAmb = proc.tpAmb,
                                           .verAplic = proc.verAplic,
                                           .Chave = proc.chNFe,
                                           .dhRecbto = proc.dhRecbto,
                                           .nProt = proc.nProt,
                                           .digVal = proc.digVal,
                                           .cStat = proc.cStat,
                                           .xMotivo = proc.xMotivo,
                                           .cMsg = proc.cMsg,
                                           .xMsg = proc.xMsg},
                                          kGrupo);
}

// Builds XML_NFe and XML_prot from the files and the record when both were empty.
void MontarTextos(TProcNFe& proc) {
    TGerador& g = proc.Gerador;
    std::string documento;
    if (ArquivoExiste(proc.PathNFe))
        documento = TextoDoArquivo(proc.PathNFe);
    else
        g.wAlerta("XR04", "NFE", "NFE", kArquivoNaoEncontrado);

    proc.chNFe = processado::ChaveDoDocumento(documento, kGrupo);
    if (Trim(proc.chNFe).empty()) g.wAlerta("XR01", "ID/NFE", "Numero da chave da NFe", "Nenhum valor informado");

    const bool semRecibo = proc.PathRetConsReciNFe.empty();
    const bool semSituacao = proc.PathRetConsSitNFe.empty();
    bool protocoloLido = false;
    if (semRecibo && semSituacao) {
        if (!proc.chNFe.empty() || !proc.nProt.empty())
            protocoloLido = true;
        else
            g.wAlerta("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", kArquivoNaoEncontrado);
    }

    std::string protocolo;
    if (!semRecibo && semSituacao && !protocoloLido) {
        if (ArquivoExiste(proc.PathRetConsReciNFe))
            protocolo = ProtocoloDoRecibo(proc);
        else
            g.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", kArquivoNaoEncontrado);
    }
    if (semRecibo && !semSituacao && !protocoloLido) {
        if (ArquivoExiste(proc.PathRetConsSitNFe))
            protocolo = ProtocoloDaSituacao(proc, TextoDoArquivo(proc.PathRetConsSitNFe));
        else
            g.wAlerta("XR06", "SITUAÇÃO", "SITUAÇÃO", kArquivoNaoEncontrado);
    }
    if (protocoloLido) protocolo = ProtocoloDosCampos(proc);

    proc.XML_NFe = documento;
    proc.XML_prot = protocolo;
}

// The checks that keep a mixed-up or half pair from being stored as authorised.
void ConferirPar(TProcNFe& proc) {
    TGerador& g = proc.Gerador;
    if (proc.XML_NFe.empty() != proc.XML_prot.empty()) {
        g.wAlerta("XR07", proc.XML_NFe.empty() ? "NFE" : "PROTOCOLO", "XML da NFe e do protocolo",
                  "Nenhum valor informado");
        return;
    }
    if (!proc.XML_NFe.empty() && proc.XML_NFe.find("<NFe xmlns") == std::string::npos) {
        g.wAlerta("XR04", "NFE", "NFE", "Elemento NFe com o namespace não encontrado");
        return;
    }
    const std::string chaveDocumento = processado::ChaveDoDocumento(proc.XML_NFe, kGrupo);
    const std::string chaveProtocolo = Trim(RetornarConteudoEntre(proc.XML_prot, "<chNFe>", "</chNFe>"));
    if (!chaveDocumento.empty() && !chaveProtocolo.empty() && chaveDocumento != chaveProtocolo) {
        g.wAlerta("XR08", "PROTOCOLO/chNFe", "Chave do protocolo", "Chave difere da chave da NFe " + chaveDocumento);
        return;
    }
    const std::string digestDocumento = Trim(RetornarConteudoEntre(proc.XML_NFe, "<DigestValue>", "</DigestValue>"));
    const std::string digestProtocolo = Trim(RetornarConteudoEntre(proc.XML_prot, "<digVal>", "</digVal>"));
    if (!digestDocumento.empty() && !digestProtocolo.empty() && digestDocumento != digestProtocolo)
        g.wAlerta("XR09", "PROTOCOLO/digVal", "Digest do protocolo", "Digest difere do DigestValue da NFe");
}

// The wrapper as written into the generator: the declaration, nfeProc, the document's NFe
// element and the protocol without any declaration of its own.
void EscreverProcesso(TProcNFe& proc) {
    TGerador& g = proc.Gerador;
    g.IniciarDocumento();
    g.wGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
    g.wGrupo(processado::AberturaDaRaiz(kGrupo, proc.Versao, "xmlns=\"" + std::string(kNameSpaceNFe) + "\""));
    g.wTexto(processado::ElementoDoDocumento(proc.XML_NFe, kGrupo));
    g.wTexto(processado::ProtocoloSemDeclaracao(proc.XML_prot));
    g.wGrupo(processado::FechamentoDaRaiz(kGrupo));
}

}  // namespace

std::string PreencherTAG(std::string_view TAG, std::string_view Texto) { return processado::PreencherTAG(TAG, Texto); }

bool GerarXMLProcNFe(TProcNFe& proc) {
    TGerador& g = proc.Gerador;
    g.ListaDeAlertas.clear();
    try {
        if (proc.XML_NFe.empty() && proc.XML_prot.empty()) MontarTextos(proc);
    } catch (const EZORiException& e) {
        // A text the readers refuse is one more alert: nothing raises from here.
        g.wAlerta("XR10", "NFEPROC", "NFe processada", e.what());
    }
    if (g.ListaDeAlertas.empty()) ConferirPar(proc);

    if (g.ListaDeAlertas.empty() && !proc.XML_NFe.empty() && !proc.XML_prot.empty()) {
        const std::string anterior = g.ArquivoFormatoXML;
        EscreverProcesso(proc);
        // What the two texts held is not checked piece by piece: the whole is parsed, and a
        // wrapper that is not well-formed XML is never handed on as a document.
        xml::TXmlErro erro;
        if (!xml::ParseSeguro(g.ArquivoFormatoXML, erro)) {
            g.ArquivoFormatoXML = anterior;
            g.wAlerta("XR10", "NFEPROC", "NFe processada", "XML mal formado" + erro.Detalhe());
        }
    }
    return g.ListaDeAlertas.empty();
}

}  // namespace zori
