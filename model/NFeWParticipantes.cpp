// The parties and places of the document: emitter, tax-office issuer, recipient, pick-up and
// delivery places, and the parties authorised to download the XML.
#include "model/NFeW.h"
#include "platform/StrUtils.h"

namespace zori {

// The eleven fields that every address and place holds, as they are to be written.
struct TNFeW::TCamposEndereco {
    // These are views, not copies: the address and the adjusted strings they point to must outlive
    // this object.
    std::string_view xLgr, nro, xCpl, xBairro;
    int cMun = 0;
    std::string_view xMun, UF;
    // Held as a number, so a leading zero is not kept: 01310-100 is 1310100 here, while the field
    // is asked for with eight digits.
    int CEP = 0;
    int cPais = 0;
    std::string_view xPais, fone;
};

// Where the four groups that hold an address differ: the letter of their field IDs, the
// number of the street field, and the emitter's stricter rules (a postal code always, the
// country always Brazil, no country check).
struct TNFeW::TFormatoEndereco {
    // The callers fill this struct by position, as in {'C', 6, 2, true}, so the order of the
    // members must not change.
    char letra;
    int primeiroCampo;
    // Shortest district name accepted: 2 for the emitter, 1 for the recipient and the pick-up and
    // delivery places.
    int minBairro;
    bool doEmitente;
};

namespace {

using T = TpcnTipoCampo;

// GerarDest writes this in place of the recipient's name whenever the environment is not
// production.
constexpr std::string_view cHomologacaoDestinatario = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
constexpr std::string_view cDescNome = "Razão social ou Nome";
constexpr std::string_view cDescIE = "Inscrição Estadual";
constexpr std::string_view cDescMunicipio = "Código IBGE do município";
constexpr std::string_view cDescUF = "Sigla da UF";
constexpr std::string_view cDescPais = "Código do País";

// Builds a field ID from the group letter and a two-digit number: Id('C', 6) gives C06 and Id('C',
// 10) gives C10.
std::string Id(char letra, int numero) { return std::string(1, letra) + IntToStrZero(numero, 2); }

// The address as written, after the municipality adjustment.
template <class Endereco>
TNFeW::TCamposEndereco Campos(const Endereco& e, int cMun, std::string_view xMun, std::string_view UF) {
    // Municipality code, name and UF come from the parameters, not from e, because
    // AjustarMunicipioUF may have changed them. The result views xMun and UF, so the callers pass
    // local strings that live until GerarEndereco returns.
    TNFeW::TCamposEndereco campos;
    campos.xLgr = e.xLgr;
    campos.nro = e.nro;
    campos.xCpl = e.xCpl;
    campos.xBairro = e.xBairro;
    campos.cMun = cMun;
    campos.xMun = xMun;
    campos.UF = UF;
    campos.CEP = e.CEP;
    campos.cPais = e.cPais;
    campos.xPais = e.xPais;
    campos.fone = e.fone;
    return campos;
}

}  // namespace

// Writes the eleven address fields with consecutive IDs counted from primeiroCampo. For the
// emitter, starting at 6, they run from C06 (xLgr) to C16 (fone); for a pick-up place, starting at
// 3, from F03 to F13. Adding or moving a field shifts the IDs of those after it in all four
// groups. The caller opens and closes the surrounding group.
void TNFeW::GerarEndereco(const TCamposEndereco& campos, const TFormatoEndereco& formato) {
    const char l = formato.letra;
    const int n = formato.primeiroCampo;
    Gerador.wCampo(T::tcStr, Id(l, n), "xLgr", 2, 60, 1, campos.xLgr, "Logradouro");
    Gerador.wCampo(T::tcStr, Id(l, n + 1), "nro", 1, 60, 1, campos.nro, "Número do Logradouro");
    Gerador.wCampo(T::tcStr, Id(l, n + 2), "xCpl", 1, 60, 0, campos.xCpl, "Complemento");
    Gerador.wCampo(T::tcStr, Id(l, n + 3), "xBairro", formato.minBairro, 60, 1, campos.xBairro, "Bairro");
    Gerador.wCampo(T::tcInt, Id(l, n + 4), "cMun", 1, 7, 1, campos.cMun, cDescMunicipio);
    // The check runs after the field is written and uses the adjusted code, so a bad municipality
    // raises an alert but does not hold the field back.
    if (!FUtilitarios.ValidarMunicipio(campos.cMun)) AlertaCampo(Id(l, n + 4), "cMun", cDescMunicipio);
    Gerador.wCampo(T::tcStr, Id(l, n + 5), "xMun", 2, 60, 1, campos.xMun, "Nome do município");
    Gerador.wCampo(T::tcStr, Id(l, n + 6), "UF", 2, 2, 1, campos.UF, cDescUF);
    if (!FUtilitarios.ValidarUF(campos.UF)) AlertaCampo(Id(l, n + 6), "UF", cDescUF);
    Gerador.wCampo(T::tcInt, Id(l, n + 7), "CEP", 8, 8, formato.doEmitente ? 1 : 0, campos.CEP, "CEP");
    if (formato.doEmitente) {
        // The emitter's own cPais is ignored and 1058, Brazil, is written as a constant, which is
        // why there is nothing to check in this branch.
        Gerador.wCampo(T::tcInt, Id(l, n + 8), "cPais", 4, 4, 0, 1058, cDescPais);
    } else {
        Gerador.wCampo(T::tcInt, Id(l, n + 8), "cPais", 2, 4, 0, campos.cPais, cDescPais);
        // A country code of 0 means not given and is not checked. For the others, only a return of
        // exactly 1 counts as valid, so the result must not be treated as a boolean.
        if (campos.cPais > 0 && FUtilitarios.ValidarCodigoPais(campos.cPais) != 1)
            AlertaCampo(Id(l, n + 8), "cPais", cDescPais);
    }
    Gerador.wCampo(T::tcStr, Id(l, n + 9), "xPais", formato.doEmitente ? 1 : 2, 60, 0, campos.xPais, "Nome do País");
    // Punctuation is dropped before the length limits apply: (11) 3333-4444 becomes 1133334444,
    // ten digits, within 6 to 14.
    Gerador.wCampo(T::tcStr, Id(l, n + 10), "fone", 6, 14, 0, OnlyNumber(campos.fone), "Telefone");
}

// Writes the emit group in ID order, C02 to C21, with the address nested between the trade name
// and the state registration.
void TNFeW::GerarEmit() {
    const TEmit& emit = FNFe.Emit;
    Gerador.wGrupo("emit", "C01");
    Gerador.wCampoCNPJCPF("C02", "C02a", emit.CNPJCPF, true, true);
    Gerador.wCampo(T::tcStr, "C03", "xNome", 2, 60, 1, emit.xNome, cDescNome);
    Gerador.wCampo(T::tcStr, "C04", "xFant", 1, 60, 0, emit.xFant, "Nome fantasia");
    GerarEmitEnderEmit();
    // The nested address group has just been closed, so the level goes back to emit for the fields
    // that follow.
    Gerador.IDNivel = "C01";
    // The word ISENTO has to be kept as it is, since OnlyNumber would reduce it to nothing. The
    // comparison is exact: other spellings lose their letters.
    Gerador.wCampo(T::tcStr, "C17", "IE", 0, 14, 1, emit.IE == "ISENTO" ? emit.IE : OnlyNumber(emit.IE), cDescIE);
    // Checked only when the option asks for it and the process is not peAvulsaFisco. An empty
    // registration gets its own message instead of being sent to ValidarIE.
    if (Opcoes.ValidarInscricoes && FNFe.Ide.procEmi != TpcnProcessoEmissao::peAvulsaFisco) {
        if (emit.IE.empty())
            AlertaCampo("C17", "IE", cDescIE, ERR_MSG_VAZIO);
        else if (!FUtilitarios.ValidarIE(emit.IE, UFEmitente()))
            AlertaCampo("C17", "IE", cDescIE);
    }
    Gerador.wCampo(T::tcStr, "C18", "IEST", 2, 14, 0, emit.IEST, "Inscrição Estadual do Substituto tributário");
    Gerador.wCampo(T::tcStr, "C19", "IM", 1, 15, 0, emit.IM, "Inscrição Municipal");
    // CNAE depends on the municipal registration: without IM it is left out even if filled.
    if (!emit.IM.empty())
        Gerador.wCampo(T::tcStr, "C20", "CNAE", 7, 7, 0, emit.CNAE, "Classificação Nacional de Atividades Econômicas");
    if (Desde(2.0)) Gerador.wCampo(T::tcStr, "C21", "CRT", 1, 1, 1, CRTToStr(emit.CRT), "Código de Regime Tributário");
    Gerador.wGrupo("/emit");
}

void TNFeW::GerarEmitEnderEmit() {
    const TenderEmit& endereco = FNFe.Emit.EnderEmit;
    std::string xUF, xMun;
    int cMun = 0;
    // The emitter's address is never turned foreign.
    AjustarMunicipioUF(xUF, xMun, cMun, 1058, endereco.UF, endereco.xMun, endereco.cMun);
    Gerador.wGrupo("enderEmit", "C05");
    GerarEndereco(Campos(endereco, cMun, xMun, xUF), {'C', 6, 2, true});
    Gerador.wGrupo("/enderEmit");
}

void TNFeW::GerarAvulsa() {
    const TAvulsa& avulsa = FNFe.Avulsa;
    // The CNPJ alone decides whether the group exists; a value of blanks counts as empty, and the
    // other fields are then ignored.
    if (Trim(avulsa.CNPJ).empty()) return;
    Gerador.wGrupo("avulsa", "D01");
    Gerador.wCampo(T::tcStr, "D02", "CNPJ", 14, 14, 1, avulsa.CNPJ, "CNPJ(MF)");
    Gerador.wCampo(T::tcStr, "D03", "xOrgao", 1, 60, 1, avulsa.xOrgao, "Orgão emitente");
    Gerador.wCampo(T::tcStr, "D04", "matr", 1, 60, 1, avulsa.matr, "Matrícula do agente");
    Gerador.wCampo(T::tcStr, "D05", "xAgente", 1, 60, 1, avulsa.xAgente, "Nome do agente");
    Gerador.wCampo(T::tcStr, "D06", "fone", 6, 14, 0, OnlyNumber(avulsa.fone), "Telefone");
    Gerador.wCampo(T::tcStr, "D07", "UF", 2, 2, 1, avulsa.UF, cDescUF);
    if (!FUtilitarios.ValidarUF(avulsa.UF)) AlertaCampo("D07", "UF", cDescUF);
    Gerador.wCampo(T::tcStr, "D08", "nDAR", 1, 60, 0, avulsa.nDAR, "Número do Documento Arrecadação de Receita");
    Gerador.wCampo(T::tcDat, "D09", "dEmi", 10, 10, 0, avulsa.dEmi, "Data de emissão");
    Gerador.wCampo(T::tcDe2, "D10", "vDAR", 1, 15, 0, avulsa.vDAR,
                   "Valor total constante no Documento de arrecadação de Receita");
    Gerador.wCampo(T::tcStr, "D11", "repEmi", 1, 60, 1, avulsa.repEmi, "Repartição Fiscal emitente");
    Gerador.wCampo(T::tcDat, "D12", "dPag", 10, 10, 0, avulsa.dPag, "Data de pagamento do Documento de Arrecadação");
    Gerador.wGrupo("/avulsa");
}

// Writes the recipient. Model 55 (NF-e) requires the document, the name and the address, while for
// other models, such as 65 (NFC-e), they are optional. Not a pure writer: below 3.10 it also
// changes indIEDest in the document.
void TNFeW::GerarDest() {
    TDest& dest = FNFe.Dest;
    const bool obrigatorio = FNFe.Ide.modelo == 55;
    const int cPais = dest.EnderDest.cPais;

    Gerador.wGrupo("dest", "E01");
    // From 3.00 a foreign ID, or a country that is neither 0 nor 1058, selects idEstrangeiro,
    // which is then written even if empty. With country 0 or 1058 and no foreign ID, the CNPJ or
    // CPF is written instead.
    if (Desde(3.0) && (!dest.idEstrangeiro.empty() || (cPais != 0 && cPais != 1058)))
        Gerador.wCampo(T::tcStr, "E03a", "idEstrangeiro", 0, 20, 1, dest.idEstrangeiro,
                       "Documento de Identificação do Estrangeiro");
    else
        Gerador.wCampoCNPJCPF("E02", "E03", dest.CNPJCPF, obrigatorio, true);

    const bool producao = FNFe.Ide.tpAmb == TpcnTipoAmbiente::taProducao;
    // Every environment other than production gets the fixed text, so the real name does not reach
    // the XML there.
    Gerador.wCampo(T::tcStr, "E04", "xNome", 2, 60, obrigatorio ? 1 : 0,
                   producao ? std::string_view(dest.xNome) : cHomologacaoDestinatario, cDescNome);

    std::string ufEscrita;
    // Outside model 55 the address is written only when it has a street. If it is skipped,
    // ufEscrita stays empty, and that is the UF the registration check below receives.
    if (obrigatorio || !dest.EnderDest.xLgr.empty()) ufEscrita = GerarDestEnderDest();
    Gerador.IDNivel = "E01";

    if (Desde(3.1))
        Gerador.wCampo(T::tcStr, "E16a", "indIEDest", 1, 1, 1, indIEDestToStr(dest.indIEDest),
                       "Indicador da IE do Destinatário");
    else
        dest.indIEDest = TpcnindIEDest::inContribuinte;

    // An empty IE is written only below 3.00; from 3.00 on the field is left out. An exempt
    // recipient gets no IE, whatever the field holds.
    if (dest.indIEDest != TpcnindIEDest::inIsento && (!dest.IE.empty() || Abaixo(3.0))) {
        if (dest.IE.empty() || dest.IE == "ISENTO")
            Gerador.wCampo(T::tcStr, "E17", "IE", 0, 14, 1, dest.IE, cDescIE);
        else if (!(Trim(dest.IE).empty() && FNFe.Ide.modelo == 65))
            Gerador.wCampo(T::tcStr, "E17", "IE", 0, 14, 1, OnlyNumber(dest.IE), cDescIE);
        // Uses the UF as written after the adjustment, not the one in the document.
        if (Opcoes.ValidarInscricoes && !dest.IE.empty() && dest.IE != "ISENTO" &&
            !FUtilitarios.ValidarIE(dest.IE, ufEscrita))
            AlertaCampo("E17", "IE", cDescIE);
    }

    Gerador.wCampo(T::tcStr, "E18", "ISUF", 8, 9, 0, dest.ISUF, "Inscrição na SUFRAMA");
    if (Opcoes.ValidarInscricoes && !dest.ISUF.empty() && !FUtilitarios.ValidarISUF(dest.ISUF))
        AlertaCampo("E18", "ISUF", "Inscrição na SUFRAMA");
    Gerador.wCampo(T::tcStr, "E18a", "IM", 1, 15, 0, dest.IM, "Inscrição Municipal");
    Gerador.wCampo(T::tcStr, "E19", "email", 1, 60, 0, dest.Email, "Endereço de E-mail");
    Gerador.wGrupo("/dest");
}

// Returns the adjusted UF, which GerarDest needs to check the recipient's IE.
std::string TNFeW::GerarDestEnderDest() {
    const TenderDest& endereco = FNFe.Dest.EnderDest;
    std::string xUF, xMun;
    int cMun = 0;
    AjustarMunicipioUF(xUF, xMun, cMun, endereco.cPais, endereco.UF, endereco.xMun, endereco.cMun);
    Gerador.wGrupo("enderDest", "E05");
    GerarEndereco(Campos(endereco, cMun, xMun, xUF), {'E', 6, 1, false});
    Gerador.wGrupo("/enderDest");
    return xUF;
}

// Shared by pick-up (F) and delivery (G), whose groups differ only in name and letter. The address
// takes numbers 03 to 13, which is why the fields after it resume at 14.
void TNFeW::GerarLocal(const TLocalNFe& local, std::string_view grupo, char letra) {
    // A place in the emitter's country keeps its own municipality, whatever its cPais says.
    std::string xUF, xMun;
    int cMun = 0;
    AjustarMunicipioUF(xUF, xMun, cMun, FNFe.Emit.EnderEmit.cPais, local.UF, local.xMun, local.cMun);

    const std::string l(1, letra);
    Gerador.wGrupo(grupo, l + "01");
    Gerador.wCampoCNPJCPF(l + "02", l + "02a", local.CNPJCPF, true, false);
    Gerador.wCampo(T::tcStr, l + "02b", "xNome", 2, 60, 0, local.xNome, cDescNome);
    GerarEndereco(Campos(local, cMun, xMun, xUF), {letra, 3, 1, false});
    Gerador.wCampo(T::tcStr, l + "14", "email", 1, 60, 0, local.Email, "Endereço de E-mail");
    // ISENTO is written whole and as required; any other value is cut to its digits and is
    // optional, with at least two.
    if (local.IE == "ISENTO")
        Gerador.wCampo(T::tcStr, l + "15", "IE", 0, 14, 1, local.IE, cDescIE);
    else
        Gerador.wCampo(T::tcStr, l + "15", "IE", 2, 14, 0, OnlyNumber(local.IE), cDescIE);
    Gerador.wGrupo("/" + std::string(grupo));
}

void TNFeW::GerarRetirada() {
    const TRetirada& retirada = FNFe.Retirada;
    // The street decides whether there is a pick-up place; GerarEntrega applies the same test to
    // delivery.
    if (Trim(retirada.xLgr).empty()) return;
    GerarLocal(retirada, "retirada", 'F');
}

void TNFeW::GerarEntrega() {
    const TEntrega& entrega = FNFe.Entrega;
    if (Trim(entrega.xLgr).empty()) return;
    GerarLocal(entrega, "entrega", 'G');
}

void TNFeW::GerarautXML() {
    for (const TautXMLCollectionItem& autorizado : FNFe.autXML) {
        Gerador.wGrupo("autXML", "G50");
        Gerador.wCampoCNPJCPF("G51", "G52", autorizado.CNPJCPF, true, true);
        Gerador.wGrupo("/autXML");
    }
    // The limit is 10, checked after the loop, so an eleventh entry is still written and then
    // reported.
    AlertaOcorrencias("G50", "autXML", "", FNFe.autXML.Count(), 10);
}

}  // namespace zori
