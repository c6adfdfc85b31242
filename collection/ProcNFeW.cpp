#include "collection/ProcNFeW.h"

#include <filesystem>

#include "collection/Leitor.h"
#include "model/ConversaoGeral.h"
#include "model/EscaparXML.h"
#include "platform/TextoXMLDocumento.h"
#include "platform/StrUtils.h"
#include "platform/TimeZoneConf.h"
#include "security/XmlSupport.h"

namespace zori {
namespace {

constexpr std::string_view kNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";
constexpr std::string_view kArquivoNaoEncontrado = "Arquivo não encontrado";

// The text between the first `inicio` and the next `fim` after it; "" when either is missing.
std::string RetornarConteudoEntre(std::string_view frase, std::string_view inicio, std::string_view fim) {
    const std::size_t a = frase.find(inicio);
    if (a == std::string_view::npos) return {};
    const std::size_t b = frase.find(fim, a + inicio.size());
    if (b == std::string_view::npos) return {};
    return std::string(frase.substr(a + inicio.size(), b - a - inicio.size()));
}

// The access key carried by a document text: its infNFe Id without the "NFe" prefix, in
// double quotes or in apostrophes, whichever comes first.
std::string ChaveDoDocumento(std::string_view xml) {
    const std::size_t aspas = xml.find("Id=\"NFe");
    const std::size_t apostrofos = xml.find("Id='NFe");
    if (apostrofos < aspas) return RetornarConteudoEntre(xml, "Id='NFe", "'");
    return RetornarConteudoEntre(xml, "Id=\"NFe", "\"");
}

// The message pair of a protocol: both elements or neither, and never an empty xMsg.
std::string ParDeMensagem(std::string_view cMsg, std::string_view xMsg) {
    if (Trim(xMsg).empty() || Trim(cMsg).empty()) return {};
    return "<cMsg>" + std::string(cMsg) + "</cMsg><xMsg>" + std::string(xMsg) + "</xMsg>";
}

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

// The protocol text of a receipt-query reply: the protNFe element of this document's key.
// The elements are walked in one pass, however many the reply holds.
std::string ProtocoloDoRecibo(TProcNFe& proc) {
    TLeitor leitor;
    leitor.CarregarArquivo(proc.PathRetConsReciNFe);
    std::string protocolo;
    // A field that cannot be read (a reference to a character XML forbids) is no key and
    // no protocol number: the element is passed over like one of another document.
    const auto campo = [&leitor](std::string_view tag) {
        try {
            return leitor.rCampo(TpcnTipoCampo::tcStr, tag).Texto();
        } catch (const EZORiException&) {
            return std::string();
        }
    };
    leitor.PercorrerGrupos(1, "protNFe", "", [&] {
        // Only the element of this key: a record that already holds a protocol number must
        // not take another document's protocol.
        if (campo("chNFe") == proc.chNFe) {
            proc.nProt = campo("nProt");
            if (!Trim(proc.nProt).empty()) {
                proc.Gerador.ListaDeAlertas.clear();
                protocolo = leitor.Grupo;
                return false;
            }
        }
        AlertaSemProtocolo(proc.Gerador);
        return true;
    });
    return protocolo;
}

// The protocol text rebuilt from a protocol-query reply. The reply's own status chooses the
// part that holds the protocol (infCanc for a cancelled document, else infProt), and every
// field is taken from that part, not from the reply around it; a cancellation part carries
// no digest, so its digVal comes from infProt. A reply without a protocol number is an alert.
std::string ProtocoloDaSituacao(TProcNFe& proc, const std::string& R) {
    const std::string status = Trim(RetornarConteudoEntre(R, "<cStat>", "</cStat>"));
    const bool cancelada = status == "101" || status == "151" || status == "155";
    const std::string autorizacao = RetornarConteudoEntre(R, "<infProt", "</infProt>");
    const std::string P = cancelada ? RetornarConteudoEntre(R, "<infCanc", "</infCanc>") : autorizacao;
    const std::string protocolo = RetornarConteudoEntre(P, "<nProt>", "</nProt>");
    if (Trim(protocolo).empty()) {
        AlertaSemProtocolo(proc.Gerador);
        return {};
    }
    const std::string& comDigest = RetornarConteudoEntre(P, "<digVal>", "</digVal>").empty() ? autorizacao : P;
    return "<protNFe versao=\"" + proc.Versao + "\"><infProt Id=\"ID" + protocolo + "\">" + PreencherTAG("tpAmb", P) +
           PreencherTAG("verAplic", P) + PreencherTAG("chNFe", P) + PreencherTAG("dhRecbto", P) +
           PreencherTAG("nProt", P) + PreencherTAG("digVal", comDigest) + PreencherTAG("cStat", P) +
           PreencherTAG("xMotivo", P) +
           ParDeMensagem(RetornarConteudoEntre(P, "<cMsg>", "</cMsg>"), RetornarConteudoEntre(P, "<xMsg>", "</xMsg>")) +
           "</infProt></protNFe>";
}

// One element of a protocol written from the record: its text escaped, since the authority's
// reason may hold "&" or "<".
std::string Elemento(std::string_view tag, std::string_view conteudo) {
    return "<" + std::string(tag) + ">" + auxiliar::EscaparTextoXML(conteudo) + "</" + std::string(tag) + ">";
}

// The protocol text written from the record's own fields.
std::string ProtocoloDosCampos(const TProcNFe& proc) {
    std::string uf;
    if (proc.verAplic.starts_with("SV"))
        uf = CUFtoUF(StrToIntDef(proc.chNFe.substr(0, std::min<std::size_t>(2, proc.chNFe.size())), 0));
    else
        uf = proc.verAplic.substr(0, std::min<std::size_t>(2, proc.verAplic.size()));
    std::string recebimento = proc.dhRecbto.Format("YYYY-MM-DDTHH:nn:ss");
    if (proc.Versao >= "3.10") recebimento += GetUTC(uf, proc.dhRecbto);
    const std::string id = proc.nProt.find("ID") != std::string::npos ? proc.nProt : "ID" + proc.nProt;
    return "<protNFe versao=\"" + proc.Versao + "\"><infProt Id=\"" + id + "\">" +
           Elemento("tpAmb", TpAmbToStr(proc.tpAmb)) + Elemento("verAplic", proc.verAplic) +
           Elemento("chNFe", proc.chNFe) + Elemento("dhRecbto", recebimento) + Elemento("nProt", proc.nProt) +
           Elemento("digVal", proc.digVal) + Elemento("cStat", std::to_string(proc.cStat)) +
           Elemento("xMotivo", proc.xMotivo) + ParDeMensagem(std::to_string(proc.cMsg), auxiliar::EscaparTextoXML(proc.xMsg)) +
           "</infProt></protNFe>";
}

// Builds XML_NFe and XML_prot from the files and the record when both were empty.
void MontarTextos(TProcNFe& proc) {
    TGerador& g = proc.Gerador;
    std::string documento;
    if (ArquivoExiste(proc.PathNFe))
        documento = TextoDoArquivo(proc.PathNFe);
    else
        g.wAlerta("XR04", "NFE", "NFE", kArquivoNaoEncontrado);

    proc.chNFe = ChaveDoDocumento(documento);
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
    const std::string chaveDocumento = ChaveDoDocumento(proc.XML_NFe);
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
    g.wGrupo("nfeProc versao=\"" + proc.Versao + "\" xmlns=\"" + std::string(kNameSpaceNFe) + "\"");
    g.wTexto("<NFe xmlns" + RetornarConteudoEntre(proc.XML_NFe, "<NFe xmlns", "</NFe>") + "</NFe>");
    g.wTexto(TrimLeft(RemoverDeclaracaoXML(proc.XML_prot)));
    g.wGrupo("/nfeProc");
}

}  // namespace

std::string PreencherTAG(std::string_view TAG, std::string_view Texto) {
    const std::string abertura = "<" + std::string(TAG) + ">";
    const std::string fechamento = "</" + std::string(TAG) + ">";
    return abertura + RetornarConteudoEntre(Texto, abertura, fechamento) + fechamento;
}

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
