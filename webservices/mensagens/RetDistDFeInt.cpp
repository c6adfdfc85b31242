/*
 * Reads a distribution reply and opens the compressed documents inside it. LerXml takes the root's
 * values through the member Leitor, then walks the docZip elements, inflates their content and
 * gives the text to LerDocumento. That method recognises the document by its root element and
 * fills resDFe, resEvento or procEvento of the item. The field helpers read from the group that
 * the latest rExtrai made current, so the order of extractions and readings must be kept.
 */
#include "webservices/mensagens/RetDistDFeInt.h"

#include <algorithm>
#include <cctype>

#include "platform/Base64.h"
#include "platform/Descompactacao.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

using enum TpcnTipoCampo;

constexpr std::string_view kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// A second declaration would make the text malformed, so one already present is kept as it is.
std::string ComDeclaracao(const std::string& elemento) {
    return elemento.starts_with("<?xml") ? elemento : std::string(kDeclaracao) + elemento;
}

// The document inside a docZip: Base64 of gzip data (zlib, zip and a bare deflate stream
// are taken too), inflated up to `limite`. Anything else is no document.
std::string Descomprimir(std::string_view base64, std::size_t limite) {
    // Base64 inside XML may be broken over lines, so blanks are removed before decoding. The
    // unsigned char parameter matters: isspace is undefined for negative values.
    std::string texto(base64);
    std::erase_if(texto, [](unsigned char c) { return std::isspace(c) != 0; });
    const std::optional<std::string> bytes = DecodeBase64(texto);
    // Text that does not decode and text that decodes to nothing raise the same error.
    if (!bytes || bytes->empty()) throw EZORiException("Dados compactados inválidos");
    // A bare deflate stream has no signature to detect, so unrecognised bytes are tried as one.
    // The size limit applies on both paths.
    if (DetectarCompactacao(*bytes) == TCompactacao::ctNenhuma) return InflarDeflate(*bytes, limite);
    return Descompactar(*bytes, limite);
}

// The text between the first ">" and "</docZip" of the element.
std::string ConteudoDoDocZip(std::string_view elemento) {
    const std::size_t inicio = elemento.find('>');
    if (inicio == std::string_view::npos) return {};
    // In <docZip NSU="1">H4sI</docZip> the ">" is at 15 and the closing tag at 20, so 20 - 15 - 1
    // = 4 characters are taken. Without a closing tag, the rest of the text is taken.
    const std::size_t fim = elemento.find("</docZip", inicio);
    return std::string(elemento.substr(inicio + 1, fim == std::string_view::npos ? fim : fim - inicio - 1));
}

// Typed readings of the current group of a reader.
struct TCampos {
    // A reference, so copies of TCampos passed by value share one reader: an rExtrai made through
    // one of them changes what the others read.
    TLeitor& l;
    std::string Texto(std::string_view tag) const { return l.rCampo(tcStr, tag).Texto(); }
    int Inteiro(std::string_view tag) const { return l.rCampo(tcInt, tag).Inteiro(); }
    TDateTime DataHora(std::string_view tag) const { return l.rCampo(tcDatHor, tag).DataHora(); }
    TpcnTipoAmbiente Ambiente() const {
        // The flag is not examined; for an unknown text the field takes whatever StrToTpAmb
        // returns.
        bool ok = false;
        return StrToTpAmb(ok, Texto("tpAmb"));
    }
    TpcnTpEvento Evento(std::string_view tag, std::string_view familia) const {
        bool ok = false;
        return StrToTpEventoDFe(ok, Texto(tag), familia);
    }
};

void LerResumoDocumento(TCampos c, std::string_view familia, TresDFe& r) {
    // The family completes the tag names: "NFe" gives chNFe here and cSitNFe below.
    r.chDFe = c.Texto("ch" + std::string(familia));
    r.CNPJCPF = c.l.rCampoCNPJCPF();
    r.xNome = c.Texto("xNome");
    r.IE = c.Texto("IE");
    r.dhEmi = c.DataHora("dhEmi");
    bool ok = false;
    r.tpNF = StrToTpNF(ok, c.Texto("tpNF"));
    r.vNF = c.l.rCampo(tcDe2, "vNF").Decimal();
    r.digVal = c.Texto("digVal");
    r.dhRecbto = c.DataHora("dhRecbto");
    r.nProt = c.Texto("nProt");
    const TSituacaoDFe situacao = StrToSituacaoDFe(ok, c.Texto("cSit" + std::string(familia)));
    // A missing or unknown situation code leaves cSitDFe at its earlier value.
    if (ok) r.cSitDFe = situacao;
}

void LerResumoEvento(TCampos c, std::string_view familia, TresEvento& r) {
    r.cOrgao = c.Inteiro("cOrgao");
    r.CNPJCPF = c.l.rCampoCNPJCPF();
    r.chDFe = c.Texto("chNFe");
    r.dhEvento = c.DataHora("dhEvento");
    r.tpEvento = c.Evento("tpEvento", familia);
    r.nSeqEvento = c.Inteiro("nSeqEvento");
    r.xEvento = c.Texto("xEvento");
    r.dhRecbto = c.DataHora("dhRecbto");
    r.nProt = c.Texto("nProt");
}

// The situation an authority's protocol code gives; other codes leave it as it was.
void SituacaoDoProtocolo(int cStat, TSituacaoDFe& situacao) {
    struct TPar {
        int cStat;
        TSituacaoDFe situacao;
    };
    static constexpr TPar kSituacoes[] = {{100, TSituacaoDFe::snAutorizado},
                                          {101, TSituacaoDFe::snCancelado},
                                          {110, TSituacaoDFe::snDenegado},
                                          {132, TSituacaoDFe::snEncerrado}};
    // A code without a row, such as 150, changes nothing.
    for (const TPar& par : kSituacoes)
        if (par.cStat == cStat) situacao = par.situacao;
}

// A document with its protocol: its key from the Id of its information element, the
// issuer, the emission, the total and the protocol.
void LerDocumentoProcessado(TCampos c, std::string_view familia, TresDFe& r) {
    // The key is cut from the element's text. For the family NFe the search is for Id="NFe, 7
    // characters long, and the 44 characters after it are the key. When the Id is not found, chDFe
    // stays as it was.
    const std::string info = c.l.rExtrai(2, "inf" + std::string(familia));
    const std::string inicioId = "Id=\"" + std::string(familia);
    if (const std::size_t p = info.find(inicioId); p != std::string::npos)
        r.chDFe = info.substr(p + inicioId.size(), 44);
    // Names such as xNome occur in other groups of a document as well, so the issuer's group is
    // made current before its fields are read. The same goes for ide, total and infProt below.
    c.l.rExtrai(2, "emit");
    r.CNPJCPF = c.l.rCampoCNPJCPF();
    r.xNome = c.Texto("xNome");
    r.IE = c.Texto("IE");
    c.l.rExtrai(2, "ide");
    r.dhEmi = c.DataHora("dhEmi");
    // Falls back to the date-only dEmi when the document has no dhEmi.
    if (r.dhEmi.IsEmpty()) r.dhEmi = c.l.rCampo(tcDat, "dEmi").DataHora();
    bool ok = false;
    r.tpNF = StrToTpNF(ok, c.Texto("tpNF"));
    c.l.rExtrai(2, "total");
    r.vNF = c.l.rCampo(tcDe2, "vNF").Decimal();
    c.l.rExtrai(2, "infProt");
    r.digVal = c.Texto("digVal");
    r.dhRecbto = c.DataHora("dhRecbto");
    r.nProt = c.Texto("nProt");
    // Runs while infProt is current, so the cStat used is the protocol's.
    SituacaoDoProtocolo(c.Inteiro("cStat"), r.cSitDFe);
}

void LerDetalheEvento(TCampos c, TprocEvento_DetEvento& d) {
    // An event without detEvento leaves the details at their defaults.
    if (c.l.rExtrai(2, "detEvento").empty()) return;
    d.versao = c.l.rAtributo("versao", "detEvento");
    d.nProt = c.Texto("nProt");
    d.xJust = c.Texto("xJust");
    d.xCorrecao = c.Texto("xCorrecao");
    d.descEvento = c.Texto("descEvento");
    d.tpAutor = c.Inteiro("tpAutor");
    d.verAplic = c.Texto("verAplic");
    // The groups inside detEvento are extracted after its direct fields. Once CTe is current,
    // nProt means the CTe's protocol, which goes to d.CTe.nProt and not to d.nProt.
    if (!c.l.rExtrai(3, "CTe").empty()) {
        d.CTe.chCTe = c.Texto("chCTe");
        bool ok = false;
        d.CTe.modal = StrToTpModal(ok, c.Texto("modal"));
        d.CTe.dhEmi = c.DataHora("dhEmi");
        d.CTe.nProt = c.Texto("nProt");
        d.CTe.dhRecbto = c.DataHora("dhRecbto");
    }
    if (!c.l.rExtrai(3, "emit").empty()) {
        d.emit.CNPJ = c.Texto("CNPJ");
        d.emit.IE = c.Texto("IE");
        d.emit.xNome = c.Texto("xNome");
    }
    // Occurrences count from 1 and the first empty extraction ends the loop: with two groups, i =
    // 1 and i = 2 add items and i = 3 stops.
    for (int i = 1; !c.l.rExtrai(3, "itensAverbados", {}, i).empty(); ++i) {
        TitensAverbadosCollectionItem& item = d.itensAverbados.emplace_back();
        item.dhEmbarque = c.DataHora("dhEmbarque");
        item.dhAverbacao = c.DataHora("dhAverbacao");
        item.nDue = c.Texto("nDue");
        item.nItem = c.Inteiro("nItem");
        item.nItemDue = c.Inteiro("nItemDue");
        item.qItem = c.Inteiro("qItem");
        item.motAlteracao = c.Inteiro("motAlteracao");
    }
}

void LerRetInfEvento(TCampos c, std::string_view familia, TprocEvento_RetInfEvento& r) {
    // The name with the family, such as retEventoCTe, is tried only when plain retEvento is
    // absent. With neither, r is left untouched.
    if (c.l.rExtrai(2, "retEvento").empty() && c.l.rExtrai(2, "retEvento" + std::string(familia)).empty()) return;
    r.Id = c.l.rAtributo("Id");
    r.tpAmb = c.Ambiente();
    r.verAplic = c.Texto("verAplic");
    r.cOrgao = c.Inteiro("cOrgao");
    r.cStat = c.Inteiro("cStat");
    r.xMotivo = c.Texto("xMotivo");
    r.chDFe = c.Texto("chNFe");
    r.tpEvento = c.Evento("tpEvento", familia);
    r.xEvento = c.Texto("xEvento");
    r.nSeqEvento = c.Inteiro("nSeqEvento");
    r.CNPJDest = c.Texto("CNPJDest");
    r.dhRegEvento = c.DataHora("dhRegEvento");
    r.nProt = c.Texto("nProt");
}

// The event's own fields are read while the whole processed event is the current group. The two
// calls at the end narrow that group, and the reply repeats names such as cOrgao and tpEvento, so
// they must stay last.
void LerEventoProcessado(TCampos c, std::string_view familia, TprocEvento& p) {
    p.Id = c.l.rAtributo("Id");
    p.cOrgao = c.Inteiro("cOrgao");
    p.tpAmb = c.Ambiente();
    p.CNPJ = c.Texto("CNPJ");
    p.chDFe = c.Texto("chNFe");
    p.dhEvento = c.DataHora("dhEvento");
    p.tpEvento = c.Evento("tpEvento", familia);
    p.nSeqEvento = c.Inteiro("nSeqEvento");
    p.verEvento = c.Texto("verEvento");
    LerDetalheEvento(c, p.detEvento);
    LerRetInfEvento(c, familia, p.RetinfEvento);
}

}  // namespace

bool TRetDistDFeInt::LerXml() {
    // The raw input is kept before the root is checked, so XML holds it even when the result is
    // false.
    XML = Leitor.Arquivo;
    if (Leitor.rExtrai(1, "retDistDFeInt").empty()) return false;
    const TCampos c{Leitor};
    versao = Leitor.rAtributo("versao", "retDistDFeInt");
    tpAmb = c.Ambiente();
    verAplic = c.Texto("verAplic");
    cStat = c.Inteiro("cStat");
    xMotivo = c.Texto("xMotivo");
    dhResp = c.DataHora("dhResp");
    ultNSU = c.Texto("ultNSU");
    maxNSU = c.Texto("maxNSU");

    // Emptied so that reading again with the same object does not pile up documents.
    docZip.clear();
    // One pass over the documents, however many the answer holds.
    Leitor.PercorrerGrupos(2, "docZip", "docZip", [&] {
        // The item is added before its content is opened, so NSU, schema and InfZip are already
        // set if Descomprimir raises.
        TdocZipCollectionItem& item = docZip.emplace_back();
        item.NSU = Leitor.rAtributo("NSU");
        item.schema = StrToSchemaDFe(Leitor.rAtributo("schema"));
        item.InfZip = ConteudoDoDocZip(Leitor.Grupo);
        LerDocumento(item, Descomprimir(item.InfZip, kLimiteDocumento));
        return true;
    });
    return true;
}

void TRetDistDFeInt::LerDocumento(TdocZipCollectionItem& Item, const std::string& Documento) const {
    // A separate reader is needed because LerXml calls this while Leitor is still walking the
    // docZip groups.
    TLeitor leitor;
    leitor.Arquivo = Documento;
    const TCampos c{leitor};
    const std::string familia = FtpDFe;

    // For the family NFe the roots tried are resNFe, resEvento, the processed forms and
    // procEventoNFe. A document with none of them leaves the item without XML, and no error is
    // raised.
    if (const std::string resumo = leitor.rExtrai(1, "res" + familia); !resumo.empty()) {
        Item.XML = ComDeclaracao(resumo);
        LerResumoDocumento(c, familia, Item.resDFe);
    }
    if (const std::string resumo = leitor.rExtrai(1, "resEvento"); !resumo.empty()) {
        Item.XML = ComDeclaracao(resumo);
        LerResumoEvento(c, familia, Item.resEvento);
    }
    // The family CTe gives cteProc and cteOSProc, while GTVeProc is tried for every family. The
    // first one found ends the search.
    for (const std::string& nome :
         {LowerCase(familia) + "Proc", LowerCase(familia) + "OSProc", std::string("GTVeProc")}) {
        const std::string processado = leitor.rExtrai(1, nome);
        if (processado.empty()) continue;
        Item.XML = ComDeclaracao(processado);
        LerDocumentoProcessado(c, familia, Item.resDFe);
        break;
    }
    // Only this shape fills procEvento; an event summary goes to resEvento above.
    if (const std::string evento = leitor.rExtrai(1, "procEvento" + familia); !evento.empty()) {
        Item.XML = ComDeclaracao(evento);
        LerEventoProcessado(c, familia, Item.procEvento);
    }
}

bool TRetDistDFeInt::LerXMLFromFile(const std::string& CaminhoArquivo) {
    // Loading supplies Leitor.Arquivo, the input LerXml starts from.
    Leitor.CarregarArquivo(CaminhoArquivo);
    return LerXml();
}

}  // namespace zori
