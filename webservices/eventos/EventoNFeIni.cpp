// The INI form of an event batch:
//
//   [EVENTO]     idLote (else [CCE] idLote)
//   [EVENTO001]  chNFe, cOrgao, CNPJ, dhEvento, tpEvento, nSeqEvento, versaoEvento,
//                cOrgaoAutor, verAplic, and the keys of the event's type
//   [EVENTO002]  ... up to the first section without chNFe (or with "FIM")
//   [DEST]       DestUF, DestCNPJCPF, DestIE: the addressee of every EPEC of the batch
//   [itemPedido001], ... numItem, qtdeItem of a prolongation request, up to the first
//                without qtdeItem
//   [autXML01], ...      CNPJCPF of an interested party, up to the first without digits
//
// Dates are read as the INI form of a document reads them (collection/IniNFeValores.h).
#include <cstdio>

#include "collection/IniArquivoOuString.h"
#include "collection/IniNFeCampos.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "webservices/eventos/EventoNFe.h"

namespace zori {
namespace {

using enum TpcnTpEvento;

// The width is a minimum with leading zeros: "itemPedido", 7, 3 gives "itemPedido007", while
// "autXML", 7, 2 gives "autXML07". The section names of the INI form depend on this padding.
std::string Numerada(std::string_view prefixo, int numero, int largura) {
    char sufixo[16];
    std::snprintf(sufixo, sizeof sufixo, "%0*d", largura, numero);
    return std::string(prefixo) + sufixo;
}

// Reading one event section, with the defaults of the form.
class TSecaoEvento {
public:
    // Only a reference to the INI is kept, so the TMemIniFile must outlive this object; the
    // section name is owned.
    TSecaoEvento(const TMemIniFile& ini, std::string secao) : ini_(ini), secao_(std::move(secao)) {}

    std::string Texto(std::string_view chave, std::string_view padrao = {}) const {
        return ini_.ReadString(secao_, chave, padrao);
    }
    int Inteiro(std::string_view chave, int padrao = 0) const { return ini_.ReadInteger(secao_, chave, padrao); }
    TDateTime Momento(std::string_view chave) const { return ini::LerDataHoraValida(Texto(chave)); }
    // An absent key arrives here as an empty text, for which "0" is passed as the fallback;
    // Decimal does the same for money.
    double Flutuante(std::string_view chave) const { return ini::LerFlutuanteOuPadrao(Texto(chave), "0"); }
    Currency Decimal(std::string_view chave) const { return ini::LerDecimalOuPadrao(Texto(chave), "0"); }
    TpcnTipoAutor TipoAutor() const {
        bool ok = false;
        return StrToTipoAutor(ok, Texto("tpAutor", "1"));
    }

private:
    const TMemIniFile& ini_;
    std::string secao_;
};

// For an EPEC this replaces LerComuns, so the correction, justification and protocol fields stay
// unset, and xCondUso with them. The addressee comes from a section outside the event's own, which
// is why the INI is passed along with the section reader.
void LerEPEC(const TMemIniFile& ini, const TSecaoEvento& s, TDetEvento& d) {
    bool ok = false;
    d.tpAutor = s.TipoAutor();
    d.dhEmi = s.Momento("dhEmi");
    d.tpNF = StrToTpNF(ok, s.Texto("tpNF", "1"));
    d.IE = s.Texto("IE");
    d.dest.UF = ini.ReadString("DEST", "DestUF", "");
    d.dest.CNPJCPF = ini.ReadString("DEST", "DestCNPJCPF", "");
    d.dest.IE = ini.ReadString("DEST", "DestIE", "");
    d.vNF = s.Decimal("vNF");
    d.vICMS = s.Decimal("vICMS");
    d.vST = s.Decimal("vST");
}

// Runs for every type but the EPEC and reads these keys without asking whether the type uses them;
// an absent key leaves an empty text.
void LerComuns(const TSecaoEvento& s, TDetEvento& d) {
    d.xCorrecao = s.Texto("xCorrecao");
    // The setter turns an empty text into kCondicaoUsoCCe, so an event without this key still
    // carries the fixed conditions of use.
    d.setxCondUso(s.Texto("xCondUso"));
    d.nProt = s.Texto("nProt");
    d.xJust = s.Texto("xJust");
    d.chNFeRef = s.Texto("chNFeRef");
    d.nProtEvento = s.Texto("nProtEvento");
}

// The sections carry no event number, so every prolongation request of the batch receives the same
// items. Numbering must have no gap: with itemPedido001 and itemPedido003 only the first is read.
void LerItensPedido(const TMemIniFile& ini, TDetEvento& d) {
    for (int n = 1; n <= 999; ++n) {
        const std::string secao = Numerada("itemPedido", n, 3);
        // Read as text first to tell the two cases apart: an empty quantity ends the list, a
        // malformed one raises. A written "0" is a quantity like any other and does not end the
        // list.
        const std::string quantidade = ini.ReadString(secao, "qtdeItem", "");
        if (quantidade.empty()) break;
        const std::optional<Currency> qtde = ini::LerDecimal(quantidade);
        if (!qtde) throw EZORiException("'" + quantidade + "' não é um número válido [" + secao + "] qtdeItem");
        TitemPedidoCollectionItem& item = d.itemPedido.New();
        item.numItem = ini.ReadInteger(secao, "numItem", 0);
        item.qtdeItem = *qtde;
    }
}

// The party is stored as bare digits, so a punctuated CNPJ loses its dots, slash and dash. Like
// the items, these sections belong to the whole batch, and a gap in the numbering ends the list.
void LerPartesInteressadas(const TMemIniFile& ini, TDetEvento& d) {
    for (int n = 1; n <= 99; ++n) {
        const std::string numero = OnlyNumber(ini.ReadString(Numerada("autXML", n, 2), "CNPJCPF", ""));
        if (numero.empty()) break;
        d.autXML.New().CNPJCPF = numero;
    }
}

// Adds the fields only some types have, on top of what LerComuns or LerEPEC has stored. It
// switches on e.tpEvento, which must be set before the call; a type not listed gets nothing more.
void LerPorTipo(const TMemIniFile& ini, const TSecaoEvento& s, TInfEvento& e) {
    TDetEvento& d = e.detEvento;
    bool ok = false;
    switch (e.tpEvento) {
        case tePedProrrog1:
        case tePedProrrog2: LerItensPedido(ini, d); break;
        case teCanPedProrrog1:
        case teCanPedProrrog2: d.idPedidoCancelado = s.Texto("idPedidoCancelado"); break;
        case teComprEntregaNFe:
            d.tpAutor = s.TipoAutor();
            d.dhEntrega = s.Momento("dhEntrega");
            d.nDoc = s.Texto("nDoc");
            d.xNome = s.Texto("xNome");
            d.latGPS = s.Flutuante("latGPS");
            d.longGPS = s.Flutuante("longGPS");
            d.hashComprovante = s.Texto("hashComprovante");
            d.dhHashComprovante = s.Momento("dhHashComprovante");
            break;
        case teCancComprEntregaNFe:
            d.tpAutor = s.TipoAutor();
            d.nProtEvento = s.Texto("nProtEvento");
            break;
        case teAtorInteressadoNFe:
            d.tpAutor = s.TipoAutor();
            d.tpAutorizacao = StrToAutorizacao(ok, s.Texto("tpAutorizacao", "0"));
            LerPartesInteressadas(ini, d);
            break;
        case teInsucessoEntregaNFe:
            // Replaces the value LerFromIni has already stored from the same key: without
            // cOrgaoAutor that was 0, and here it becomes 92. The cancellation below does the
            // same.
            d.cOrgaoAutor = s.Inteiro("cOrgaoAutor", 92);
            d.verAplic = s.Texto("verAplic", "1.0");
            d.dhTentativaEntrega = s.Momento("dhTentativaEntrega");
            d.nTentativa = s.Inteiro("nTentativa", 1);
            d.tpMotivo = StrTotpMotivo(ok, s.Texto("tpMotivo", "1"));
            d.xJustMotivo = s.Texto("xJustMotivo");
            d.hashTentativaEntrega = s.Texto("hashTentativaEntrega");
            d.dhHashTentativaEntrega = s.Momento("dhHashTentativaEntrega");
            d.UF = s.Texto("UF");
            break;
        case teCancInsucessoEntregaNFe:
            d.cOrgaoAutor = s.Inteiro("cOrgaoAutor", 92);
            d.verAplic = s.Texto("verAplic", "1.0");
            d.nProtEvento = s.Texto("nProtEvento");
            break;
        default: break;
    }
}

}  // namespace

// With CCe set, every event becomes a correction letter and tpEvento is not read. The result is
// true even when no event section was found, so a caller that needs events must look at Evento. A
// malformed item quantity raises out of here, leaving in the batch the events read so far.
bool TEventoNFe::LerFromIni(std::string_view AIniString, bool CCe) {
    const TMemIniFile ini = LerIniArquivoOuString(AIniString);
    Evento.Clear();
    // The [CCE] value is the default of the [EVENTO] one: with idLote=15 only in [CCE], the batch
    // gets 15. A text that is no integer gives 0.
    idLote = StrToInt64Def(ini.ReadString("EVENTO", "idLote", ini.ReadString("CCE", "idLote", "0")), 0);

    for (int n = 1; n <= 999; ++n) {
        const TSecaoEvento s(ini, Numerada("EVENTO", n, 3));
        // The default makes a missing section look like a written end marker, so both stop the
        // loop. EVENTO003 is not reached when EVENTO002 is missing.
        const std::string chave = s.Texto("chNFe", "FIM");
        if (chave == "FIM" || chave.empty()) break;

        TInfEvento& e = Evento.New().InfEvento;
        bool ok = false;
        e.chNFe = chave;
        // An absent key stores 0, which makes TInfEvento::cOrgao derive the authority from chNFe.
        e.SetcOrgao(s.Inteiro("cOrgao"));
        e.CNPJ = s.Texto("CNPJ");
        e.dhEvento = s.Momento("dhEvento");
        e.tpEvento = CCe ? teCCe : StrToTpEventoNFe(ok, s.Texto("tpEvento"));
        e.nSeqEvento = s.Inteiro("nSeqEvento", 1);
        e.versaoEvento = s.Texto("versaoEvento", "1.00");
        e.detEvento.cOrgaoAutor = s.Inteiro("cOrgaoAutor");
        e.detEvento.verAplic = s.Texto("verAplic", "1.0");

        // tpEvento must be known by now: it chooses between the two base readers here and the
        // extra fields in LerPorTipo.
        if (e.tpEvento == teEPECNFe)
            LerEPEC(ini, s, e.detEvento);
        else
            LerComuns(s, e.detEvento);
        LerPorTipo(ini, s, e);
    }
    return true;
}

}  // namespace zori
