// The federal contributions of an item: PIS and COFINS with their substitution groups. PIS
// and COFINS are one body on two sets of names, and so are PISST and COFINSST.
#include "model/ConversaoImpostos.h"
#include "model/NFeW.h"

namespace zori {

// The values of one contribution, as its writer reads them.
struct TNFeW::TValoresContribuicao {
    std::string CST;  // two digits; empty for the substitution groups
    // The callers fill this struct by position. These five values share one type, so swapping two
    // of them would still compile and would put amounts under the wrong tags.
    Currency vBC, aliquota, valor, qBCProd, vAliqProd;
    std::string indSoma;  // code of the substitution indicator; empty when not informed
};

// The names of one contribution's groups and fields.
struct TNFeW::TNomesContribuicao {
    // The four tables below also fill this struct by position, and nearly everything in it is
    // interchangeable text. A new member must be added at the same place in each table, or the
    // later names shift by one.
    std::string_view grupo, idGrupo;
    std::string_view grupoAliq, idAliq, grupoQtde, idQtde, grupoNT, idNT, grupoOutr, idOutr;
    std::string_view idCST, idBC;
    std::string_view idAliquota, tagAliquota, descAliquota;
    std::string_view idQBCProd, idVAliqProd;
    std::string_view idValor, tagValor, descValor;
    std::string_view idIndSoma, tagIndSoma, descIndSoma;
    std::string_view mensagemConflito, descConflito;
};

namespace {

using T = TpcnTipoCampo;

constexpr std::string_view cConflitoPIS =
    "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>";
constexpr std::string_view cConflitoCOFINS =
    "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>";
constexpr std::string_view cDescAliqPIS = "Alíquota do PIS (em percentual)";
constexpr std::string_view cDescAliqCOFINS = "Alíquota da COFINS (em percentual)";

// Values follow the order of the struct, not the layout IDs: the quantity IDs Q10 and Q11 stand
// before Q09, the ID of the value. The three empty names belong to the substitution indicator,
// which GerarContribuicao does not read.
const TNFeW::TNomesContribuicao cNomesPIS{"PIS", "Q01",   "PISAliq", "Q02",        "PISQtde",
                                          "Q03", "PISNT", "Q04",     "PISOutr",    "Q05",
                                          "Q06", "Q07",   "Q08",     "pPIS",       cDescAliqPIS,
                                          "Q10", "Q11",   "Q09",     "vPIS",       "Valor do PIS",
                                          "",    "",      "",        cConflitoPIS, "Grupo PIS outras operações"};
// clang-format off
const TNFeW::TNomesContribuicao cNomesCOFINS{
    "COFINS", "S01", "COFINSAliq", "S02", "COFINSQtde", "S03", "COFINSNT", "S04", "COFINSOutr", "S05", "S06",
    "S07", "S08", "pCOFINS", cDescAliqCOFINS, "S09", "S10", "S11", "vCOFINS", "Valor do COFINS", "", "", "",
    cConflitoCOFINS, "Grupo COFINS outras operações"};
// The nine empty names cover the groups chosen by CST and the CST field. GerarContribuicaoST has
// no CST to go by and does not read them.
const TNFeW::TNomesContribuicao cNomesPISST{
    "PISST", "R01", "", "", "", "", "", "", "", "", "", "R02", "R03", "pPIS", cDescAliqPIS, "R04", "R05", "R06",
    "vPIS", "Valor do PIS", "R07", "indSomaPISST", "Indica se o valor do PIS ST compõe o valor total da NF-e",
    cConflitoPIS, "Grupo de PIS Substituição Tributária"};
const TNFeW::TNomesContribuicao cNomesCOFINSST{
    "COFINSST", "T01", "", "", "", "", "", "", "", "", "", "T02", "T03", "pCOFINS", cDescAliqCOFINS, "T04", "T05",
    "T06", "vCOFINS", "Valor do COFINS", "T07", "indSomaCOFINSST",
    "Indica se o valor da COFINS ST compõe o valor total da NF-e", cConflitoCOFINS,
    "Grupo de COFINS Substituição Tributária"};

enum class FormaContribuicao { Aliquota, Quantidade, NaoTributado, Outras, Nenhuma };
// clang-format on

// The CST's group: 01 and 02 by rate, 03 by quantity, 04 to 09 not taxed, 49 and above other
// operations.
FormaContribuicao FormaPorCST(std::string_view CST) {
    // Two characters become a number, so "49" gives 4 * 10 + 9 = 49. Text of any other length
    // gives -1, which matches none of the ranges.
    const int codigo = CST.size() == 2 ? (CST[0] - '0') * 10 + (CST[1] - '0') : -1;
    if (codigo == 1 || codigo == 2) return FormaContribuicao::Aliquota;
    if (codigo == 3) return FormaContribuicao::Quantidade;
    if (codigo >= 4 && codigo <= 9) return FormaContribuicao::NaoTributado;
    if (codigo >= 49 && codigo <= 99) return FormaContribuicao::Outras;
    // Codes outside the ranges, such as 00 or 10 to 48, end here. GerarContribuicao then writes no
    // inner group for them.
    return FormaContribuicao::Nenhuma;
}

// A consumer invoice leaves out a contribution with nothing to say, except for the
// situations that must always be declared.
bool SituacaoSempreDeclarada(std::string_view CST) {
    // 49 and 99 are listed one by one, so the rest of the Outras range is not covered: a 70 with
    // zero values is left out of a consumer invoice, a 99 is not.
    return FormaPorCST(CST) == FormaContribuicao::NaoTributado || CST == "49" || CST == "99";
}

// The comparison is with exactly zero, so a negative amount counts as something to declare.
bool TudoZero(const TNFeW::TValoresContribuicao& v) {
    return v.vBC == 0 && v.aliquota == 0 && v.valor == 0 && v.qBCProd == 0 && v.vAliqProd == 0;
}

}  // namespace

// Model 55 gets the outer group whatever the values are. For another model with zero values, CST
// 01 writes nothing, while CST 07 still writes PISNT or COFINSNT. The small functions below are
// the pieces from which each form is put together.
void TNFeW::GerarContribuicao(const TValoresContribuicao& v, const TNomesContribuicao& n) {
    if (FNFe.Ide.modelo != 55 && TudoZero(v) && !SituacaoSempreDeclarada(v.CST)) return;

    const auto cst = [&] {
        Gerador.wCampo(T::tcStr, n.idCST, "CST", 2, 2, 1, v.CST, "Código da situação tributária ");
    };
    const auto baseAliquota = [&] {
        Gerador.wCampo(T::tcDe2, n.idBC, "vBC", 1, 15, 1, v.vBC, "Valor da BC do ICMS");
        Gerador.wCampo(FormatoValor4ou2, n.idAliquota, n.tagAliquota, 1, MaxTaxa(), 1, v.aliquota, n.descAliquota);
    };
    const auto quantidade = [&] {
        Gerador.wCampo(T::tcDe4, n.idQBCProd, "qBCProd", 1, 16, 1, v.qBCProd, "BC da CIDE");
        Gerador.wCampo(T::tcDe4, n.idVAliqProd, "vAliqProd", 1, 15, 1, v.vAliqProd, "Valor da alíquota (em reais)");
    };
    const auto valor = [&] { Gerador.wCampo(T::tcDe2, n.idValor, n.tagValor, 1, 15, 1, v.valor, n.descValor); };
    // The closing tag is built from the same name as the opening one, so the pair cannot drift
    // apart. The name is turned into a std::string first because a literal cannot be joined to a
    // string_view with +.
    const auto grupo = [&](std::string_view tag, std::string_view id, const auto& conteudo) {
        Gerador.wGrupo(tag, id);
        conteudo();
        Gerador.wGrupo("/" + std::string(tag));
    };

    Gerador.wGrupo(n.grupo, n.idGrupo);
    switch (FormaPorCST(v.CST)) {
        // The comma operator runs the three pieces from left to right, which fixes the element
        // order: CST, then base and rate, then value.
        case FormaContribuicao::Aliquota: grupo(n.grupoAliq, n.idAliq, [&] { cst(), baseAliquota(), valor(); }); break;
        case FormaContribuicao::Quantidade: grupo(n.grupoQtde, n.idQtde, [&] { cst(), quantidade(), valor(); }); break;
        // An untaxed situation writes its CST and nothing else, so any amounts in the item are
        // ignored.
        case FormaContribuicao::NaoTributado: grupo(n.grupoNT, n.idNT, cst); break;
        case FormaContribuicao::Outras: {
            // Here the values choose the form, since the CST does not settle it. When both pairs
            // are filled, an alert is raised and the quantity pair is written; when both are zero,
            // the rate pair is written with zeros.
            const bool porQuantidade = v.vAliqProd + v.qBCProd > 0;
            if (v.aliquota + v.vBC > 0 && porQuantidade)
                AlertaCampo(n.idOutr, n.grupoOutr, n.descConflito, n.mensagemConflito);
            grupo(n.grupoOutr, n.idOutr, [&] {
                cst();
                if (porQuantidade)
                    quantidade();
                else
                    baseAliquota();
                valor();
            });
            break;
        }
        case FormaContribuicao::Nenhuma: break;
    }
    Gerador.wGrupo("/" + std::string(n.grupo));
}

// The substitution groups have no CST, so the positive values choose the form: a base of 100 at
// 1.65 percent gives vBC and the rate, a quantity with a value per unit gives qBCProd and
// vAliqProd. A contribution without a positive value writes nothing.
void TNFeW::GerarContribuicaoST(const TValoresContribuicao& v, const TNomesContribuicao& n) {
    if (v.vBC <= 0 && v.aliquota <= 0 && v.qBCProd <= 0 && v.vAliqProd <= 0 && v.valor <= 0) return;
    const bool porAliquota = v.aliquota + v.vBC > 0;
    const bool porQuantidade = v.vAliqProd + v.qBCProd > 0;
    if (porAliquota && porQuantidade) AlertaCampo(n.idGrupo, n.grupo, n.descConflito, n.mensagemConflito);

    // Both forms end alike, with the value, the indicator and the closing tag. A branch that opens
    // the group must call this last, or the element stays open.
    const auto fechamento = [&] {
        Gerador.wCampo(T::tcDe2, n.idValor, n.tagValor, 1, 15, 1, v.valor, n.descValor);
        // The indicator needs layout 4.00 and a non-empty code. An indicator that was not informed
        // simply has no element.
        if (Desde(4.0) && !v.indSoma.empty())
            Gerador.wCampo(T::tcStr, n.idIndSoma, n.tagIndSoma, 1, 1, 1, v.indSoma, n.descIndSoma);
        Gerador.wGrupo("/" + std::string(n.grupo));
    };
    if (porAliquota) {
        Gerador.wGrupo(n.grupo, n.idGrupo);
        Gerador.wCampo(T::tcDe2, n.idBC, "vBC", 1, 15, 1, v.vBC, "Valor da BC do ICMS");
        Gerador.wCampo(FormatoValor4ou2, n.idAliquota, n.tagAliquota, 1, MaxTaxa(), 1, v.aliquota, n.descAliquota);
        fechamento();
    }
    if (porQuantidade) {
        Gerador.wGrupo(n.grupo, n.idGrupo);
        Gerador.wCampo(T::tcDe4, n.idQBCProd, "qBCProd", 1, 16, 1, v.qBCProd, "BC da CIDE");
        Gerador.wCampo(T::tcDe4, n.idVAliqProd, "vAliqProd", 1, 15, 1, v.vAliqProd, "Valor da alíquota (em reais)");
        fechamento();
    }
}

void TNFeW::GerarDetImpostoPIS(std::size_t i) {
    const TPIS& pis = FNFe.Det[i].Imposto.PIS;
    // The conversion has to yield two digits, because FormaPorCST picks the inner group from that
    // text. The last value stays empty since this contribution has no substitution indicator.
    GerarContribuicao({CSTPISToStr(pis.CST), pis.vBC, pis.pPIS, pis.vPIS, pis.qBCProd, pis.vAliqProd, ""}, cNomesPIS);
}

void TNFeW::GerarDetImpostoCOFINS(std::size_t i) {
    const TCOFINS& cofins = FNFe.Det[i].Imposto.COFINS;
    GerarContribuicao({CSTCOFINSToStr(cofins.CST), cofins.vBC, cofins.pCOFINS, cofins.vCOFINS, cofins.qBCProd,
                       cofins.vAliqProd, ""},
                      cNomesCOFINS);
}

void TNFeW::GerarDetImpostoPISST(std::size_t i) {
    const TPISST& st = FNFe.Det[i].Imposto.PISST;
    // The empty first value is the CST, which the substitution groups do not have. The indicator
    // goes in already converted to its code, and an empty code leaves the element out.
    GerarContribuicaoST({"", st.vBc, st.pPis, st.vPIS, st.qBCProd, st.vAliqProd, indSomaPISSTToStr(st.indSomaPISST)},
                        cNomesPISST);
}

void TNFeW::GerarDetImpostoCOFINSST(std::size_t i) {
    const TCOFINSST& st = FNFe.Det[i].Imposto.COFINSST;
    GerarContribuicaoST({"", st.vBC, st.pCOFINS, st.vCOFINS, st.qBCProd, st.vAliqProd,
                         indSomaCOFINSSTToStr(st.indSomaCOFINSST)},
                        cNomesCOFINSST);
}

}  // namespace zori
