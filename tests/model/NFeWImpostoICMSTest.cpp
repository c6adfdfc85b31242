// The ICMS of an item: which inner group and which fields, by regime, situation code, values,
// version and options; every 4.00 case also inside a whole document checked by the schema.
#include <gtest/gtest.h>

#include "NFeWFixture.h"

namespace zori::teste {
namespace {

using Nomes = std::vector<std::string>;
using F = TForcarGeracaoTag;

// Checks which ICMS group the writer gives an item and which fields it holds, in order. GrupoICMS
// turns a table row into a complete invoice whose first item has that row's ICMS, then one test
// compares element names for each row, and another takes the 4.00 rows again, signs them and runs
// the schema. Rows are initialized by position, so the order of the fields below matters, and a
// row that needs a late field must spell out those before it. Separate tests at the end cover
// decimal places, alert texts and an empty code.
struct CasoICMS {
    const char* nome;
    TpcnCRT CRT;
    // A plain function pointer, so the lambdas cannot capture. It receives a blank TICMS, not the
    // values PreencherNFCe gave the item.
    void (*preencher)(TICMS&);
    double versao;
    Nomes esperado;  // the inner group's name, then its children
    // Goes to ForcarGerarTagRejeicao938, which can make the retained substitution fields appear
    // with no value in the model, depending on the environment in tpAmb.
    F f938 = F::fgtNunca;
    // Goes to ForcarGerarTagRejeicao906, the same for the effective tax fields; it has effect just
    // when indFinal says final consumer.
    F f906 = F::fgtNunca;
    TpcnConsumidorFinal indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taHomologacao;
    // False does not skip the schema test: it then demands that the schema reports errors.
    bool validoNoSchema = true;  // for the 4.00 cases
};

// A failing case is reported by its name, not by its bytes.
void PrintTo(const CasoICMS& caso, std::ostream* saida) { *saida << caso.nome; }

// The regime picks which code decides the group: CST for this one, CSOSN for the next. The other
// two regimes are spelled out in the last rows of the table.
constexpr auto Normal = TpcnCRT::crtRegimeNormal;
constexpr auto Simples = TpcnCRT::crtSimplesNacional;

void Cst(TICMS& c, TpcnCSTIcms cst) { c.CST = cst; }

// Since each ICMS starts blank, a row shows two things: which fields are written even when zero,
// and which appear because a value was given. CST00 sets just the code and still gets modBC, vBC,
// pICMS and vICMS, while its FCP fields need a value, as in the next row.
const CasoICMS kCasos[] = {
    {"CST00", Normal, [](TICMS& c) { Cst(c, TpcnCSTIcms::cst00); }, 4.0,
     {"ICMS00", "orig", "CST", "modBC", "vBC", "pICMS", "vICMS"}},
    {"CST00ComVFCP", Normal,
     [](TICMS& c) {
         // One filled FCP field brings its partner: pFCP is written though it is zero. ICMS00 has
         // no vBCFCP, unlike ICMS10.
         Cst(c, TpcnCSTIcms::cst00);
         c.vFCP = Currency(2);
     },
     4.0, {"ICMS00", "orig", "CST", "modBC", "vBC", "pICMS", "vICMS", "pFCP", "vFCP"}},
    {"CST00ComVFCPEm310", Normal,
     [](TICMS& c) {
         // The same value as in the row above, but the FCP fields do not exist before 4.00, so it
         // is dropped without a trace in the XML.
         Cst(c, TpcnCSTIcms::cst00);
         c.vFCP = Currency(2);
     },
     3.1, {"ICMS00", "orig", "CST", "modBC", "vBC", "pICMS", "vICMS"}},
    {"CST10Completo", Normal,
     [](TICMS& c) {
         // One value per block is enough: vBCFCP opens the three FCP fields and vFCPST the three
         // of FCP-ST. pMVAST stands for itself, and pRedBCST, left empty, is absent.
         Cst(c, TpcnCSTIcms::cst10);
         c.vBCFCP = Currency(100);
         c.pMVAST = Currency(40);
         c.vFCPST = Currency(1);
         c.vICMSSTDeson = Currency(3);
         c.motDesICMSST = TpcnMotivoDesoneracaoICMS::mdiOutros;
         c.UFST = "RJ";  // sharing fields belong to ICMSPart only
     },
     4.0,
     {"ICMS10", "orig", "CST", "modBC", "vBC", "pICMS", "vICMS", "vBCFCP", "pFCP", "vFCP", "modBCST", "pMVAST",
      "vBCST", "pICMSST", "vICMSST", "vBCFCPST", "pFCPST", "vFCPST", "vICMSSTDeson", "motDesICMSST"}},
    {"Part10", Normal,
     [](TICMS& c) {
         // In ICMSPart the reduction pRedBC comes after vBC, where ICMS20 has it before. The FCP
         // base is filled to show that this group ignores it even in 4.00.
         Cst(c, TpcnCSTIcms::cstPart10);
         c.pRedBC = Currency(10);
         c.vBCFCP = Currency(100);
         c.UFST = "RJ";
         c.pBCOp = Currency(50);
     },
     4.0,
     {"ICMSPart", "orig", "CST", "modBC", "vBC", "pRedBC", "pICMS", "vICMS", "modBCST", "vBCST", "pICMSST",
      "vICMSST", "pBCOp", "UFST"}},
    {"Part10SemPartilha", Normal, [](TICMS& c) { Cst(c, TpcnCSTIcms::cstPart10); }, 4.0,
     {"ICMSPart", "orig", "CST", "modBC", "vBC", "pICMS", "vICMS", "modBCST", "vBCST", "pICMSST", "vICMSST"},
     F::fgtNunca, F::fgtNunca, TpcnConsumidorFinal::cfConsumidorFinal, TpcnTipoAmbiente::taHomologacao,
     false},  // the schema requires the sharing fields that the model leaves empty
    {"CST20DesoneradoEm400", Normal,
     [](TICMS& c) {
         // pRedBC is unset and still written, as a reduced base is what this code is about. The
         // exemption value opens its block, and indDeduzDeson closes it.
         Cst(c, TpcnCSTIcms::cst20);
         c.vICMSDeson = Currency(5);
         c.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros;
         c.indDeduzDeson = TIndicadorEx::tieSim;
     },
     4.0,
     {"ICMS20", "orig", "CST", "modBC", "pRedBC", "vBC", "pICMS", "vICMS", "vICMSDeson", "motDesICMS",
      "indDeduzDeson"}},
    {"CST20DesoneradoEm300", Normal,
     [](TICMS& c) {
         // At 3.00 this group drops the exemption. The next row gives the same value to CST 70,
         // which keeps it, so the version rule differs between the two groups.
         Cst(c, TpcnCSTIcms::cst20);
         c.vICMSDeson = Currency(5);
     },
     3.0, {"ICMS20", "orig", "CST", "modBC", "pRedBC", "vBC", "pICMS", "vICMS"}},
    {"CST70DesoneradoEm300", Normal,
     [](TICMS& c) {
         // Only the exemption value is set; motDesICMS follows it with the reason a blank TICMS
         // holds.
         Cst(c, TpcnCSTIcms::cst70);
         c.vICMSDeson = Currency(5);
     },
     3.0,
     {"ICMS70", "orig", "CST", "modBC", "pRedBC", "vBC", "pICMS", "vICMS", "modBCST", "vBCST", "pICMSST", "vICMSST",
      "vICMSDeson", "motDesICMS"}},
    {"CST30", Normal, [](TICMS& c) { Cst(c, TpcnCSTIcms::cst30); }, 4.0,
     {"ICMS30", "orig", "CST", "modBCST", "vBCST", "pICMSST", "vICMSST"}},
    {"CST40", Normal, [](TICMS& c) { Cst(c, TpcnCSTIcms::cst40); }, 4.0, {"ICMS40", "orig", "CST"}},
    {"CST41Desonerado", Normal,
     [](TICMS& c) {
         // Codes 40, 41 and 50 share the group ICMS40. tieNao is an answer and is written; it does
         // not count as an unset indicator.
         Cst(c, TpcnCSTIcms::cst41);
         c.vICMSDeson = Currency(5);
         c.indDeduzDeson = TIndicadorEx::tieNao;
     },
     4.0, {"ICMS40", "orig", "CST", "vICMSDeson", "motDesICMS", "indDeduzDeson"}},
    {"CST50Em200", Normal,
     [](TICMS& c) {
         // In 2.00 the exempt amount of this group is taken from vICMS and written under that
         // name, still followed by motDesICMS.
         Cst(c, TpcnCSTIcms::cst50);
         c.vICMS = Currency(5);
     },
     2.0, {"ICMS40", "orig", "CST", "vICMS", "motDesICMS"}},
    {"CST51SemModBC", Normal,
     [](TICMS& c) {
         // dbiNenhum is what removes modBC; the amounts after it are written even at zero.
         // cBenefRBC goes between pRedBC and vBC, and vFCPDif brings pFCPDif but not the ordinary
         // FCP fields.
         Cst(c, TpcnCSTIcms::cst51);
         c.modBC = TpcnDeterminacaoBaseIcms::dbiNenhum;
         c.cBenefRBC = "SP123456";
         c.vFCPDif = Currency(1);
     },
     4.0,
     {"ICMS51", "orig", "CST", "pRedBC", "cBenefRBC", "vBC", "pICMS", "vICMSOp", "pDif", "vICMSDif", "vICMS",
      "pFCPDif", "vFCPDif"}},
    {"CST60SemRetido", Normal, [](TICMS& c) { Cst(c, TpcnCSTIcms::cst60); }, 4.0, {"ICMS60", "orig", "CST"}},
    {"CST60Forca938", Normal, [](TICMS& c) { Cst(c, TpcnCSTIcms::cst60); }, 4.0,
     {"ICMS60", "orig", "CST", "vBCSTRet", "pST", "vICMSSubstituto", "vICMSSTRet"}, F::fgtSempre},
    {"CST60Forca938SoProducaoEmHomologacao", Normal, [](TICMS& c) { Cst(c, TpcnCSTIcms::cst60); }, 4.0,
     {"ICMS60", "orig", "CST"}, F::fgtSomenteProducao},
    {"CST60Forca938SoProducaoEmProducao", Normal, [](TICMS& c) { Cst(c, TpcnCSTIcms::cst60); }, 4.0,
     {"ICMS60", "orig", "CST", "vBCSTRet", "pST", "vICMSSubstituto", "vICMSSTRet"}, F::fgtSomenteProducao,
     F::fgtNunca, TpcnConsumidorFinal::cfConsumidorFinal, TpcnTipoAmbiente::taProducao},
    {"CST60RetidoSemSubstitutoNemOpcao", Normal,
     [](TICMS& c) {
         // A retained value opens the block without option 938. vICMSSubstituto is then left out
         // because it is zero; the forced rows above include it even so.
         Cst(c, TpcnCSTIcms::cst60);
         c.vICMSSTRet = Currency(4);
         c.vFCPSTRet = Currency(1);
     },
     4.0,
     {"ICMS60", "orig", "CST", "vBCSTRet", "pST", "vICMSSTRet", "vBCFCPSTRet", "pFCPSTRet", "vFCPSTRet"}},
    {"CST60Forca906ConsumidorFinal", Normal, [](TICMS& c) { Cst(c, TpcnCSTIcms::cst60); }, 4.0,
     {"ICMS60", "orig", "CST", "pRedBCEfet", "vBCEfet", "pICMSEfet", "vICMSEfet"}, F::fgtNunca, F::fgtSempre},
    {"CST60Forca906SemConsumidorFinal", Normal, [](TICMS& c) { Cst(c, TpcnCSTIcms::cst60); }, 4.0,
     {"ICMS60", "orig", "CST"}, F::fgtNunca, F::fgtSempre, TpcnConsumidorFinal::cfNao},
    {"CST60Em110", Normal, [](TICMS& c) { Cst(c, TpcnCSTIcms::cst60); }, 1.1, {"ICMS60", "orig", "CST", "vBCST", "vICMSST"}},
    {"CST70Completo", Normal,
     [](TICMS& c) {
         // A value in any one field opens an FCP block: here vFCP opens the first and the rate
         // pFCPST the second. The ordinary exemption precedes the one for substitution.
         Cst(c, TpcnCSTIcms::cst70);
         c.vFCP = Currency(1);
         c.pFCPST = Currency(2);
         c.vICMSDeson = Currency(5);
         c.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros;
         c.indDeduzDeson = TIndicadorEx::tieNao;
         c.vICMSSTDeson = Currency(3);
         c.motDesICMSST = TpcnMotivoDesoneracaoICMS::mdiOutros;
     },
     4.0,
     {"ICMS70", "orig", "CST", "modBC", "pRedBC", "vBC", "pICMS", "vICMS", "vBCFCP", "pFCP", "vFCP", "modBCST",
      "vBCST", "pICMSST", "vICMSST", "vBCFCPST", "pFCPST", "vFCPST", "vICMSDeson", "motDesICMS", "indDeduzDeson",
      "vICMSSTDeson", "motDesICMSST"}},
    {"CST10SemDesoneracaoSTNemFCPEm310", Normal,
     [](TICMS& c) {
         // Three filled values that must leave no element in 3.10: FCP, FCP-ST and the
         // substitution exemption.
         Cst(c, TpcnCSTIcms::cst10);
         c.vFCP = Currency(1);
         c.vFCPST = Currency(1);
         c.vICMSSTDeson = Currency(3);
     },
     3.1,
     {"ICMS10", "orig", "CST", "modBC", "vBC", "pICMS", "vICMS", "modBCST", "vBCST", "pICMSST", "vICMSST"}},
    // Every block of ICMS90 filled: own tax, FCP, substitution, FCP-ST and both exemptions.
    {"CST90Completo", Normal,
     [](TICMS& c) {
         // ICMS90 writes a block just when it has a value, as CST90Zerado shows with orig and CST
         // alone, so this row has to fill each of them.
         Cst(c, TpcnCSTIcms::cst90);
         c.vBC = Currency(100);
         c.pICMS = Currency(18);
         c.vICMS = Currency(18);
         c.vBCFCP = Currency(100);
         c.pFCP = Currency(2);
         c.vFCP = Currency(2);
         c.pMVAST = Currency(40);
         c.vBCST = Currency(140);
         c.vBCFCPST = Currency(140);
         c.pFCPST = Currency(2);
         // FromScaled takes the amount in ten-thousandths: 2'8000 is 2.80, which is the 2 percent
         // of pFCPST on the base of 140.
         c.vFCPST = Currency::FromScaled(2'8000);
         c.vICMSDeson = Currency(5);
         c.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros;
         c.vICMSSTDeson = Currency(3);
         c.motDesICMSST = TpcnMotivoDesoneracaoICMS::mdiOutros;
     },
     4.0,
     {"ICMS90", "orig", "CST", "modBC", "vBC", "pICMS", "vICMS", "vBCFCP", "pFCP", "vFCP", "modBCST", "pMVAST",
      "vBCST", "pICMSST", "vICMSST", "vBCFCPST", "pFCPST", "vFCPST", "vICMSDeson", "motDesICMS", "vICMSSTDeson",
      "motDesICMSST"}},
    {"CST60Forca906SoHomologacaoEmProducao", Normal, [](TICMS& c) { Cst(c, TpcnCSTIcms::cst60); }, 4.0,
     {"ICMS60", "orig", "CST"}, F::fgtNunca, F::fgtSomenteHomologacao, TpcnConsumidorFinal::cfConsumidorFinal,
     TpcnTipoAmbiente::taProducao},
    {"CST60Forca906SoHomologacaoEmHomologacao", Normal, [](TICMS& c) { Cst(c, TpcnCSTIcms::cst60); }, 4.0,
     {"ICMS60", "orig", "CST", "pRedBCEfet", "vBCEfet", "pICMSEfet", "vICMSEfet"}, F::fgtNunca,
     F::fgtSomenteHomologacao},
    {"CST80SoOrigemECST", Normal, [](TICMS& c) { Cst(c, TpcnCSTIcms::cst80); }, 4.0, {"ICMS80", "orig", "CST"},
     F::fgtNunca, F::fgtNunca, TpcnConsumidorFinal::cfConsumidorFinal, TpcnTipoAmbiente::taHomologacao,
     false},  // a group of older layouts
    {"CST90Zerado", Normal, [](TICMS& c) { Cst(c, TpcnCSTIcms::cst90); }, 4.0, {"ICMS90", "orig", "CST"}},
    {"CST90SoST", Normal,
     [](TICMS& c) {
         // The substitution value brings its four fields and leaves the item's own tax out: the
         // two blocks are decided separately.
         Cst(c, TpcnCSTIcms::cst90);
         c.vICMSST = Currency(7);
     },
     4.0, {"ICMS90", "orig", "CST", "modBCST", "vBCST", "pICMSST", "vICMSST"}},
    {"Part90", Normal,
     [](TICMS& c) {
         // vBCFCP and vICMSDeson are set so that their absence counts: the sharing group has no
         // place for them, even under code 90.
         Cst(c, TpcnCSTIcms::cstPart90);
         c.vBC = Currency(100);
         c.vBCST = Currency(50);
         c.vBCFCP = Currency(100);
         c.vICMSDeson = Currency(1);
         c.UFST = "MG";
         c.pBCOp = Currency(60);
     },
     4.0,
     {"ICMSPart", "orig", "CST", "modBC", "vBC", "pICMS", "vICMS", "modBCST", "vBCST", "pICMSST", "vICMSST", "pBCOp",
      "UFST"}},
    // The sharing group without substitution values leaves out the ST fields the schema requires.
    {"Part90SemST", Normal,
     [](TICMS& c) {
         // UFST by itself brings pBCOp. Unlike Part10SemPartilha, whose tax fields are written at
         // zero, code 90 drops them when they are empty.
         Cst(c, TpcnCSTIcms::cstPart90);
         c.UFST = "MG";
     },
     4.0, {"ICMSPart", "orig", "CST", "pBCOp", "UFST"}, F::fgtNunca, F::fgtNunca,
     TpcnConsumidorFinal::cfConsumidorFinal, TpcnTipoAmbiente::taHomologacao, false},
    {"Rep41", Normal, [](TICMS& c) { Cst(c, TpcnCSTIcms::cstRep41); }, 4.0,
     {"ICMSST", "orig", "CST", "vBCSTRet", "vICMSSTRet", "vBCSTDest", "vICMSSTDest"}},
    // The substitution group with the retained FCP-ST and the effective tax, in the layout's order.
    {"Rep41Completo", Normal,
     [](TICMS& c) {
         // Against the row above, the retained FCP-ST enters between the retained and the
         // destination values, and vICMSEfet alone brings the four effective fields at the end.
         Cst(c, TpcnCSTIcms::cstRep41);
         c.vBCSTRet = Currency(100);
         c.vICMSSTRet = Currency(18);
         c.vBCFCPSTRet = Currency(100);
         c.pFCPSTRet = Currency(2);
         c.vFCPSTRet = Currency(2);
         c.vBCSTDest = Currency(100);
         c.vICMSSTDest = Currency(12);
         c.vICMSEfet = Currency(17);
     },
     4.0,
     {"ICMSST", "orig", "CST", "vBCSTRet", "vICMSSTRet", "vBCFCPSTRet", "pFCPSTRet", "vFCPSTRet", "vBCSTDest",
      "vICMSSTDest", "pRedBCEfet", "vBCEfet", "pICMSEfet", "vICMSEfet"}},
    {"Rep60Em310", Normal,
     [](TICMS& c) {
         // The same code changes group with the version: ICMS60 here, ICMSST in the 4.00 row that
         // follows. The effective fields do appear in 3.10 in this case, in contrast to CSOSN 500.
         Cst(c, TpcnCSTIcms::cstRep60);
         c.pICMSEfet = Currency(18);
     },
     3.1,
     {"ICMS60", "orig", "CST", "vBCSTRet", "vICMSSTRet", "vBCSTDest", "vICMSSTDest", "pRedBCEfet", "vBCEfet",
      "pICMSEfet", "vICMSEfet"}},
    {"Rep60Forca938", Normal, [](TICMS& c) { Cst(c, TpcnCSTIcms::cstRep60); }, 4.0,
     {"ICMSST", "orig", "CST", "vBCSTRet", "pST", "vICMSSubstituto", "vICMSSTRet", "vBCSTDest", "vICMSSTDest"},
     F::fgtSempre},
    {"CST45Aninhado", Normal, [](TICMS& c) { Cst(c, TpcnCSTIcms::cst45); }, 4.0, {"ICMS", "orig", "CST"},
     F::fgtNunca, F::fgtNunca, TpcnConsumidorFinal::cfConsumidorFinal, TpcnTipoAmbiente::taHomologacao, false},
    {"Monofasico02NoSimples", Simples, [](TICMS& c) { Cst(c, TpcnCSTIcms::cst02); }, 4.0,
     {"ICMS02", "orig", "CST", "adRemICMS", "vICMSMono"}},
    {"Monofasico15ComReducao", Normal,
     [](TICMS& c) {
         // qBCMono is written because it has a value; the row for code 02 leaves it empty and does
         // not get it. The reduction pRedAdRem brings its reason, motRedAdRem.
         Cst(c, TpcnCSTIcms::cst15);
         c.qBCMono = Currency(10);
         c.pRedAdRem = Currency(5);
     },
     4.0,
     {"ICMS15", "orig", "CST", "qBCMono", "adRemICMS", "vICMSMono", "adRemICMSReten", "vICMSMonoReten", "pRedAdRem",
      "motRedAdRem"}},
    {"Monofasico53Vazio", Normal, [](TICMS& c) { Cst(c, TpcnCSTIcms::cst53); }, 4.0, {"ICMS53", "orig", "CST"}},
    {"Monofasico61", Normal, [](TICMS& c) { Cst(c, TpcnCSTIcms::cst61); }, 4.0,
     {"ICMS61", "orig", "CST", "adRemICMSRet", "vICMSMonoRet"}},
    {"CSOSN101", Simples, [](TICMS& c) { c.CSOSN = TpcnCSOSNIcms::csosn101; }, 4.0,
     {"ICMSSN101", "orig", "CSOSN", "pCredSN", "vCredICMSSN"}},
    {"CSOSN102SemOrigem", Simples,
     [](TICMS& c) {
         // oeVazio drops the orig element altogether; it does not leave an empty one.
         c.CSOSN = TpcnCSOSNIcms::csosn102;
         c.orig = TpcnOrigemMercadoria::oeVazio;
     },
     4.0, {"ICMSSN102", "CSOSN"}},
    {"CSOSN300", Simples, [](TICMS& c) { c.CSOSN = TpcnCSOSNIcms::csosn300; }, 4.0, {"ICMSSN102", "orig", "CSOSN"}},
    {"CSOSN201", Simples,
     [](TICMS& c) {
         // The credit pair closes this group even when unset, while the FCP-ST fields appear
         // because pFCPST has a value.
         c.CSOSN = TpcnCSOSNIcms::csosn201;
         c.pFCPST = Currency(2);
     },
     4.0,
     {"ICMSSN201", "orig", "CSOSN", "modBCST", "vBCST", "pICMSST", "vICMSST", "vBCFCPST", "pFCPST", "vFCPST",
      "pCredSN", "vCredICMSSN"}},
    {"CSOSN203", Simples, [](TICMS& c) { c.CSOSN = TpcnCSOSNIcms::csosn203; }, 4.0,
     {"ICMSSN202", "orig", "CSOSN", "modBCST", "vBCST", "pICMSST", "vICMSST"}},
    {"CSOSN500SoEfetivo", Simples, [](TICMS& c) { c.CSOSN = TpcnCSOSNIcms::csosn500; }, 4.0,
     {"ICMSSN500", "orig", "CSOSN", "pRedBCEfet", "vBCEfet", "pICMSEfet", "vICMSEfet"}, F::fgtNunca, F::fgtSempre},
    {"CSOSN500Forca938", Simples, [](TICMS& c) { c.CSOSN = TpcnCSOSNIcms::csosn500; }, 4.0,
     {"ICMSSN500", "orig", "CSOSN", "vBCSTRet", "pST", "vICMSSubstituto", "vICMSSTRet"}, F::fgtSempre},
    {"CSOSN202ComFCPST", Simples,
     [](TICMS& c) {
         // Codes 202 and 203 share the group ICMSSN202, which has the substitution fields of 201
         // without its credit.
         c.CSOSN = TpcnCSOSNIcms::csosn202;
         c.vFCPST = Currency(1);
         c.pCredSN = Currency(2);  // no credit in this group
     },
     4.0,
     {"ICMSSN202", "orig", "CSOSN", "modBCST", "vBCST", "pICMSST", "vICMSST", "vBCFCPST", "pFCPST", "vFCPST"}},
    {"CSOSN500Completo", Simples,
     [](TICMS& c) {
         // Retained tax, retained FCP and effective tax each appear as a block. Neither forcing
         // option is on, so the values alone open them; pICMSEfet brings its three neighbours.
         c.CSOSN = TpcnCSOSNIcms::csosn500;
         c.vBCSTRet = Currency(100);
         c.pST = Currency(18);
         c.vICMSSubstituto = Currency(10);
         c.vICMSSTRet = Currency(8);
         c.vBCFCPSTRet = Currency(100);
         c.pFCPSTRet = Currency(2);
         c.vFCPSTRet = Currency(2);
         c.pICMSEfet = Currency(17);
     },
     4.0,
     {"ICMSSN500", "orig", "CSOSN", "vBCSTRet", "pST", "vICMSSubstituto", "vICMSSTRet", "vBCFCPSTRet", "pFCPSTRet",
      "vFCPSTRet", "pRedBCEfet", "vBCEfet", "pICMSEfet", "vICMSEfet"}},
    {"CSOSN500Em310SemBlocosDe400", Simples,
     [](TICMS& c) {
         // The values set here belong to blocks that CSOSN 500 gains in 4.00, so none is written;
         // the retained base and tax appear at zero.
         c.CSOSN = TpcnCSOSNIcms::csosn500;
         c.pST = Currency(18);
         c.vFCPSTRet = Currency(2);
         c.vICMSEfet = Currency(17);
     },
     3.1, {"ICMSSN500", "orig", "CSOSN", "vBCSTRet", "vICMSSTRet"}},
    {"CSOSN900Completo", Simples,
     [](TICMS& c) {
         // As in ICMSPart, pRedBC follows vBC, but pRedBCST comes before vBCST. vICMSST opens the
         // substitution block and pCredSN the credit pair, whose value stays zero.
         c.CSOSN = TpcnCSOSNIcms::csosn900;
         c.orig = TpcnOrigemMercadoria::oeEstrangeiraImportacaoDireta;
         c.vBC = Currency(100);
         c.pRedBC = Currency(10);
         c.vICMSST = Currency(3);
         c.pRedBCST = Currency(5);
         c.vBCFCPST = Currency(100);
         c.pFCPST = Currency(2);
         c.vFCPST = Currency(2);
         c.pCredSN = Currency(2);
     },
     4.0,
     {"ICMSSN900", "orig", "CSOSN", "modBC", "vBC", "pRedBC", "pICMS", "vICMS", "modBCST", "pRedBCST", "vBCST",
      "pICMSST", "vICMSST", "vBCFCPST", "pFCPST", "vFCPST", "pCredSN", "vCredICMSSN"}},
    {"CSOSNVazio", Simples, [](TICMS& c) { c.CSOSN = TpcnCSOSNIcms::csosnVazio; }, 4.0, {"ICMSSN", "orig", "CSOSN"},
     F::fgtNunca, F::fgtNunca, TpcnConsumidorFinal::cfConsumidorFinal, TpcnTipoAmbiente::taHomologacao, false},
    {"CSOSN900Zerado", Simples, [](TICMS& c) { c.CSOSN = TpcnCSOSNIcms::csosn900; }, 4.0,
     {"ICMSSN900", "orig", "CSOSN"}},
    {"CSOSN900CreditoSemPercentual", Simples,
     [](TICMS& c) {
         // The percentage decides the credit in this group: vCredICMSSN has a value, but with
         // pCredSN at zero neither is written.
         c.CSOSN = TpcnCSOSNIcms::csosn900;
         c.vICMSST = Currency(3);
         c.vCredICMSSN = Currency(1);
     },
     4.0, {"ICMSSN900", "orig", "CSOSN", "modBCST", "vBCST", "pICMSST", "vICMSST"}},
    {"MEIDecidePeloCSOSN", TpcnCRT::crtMEI,
     [](TICMS& c) {
         // Both codes are filled and would lead to different groups: CST 60 to ICMS60, CSOSN 102
         // to ICMSSN102. The result shows which one this regime reads.
         Cst(c, TpcnCSTIcms::cst60);
         c.CSOSN = TpcnCSOSNIcms::csosn102;
     },
     4.0, {"ICMSSN102", "orig", "CSOSN"}},
    {"ExcessoDeReceitaDecidePeloCST", TpcnCRT::crtSimplesExcessoReceita,
     [](TICMS& c) {
         // The opposite of the row above: this regime belongs to the Simples by name but is
         // written by its CST.
         Cst(c, TpcnCSTIcms::cst40);
         c.CSOSN = TpcnCSOSNIcms::csosn102;
     },
     4.0, {"ICMS40", "orig", "CST"}},
};

// Holds no state of its own; a call to Documento builds a fresh document from the current row.
class GrupoICMS : public testing::TestWithParam<CasoICMS> {
protected:
    // The complete NFC-e with this case's ICMS in its first item and its options.
    std::unique_ptr<TDocumento> Documento() const {
        const CasoICMS& caso = GetParam();
        // The writer is constructed over the nfe beside it, so the pair is kept on the heap, where
        // its address stays the same when handed back to the test.
        auto documento = std::make_unique<TDocumento>();
        // The braces follow the order of TOpcoesNFCe, where the environment precedes the consumer
        // indicator and both options come last. The two options share a type, so swapping them
        // would still compile.
        PreencherNFCe(documento->nfe, {caso.CRT, caso.tpAmb, caso.indFinal, caso.f938, caso.f906});
        documento->nfe.infNFe.Versao = caso.versao;
        TICMS& icms = documento->nfe.Det[0].Imposto.ICMS;
        // Clears what PreencherNFCe put in the item; a leftover value would open blocks the row
        // does not expect.
        icms = TICMS{};
        caso.preencher(icms);
        // The writer's options are set here because PreencherNFCe receives just the model and
        // cannot reach the writer.
        documento->escritor.Opcoes.ForcarGerarTagRejeicao938 = caso.f938;
        documento->escritor.Opcoes.ForcarGerarTagRejeicao906 = caso.f906;
        return documento;
    }
};

TEST_P(GrupoICMS, SequenciaDoGrupoInterno) {
    const auto documento = Documento();
    const std::string& xml = documento->Gerar();
    // Occurrence 0 is the container of the first item, the one this row filled. It must hold
    // exactly one group, and the ASSERT guards the use of interno[0] below.
    const Nomes interno = Filhos(xml, "ICMS", 0);
    ASSERT_EQ(interno.size(), 1u);
    Nomes obtido = interno;
    // The nested ICMS of an unnamed CST is the second element of that name.
    const Nomes campos = Filhos(xml, interno[0], interno[0] == "ICMS" ? 1 : 0);
    // Puts the children after the group's name, the shape esperado has, so one comparison covers
    // both.
    obtido.insert(obtido.end(), campos.begin(), campos.end());
    EXPECT_EQ(obtido, GetParam().esperado);
}

// The installed schema is that of layout 4.00: its cases are checked inside a whole document.
class GrupoICMSNoSchema : public GrupoICMS {};

TEST_P(GrupoICMSNoSchema, DocumentoInteiroValida) {
    const CasoICMS& caso = GetParam();
    auto documento = Documento();
    // The order is fixed: PreencherQrCode needs a document already generated, and the signature
    // and QR code reach the XML just with the second Gerar, whose text is the one validated.
    documento->Gerar();
    Assinar(documento->nfe);
    PreencherQrCode(documento->nfe);
    const std::string erros = ValidarNFe400(documento->Gerar());
    if (caso.validoNoSchema) {
        EXPECT_EQ(erros, "");
        EXPECT_EQ(documento->Alertas(), Nomes{});
    } else {
        // A row marked invalid fails if the schema starts to accept it, which keeps the flag true
        // to the table. Its alerts are not checked.
        EXPECT_NE(erros, "");
    }
}

// Names have to be unique and made of letters, digits or underscores, so a new row needs a nome of
// that form.
std::string NomeDoCaso(const testing::TestParamInfo<CasoICMS>& info) { return info.param.nome; }

// Comparing doubles with == is sound here: 4.0 is exact in binary and the rows hold the literal
// itself.
std::vector<CasoICMS> CasosDe400() {
    std::vector<CasoICMS> casos;
    for (const CasoICMS& caso : kCasos)
        if (caso.versao == 4.0) casos.push_back(caso);
    return casos;
}

INSTANTIATE_TEST_SUITE_P(Tabela, GrupoICMS, testing::ValuesIn(kCasos), NomeDoCaso);
// A class of its own is needed because a parameter list applies to all tests of its suite, and
// rows of older layouts must not reach the schema test.
INSTANTIATE_TEST_SUITE_P(Tabela, GrupoICMSNoSchema, testing::ValuesIn(CasosDe400()), NomeDoCaso);

TEST(NFeWICMS, TaxasComQuatroCasasDesde310EDuasAntes) {
    for (const double versao : {4.0, 2.0}) {
        TDocumento doc;
        // Only the regime is given; the other options keep their defaults. Without Normal the
        // CSOSN would decide and the CST set below would be ignored.
        PreencherNFCe(doc.nfe, {Normal});
        doc.nfe.infNFe.Versao = versao;
        TICMS& icms = doc.nfe.Det[0].Imposto.ICMS;
        icms.CST = TpcnCSTIcms::cst90;
        icms.vBC = Currency(100);
        icms.pICMS = Currency(18);
        // Needed for pMVAST to be written in its usual place: it opens the substitution block of
        // ICMS90, as vBC and pICMS open that of the own tax.
        icms.vICMSST = Currency(1);
        icms.pMVAST = Currency(40);
        const std::string& xml = doc.Gerar();
        // Texto reads the first pICMS of the document, that of the changed item.
        EXPECT_EQ(Texto(xml, "pICMS"), versao == 4.0 ? "18.0000" : "18.00");
        EXPECT_EQ(Texto(xml, "pMVAST"), "40.00");  // always two places in ICMS90
    }
}

// A value too long for its field names the row in the alert: its ID and the description of
// the field in that group (the substitution group describes the retained base its own way,
// the simplified 500 gives pST its own ID).
TEST(NFeWICMS, AlertaLevaOIDEADescricaoDaLinha) {
    // preencher gets the oversized amount as an argument because its lambda cannot capture enorme;
    // alerta is the part of the message from the ID to the end of the description.
    struct Caso {
        TpcnCRT CRT;
        void (*preencher)(TICMS&, Currency);
        const char* alerta;
    };
    // 10^13: seventeen characters with two places, more than any field of the group allows.
    const Currency enorme = Currency::FromScaled(10'000'000'000'000 * Currency::kScale);
    for (const Caso& caso : {
             Caso{Normal,
                  [](TICMS&c, Currency valor) {
                      // Pairs with the next case: same field and same ID N26, but another
                      // description in ICMSST.
                      c.CST = TpcnCSTIcms::cst60;
                      c.vBCSTRet = valor;
                  },
                  "ID:N26/vBCSTRet(Valor da BC do ICMS ST Retido)"},
             Caso{Normal,
                  [](TICMS&c, Currency valor) {
                      c.CST = TpcnCSTIcms::cstRep41;
                      c.vBCSTRet = valor;
                  },
                  "ID:N26/vBCSTRet(BC do ICMS ST retido)"},
             Caso{Normal,
                  [](TICMS&c, Currency valor) {
                      // Here the ID changes as well: vFCPSTRet is N27c in the substitution group
                      // and N27d in ICMS60, the case after this one.
                      c.CST = TpcnCSTIcms::cstRep41;
                      c.vFCPSTRet = valor;
                  },
                  "ID:N27c/vFCPSTRet(Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP))"},
             Caso{Normal,
                  [](TICMS&c, Currency valor) {
                      c.CST = TpcnCSTIcms::cst60;
                      c.vFCPSTRet = valor;
                  },
                  "ID:N27d/vFCPSTRet(Valor do FCP retido por Substituição Tributária)"},
             Caso{Simples,
                  [](TICMS&c, Currency valor) {
                      c.CSOSN = TpcnCSOSNIcms::csosn500;
                      c.pST = valor;
                  },
                  "ID:N26.1/pST(Alíquota suportada pelo Consumidor Final)"},
             Caso{Normal,
                  [](TICMS&c, Currency valor) {
                      c.CST = TpcnCSTIcms::cst51;
                      c.vICMSOp = valor;
                  },
                  "ID:N16a/vICMSOp(Valor do ICMS)"},
             Caso{Normal,
                  [](TICMS&c, Currency valor) {
                      // Code 15 writes this field without conditions on the others, so the single
                      // oversized amount is enough to reach it.
                      c.CST = TpcnCSTIcms::cst15;
                      c.vICMSMonoReten = valor;
                  },
                  "ID:N17/vICMSMonoReten(Valor do ICMS com retenção)"},
             Caso{Simples,
                  [](TICMS&c, Currency valor) {
                      c.CSOSN = TpcnCSOSNIcms::csosn101;
                      c.vCredICMSSN = valor;
                  },
                  "ID:N30/vCredICMSSN(Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 "
                  "(Simples Nacional))"},
         }) {
        TDocumento doc;
        PreencherNFCe(doc.nfe, {caso.CRT});
        TICMS& icms = doc.nfe.Det[0].Imposto.ICMS;
        // With the item cleared, the oversized amount is the one value that can raise an alert.
        icms = TICMS{};
        caso.preencher(icms, enorme);
        doc.Gerar();
        // Exactly one alert: the zero fields written beside the oversized one must raise none.
        // ASSERT stops the test before the index below would read an empty list.
        ASSERT_EQ(doc.Alertas().size(), 1u) << caso.alerta << testing::PrintToString(doc.Alertas());
        // Searched inside the message, not compared whole, because the path of the tag comes
        // before the ID.
        EXPECT_NE(doc.Alertas()[0].find(std::string(caso.alerta) + " - Tamanho maior que o máximo permitido"),
                  std::string::npos)
            << doc.Alertas()[0];
    }
}

TEST(NFeWICMS, CSTSemCodigoDeixaCSTVazioComAlerta) {
    TDocumento doc;
    // The regime must be Normal, or the empty CST would not be read.
    PreencherNFCe(doc.nfe, {Normal});
    doc.nfe.Det[0].Imposto.ICMS.CST = TpcnCSTIcms::cstVazio;
    const std::string& xml = doc.Gerar();
    // Texto raises when there is no such element, so this also proves that CST is present, with
    // empty text. The path in the alert below shows the group nested as ICMS inside ICMS, as for
    // code 45.
    EXPECT_EQ(Texto(xml, "CST", 0), "");
    ASSERT_EQ(doc.Alertas().size(), 1u);
    EXPECT_NE(doc.Alertas()[0].find("<ICMS><ICMS> ID:N12/CST(Código da situação tributária) - Nenhum valor informado"),
              std::string::npos)
        << doc.Alertas()[0];
}

}  // namespace
}  // namespace zori::teste
