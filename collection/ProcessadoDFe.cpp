/*
 * Cuts the pieces of a processed document out of XML text and builds its protocol element, by
 * plain text search except in ProtocoloDoRecibo, which walks the reply with TLeitor. TagGrupo
 * supplies the document-specific part of the names: "NFe" gives protNFe, chNFe and nfeProc. The
 * protocol comes from a receipt reply, a status reply or a record's fields; the last two write the
 * same element order through shared helpers. RetornarConteudoEntre returns empty text for a piece
 * not found.
 */
#include "collection/ProcessadoDFe.h"

#include <algorithm>

#include "collection/Leitor.h"
#include "model/EscaparXML.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/TextoXMLDocumento.h"
#include "platform/TimeZoneConf.h"

namespace zori::processado {
namespace {

std::string Tag(std::string_view prefixo, std::string_view tagGrupo) {
    return std::string(prefixo) + std::string(tagGrupo);
}

// The message pair of a protocol: both elements or neither, and never an empty xMsg.
std::string ParDeMensagem(std::string_view cMsg, std::string_view xMsg) {
    if (Trim(xMsg).empty() || Trim(cMsg).empty()) return {};
    return "<cMsg>" + std::string(cMsg) + "</cMsg><xMsg>" + std::string(xMsg) + "</xMsg>";
}

// One element of a protocol written from a record: its text escaped, since the authority's
// reason may hold "&" or "<".
std::string Elemento(std::string_view tag, std::string_view conteudo) {
    return "<" + std::string(tag) + ">" + auxiliar::EscaparTextoXML(conteudo) + "</" + std::string(tag) + ">";
}

std::string InicioDoProtocolo(std::string_view tagGrupo, std::string_view versao, std::string_view id) {
    return "<" + Tag("prot", tagGrupo) + " versao=\"" + std::string(versao) + "\"><infProt Id=\"" + std::string(id) +
           "\">";
}

std::string FimDoProtocolo(std::string_view tagGrupo) { return "</infProt></" + Tag("prot", tagGrupo) + ">"; }

}  // namespace

std::string RetornarConteudoEntre(std::string_view Frase, std::string_view Inicio, std::string_view Fim) {
    const std::size_t a = Frase.find(Inicio);
    if (a == std::string_view::npos) return {};
    // The search for the end starts after the opening text: in "<a>12</a>" a is 0 and b is 5,
    // giving 2 characters from position 3.
    const std::size_t b = Frase.find(Fim, a + Inicio.size());
    if (b == std::string_view::npos) return {};
    return std::string(Frase.substr(a + Inicio.size(), b - a - Inicio.size()));
}

std::string PreencherTAG(std::string_view TAG, std::string_view Texto) {
    const std::string abertura = "<" + std::string(TAG) + ">";
    const std::string fechamento = "</" + std::string(TAG) + ">";
    return abertura + RetornarConteudoEntre(Texto, abertura, fechamento) + fechamento;
}

std::string ChaveDoDocumento(std::string_view XML, std::string_view TagGrupo) {
    const std::string aspas = Tag("Id=\"", TagGrupo);
    const std::string apostrofos = Tag("Id='", TagGrupo);
    // npos is the largest value, so a missing form never wins over a present one; with neither,
    // the second search returns empty. Id='NFe123' gives "123".
    if (XML.find(apostrofos) < XML.find(aspas)) return RetornarConteudoEntre(XML, apostrofos, "'");
    return RetornarConteudoEntre(XML, aspas, "\"");
}

std::string ElementoDoDocumento(std::string_view XML, std::string_view TagGrupo) {
    const std::string inicio = "<" + std::string(TagGrupo) + " xmlns";
    const std::string fim = "</" + std::string(TagGrupo) + ">";
    // Both fixed ends are written even if the search finds nothing, so the opening "<NFe xmlns"
    // must be checked beforehand, as ConferirPar does.
    return inicio + RetornarConteudoEntre(XML, inicio, fim) + fim;
}

std::string ProtocoloSemDeclaracao(std::string_view XML) { return TrimLeft(RemoverDeclaracaoXML(std::string(XML))); }

std::string AberturaDaRaiz(std::string_view TagGrupo, std::string_view Versao, std::string_view DeclaracaoNameSpace) {
    return LowerCase(TagGrupo) + "Proc versao=\"" + std::string(Versao) + "\" " + std::string(DeclaracaoNameSpace);
}

std::string FechamentoDaRaiz(std::string_view TagGrupo) { return "/" + LowerCase(TagGrupo) + "Proc"; }

std::string ProtocoloDoRecibo(const std::string& CaminhoResposta, std::string_view TagGrupo, std::string_view Chave,
                              std::string& nProt, const std::function<void()>& SemProtocolo) {
    TLeitor leitor;
    leitor.CarregarArquivo(CaminhoResposta);
    std::string protocolo;
    // A field that cannot be read (a reference to a character XML forbids) is no key and no
    // protocol number: the element is passed over like one of another document.
    const auto campo = [&leitor](std::string_view tag) {
        try {
            return leitor.rCampo(TpcnTipoCampo::tcStr, tag).Texto();
        } catch (const EZORiException&) {
            return std::string();
        }
    };
    // Only the element of this key: a record that already holds a protocol number must not
    // take another document's protocol.
    leitor.PercorrerGrupos(1, Tag("prot", TagGrupo), "", [&] {
        if (campo(Tag("ch", TagGrupo)) == Chave) {
            nProt = campo("nProt");
            if (!Trim(nProt).empty()) {
                protocolo = leitor.Grupo;
                return false;
            }
        }
        // Runs for each element passed over, so alerts may pile up before a match; the caller
        // drops them once a protocol is returned.
        SemProtocolo();
        return true;
    });
    return protocolo;
}

std::string ProtocoloDaSituacao(std::string_view R, std::string_view TagGrupo, std::string_view Versao) {
    // The first cStat in the text decides which part is read: 101, 151 or 155 selects infCanc,
    // other values infProt.
    const std::string status = Trim(RetornarConteudoEntre(R, "<cStat>", "</cStat>"));
    const bool cancelada = status == "101" || status == "151" || status == "155";
    const std::string autorizacao = RetornarConteudoEntre(R, "<infProt", "</infProt>");
    const std::string P = cancelada ? RetornarConteudoEntre(R, "<infCanc", "</infCanc>") : autorizacao;
    const std::string protocolo = RetornarConteudoEntre(P, "<nProt>", "</nProt>");
    if (Trim(protocolo).empty()) return {};
    // A cancellation part without a digest takes it from the authorisation, so the protocol can
    // still be compared with the document's DigestValue.
    const std::string& comDigest = RetornarConteudoEntre(P, "<digVal>", "</digVal>").empty() ? autorizacao : P;
    // Values are copied as they stand in the reply, already XML text; escaping them here would
    // escape them twice.
    return InicioDoProtocolo(TagGrupo, Versao, "ID" + protocolo) + PreencherTAG("tpAmb", P) +
           PreencherTAG("verAplic", P) + PreencherTAG(Tag("ch", TagGrupo), P) + PreencherTAG("dhRecbto", P) +
           PreencherTAG("nProt", P) + PreencherTAG("digVal", comDigest) + PreencherTAG("cStat", P) +
           PreencherTAG("xMotivo", P) +
           ParDeMensagem(RetornarConteudoEntre(P, "<cMsg>", "</cMsg>"), RetornarConteudoEntre(P, "<xMsg>", "</xMsg>")) +
           FimDoProtocolo(TagGrupo);
}

std::string ProtocoloDosCampos(const TCamposProtocolo& c, std::string_view TagGrupo) {
    std::string uf;
    // The state is needed for the time offset. A verAplic starting with "SV" does not begin with a
    // state, so the key's first two digits give it: "35" becomes SP. Otherwise "SP_X" gives "SP".
    if (c.verAplic.starts_with("SV"))
        uf = CUFtoUF(StrToIntDef(c.Chave.substr(0, std::min<std::size_t>(2, c.Chave.size())), 0));
    else
        uf = std::string(c.verAplic.substr(0, std::min<std::size_t>(2, c.verAplic.size())));
    std::string recebimento = c.dhRecbto.Format("YYYY-MM-DDTHH:nn:ss");
    // Compared as text: "4.00" gets the offset, "2.00" does not.
    if (c.Versao >= "3.10") recebimento += GetUTC(uf, c.dhRecbto);
    // "135" becomes "ID135", while a number that already contains "ID" is used unchanged for the
    // attribute.
    const std::string id =
        c.nProt.find("ID") != std::string_view::npos ? std::string(c.nProt) : "ID" + std::string(c.nProt);
    // ParDeMensagem writes its texts as given, so xMsg is escaped before the call. cMsg is a
    // number and never blank as text, so a blank xMsg alone suppresses the pair.
    return InicioDoProtocolo(TagGrupo, c.Versao, id) + Elemento("tpAmb", TpAmbToStr(c.tpAmb)) +
           Elemento("verAplic", c.verAplic) + Elemento(Tag("ch", TagGrupo), c.Chave) +
           Elemento("dhRecbto", recebimento) + Elemento("nProt", c.nProt) + Elemento("digVal", c.digVal) +
           Elemento("cStat", std::to_string(c.cStat)) + Elemento("xMotivo", c.xMotivo) +
           ParDeMensagem(std::to_string(c.cMsg), auxiliar::EscaparTextoXML(c.xMsg)) + FimDoProtocolo(TagGrupo);
}

}  // namespace zori::processado
