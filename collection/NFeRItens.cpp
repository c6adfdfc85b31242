// The items of a document (det): product, specific-product groups, taxes, returned tax
// and item observations.
#include "collection/NFeR.h"

#include <string.h>

#include <charconv>

#include "model/ConversaoImpostos.h"
#include "model/ConversaoProduto.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

using enum TpcnTipoCampo;

// A decimal field of a group: its tag, its field type and where it goes.
template <class Grupo>
struct TCampoDecimal {
    // Nothing ties the tag to the member at compile time: a mistyped tag still builds and is read
    // as an absent field, so check tag and pointer together when adding a row.
    std::string_view tag;
    TpcnTipoCampo tipo;
    Currency Grupo::*campo;
};

// N is deduced from the array passed, so a row added to a table is picked up with no count to
// update. A row's member is assigned even when its tag is absent, which overwrites whatever the
// model held.
template <class Grupo, std::size_t N>
void LerDecimais(TLeitor& leitor, Grupo& grupo, const TCampoDecimal<Grupo> (&campos)[N]) {
    for (const auto& c : campos) grupo.*(c.campo) = leitor.rCampo(c.tipo, c.tag).Decimal();
}

// The decimal fields of the ICMS group, whichever situation's variant holds them, in
// reading order (the coded fields around them are read by LerICMS).
constexpr TCampoDecimal<TICMS> cDecimaisICMS[] = {
    {"pRedBC", tcDe2, &TICMS::pRedBC},   {"vBC", tcDe2, &TICMS::vBC},       {"pICMS", tcDe2, &TICMS::pICMS},
    {"vICMSOp", tcDe2, &TICMS::vICMSOp}, {"pDif", tcDe4, &TICMS::pDif},     {"vICMSDif", tcDe2, &TICMS::vICMSDif},
    {"vICMS", tcDe2, &TICMS::vICMS},     {"vBCFCP", tcDe2, &TICMS::vBCFCP}, {"pFCP", tcDe4, &TICMS::pFCP},
    {"vFCP", tcDe2, &TICMS::vFCP},
};
constexpr TCampoDecimal<TICMS> cDecimaisICMSST[] = {
    {"pMVAST", tcDe2, &TICMS::pMVAST},   {"pRedBCST", tcDe2, &TICMS::pRedBCST}, {"vBCST", tcDe2, &TICMS::vBCST},
    {"pICMSST", tcDe2, &TICMS::pICMSST}, {"vICMSST", tcDe2, &TICMS::vICMSST},   {"vBCFCPST", tcDe2, &TICMS::vBCFCPST},
    {"pFCPST", tcDe4, &TICMS::pFCPST},   {"vFCPST", tcDe2, &TICMS::vFCPST},
};
// clang-format off
constexpr TCampoDecimal<TICMS> cDecimaisICMSRetido[] = {
    {"pBCOp", tcDe2, &TICMS::pBCOp},             {"vBCSTRet", tcDe2, &TICMS::vBCSTRet},
    {"vICMSSTRet", tcDe2, &TICMS::vICMSSTRet},   {"vICMSDeson", tcDe2, &TICMS::vICMSDeson},
    {"vBCFCPSTRet", tcDe2, &TICMS::vBCFCPSTRet}, {"pFCPSTRet", tcDe4, &TICMS::pFCPSTRet},
    {"vFCPSTRet", tcDe2, &TICMS::vFCPSTRet},     {"pST", tcDe4, &TICMS::pST},
};
// clang-format on
constexpr TCampoDecimal<TICMS> cDecimaisICMSSimples[] = {
    {"pCredSN", tcDe2, &TICMS::pCredSN},           {"vCredICMSSN", tcDe2, &TICMS::vCredICMSSN},
    {"vBCSTDest", tcDe2, &TICMS::vBCSTDest},       {"vICMSSTDest", tcDe2, &TICMS::vICMSSTDest},
    {"pRedBCEfet", tcDe4, &TICMS::pRedBCEfet},     {"vBCEfet", tcDe2, &TICMS::vBCEfet},
    {"pICMSEfet", tcDe4, &TICMS::pICMSEfet},       {"vICMSEfet", tcDe2, &TICMS::vICMSEfet},
    {"vICMSSTDeson", tcDe2, &TICMS::vICMSSTDeson},
};
// clang-format off
constexpr TCampoDecimal<TICMS> cDecimaisICMSMono[] = {
    {"pFCPDif", tcDe4, &TICMS::pFCPDif},           {"vFCPDif", tcDe2, &TICMS::vFCPDif},
    {"vFCPEfet", tcDe2, &TICMS::vFCPEfet},         {"adRemICMS", tcDe4, &TICMS::adRemICMS},
    {"vICMSMono", tcDe2, &TICMS::vICMSMono},       {"adRemICMSReten", tcDe4, &TICMS::adRemICMSReten},
    {"vICMSMonoReten", tcDe2, &TICMS::vICMSMonoReten}, {"vICMSMonoDif", tcDe2, &TICMS::vICMSMonoDif},
    {"adRemICMSRet", tcDe4, &TICMS::adRemICMSRet}, {"vICMSMonoRet", tcDe2, &TICMS::vICMSMonoRet},
    {"qBCMono", tcDe4, &TICMS::qBCMono},           {"qBCMonoReten", tcDe4, &TICMS::qBCMonoReten},
    {"pRedAdRem", tcDe4, &TICMS::pRedAdRem},
};
// clang-format on
constexpr TCampoDecimal<TICMS> cDecimaisICMSFinais[] = {
    {"qBCMonoRet", tcDe4, &TICMS::qBCMonoRet},
    {"vICMSMonoOp", tcDe2, &TICMS::vICMSMonoOp},
    {"vICMSSubstituto", tcDe2, &TICMS::vICMSSubstituto},
};

// No coded field is read from this group, so LerImposto passes the table straight to LerDecimais
// without a reader method of its own.
constexpr TCampoDecimal<TICMSUFDest> cDecimaisICMSUFDest[] = {
    {"vBCUFDest", tcDe2, &TICMSUFDest::vBCUFDest},       {"vBCFCPUFDest", tcDe2, &TICMSUFDest::vBCFCPUFDest},
    {"pFCPUFDest", tcDe2, &TICMSUFDest::pFCPUFDest},     {"pICMSUFDest", tcDe2, &TICMSUFDest::pICMSUFDest},
    {"pICMSInter", tcDe2, &TICMSUFDest::pICMSInter},     {"pICMSInterPart", tcDe2, &TICMSUFDest::pICMSInterPart},
    {"vFCPUFDest", tcDe2, &TICMSUFDest::vFCPUFDest},     {"vICMSUFDest", tcDe2, &TICMSUFDest::vICMSUFDest},
    {"vICMSUFRemet", tcDe2, &TICMSUFDest::vICMSUFRemet},
};

constexpr TCampoDecimal<TISSQN> cDecimaisISSQN[] = {
    {"vDeducao", tcDe2, &TISSQN::vDeducao},       {"vOutro", tcDe2, &TISSQN::vOutro},
    {"vDescIncond", tcDe2, &TISSQN::vDescIncond}, {"vDescCond", tcDe2, &TISSQN::vDescCond},
    {"vISSRet", tcDe2, &TISSQN::vISSRet},
};

// The item's number as written in its nItem attribute.
int NumeroDoItem(std::string_view texto) {
    int numero = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), numero);
    // The comparison with the end of the text refuses trailing characters: "12" gives 12, while
    // "12a" stops after the 2 and raises. An empty text raises too, and so does a number too large
    // for int, which from_chars reports through its error code.
    if (texto.empty() || erro != std::errc() || fim != texto.data() + texto.size())
        throw EConversaoLeitor("'" + std::string(texto) + "' não é um número de item válido");
    return numero;
}

// Ends at the equals sign, so the character right after a match is the opening quote;
// AtributoNumeroDoItem relies on that. LerItens also uses it to find where the items begin.
constexpr std::string_view kInicioItem = "<det nItem=";
constexpr std::string_view kFimItem = "</det>";

// The items' text with the line breaks inside its tags taken out, so that a tag written
// over two lines is still found. A line break in an element's text stays: it separates the
// words of the value (the writer turns it into its line-break substitute).
std::string SemQuebrasNasMarcas(std::string_view texto) {
    // The pair removed below begins with a carriage return, so a text without one needs no scan
    // and is copied as it is.
    if (texto.find('\r') == std::string_view::npos) return std::string(texto);
    std::string saida;
    saida.reserve(texto.size());
    bool dentroDeMarca = false;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '<') dentroDeMarca = true;
        if (c == '>') dentroDeMarca = false;
        // Only a complete CR LF pair inside a tag is dropped; a lone CR or LF is kept. A prod tag
        // broken just before its '>' therefore comes out in one piece. The bound check keeps a CR
        // at the very end from looking past the text.
        if (dentroDeMarca && c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') {
            ++i;
            continue;
        }
        saida += c;
    }
    return saida;
}

// The next det element of `itens` from `cursor`, through its closing tag, moving the cursor
// past it; empty when none is left. One pass over the items in all.
std::string_view ProximoItem(std::string_view itens, std::size_t& cursor) {
    // Both searches start at the cursor, so text between two items, such as line breaks, is
    // skipped and not returned.
    const std::size_t inicio = FindText(itens, kInicioItem, cursor);
    const std::size_t fim = FindText(itens, kFimItem, cursor);
    // A closing tag that lies before the next opening one would make the length below zero or, the
    // sizes being unsigned, wrap around, so it ends the walk like a missing tag. The cursor is
    // then left where it was.
    if (inicio == std::string_view::npos || fim == std::string_view::npos || fim + kFimItem.size() <= inicio) return {};
    // Moving past the closing tag makes the next call start after this item: for an item of 50
    // characters at 0, fim is 44 and the cursor becomes 50.
    cursor = fim + kFimItem.size();
    return itens.substr(inicio, cursor - inicio);
}

// The nItem attribute of an item's text, quotes included, read with its own quote
// character: a document may quote its attributes differently from one element to another.
std::string_view AtributoNumeroDoItem(std::string_view item) {
    // The prefix has 11 characters, so the quote is expected at index 11. For an item numbered
    // "12" the result is four characters long, the two digits and their quotes.
    const std::size_t aspa = kInicioItem.size();
    // Without a quote right after the equals sign the result is empty, which LerItens ends up
    // rejecting as an invalid item number.
    if (aspa >= item.size() || (item[aspa] != '"' && item[aspa] != '\'')) return {};
    const std::size_t fecha = item.find(item[aspa], aspa + 1);
    return fecha == std::string_view::npos ? std::string_view() : item.substr(aspa, fecha + 1 - aspa);
}

}  // namespace

void TNFeR::LerItens() {
    // The whole text is put back once the items are read.
    std::string arquivo = std::move(Leitor.Arquivo);
    // Stays empty when there is no item, no total tag, or the total comes first. Det is then
    // cleared and left empty, without an error.
    std::string itens;
    const std::size_t det = FindText(arquivo, kInicioItem);
    const std::size_t total = FindText(arquivo, "<total");
    if (det != std::string::npos && total != std::string::npos && total > det)
        itens = SemQuebrasNasMarcas(std::string_view(arquivo).substr(det, total - det));

    NFe().Det.Clear();
    std::size_t cursor = 0;
    // item is a view into itens, so itens must not change during the loop. Leitor.Arquivo can be
    // rewritten because it is a separate string.
    for (std::string_view item = ProximoItem(itens, cursor); !item.empty(); item = ProximoItem(itens, cursor)) {
        Leitor.Arquivo.assign("Item ").append(item);
        const std::string_view atributo = AtributoNumeroDoItem(item);
        // Strips the two quotes: with four characters, substr(1, 2) leaves 12. An empty attribute
        // goes through as it is, and both it and a quoted empty value make NumeroDoItem raise.
        // Converting before Det.New means that a bad number adds no item to the model.
        const int nItem = NumeroDoItem(atributo.size() < 2 ? atributo : atributo.substr(1, atributo.size() - 2));
        // The opening tag is matched with its attribute exactly as written, quotes included, while
        // the closing tag is plain det, hence the separate third argument.
        Leitor.rExtrai(1, "det nItem=" + std::string(atributo), "det");
        TDetCollectionItem& novo = NFe().Det.New();
        novo.Prod.nItem = nItem;
        LerItem(novo);
    }
    // LerXml goes on to the totals and the later groups, which lie outside the items, so the full
    // text has to be back before this method returns.
    Leitor.Arquivo = std::move(arquivo);
}

// Expects det in place at level 1, as LerItens leaves it. LerProd must go first: it reads
// infAdProd from det itself, before a level 2 group is selected. The other two select their own
// level 2 groups.
void TNFeR::LerItem(TDetCollectionItem& item) {
    LerProd(item);
    LerImposto(item.Imposto);
    LerDevolEObs(item);
}

void TNFeR::LerProd(TDetCollectionItem& item) {
    TProd& prod = item.Prod;
    item.infAdProd = Str("infAdProd");
    Leitor.rExtrai(2, "prod");
    prod.cProd = Str("cProd");
    prod.cEAN = Str("cEAN");
    prod.cBarra = Str("cBarra");
    prod.xProd = Str("xProd");
    prod.NCM = Str("NCM");
    prod.CEST = Str("CEST");
    // Below version 4 these fields are not touched and keep the model's values, CredPresumido
    // included, since its Clear runs inside LerCredPresumido.
    if (Desde(4)) {
        prod.indEscala = Via(StrToIndEscala, Str("indEscala"));
        prod.CNPJFab = Str("CNPJFab");
        prod.cBenef = Str("cBenef");
        LerCredPresumido(prod);
    }
    // LerCredPresumido walks gCred at level 2, the level that held prod, so prod must be selected
    // again before the fields below can be read.
    Leitor.rExtrai(2, "prod");
    prod.EXTIPI = Str("EXTIPI");
    prod.CFOP = Esp("CFOP");
    prod.uCom = Str("uCom");
    prod.qCom = Dec(tcDe4, "qCom");
    prod.vUnCom = Flt(tcDe10, "vUnCom");
    prod.vProd = Dec(tcDe2, "vProd");
    prod.cEANTrib = Str("cEANTrib");
    prod.cBarraTrib = Str("cBarraTrib");
    prod.uTrib = Str("uTrib");
    prod.qTrib = Dec(tcDe4, "qTrib");
    prod.vUnTrib = Flt(tcDe10, "vUnTrib");
    prod.vFrete = Dec(tcDe2, "vFrete");
    prod.vSeg = Dec(tcDe2, "vSeg");
    prod.vDesc = Dec(tcDe2, "vDesc");
    prod.vOutro = Dec(tcDe2, "vOutro");
    // NumTexto yields "0" for an absent tag, so StrToindTot receives "0" and not an empty text.
    prod.IndTot = Via(StrToindTot, NumTexto(tcDe2, "indTot"));
    prod.xPed = Str("xPed");
    prod.nItemPed = Str("nItemPed");
    prod.nRECOPI = Str("nRECOPI");
    prod.nFCI = Str("nFCI");
    // Goes last because its walks and lookups at level 3 move the current group away from prod; a
    // plain prod field read after this call would be searched in the wrong group.
    LerListasProd(prod);
}

void TNFeR::LerCredPresumido(TProd& prod) {
    prod.CredPresumido.Clear();
    // The rate and value of each credit are the ones inside its own gCred group: the n-th of
    // the item's rates is the n-th credit's, without searching the item again for each.
    Leitor.PercorrerGrupos(2, "gCred", "", [&] {
        TCredPresumidoCollectionItem& credito = prod.CredPresumido.New();
        credito.cCredPresumido = Str("cCredPresumido");
        credito.pCredPresumido = Flt(tcDe2, "pCredPresumido");
        credito.vCredPresumido = Flt(tcDe2, "vCredPresumido");
        return true;
    });
}

void TNFeR::LerListasProd(TProd& prod) {
    // Each list is searched inside the prod group (level 2), which stays in place.
    prod.NVE.Clear();
    Leitor.PercorrerGrupos(3, "NVE", "", [&] {
        prod.NVE.New().NVE = Str("NVE");
        return true;
    });

    LerDI(prod);

    prod.detExport.Clear();
    Leitor.PercorrerGrupos(3, "detExport", "", [&] {
        TdetExportCollectionItem& exportacao = prod.detExport.New();
        exportacao.nDraw = Str("nDraw");
        // nDraw belongs to detExport itself, so it is read before this call moves the current
        // group to exportInd, from which the next three fields come.
        Leitor.rExtrai(4, "exportInd");
        exportacao.nRE = Str("nRE");
        exportacao.chNFe = Str("chNFe");
        exportacao.qExport = Dec(tcDe4, "qExport");
        return true;
    });

    prod.rastro.Clear();
    Leitor.PercorrerGrupos(3, "rastro", "", [&] {
        TRastroCollectionItem& rastro = prod.rastro.New();
        rastro.nLote = Str("nLote");
        rastro.qLote = Dec(tcDe3, "qLote");
        rastro.dFab = Dat(tcDat, "dFab");
        rastro.dVal = Dat(tcDat, "dVal");
        rastro.cAgreg = Str("cAgreg");
        return true;
    });

    // A single group, not a list: it is looked up once, and without it prod.veicProd keeps its
    // values. comb below works the same way.
    if (!Leitor.rExtrai(3, "veicProd").empty()) LerVeicProd(prod.veicProd);

    prod.med.Clear();
    Leitor.PercorrerGrupos(3, "med", "", [&] {
        TmedCollectionItem& med = prod.med.New();
        med.cProdANVISA = Str("cProdANVISA");
        med.xMotivoIsencao = Str("xMotivoIsencao");
        med.nLote = Str("nLote");
        med.qLote = Dec(tcDe3, "qLote");
        med.dFab = Dat(tcDat, "dFab");
        med.dVal = Dat(tcDat, "dVal");
        med.vPMC = Dec(tcDe2, "vPMC");
        return true;
    });

    prod.arma.Clear();
    Leitor.PercorrerGrupos(3, "arma", "", [&] {
        TarmaCollectionItem& arma = prod.arma.New();
        arma.tpArma = Via(StrTotpArma, Str("tpArma"));
        arma.nSerie = Str("nSerie");
        arma.nCano = Str("nCano");
        arma.descr = Str("descr");
        return true;
    });

    if (!Leitor.rExtrai(3, "comb").empty()) LerComb(prod.comb);
}

// Runs with prod at level 2. The fields of DI itself are read before the adi walk, which moves the
// current group down to level 4.
void TNFeR::LerDI(TProd& prod) {
    prod.DI.Clear();
    Leitor.PercorrerGrupos(3, "DI", "", [&] {
        TDICollectionItem& di = prod.DI.New();
        di.nDi = Str("nDI");
        di.dDi = Dat(tcDat, "dDI");
        di.xLocDesemb = Str("xLocDesemb");
        di.UFDesemb = Str("UFDesemb");
        di.dDesemb = Dat(tcDat, "dDesemb");
        di.tpViaTransp = Via(StrToTipoViaTransp, NumTexto(tcInt, "tpViaTransp"));
        di.vAFRMM = Dec(tcDe2, "vAFRMM");
        di.tpIntermedio = Via(StrToTipoIntermedio, NumTexto(tcInt, "tpIntermedio"));
        di.CNPJ = Leitor.rCampoCNPJCPF();
        di.UFTerceiro = Str("UFTerceiro");
        di.cExportador = Str("cExportador");
        di.adi.Clear();
        // Searches inside the DI being visited, so an adi entry lands in the DI that holds it and
        // not in another one of the same product.
        Leitor.PercorrerGrupos(4, "adi", "", [&] {
            TAdiCollectionItem& adicao = di.adi.New();
            adicao.nAdicao = Int("nAdicao");
            adicao.nSeqAdi = Int("nSeqAdic");
            adicao.cFabricante = Str("cFabricante");
            adicao.vDescDI = Dec(tcDe2, "vDescDI");
            adicao.nDraw = Str("nDraw");
            return true;
        });
        return true;
    });
}

// Expects veicProd as the current group. pesoL, pesoB, pot and Cilin are stored as text, with no
// decimal conversion, whereas fields such as anoMod and lota become integers, 0 when absent.
void TNFeR::LerVeicProd(TveicProd& v) {
    v.tpOP = Via(StrTotpOP, Str("tpOp"));
    v.chassi = Str("chassi");
    v.cCor = Str("cCor");
    v.xCor = Str("xCor");
    v.pot = Str("pot");
    v.Cilin = Str("cilin");
    v.pesoL = Str("pesoL");
    v.pesoB = Str("pesoB");
    v.nSerie = Str("nSerie");
    v.tpComb = Str("tpComb");
    v.nMotor = Str("nMotor");
    v.CMT = Str("CMT");
    v.dist = Str("dist");
    v.anoMod = Int("anoMod");
    v.anoFab = Int("anoFab");
    v.tpPint = Str("tpPint");
    v.tpVeic = Int("tpVeic");
    v.espVeic = Int("espVeic");
    v.VIN = Str("VIN");
    v.condVeic = Via(StrTocondVeic, Str("condVeic"));
    v.cMod = Str("cMod");
    v.cCorDENATRAN = Str("cCorDENATRAN");
    v.lota = Int("lota");
    v.tpRest = Int("tpRest");
}

void TNFeR::LerComb(TComb& comb) {
    comb.cProdANP = Int("cProdANP");
    comb.pMixGN = Dec(tcDe4, "pMixGN");
    comb.descANP = Str("descANP");
    comb.pGLP = Dec(tcDe4, "pGLP");
    comb.pGNn = Dec(tcDe4, "pGNn");
    comb.pGNi = Dec(tcDe4, "pGNi");
    comb.vPart = Dec(tcDe2, "vPart");
    comb.CODIF = Esp("CODIF");
    comb.qTemp = Dec(tcDe4, "qTemp");
    comb.UFcons = Str("UFCons");
    // Both members get the same text here. If an ICMSCons group exists, its own UFCons replaces
    // this one further down; otherwise the value set here stays.
    comb.ICMSCons.UFcons = Str("UFCons");
    comb.pBio = Dec(tcDe4, "pBio");

    // The nested groups are searched inside comb (level 3), which stays in place.
    comb.origComb.Clear();
    Leitor.PercorrerGrupos(4, "origComb", "", [&] {
        TorigCombCollectionItem& origem = comb.origComb.New();
        origem.indImport = Via(StrToindImport, Str("indImport"));
        origem.cUFOrig = Int("cUFOrig");
        origem.pOrig = Dec(tcDe4, "pOrig");
        return true;
    });
    // This group and the ones after it are tested independently: several can be present, and an
    // absent one leaves its part of comb unchanged.
    if (!Leitor.rExtrai(4, "CIDE").empty()) {
        comb.CIDE.qBCProd = Dec(tcDe4, "qBCProd");
        comb.CIDE.vAliqProd = Dec(tcDe4, "vAliqProd");
        comb.CIDE.vCIDE = Dec(tcDe2, "vCIDE");
    }
    if (!Leitor.rExtrai(4, "encerrante").empty()) {
        comb.encerrante.nBico = Int("nBico");
        comb.encerrante.nBomba = Int("nBomba");
        comb.encerrante.nTanque = Int("nTanque");
        comb.encerrante.vEncIni = Dec(tcDe3, "vEncIni");
        comb.encerrante.vEncFin = Dec(tcDe3, "vEncFin");
    }
    if (!Leitor.rExtrai(4, "ICMSComb").empty()) {
        comb.ICMS.vBCICMS = Dec(tcDe2, "vBCICMS");
        comb.ICMS.vICMS = Dec(tcDe2, "vICMS");
        comb.ICMS.vBCICMSST = Dec(tcDe2, "vBCICMSST");
        comb.ICMS.vICMSST = Dec(tcDe2, "vICMSST");
    }
    if (!Leitor.rExtrai(4, "ICMSInter").empty()) {
        comb.ICMSInter.vBCICMSSTDest = Dec(tcDe2, "vBCICMSSTDest");
        comb.ICMSInter.vICMSSTDest = Dec(tcDe2, "vICMSSTDest");
    }
    if (!Leitor.rExtrai(4, "ICMSCons").empty()) {
        comb.ICMSCons.vBCICMSSTCons = Dec(tcDe2, "vBCICMSSTCons");
        comb.ICMSCons.vICMSSTCons = Dec(tcDe2, "vICMSSTCons");
        comb.ICMSCons.UFcons = Str("UFCons");
    }
}

void TNFeR::LerImposto(TImposto& imposto) {
    Leitor.rExtrai(2, "imposto");
    // Read from imposto itself, before the level 3 lookups below move the current group to a tax.
    imposto.vTotTrib = Dec(tcDe2, "vTotTrib");
    // Each tax group is searched inside imposto (level 2).
    if (!Leitor.rExtrai(3, "ICMS").empty()) LerICMS(imposto.ICMS);
    if (!Leitor.rExtrai(3, "ICMSUFDest").empty()) LerDecimais(Leitor, imposto.ICMSUFDest, cDecimaisICMSUFDest);
    if (!Leitor.rExtrai(3, "IPI").empty()) LerIPI(imposto.IPI);
    if (!Leitor.rExtrai(3, "II").empty()) {
        imposto.II.vBc = Dec(tcDe2, "vBC");
        imposto.II.vDespAdu = Dec(tcDe2, "vDespAdu");
        imposto.II.vII = Dec(tcDe2, "vII");
        imposto.II.vIOF = Dec(tcDe2, "vIOF");
    }
    LerContribuicoes(imposto);
    if (!Leitor.rExtrai(3, "ISSQN").empty()) LerISSQN(imposto.ISSQN);
}

// Expects ICMS at level 3. Tags are looked up from there without naming the variant inside it, so
// one sequence of reads serves the different variants. Decimals the present variant lacks are
// still assigned, as absent fields.
void TNFeR::LerICMS(TICMS& icms) {
    icms.orig = Via(StrToOrig, Str("orig"));
    icms.CST = Via(StrToCSTICMS, Str("CST"));
    icms.CSOSN = Via(StrToCSOSNIcms, NumTexto(tcInt, "CSOSN"));
    icms.modBC = Via(StrTomodBC, Str("modBC"));
    LerDecimais(Leitor, icms, cDecimaisICMS);
    icms.modBCST = Via(StrTomodBCST, Str("modBCST"));
    LerDecimais(Leitor, icms, cDecimaisICMSST);
    icms.UFST = Str("UFST");
    LerDecimais(Leitor, icms, cDecimaisICMSRetido);
    icms.motDesICMS = Via(StrTomotDesICMS, Str("motDesICMS"));
    LerDecimais(Leitor, icms, cDecimaisICMSSimples);
    icms.motDesICMSST = Via(StrTomotDesICMS, Str("motDesICMSST"));
    LerDecimais(Leitor, icms, cDecimaisICMSMono);
    // pRedAdRem was filled by the table read just above, so this test must stay after it. With a
    // zero reduction, motRedAdRem is not read and keeps the model's value.
    if (!icms.pRedAdRem.IsZero()) icms.motRedAdRem = Via(StrTomotRedAdRem, Str("motRedAdRem"));
    LerDecimais(Leitor, icms, cDecimaisICMSFinais);
    // "1" gives tieSim, "0" gives tieNao, and other text, including that of an absent tag, gives
    // tieNenhum, so "not stated" stays distinct from "no".
    const std::string deduz = Str("indDeduzDeson");
    icms.indDeduzDeson = deduz == "1"   ? TIndicadorEx::tieSim
                         : deduz == "0" ? TIndicadorEx::tieNao
                                        : TIndicadorEx::tieNenhum;
    icms.cBenefRBC = Str("cBenefRBC");

    // Two variants share their code with another one: partition (10, 90) and the
    // substitution transfer (41, 60).
    if (!Leitor.rExtrai(4, "ICMSPart").empty()) {
        // CST was converted above without regard to the variant, so a 10 found with ICMSPart
        // changes here from cst10 to cstPart10. The check comes last because selecting a level 4
        // group moves the current group away from ICMS.
        if (icms.CST == TpcnCSTIcms::cst10) icms.CST = TpcnCSTIcms::cstPart10;
        if (icms.CST == TpcnCSTIcms::cst90) icms.CST = TpcnCSTIcms::cstPart90;
    } else if (!Leitor.rExtrai(4, "ICMSST").empty()) {
        if (icms.CST == TpcnCSTIcms::cst41) icms.CST = TpcnCSTIcms::cstRep41;
        if (icms.CST == TpcnCSTIcms::cst60) icms.CST = TpcnCSTIcms::cstRep60;
    }
}

void TNFeR::LerIPI(TIPI& ipi) {
    // These five are read before the lookups below, which reuse level 3 and so replace IPI as the
    // current group.
    ipi.clEnq = Str("clEnq");
    ipi.CNPJProd = Str("CNPJProd");
    ipi.cSelo = Str("cSelo");
    ipi.qSelo = Int("qSelo");
    ipi.cEnq = Str("cEnq");
    // Default for an IPI group with neither IPITrib nor IPINT: ipi53 for an entry document, ipi03
    // otherwise. It depends on LerIde having filled tpNF beforehand.
    ipi.CST = NFe().Ide.tpNF == TpcnTipoNFe::tnEntrada ? TpcnCstIpi::ipi53 : TpcnCstIpi::ipi03;
    if (!Leitor.rExtrai(3, "IPITrib").empty()) {
        ipi.CST = Via(StrToCSTIPI, Str("CST"));
        ipi.vBC = Dec(tcDe2, "vBC");
        ipi.qUnid = Dec(tcDe4, "qUnid");
        ipi.vUnid = Dec(tcDe4, "vUnid");
        ipi.pIPI = Dec(tcDe2, "pIPI");
        ipi.vIPI = Dec(tcDe2, "vIPI");
    }
    // When this group is present its code replaces the one set before, and no amounts are read
    // from it.
    if (!Leitor.rExtrai(3, "IPINT").empty()) ipi.CST = Via(StrToCSTIPI, Str("CST"));
}

// vBC, qBCProd and vAliqProd are tags of all four groups, so each group is selected before its
// fields are read. An absent group leaves its part of imposto unchanged. A present one assigns
// both the percentage fields and the per-quantity fields, whichever of them the document uses.
void TNFeR::LerContribuicoes(TImposto& imposto) {
    if (!Leitor.rExtrai(3, "PIS").empty()) {
        TPIS& pis = imposto.PIS;
        pis.CST = Via(StrToCSTPIS, Str("CST"));
        pis.vBC = Dec(tcDe2, "vBC");
        pis.pPIS = Dec(tcDe2, "pPIS");
        pis.vPIS = Dec(tcDe2, "vPIS");
        pis.qBCProd = Dec(tcDe4, "qBCProd");
        pis.vAliqProd = Dec(tcDe4, "vAliqProd");
    }
    if (!Leitor.rExtrai(3, "PISST").empty()) {
        TPISST& st = imposto.PISST;
        st.vBc = Dec(tcDe2, "vBC");
        st.pPis = Dec(tcDe2, "pPIS");
        st.qBCProd = Dec(tcDe4, "qBCProd");
        st.vAliqProd = Dec(tcDe4, "vAliqProd");
        st.vPIS = Dec(tcDe2, "vPIS");
        st.indSomaPISST = Via(StrToindSomaPISST, Str("indSomaPISST"));
    }
    if (!Leitor.rExtrai(3, "COFINS").empty()) {
        TCOFINS& cofins = imposto.COFINS;
        cofins.CST = Via(StrToCSTCOFINS, Str("CST"));
        cofins.vBC = Dec(tcDe2, "vBC");
        cofins.pCOFINS = Dec(tcDe2, "pCOFINS");
        cofins.qBCProd = Dec(tcDe4, "qBCProd");
        cofins.vAliqProd = Dec(tcDe4, "vAliqProd");
        cofins.vCOFINS = Dec(tcDe2, "vCOFINS");
    }
    if (!Leitor.rExtrai(3, "COFINSST").empty()) {
        TCOFINSST& st = imposto.COFINSST;
        st.vBC = Dec(tcDe2, "vBC");
        st.pCOFINS = Dec(tcDe2, "pCOFINS");
        st.qBCProd = Dec(tcDe4, "qBCProd");
        st.vAliqProd = Dec(tcDe4, "vAliqProd");
        st.vCOFINS = Dec(tcDe2, "vCOFINS");
        st.indSomaCOFINSST = Via(StrToindSomaCOFINSST, Str("indSomaCOFINSST"));
    }
}

// Expects ISSQN as the current group. cMunFG is also a tag of ide, and the narrowed group is what
// keeps the two apart.
void TNFeR::LerISSQN(TISSQN& issqn) {
    issqn.vBC = Dec(tcDe2, "vBC");
    issqn.vAliq = Dec(tcDe2, "vAliq");
    issqn.vISSQN = Dec(tcDe2, "vISSQN");
    issqn.cMunFG = Int("cMunFG");
    issqn.cListServ = Str("cListServ");
    issqn.cSitTrib = Via(StrToISSQNcSitTrib, Str("cSitTrib"));
    LerDecimais(Leitor, issqn, cDecimaisISSQN);
    issqn.indISS = Via(StrToindISS, Str("indISS"));
    issqn.cServico = Str("cServico");
    issqn.cMun = Int("cMun");
    issqn.cPais = Int("cPais");
    issqn.nProcesso = Str("nProcesso");
    issqn.indIncentivo = Via(StrToindIncentivo, Str("indIncentivo"));
}

void TNFeR::LerDevolEObs(TDetCollectionItem& item) {
    // Selecting at level 2 replaces imposto, so the IPI looked up next is the one inside
    // impostoDevol, not the item's tax group.
    if (!Leitor.rExtrai(2, "impostoDevol").empty()) {
        item.pDevol = Dec(tcDe2, "pDevol");
        if (!Leitor.rExtrai(3, "IPI").empty()) item.vIPIDevol = Dec(tcDe2, "vIPIDevol");
    }
    if (!Leitor.rExtrai(2, "obsItem").empty()) {
        const auto lerObservacao = [this](std::string_view grupo, TobsItem& obs) {
            if (Leitor.rExtrai(3, grupo).empty()) return;
            // xCampo is an attribute of the observation's element, so it is read with rAtributo
            // and not as a field.
            obs.xCampo = Leitor.rAtributo("xCampo");
            obs.xTexto = Str("xTexto");
        };
        lerObservacao("obsCont", item.obsCont);
        // obsFisco is searched inside obsItem again, not inside obsCont.
        lerObservacao("obsFisco", item.obsFisco);
    }
}

}  // namespace zori
