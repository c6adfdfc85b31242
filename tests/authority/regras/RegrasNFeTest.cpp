// The refusals the authority's manual documents for what a schema lets through, against the
// double: one change to a sound message per row and the code it must be answered with. Every
// row starts from a message the double accepts, so a row that fails on another rule shows.
// Here the document as a whole and the switch of the optional rules; each family of the
// manual's table has its own file beside this one. And the README's table of rules, held to
// the rules the double's code names.
#include "tests/authority/regras/RegrasTeste.h"
#include "tests/authority/server/servicos/ServicoAutoridade.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

namespace zori::test {
namespace {

using namespace std::chrono_literals;

// The credit follows from the first item's price: 2.00% of 10.00 is 0.20. The same group is sent
// in an NFC-e, answered 383, and in an NF-e, answered 100, so the figures have to stay consistent
// for the model alone to decide.
constexpr const char* kCsosn101 =
    "<ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>2.00</pCredSN><vCredICMSSN>0.20</vCredICMSSN></ICMSSN101>";
// Goes in right after the closing ICMS tag, so the group keeps its place between ICMS and PIS. One
// NFC-e and one NF-e carry it unchanged, and the first alone is refused, with 742.
constexpr const char* kIpi = "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>";
// 1.65% of 10.00 is 0.165, written rounded as 0.17. The group follows the closing PIS tag and is
// sent in both models: 746 for the NFC-e, 100 for the NF-e.
constexpr const char* kPisSt = "<PISST><vBC>10.00</vBC><pPIS>1.6500</pPIS><vPIS>0.17</vPIS></PISST>";

// The first item's GTINs, of the product and of the tributary unit.
std::string ComGtins(const std::string& xml, const std::string& cEAN, const std::string& cEANTrib) {
    // The two tags differ, so neither replacement can hit the other's text. An empty cEAN leaves
    // an empty element, which is not the same as SEM GTIN: the row of the empty GTIN relies on
    // that for its 883.
    return Trocar(Trocar(xml, "<cEAN>SEM GTIN</cEAN>", "<cEAN>" + cEAN + "</cEAN>"), "<cEANTrib>SEM GTIN</cEANTrib>",
                  "<cEANTrib>" + cEANTrib + "</cEANTrib>");
}

// The sale of the normal regime whose first item bears ICMS (1.80) and FCP (0.20), with the
// FCP total given.
std::string ComFcp(const std::string& xml, const std::string& vFCP) {
    // RegimeNormal has to run first, since it is what puts kCst40 in the items for this
    // replacement to find. The item's figures are 18% of 10.00 for the ICMS, 1.80, and 2% of 10.00
    // for the FCP, 0.20.
    std::string comFcp =
        Trocar(RegimeNormal(xml), kCst40,
               "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.00</pICMS>"
               "<vICMS>1.80</vICMS><pFCP>2.00</pFCP><vFCP>0.20</vFCP></ICMS00>");
    // The totals must follow the item just changed. Left at 0.00 they would disagree with its base
    // and its ICMS, which the table answers with 531 and 532, and the FCP total would not be what
    // is tried.
    comFcp =
        Trocar(comFcp, "<ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS>", "<ICMSTot><vBC>10.00</vBC><vICMS>1.80</vICMS>");
    // The item's own vFCP already reads 0.20, so text with 0.00 is found in the totals although
    // the item comes earlier. With 0.20 the note is accepted; 0.21 is one cent off the items' sum
    // and gives 861.
    return Trocar(comFcp, "<vFCP>0.00</vFCP>", "<vFCP>" + vFCP + "</vFCP>");
}

// The first item's product group with the text given in place of its indicator of the total:
// the fields between the tributary unit and it (vFrete to vOutro) go there.
std::string NoPrimeiroProduto(const std::string& xml, const std::string& campos) {
    // The anchor stops at the digit, and the item's indicator itself stays as it was. An item
    // whose indicator was already changed to 0 would not match, so apply this helper before such a
    // change.
    return Trocar(xml, "<indTot>1", campos + "<indTot>1");
}

// A recipient by its CNPJ, with the fields given after its indicator of the IE.
std::string ComCnpjDoDestinatario(const std::string& xml, const std::string& indIEDest,
                                  const std::string& depois = {}) {
    // The CNPJ's check digits are right and the caller's fields come after the indicator, so a
    // refusal comes from the indicator or from those fields, not from the number itself.
    return ComDestinatario(xml, Identificado("<CNPJ>11444777000161</CNPJ>") + "<indIEDest>" + indIEDest +
                                    "</indIEDest>" + depois);
}

// An NF-e of the normal regime (CRT 3): its first item of 10.00 bears ICMS and ICMS-ST (CST
// 10: 0.36 of ST), its second neither (CST 40); the ICMS-ST total as given.
std::string NfeComSt(int numero, const std::string& vST) {
    // The ST is the tax on the larger base less the item's own ICMS: 18% of 12.00 is 2.16, and
    // 2.16 less 1.80 leaves 0.36. Only the first kCst40 is replaced, which is why the second item
    // stays exempt.
    std::string xml = Trocar(RegimeNormal(Nfce(numero)), kCst40,
                             "<ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.00</pICMS>"
                             "<vICMS>1.80</vICMS><modBCST>4</modBCST><vBCST>12.00</vBCST><pICMSST>18.00</pICMSST>"
                             "<vICMSST>0.36</vICMSST></ICMS10>");
    // Base and ICMS of the totals are brought to the first item's 10.00 and 1.80, so that a
    // mismatch there does not answer in place of the ST rule.
    xml = Trocar(xml, "<ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS>", "<ICMSTot><vBC>10.00</vBC><vICMS>1.80</vICMS>");
    // The pair of zeros next to each other is found in the totals, not in the item, whose base
    // already reads 12.00. The base total is set right, so just vST can differ between the two
    // rows that use this helper.
    xml = Trocar(xml, "<vBCST>0.00</vBCST><vST>0.00</vST>", "<vBCST>12.00</vBCST><vST>" + vST + "</vST>");
    // The document's total is the goods' 20.00 plus the 0.36 of ST. It stays 20.36 when vST is
    // given as 0.37: the cent of difference lies within the half real the total is granted, so 534
    // is answered and not 610.
    return ComoNfe(ComTotal(xml, "20.36"));
}

// Each row pairs a function that builds and sends a message with the code expected back. The
// functions run in the loop at the end, not while the table is built, so whatever a row sets on
// the double is set after the reset for that row. Many refusals have an accepted twin beside them,
// which shows that the rule does not refuse too much.
TEST_F(Regras, EachDocumentedRefusalOfAnNfceAnswersItsCode) {
    // The row's function refers to this certificate instead of copying it, so it must live until
    // the loop has run; keep it in the test's scope, ahead of the table.
    const TCertificadoTeste semCnpj = CertificadoSemCnpj();
    const TCaso casos[] = {
        {"sem mudança", [&] { return Nota(Nfce(1)); }, "100"},
        {"assinada com certificado sem CNPJ",
         [&] { return Codigo(TServico::Autorizacao, EnviNFe({AssinarTeste(Nfce(2), "infNFe", semCnpj)})); }, "292"},
        {"documento de Minas Gerais",
         [&] {
             // The state code is part of the access key, so the key is made anew after the change.
             // The municipality of the taxable event moves to the same state; otherwise the note
             // would also break the rule that answers 271.
             return Nota(Rechavear(
                 Trocar(Trocar(Nfce(3), "<cUF>35</cUF>", "<cUF>31</cUF>"), "<cMunFG>3550308", "<cMunFG>3106200")));
         },
         "226"},
        {"CNPJ do emitente com dígito errado",
         [&] { return Nota(Rechavear(Trocar(Nfce(4), "<CNPJ>11222333000181", "<CNPJ>11222333000182"))); }, "207"},
        {"emitente fora do cadastro",
         [&] {
             // The register given holds another CNPJ and not the emitter's 11222333000181. The
             // first row of the table is accepted without any register set after the reset, so the
             // rule comes into play once one is given.
             autoridade_->DefinirCadastro({"11444777000161"});
             return Nota(Nfce(5));
         },
         "245"},
        {"emitente no cadastro",
         [&] {
             // The same register with the emitter added. Together with the row above it shows that
             // the CNPJ's presence decides, not the mere fact that a register was set.
             autoridade_->DefinirCadastro({"11444777000161", "11222333000181"});
             return Nota(Nfce(6));
         },
         "100"},
        {"município de outro estado", [&] { return Nota(Trocar(Nfce(7), "<cMunFG>3550308", "<cMunFG>3106200")); },
         "271"},
        {"homologação sem o texto no primeiro item",
         [&] {
             // Just the first item loses the required text; the second is untouched. The message
             // is otherwise the accepted one, in the test environment.
             return Nota(Trocar(Nfce(8), "<xProd>NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL",
                                "<xProd>MEDICAMENTO 1 500MG CX 20 COMP"));
         },
         "373"},
        {"total dos produtos", [&] { return Nota(Trocar(Nfce(9), "<vProd>20.00</vProd>", "<vProd>21.00</vProd>")); },
         "564"},
        {"base do ICMS", [&] { return Nota(Trocar(Nfce(10), "<ICMSTot><vBC>0.00</vBC>", "<ICMSTot><vBC>1.00</vBC>")); },
         "531"},
        {"ICMS",
         [&] { return Nota(Trocar(Nfce(11), "<vICMS>0.00</vICMS><vICMSDeson>", "<vICMS>1.00</vICMS><vICMSDeson>")); },
         "532"},
        {"base do ICMS-ST", [&] { return Nota(Trocar(Nfce(12), "<vBCST>0.00</vBCST>", "<vBCST>1.00</vBCST>")); },
         "533"},
        {"ICMS-ST", [&] { return Nota(Trocar(Nfce(13), "<vST>0.00</vST>", "<vST>1.00</vST>")); }, "534"},
        {"frete", [&] { return Nota(Trocar(Nfce(14), "<vFrete>0.00</vFrete>", "<vFrete>1.00</vFrete>")); }, "535"},
        {"total da nota", [&] { return Nota(ComTotal(Nfce(15), "21.00")); }, "610"},
        // The manual grants the document's total half a real either way.
        {"total da nota 0,50 acima", [&] { return Nota(ComTotal(Nfce(14), "20.50")); }, "100"},
        {"total da nota 0,50 abaixo", [&] { return Nota(ComTotal(Nfce(13), "19.50")); }, "100"},
        {"total da nota 0,51 acima", [&] { return Nota(ComTotal(Nfce(12), "20.51")); }, "610"},
        {"pagamentos menores que o total", [&] { return Nota(Trocar(Nfce(16), "<vPag>20.00", "<vPag>19.00")); }, "865"},
        {"pagamento maior com o troco", [&] { return Nota(ComPagamento(Nfce(17), kDinheiro50, "30.00")); }, "100"},
        {"pagamento maior sem o troco", [&] { return Nota(ComPagamento(Nfce(22), kDinheiro50)); }, "866"},
        {"pagamento maior com outro troco", [&] { return Nota(ComPagamento(Nfce(23), kDinheiro50, "20.00")); }, "869"},
        {"duplicata mercantil numa NFC-e",
         [&] { return Nota(ComPagamento(Nfce(172), "<detPag><tPag>14</tPag><vPag>20.00</vPag></detPag>")); }, "857"},
        {"duplicata mercantil numa NF-e",
         [&] { return Nota(ComoNfe(ComPagamento(Nfce(173), "<detPag><tPag>14</tPag><vPag>20.00</vPag></detPag>"))); },
         "100"},
        {"cartão sem o seu grupo", [&] { return Nota(PagoComCartao(Nfce(174), "")); }, "391"},
        {"cartão não integrado",
         [&] { return Nota(PagoComCartao(Nfce(175), "<card><tpIntegra>2</tpIntegra></card>")); }, "100"},
        {"cartão integrado sem credenciadora nem autorização",
         [&] { return Nota(PagoComCartao(Nfce(176), "<card><tpIntegra>1</tpIntegra></card>")); }, "392"},
        {"cartão integrado", [&] { return Nota(PagoComCartao(Nfce(177), CartaoIntegrado("11444777000161"))); }, "100"},
        {"cartão integrado com o CNPJ da credenciadora errado",
         [&] { return Nota(PagoComCartao(Nfce(178), CartaoIntegrado("11444777000162"))); }, "437"},
        {"sem pagamento, com valor",
         [&] { return Nota(ComPagamento(Nfce(24), "<detPag><tPag>90</tPag><vPag>20.00</vPag></detPag>")); }, "899"},
        {"sem pagamento sem valor, ao lado do dinheiro",
         [&] {
             // The payments still add up to the total, 0.00 plus 20.00, so neither 865 nor 866
             // applies. What is refused is the type 90, no payment, standing beside another
             // payment.
             return Nota(ComPagamento(Nfce(25),
                                      "<detPag><tPag>90</tPag><vPag>0.00</vPag></detPag>"
                                      "<detPag><tPag>01</tPag><vPag>20.00</vPag></detPag>"));
         },
         "899"},
        {"QR Code com o CSC da loja",
         [&] {
             // The QR Code's hash can be checked once the double knows the CSC. It is set inside
             // the row because the reset before each row would undo a setting made earlier.
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             return Nota(ComQrCode(Nfce(18), kCsc));
         },
         "100"},
        {"QR Code com outro CSC",
         [&] {
             // The double is given the store's CSC while the code below is hashed with another
             // under the same identifier. The identifier is found and the hash differs: 464, where
             // an unknown identifier gives 462 further down.
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             return Nota(ComQrCode(Nfce(19), "OUTRO0CSC0DA0LOJA000"));
         },
         "464"},
        {"QR Code de outra chave",
         [&] {
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             // A complete and correctly hashed QR Code, but for note 20. It is moved into note 21
             // below, so that its hash holds and the key inside it is the thing that does not
             // match.
             const std::string deOutra = ComQrCode(Nfce(20), kCsc);
             const std::size_t inicio = deOutra.find("<infNFeSupl>");
             // The 13 is the length of the closing tag, which has to be part of the piece. The
             // length passed to substr counts from the opening tag, hence the subtraction of
             // inicio.
             const std::string supl = deOutra.substr(inicio, deOutra.find("</infNFeSupl>") + 13 - inicio);
             // The anchor ends with its bracket, so it cannot match the closing tag of infNFeSupl,
             // which begins with the same letters. The group lands just after infNFe, as a sibling
             // and not inside it.
             return Nota(Trocar(Nfce(21), "</infNFe>", "</infNFe>" + supl));
         },
         "397"},
        {"QR Code de outro ambiente",
         [&] {
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             // The last argument puts environment 1, production, in the QR Code, while the note
             // itself is of the test environment. Address, identifier and CSC are the right ones,
             // so the environment is what disagrees.
             return Nota(ComQrCode(Nfce(26), kCsc, kIdCsc, kQrCodeSaoPaulo, "1"));
         },
         "397"},
        // Offline contingency.
        {"emissão normal com a entrada em contingência",
         [&] {
             // Both contingency fields are present and well formed, but the type of emission stays
             // normal. The rows after it go the other way: an offline emission without the entry,
             // then with entries ahead of now and on both sides of thirty days.
             return Nota(Trocar(Nfce(30), "</verProc>",
                                "</verProc><dhCont>" + DataHoraSP() +
                                    "</dhCont><xJust>PROBLEMAS TECNICOS DURANTE O ENVIO</xJust>"));
         },
         "556"},
        {"contingência com a entrada de agora", [&] { return Nota(NfceOffline(31, DataHoraSP())); }, "100"},
        {"contingência sem a entrada", [&] { return Nota(NfceOffline(32, "")); }, "557"},
        {"entrada em contingência daqui a 10 minutos", [&] { return Nota(NfceOffline(33, DataHoraSP(10min))); }, "558"},
        {"entrada em contingência há 29 dias", [&] { return Nota(NfceOffline(34, DataHoraSP(-29 * kUmDia))); }, "100"},
        {"entrada em contingência há 31 dias", [&] { return Nota(NfceOffline(35, DataHoraSP(-31 * kUmDia))); }, "569"},
        {"NF-e em contingência off-line", [&] { return Nota(NfceDaSerie(36, 1, 55, 9)); }, "711"},
        // A denial the double gave registers the document: sent again, it is refused as denied.
        {"denegada e enviada de novo",
         [&] {
             // The failure is an answer about the note itself, not a broken connection, so the
             // double takes the note in and keeps it as denied. It has to be injected before the
             // first send.
             autoridade_->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::CStatItem, .cStat = 301});
             // Checks the first answer before the second send. Without it, a 205 that came from
             // something other than the injected denial would pass unnoticed.
             EXPECT_EQ(Nota(Nfce(37)), "301");
             // The same number has to be sent again, since a new one would make another key and
             // not be recognised as the denied document.
             return Nota(Nfce(37));
         },
         "205"},
        // The QR code, with the store's CSC known.
        {"sem QR Code",
         [&] {
             // The note is the same plain one that the first row sees accepted. Knowing the CSC is
             // what makes the missing QR Code count, so dropping this line would turn the 394 into
             // 100.
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             return Nota(Nfce(40));
         },
         "394"},
        {"QR Code no endereço de Minas Gerais",
         [&] {
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             // Hash, identifier and CSC are right; the address alone belongs to another state.
             // That separates 395 from the codes for a wrong hash or an unknown identifier.
             return Nota(ComQrCode(Nfce(41), kCsc, kIdCsc, kQrCodeMinas));
         },
         "395"},
        {"QR Code com um CSC que a SEFAZ não tem",
         [&] {
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             // The identifier is one past the one registered, with the right CSC text. The double
             // finds no entry for it and answers 462 instead of the 464 of a known identifier with
             // a different CSC.
             return Nota(ComQrCode(Nfce(42), kCsc, kIdCsc + 1));
         },
         "462"},
        // The emitter's, the recipient's and the municipalities' numbers.
        {"IE do emitente com dígito errado",
         [&] { return Nota(Trocar(Nfce(50), "<IE>111111110110", "<IE>111111111111")); }, "209"},
        {"outra IE válida do emitente", [&] { return Nota(Trocar(Nfce(51), "<IE>111111110110", "<IE>110042490114")); },
         "100"},
        {"IE do emitente de zeros", [&] { return Nota(Trocar(Nfce(140), "<IE>111111110110", "<IE>000000000000")); },
         "229"},
        {"emitente isento de IE", [&] { return Nota(Trocar(Nfce(141), "<IE>111111110110", "<IE>ISENTO")); }, "554"},
        {"IE de substituto tributário numa NFC-e",
         [&] { return Nota(Trocar(Nfce(142), "</IE>", "</IE><IEST>111111110110</IEST>")); }, "718"},
        {"IE de substituto tributário numa NF-e",
         [&] { return Nota(ComoNfe(Trocar(Nfce(143), "</IE>", "</IE><IEST>111111110110</IEST>"))); }, "100"},
        {"emitente com endereço em Minas Gerais",
         [&] {
             // Code, name and state are changed together so that the municipality agrees with its
             // state. Changing the code alone is another row's case and gives 273. The
             // municipality of the taxable event stays in São Paulo, so 271 does not interfere.
             return Nota(Trocar(Nfce(144), "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>",
                                "<cMun>3106200</cMun><xMun>BELO HORIZONTE</xMun><UF>MG</UF>"));
         },
         "247"},
        {"emitente com endereço em outra cidade",
         [&] { return Nota(Trocar(Nfce(139), "<cMun>3550308", "<cMun>3509502")); }, "100"},
        {"NFC-e de outro emitente, com a sua IE e o seu certificado", [&] { return NotaDeOutroEmitente(Nfce(61)); },
         "100"},
        {"CPF do destinatário com dígito errado",
         [&] {
             // The valid CPF ends in 35; the last digit is one too high here. The next row sends
             // the right number with all else equal and is accepted.
             return Nota(
                 ComDestinatario(Nfce(52), Identificado("<CPF>11144477736</CPF>") + "<indIEDest>9</indIEDest>"));
         },
         "237"},
        {"CPF do destinatário",
         [&] {
             return Nota(
                 ComDestinatario(Nfce(53), Identificado("<CPF>11144477735</CPF>") + "<indIEDest>9</indIEDest>"));
         },
         "100"},
        {"CNPJ do destinatário com dígito errado",
         [&] {
             // One more than the valid ending 61, so the second check digit fails while the length
             // and the rest of the number stay right.
             return Nota(
                 ComDestinatario(Nfce(54), Identificado("<CNPJ>11444777000162</CNPJ>") + "<indIEDest>9</indIEDest>"));
         },
         "208"},
        {"CNPJ do destinatário",
         [&] {
             return Nota(
                 ComDestinatario(Nfce(55), Identificado("<CNPJ>11444777000161</CNPJ>") + "<indIEDest>9</indIEDest>"));
         },
         "100"},
        {"município do fato gerador com dígito errado",
         [&] { return Nota(Trocar(Nfce(56), "<cMunFG>3550308", "<cMunFG>3550309")); }, "270"},
        {"outro município do fato gerador",
         [&] { return Nota(Trocar(Nfce(57), "<cMunFG>3550308", "<cMunFG>3509502")); }, "100"},
        {"município do emitente com dígito errado",
         [&] { return Nota(Trocar(Nfce(58), "<cMun>3550308", "<cMun>3550309")); }, "272"},
        {"município do emitente em outro estado",
         [&] { return Nota(Trocar(Nfce(59), "<cMun>3550308", "<cMun>3106200")); }, "273"},
        {"IE do destinatário numa NFC-e",
         [&] {
             // The IE given is valid: the same number is accepted above as the emitter's. The
             // refusal therefore comes from its presence in an NFC-e, not from its digits.
             return Nota(ComDestinatario(Nfce(60), Identificado("<CNPJ>11444777000161</CNPJ>") +
                                                       "<indIEDest>9</indIEDest><IE>110042490114</IE>"));
         },
         "729"},
        {"destinatário contribuinte sem IE", [&] { return Nota(ComCnpjDoDestinatario(Nfce(145), "1")); }, "789"},
        {"destinatário isento de IE", [&] { return Nota(ComCnpjDoDestinatario(Nfce(146), "2")); }, "789"},
        {"destinatário não contribuinte", [&] { return Nota(ComCnpjDoDestinatario(Nfce(137), "9")); }, "100"},
        {"destinatário com inscrição na SUFRAMA",
         [&] { return Nota(ComCnpjDoDestinatario(Nfce(147), "9", "<ISUF>123456789</ISUF>")); }, "730"},
        {"destinatário com inscrição na SUFRAMA numa NF-e",
         [&] { return Nota(ComoNfe(ComCnpjDoDestinatario(Nfce(148), "9", "<ISUF>123456789</ISUF>"))); }, "100"},
        {"município do destinatário com dígito errado",
         [&] {
             // The emitter's address holds the same city and state text earlier in the message, so
             // the match is carried on to the closing tag of enderDest. The last digit of the code
             // is a check digit: for 355030 the digits weighted 1 and 2 in turn, with the digits
             // of each product added, give 12, which needs 8 to reach 20. A 9 is wrong.
             return Nota(Trocar(EntregueEmCasa(149),
                                "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF></enderDest>",
                                "<cMun>3550309</cMun><xMun>SAO PAULO</xMun><UF>SP</UF></enderDest>"));
         },
         "274"},
        {"município do destinatário em outro estado",
         [&] {
             // 3106200 has a right check digit, so 274 does not apply, but it begins with 31 while
             // the state stays SP, whose codes begin with 35.
             return Nota(Trocar(EntregueEmCasa(150),
                                "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF></enderDest>",
                                "<cMun>3106200</cMun><xMun>SAO PAULO</xMun><UF>SP</UF></enderDest>"));
         },
         "275"},
        {"outro município do destinatário",
         [&] {
             // Begins with 35 and has a right check digit, so it passes both rules the two rows
             // above break. It shows that the buyer need not live in the emitter's city.
             return Nota(Trocar(EntregueEmCasa(151),
                                "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF></enderDest>",
                                "<cMun>3509502</cMun><xMun>CAMPINAS</xMun><UF>SP</UF></enderDest>"));
         },
         "100"},
        // What an NFC-e is.
        {"NFC-e de entrada", [&] { return Nota(Trocar(Nfce(70), "<tpNF>1", "<tpNF>0")); }, "706"},
        {"NFC-e interestadual", [&] { return Nota(Trocar(Nfce(71), "<idDest>1", "<idDest>2")); }, "707"},
        {"NFC-e que referencia outra",
         [&] {
             // The first literal is made a std::string because two character pointers cannot be
             // added; the rest of the expression then concatenates.
             return Nota(Trocar(Nfce(72), "</verProc>",
                                std::string("</verProc><NFref><refNFe>") + kChaveNfceTeste + "</refNFe></NFref>"));
         },
         "708"},
        {"NFC-e com DANFE retrato", [&] { return Nota(Trocar(Nfce(73), "<tpImp>4", "<tpImp>1")); }, "709"},
        {"NFC-e com DANFE em mensagem eletrônica", [&] { return Nota(Trocar(Nfce(74), "<tpImp>4", "<tpImp>5")); },
         "100"},
        {"NFC-e de devolução", [&] { return Nota(Trocar(Nfce(75), "<finNFe>1", "<finNFe>4")); }, "715"},
        {"NFC-e sem consumidor final", [&] { return Nota(Trocar(Nfce(76), "<indFinal>1", "<indFinal>0")); }, "716"},
        {"NFC-e pela internet", [&] { return Nota(Trocar(Nfce(77), "<indPres>1", "<indPres>2")); }, "717"},
        {"NFC-e presencial fora do estabelecimento", [&] { return Nota(Trocar(Nfce(84), "<indPres>1", "<indPres>5")); },
         "717"},
        // Home delivery: the buyer, the address, the carrier and the indicator of an intermediary.
        {"NFC-e com entrega a domicílio", [&] { return Nota(EntregueEmCasa(78)); }, "100"},
        {"entrega a domicílio sem destinatário",
         [&] {
             const std::string xml = EntregueEmCasa(85);
             // There is no helper to drop the recipient, so the group is cut out by hand. The 7 in
             // the next line is the length of the closing tag, which has to go as well.
             const std::size_t inicio = xml.find("<dest>");
             return Nota(Rechavear(xml.substr(0, inicio) + xml.substr(xml.find("</dest>") + 7)));
         },
         "787"},
        {"entrega a domicílio sem o endereço",
         [&] { return Nota(Trocar(EntregueEmCasa(86), kEnderecoDoComprador, "")); }, "788"},
        {"entrega a domicílio no local de entrega",
         [&] {
             // The address is taken from the recipient and an address is given in the delivery
             // group instead. The answer is the same 788 as with no address at all: the place of
             // delivery does not stand in for the buyer's own address.
             return Nota(Trocar(Trocar(EntregueEmCasa(87), kEnderecoDoComprador, ""), "</dest>",
                                "</dest><entrega><CPF>11144477735</CPF><xLgr>RUA DAS PALMEIRAS</xLgr><nro>20</nro>"
                                "<xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>"
                                "</entrega>"));
         },
         "788"},
        {"entrega a domicílio sem transportador", [&] { return Nota(Trocar(EntregueEmCasa(88), kTransportador, "")); },
         "786"},
        {"entrega a domicílio sem indicador de intermediador",
         [&] { return Nota(Trocar(EntregueEmCasa(89), kIntermediador, "")); }, "434"},
        // The indicator goes with a sale away from the store, but one at the store may name it.
        {"venda presencial com indicador de intermediador",
         [&] { return Nota(Trocar(Nfce(130), "</indPres>", std::string("</indPres>") + kIntermediador)); }, "100"},
        // Transport in a sale at the store.
        {"venda presencial com frete", [&] { return Nota(Trocar(Nfce(131), "<modFrete>9", "<modFrete>0")); }, "753"},
        {"venda presencial com transportador",
         [&] {
             // The freight mode stays 9, no freight, so the rule of the row above, 753, is met and
             // the carrier alone causes the 754.
             return Nota(
                 Trocar(Nfce(132), "<modFrete>9</modFrete>", std::string("<modFrete>9</modFrete>") + kTransportador));
         },
         "754"},
        {"NF-e com frete e transportador",
         [&] {
             // Both things an NFC-e at the store is refused for, freight and a carrier, in one
             // NF-e. Its acceptance shows that the two rules look at the model.
             return Nota(ComoNfe(
                 Trocar(Nfce(133), "<modFrete>9</modFrete>", std::string("<modFrete>0</modFrete>") + kTransportador)));
         },
         "100"},
        {"NFC-e com CFOP de bonificação", [&] { return Nota(Trocar(Nfce(79), "<CFOP>5102", "<CFOP>5910")); }, "725"},
        {"NFC-e com CFOP de substituição tributária",
         [&] { return Nota(ComIcms(Trocar(Nfce(80), "<CFOP>5102", "<CFOP>5405"), kCsosn500)); }, "100"},
        {"CFOP de substituição tributária com o CSOSN 102",
         [&] { return Nota(Trocar(Nfce(134), "<CFOP>5102", "<CFOP>5405")); }, "386"},
        {"CFOP de substituição tributária com o CST 60",
         [&] { return Nota(Trocar(Trocar(RegimeNormal(Nfce(135)), "<CFOP>5102", "<CFOP>5405"), kCst40, kCst60)); },
         "100"},
        {"CFOP de substituição tributária com o CST 40",
         [&] { return Nota(Trocar(RegimeNormal(Nfce(136)), "<CFOP>5102", "<CFOP>5405")); }, "382"},
        {"NFC-e com fatura",
         [&] {
             // The invoice's own sums hold, 20.00 less 0.00 is 20.00, so it is the group's
             // presence in an NFC-e that is refused.
             return Nota(Trocar(Nfce(81), "</transp>",
                                "</transp><cobr><fat><nFat>1</nFat><vOrig>20.00</vOrig><vDesc>0.00</vDesc>"
                                "<vLiq>20.00</vLiq></fat></cobr>"));
         },
         "760"},
        {"NFC-e com item fora do total",
         [&] {
             // Taking the first item out of the total lowers the goods from 20.00 to 10.00. The
             // goods' total, the document's total and the payment all have to follow, or 564, 610
             // or 866 could answer before the 774 that is tried.
             std::string xml = Trocar(Nfce(82), "<indTot>1", "<indTot>0");
             xml = Trocar(Trocar(xml, "<vProd>20.00</vProd>", "<vProd>10.00</vProd>"), "<vNF>20.00", "<vNF>10.00");
             return Nota(Trocar(xml, "<vPag>20.00", "<vPag>10.00"));
         },
         "774"},
        {"série 900 em emissão normal", [&] { return Nota(NfceDaSerie(83, 900)); }, "244"},
        // The key's numeric code is neither the number nor a trivial run of digits.
        {"código numérico igual ao número", [&] { return Nota(NfceDeTeste(NfceDeAgora(13572468, 13572468))); }, "897"},
        // The number is compared as written: one of fewer digits is not the code's eight.
        {"código numérico igual ao número de menos dígitos", [&] { return Nota(NfceDeTeste(NfceDeAgora(120, 120))); },
         "100"},
        {"código numérico 12345678", [&] { return Nota(NfceDeTeste(NfceDeAgora(121, 12345678))); }, "897"},
        {"código numérico 90123456", [&] { return Nota(NfceDeTeste(NfceDeAgora(122, 90123456))); }, "897"},
        {"código numérico 00000000", [&] { return Nota(NfceDeTeste(NfceDeAgora(123, 0))); }, "897"},
        {"código numérico 87654321", [&] { return Nota(NfceDeTeste(NfceDeAgora(124, 87654321))); }, "100"},
        {"código numérico do número mais um", [&] { return Nota(NfceDeTeste(NfceDeAgora(125, 126))); }, "100"},
        // Items and totals.
        {"valor do item diferente de quantidade vezes preço",
         [&] { return Nota(Trocar(Nfce(90), "<vUnCom>10.00", "<vUnCom>12.00")); }, "629"},
        {"valor do item arredondado",
         [&] { return Nota(Trocar(Nfce(91), "<qCom>1.0000</qCom><vUnCom>10.00", "<qCom>3.0000</qCom><vUnCom>3.33")); },
         "100"},
        {"GTIN com dígito errado", [&] { return Nota(Trocar(Nfce(92), "<cEAN>SEM GTIN", "<cEAN>7891234567890")); },
         "611"},
        {"GTIN", [&] { return Nota(ComGtins(Nfce(93), "7891234567895", "7891234567895")); }, "100"},
        {"GTIN tributável com dígito errado",
         [&] { return Nota(ComGtins(Nfce(152), "7891234567895", "7891234567890")); }, "612"},
        {"GTIN sem o tributável", [&] { return Nota(ComGtins(Nfce(153), "7891234567895", "SEM GTIN")); }, "885"},
        {"GTIN tributável sem o do produto", [&] { return Nota(ComGtins(Nfce(154), "SEM GTIN", "7891234567895")); },
         "886"},
        {"GTIN vazio", [&] { return Nota(ComGtins(Nfce(155), "", "SEM GTIN")); }, "883"},
        {"NCM 00 de uma mercadoria", [&] { return Nota(Trocar(Nfce(156), "<NCM>30049099", "<NCM>00")); }, "471"},
        {"NCM só do capítulo", [&] { return Nota(Trocar(Nfce(157), "<NCM>30049099", "<NCM>30")); }, "777"},
        {"valor do item diferente da quantidade tributável vezes o seu preço",
         [&] { return Nota(Trocar(Nfce(158), "<vUnTrib>10.00", "<vUnTrib>12.00")); }, "630"},
        {"outra unidade tributável",
         [&] {
             // Twice 5.00 is still the item's 10.00, so a taxable unit that differs from the one
             // sold is accepted as long as the product holds.
             return Nota(
                 Trocar(Nfce(159), "<qTrib>1.0000</qTrib><vUnTrib>10.00", "<qTrib>2.0000</qTrib><vUnTrib>5.00"));
         },
         "100"},
        {"desconto do item maior que o seu valor",
         [&] {
             // The item is worth 10.00 and the discount 11.00. The second replacement looks for
             // 0.00 and so passes over the item's new field to the discount total; 20.00 less
             // 11.00 leaves 9.00. With every sum right, the discount's size is what remains to
             // refuse.
             return Nota(ComTotal(
                 Trocar(NoPrimeiroProduto(Nfce(160), "<vDesc>11.00</vDesc>"), "<vDesc>0.00", "<vDesc>11.00"), "9.00"));
         },
         "483"},
        {"desconto do item igual ao seu valor",
         [&] {
             // The boundary of the rule above: a discount of the full 10.00 is allowed, and the
             // second item still leaves 10.00 to pay.
             return Nota(ComTotal(
                 Trocar(NoPrimeiroProduto(Nfce(161), "<vDesc>10.00</vDesc>"), "<vDesc>0.00", "<vDesc>10.00"), "10.00"));
         },
         "100"},
        {"CSOSN 101 numa NFC-e", [&] { return Nota(ComIcms(Nfce(162), kCsosn101)); }, "383"},
        {"CSOSN 101 numa NF-e", [&] { return Nota(ComoNfe(ComIcms(Nfce(163), kCsosn101))); }, "100"},
        {"IPI numa NFC-e", [&] { return Nota(Trocar(Nfce(164), "</ICMS>", std::string("</ICMS>") + kIpi)); }, "742"},
        {"IPI numa NF-e", [&] { return Nota(ComoNfe(Trocar(Nfce(165), "</ICMS>", std::string("</ICMS>") + kIpi))); },
         "100"},
        {"PIS-ST numa NFC-e", [&] { return Nota(Trocar(Nfce(166), "</PIS>", std::string("</PIS>") + kPisSt)); }, "746"},
        {"PIS-ST numa NF-e", [&] { return Nota(ComoNfe(Trocar(Nfce(167), "</PIS>", std::string("</PIS>") + kPisSt))); },
         "100"},
        {"serviço com ICMS", [&] { return Nota(Trocar(Nfce(168), "<CFOP>5102", "<CFOP>5933")); }, "374"},
        {"serviço com ISSQN", [&] { return Nota(ComoServico(Nfce(169))); }, "100"},
        {"CSOSN no regime normal", [&] { return Nota(Trocar(Nfce(94), "<CRT>1", "<CRT>3")); }, "591"},
        {"CST no Simples Nacional",
         [&] {
             // The CRT stays 1 and a single item gets a CST, which is enough for the refusal.
             return Nota(Trocar(Nfce(95), "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>",
                                "<ICMS40><orig>0</orig><CST>40</CST></ICMS40>"));
         },
         "590"},
        {"CST no regime normal",
         [&] {
             // Both items must change along with the CRT. One CSOSN left behind under CRT 3 would
             // be answered 591, as in the row that changes the CRT alone.
             return Nota(TrocarTodos(Trocar(Nfce(96), "<CRT>1", "<CRT>3"),
                                     "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>",
                                     "<ICMS40><orig>0</orig><CST>40</CST></ICMS40>"));
         },
         "100"},
        {"seguro",
         [&] {
             // No item has insurance, so the total's 1.00 has nothing behind it. The next line
             // raises the note's total and the payment to 21.00, which keeps 610 and the payment
             // rules out of the way.
             const std::string xml = Trocar(Nfce(97), "<vSeg>0.00", "<vSeg>1.00");
             return Nota(Trocar(Trocar(xml, "<vNF>20.00", "<vNF>21.00"), "<vPag>20.00", "<vPag>21.00"));
         },
         "536"},
        {"desconto",
         [&] {
             // The mirror of the insurance row: a discount lowers the total, so 20.00 becomes
             // 19.00 in both vNF and the payment, while no item has a discount to match.
             const std::string xml = Trocar(Nfce(98), "<vDesc>0.00", "<vDesc>1.00");
             return Nota(Trocar(Trocar(xml, "<vNF>20.00", "<vNF>19.00"), "<vPag>20.00", "<vPag>19.00"));
         },
         "537"},
        {"PIS", [&] { return Nota(Trocar(Nfce(99), "<vPIS>0.00</vPIS><vCOFINS>", "<vPIS>1.00</vPIS><vCOFINS>")); },
         "602"},
        {"COFINS",
         [&] { return Nota(Trocar(Nfce(100), "<vCOFINS>0.00</vCOFINS><vOutro>", "<vCOFINS>1.00</vCOFINS><vOutro>")); },
         "603"},
        {"outras despesas sem as dos itens",
         [&] {
             // The extra 1.00 is in the totals and in no item. The row that follows adds it to an
             // item too and is accepted with the same sums.
             const std::string xml = Trocar(Nfce(104), "<vOutro>0.00", "<vOutro>1.00");
             return Nota(Trocar(Trocar(xml, "<vNF>20.00", "<vNF>21.00"), "<vPag>20.00", "<vPag>21.00"));
         },
         "604"},
        {"outras despesas de um item",
         [&] {
             std::string xml = Trocar(Nfce(105), "<indTot>1", "<vOutro>1.00</vOutro><indTot>1");
             // The item's new vOutro already reads 1.00, so this text with 0.00 is first found in
             // the totals. Exchange the two steps and the result is the same, but with an item
             // value of 0.00 the total would be missed.
             xml = Trocar(xml, "<vOutro>0.00", "<vOutro>1.00");
             return Nota(Trocar(Trocar(xml, "<vNF>20.00", "<vNF>21.00"), "<vPag>20.00", "<vPag>21.00"));
         },
         "100"},
        {"NF-e com o ICMS-ST de um item CST 10", [&] { return Nota(NfeComSt(106, "0.36")); }, "100"},
        {"NF-e com outro total do ICMS-ST", [&] { return Nota(NfeComSt(107, "0.37")); }, "534"},
        {"tributos aproximados",
         [&] { return Nota(Trocar(Nfce(101), "</vNF></ICMSTot>", "</vNF><vTotTrib>1.00</vTotTrib></ICMSTot>")); },
         "685"},
        {"tributos aproximados dos itens",
         [&] {
             // Every item gets the field, two of 0.50, which makes the 1.00 the total is given in
             // the next line. The row before puts the same total over items without the field and
             // gets 685.
             const std::string xml = TrocarTodos(Nfce(102), "<imposto>", "<imposto><vTotTrib>0.50</vTotTrib>");
             return Nota(Trocar(xml, "</vNF></ICMSTot>", "</vNF><vTotTrib>1.00</vTotTrib></ICMSTot>"));
         },
         "100"},
        {"FCP do item", [&] { return Nota(ComFcp(Nfce(170), "0.20")); }, "100"},
        {"FCP diferente do dos itens", [&] { return Nota(ComFcp(Nfce(171), "0.21")); }, "861"},
        {"ICMS desonerado", [&] { return Nota(Trocar(Nfce(103), "<vICMSDeson>0.00", "<vICMSDeson>1.00")); }, "795"},
        // Batches.
        {"lote de duas NFC-e",
         [&] {
             // With false as the second argument the answer is the batch's, 103 for received, and
             // not a result for each note. The notes are signed one by one before they are joined.
             return Codigo(TServico::Autorizacao,
                           EnviNFe({AssinarTeste(Nfce(110), "infNFe"), AssinarTeste(Nfce(111), "infNFe")}, false));
         },
         "103"},
        {"lote de NFC-e e NF-e",
         [&] {
             // The third argument of NfceDaSerie is the model: 55 here beside the 65 of the other
             // note. Both are signed and sound by themselves, so their being in one batch is what
             // is refused.
             return Codigo(TServico::Autorizacao,
                           EnviNFe({AssinarTeste(Nfce(112), "infNFe"), AssinarTeste(NfceDaSerie(113, 1, 55), "infNFe")},
                                   false));
         },
         "765"},
    };
    for (const TCaso& c : casos) {
        // Clears the register, the CSC and the documents an earlier row left behind. It must come
        // before the row's function, since many rows set the double up inside it, and it lets a
        // few numbers be used twice in the table.
        autoridade_->Zerar();
        EXPECT_EQ(c.codigo(), c.esperado) << c.nome;
    }
}

// The sale of the normal regime whose first item's ICMS has the base given (at a rate of zero).
std::string ComBase(int numero, const std::string& vBC) {
    // The base is passed twice, for the item and for the totals, so that the two agree and 531
    // stays out. At a rate of zero the ICMS is 0.00 for any base, so a base of 200000.01 needs no
    // other figure changed.
    return RegimeNormalCom(numero,
                           "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>" + vBC +
                               "</vBC><pICMS>0.00</pICMS><vICMS>0.00</vICMS></ICMS00>",
                           vBC);
}

// The recipient with the address given (none when empty) of a sale above R$ 10,000.00.
std::string AltaCom(int numero, const std::string& endereco) {
    TOpcoesNfce o = NfceDeAgora(numero);
    // Two items of 500001 cents make 10,000.02, just over the limit; 500000 would give exactly
    // 10,000.00 and not exceed it.
    o.CentavosPorItem = 500001;
    // The address goes between the identification and the indicator, the order the recipient's
    // fields have in the layout. An empty text simply leaves the recipient without one.
    return ComDestinatario(NfceDeTeste(o),
                           Identificado("<CPF>11144477735</CPF>") + endereco + "<indIEDest>9</indIEDest>");
}

// The technical responsible for the till's software, with the fields given after its phone.
std::string ComResponsavel(int numero, const std::string& cnpj, const std::string& csrt = {}) {
    // The group comes after infAdic, and the optional fields directly after the phone. The CNPJ is
    // a parameter because one rule tries a wrong check digit while another needs a number that
    // passes.
    return Trocar(
        Nfce(numero), "</infAdic>",
        "</infAdic><infRespTec><CNPJ>" + cnpj +
            "</CNPJ><xContato>SUPORTE</xContato><email>suporte@exemplo.com.br</email><fone>1130000000</fone>" + csrt +
            "</infRespTec>");
}

// Both items services: no goods at all.
std::string SoServicos(int numero) {
    // The whole ICMS group, wrapper included, gives way to the ISSQN one, and the CFOP becomes
    // that of a service. Both replacements cover every item; one left with ICMS would still be
    // goods.
    const std::string xml = TrocarTodos(TrocarTodos(Nfce(numero), "<CFOP>5102", "<CFOP>5933"),
                                        std::string("<ICMS>") + kCsosn102 + "</ICMS>", kIssqn);
    // The text runs on to vFrete so that it matches the totals and no item. The goods become 0.00
    // and the services 20.00, twice 10.00, with 1.00 of ISS, twice 0.50. The first ten characters
    // of the date and time are the date alone, as dCompet wants it.
    return Trocar(Trocar(xml, "<vProd>20.00</vProd><vFrete>", "<vProd>0.00</vProd><vFrete>"), "</ICMSTot>",
                  "</ICMSTot><ISSQNtot><vServ>20.00</vServ><vBC>20.00</vBC><vISS>1.00</vISS><dCompet>" +
                      DataHoraSP().substr(0, 10) + "</dCompet></ISSQNtot>");
}

// Each row gives a rule's id, its code, a builder for a message that breaks the rule and one for a
// message that keeps it. The builders take the note's number, so one row can be sent several times
// under different keys. The factories at the top return such builders for the groups that many
// rows share.
TEST_F(RegrasDaTabela, EachOptionalRuleAnswersItsCodeOnlyWhenSwitchedOn) {
    const auto normal = [](const std::string& grupo, const std::string& cfop = "5102") {
        // The inner function copies the texts instead of referring to them. It is called long
        // after this factory has returned, when the temporary strings passed in by the rows are
        // gone.
        return [=](int n) { return RegimeNormalNoCfop(n, grupo, cfop); };
    };
    const auto nfeAoNaoConsumidor = [](const std::string& grupo) {
        return [=](int n) {
            // An NF-e to someone who is not the final consumer, with the CFOP of tax substitution.
            // The CFOP has to go with the group: rows of the other table show 5405 refused with an
            // ordinary CSOSN, 386, and accepted with 500.
            return ComoNfe(
                Trocar(Trocar(ComIcms(Nfce(n), grupo), "<CFOP>5102", "<CFOP>5405"), "<indFinal>1", "<indFinal>0"));
        };
    };
    const auto nfeAoNaoConsumidorNormal = [](const std::string& grupo) {
        // The same sale under the normal regime, where the group bears a CST instead of a CSOSN.
        // The wrong regime would answer 590 or 591 in place of the rule meant.
        return
            [=](int n) { return ComoNfe(Trocar(RegimeNormalNoCfop(n, grupo, "5405"), "<indFinal>1", "<indFinal>0")); };
    };
    // Every item exempt (CST 40) with the relief's fields given, and the relieved total.
    const auto desonerado = [](const std::string& campos, const std::string& total, const std::string& dest = {}) {
        return [=](int n) {
            // All items get the relief, so the total given has to be twice the item's: 1.00 in
            // each of the two makes 2.00. The total's text is matched together with the vFCP after
            // it, which keeps an item's own vICMSDeson of 0.00, used by N28-30, from being taken
            // for it.
            const std::string xml =
                Trocar(TrocarTodos(RegimeNormal(Nfce(n)), kCst40,
                                   "<ICMS40><orig>0</orig><CST>40</CST>" + campos + "</ICMS40>"),
                       "<vICMSDeson>0.00</vICMSDeson><vFCP>", "<vICMSDeson>" + total + "</vICMSDeson><vFCP>");
            // Without recipient fields the message stays as it is. N28-10 passes some to add a
            // SUFRAMA registration, the one difference between its two messages.
            return ComoNfe(dest.empty() ? xml : ComDestinatario(xml, dest));
        };
    };
    const auto servico = [](const std::string& issqnTotal) {
        return [=](int n) { return ComoServico(Nfce(n), kIssqn, issqnTotal); };
    };
    // Tax withheld earlier: 18% of the base of 10.00 is 1.80. N12-81 and N12a-50 add it to the
    // group of each regime and compare with the same group lacking it.
    const std::string retido = "<vBCSTRet>10.00</vBCSTRet><pST>18.0000</pST><vICMSSTRet>1.80</vICMSSTRet>";
    // With no reduction the effective base is the full 10.00, and 18% of it is 1.80. It serves
    // both regimes, in N12-82 and N12a-60.
    const std::string efetivo =
        "<pRedBCEfet>0.0000</pRedBCEfet><vBCEfet>10.00</vBCEfet><pICMSEfet>18.0000</pICMSEfet>"
        "<vICMSEfet>1.80</vICMSEfet>";
    // The service totals that agree with one service item of 10.00: value, base and 0.50 of ISS.
    // W18-10 to W22-10 each spoil one figure of it, or append one, and use it unchanged as the
    // message that passes.
    const std::string pisDoServico = "<vServ>10.00</vServ><vBC>10.00</vBC><vISS>0.50</vISS>";
    // ZD07-10 compares a responsible without these two fields with one that has them; the message
    // that passes is the one that carries both.
    const std::string csrt = "<idCSRT>01</idCSRT><hashCSRT>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</hashCSRT>";
    ConferirOpcionais({
        {"B22-20", "712", [](int n) { return NfceOffline(n, DataHoraSP()); }, Nfce},
        {"B22-34", "714",
         [](int n) { return Rechavear(Trocar(NfceOffline(n, DataHoraSP()), "<tpEmis>9", "<tpEmis>4")); },
         [](int n) { return NfceOffline(n, DataHoraSP()); }},
        {"BA20-30", "924",
         [](int n) {
             // The reference to a coupon is added to an NF-e, since an NFC-e that references any
             // document is refused with 708 whatever the switch says.
             return ComoNfe(Trocar(Nfce(n), "</verProc>",
                                   "</verProc><NFref><refECF><mod>2D</mod><nECF>001</nECF><nCOO>000123</nCOO></refECF>"
                                   "</NFref>"));
         },
         [](int n) { return ComoNfe(Nfce(n)); }},
        {"B25b-30", "785", EntregueEmCasa, Nfce},
        {"C21-10", "812", [](int n) { return Trocar(RegimeNormal(Nfce(n)), "<CRT>3", "<CRT>2"); },
         [](int n) { return RegimeNormal(Nfce(n)); }},
        {"E14-20", "511",
         [](int n) {
             // The recipient's address is anchored on its closing tag, as the emitter's also ends
             // in the same state. Both messages of this row add a country code after SP, so its
             // value and not its presence makes the difference.
             return Trocar(EntregueEmCasa(n), "<UF>SP</UF></enderDest>", "<UF>SP</UF><cPais>1600</cPais></enderDest>");
         },
         [](int n) {
             return Trocar(EntregueEmCasa(n), "<UF>SP</UF></enderDest>", "<UF>SP</UF><cPais>1058</cPais></enderDest>");
         }},
        {"F02-10", "512",
         [](int n) { return ComLugar(n, Lugar("retirada", "3550308", "SP", "<CNPJ>11444777000162</CNPJ>")); },
         [](int n) { return ComLugar(n, Lugar("retirada", "3550308", "SP")); }},
        {"F02a-10", "540",
         [](int n) { return ComLugar(n, Lugar("retirada", "3550308", "SP", "<CPF>11144477736</CPF>")); },
         [](int n) { return ComLugar(n, Lugar("retirada", "3550308", "SP", "<CPF>11144477735</CPF>")); }},
        {"G02-10", "514",
         [](int n) { return ComLugar(n, Lugar("entrega", "3550308", "SP", "<CNPJ>11444777000162</CNPJ>")); },
         [](int n) { return ComLugar(n, Lugar("entrega", "3550308", "SP")); }},
        {"G02a-10", "541",
         [](int n) { return ComLugar(n, Lugar("entrega", "3550308", "SP", "<CPF>11144477736</CPF>")); },
         [](int n) { return ComLugar(n, Lugar("entrega", "3550308", "SP", "<CPF>11144477735</CPF>")); }},
        Troca("H02-10", "927", "<det nItem=\"2\">", "<det nItem=\"3\">", "<det nItem=\"2\">"),
        {"LA11-10", "378", [](int n) { return NoFimDoPrimeiroProduto(n, Gasolina()); },
         [](int n) {
             // kEncerrante leaves its group open, so the row closes it with the final reading. The
             // message that breaks the rule has the same fuel without the group.
             return NoFimDoPrimeiroProduto(n, Gasolina(std::string(kEncerrante) +
                                                       "<vEncFin>1010.000</vEncFin></encerrante>"));
         }},
        Troca("N12a-30", "384", "<CSOSN>102", "<CSOSN>400", "<CSOSN>102"),
        {"N12-81", "938", nfeAoNaoConsumidorNormal(kCst60),
         nfeAoNaoConsumidorNormal("<ICMS60><orig>0</orig><CST>60</CST>" + retido + "</ICMS60>")},
        {"N12-82", "906", normal(kCst60, "5405"),
         normal("<ICMS60><orig>0</orig><CST>60</CST>" + efetivo + "</ICMS60>", "5405")},
        {"N12-90", "934", desonerado({}, "0.00"),
         desonerado("<vICMSDeson>1.00</vICMSDeson><motDesICMS>9</motDesICMS>", "2.00")},
        {"N12a-50", "938", nfeAoNaoConsumidor(kCsosn500),
         nfeAoNaoConsumidor("<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN>" + retido + "</ICMSSN500>")},
        {"N12a-60", "906", [](int n) { return Trocar(ComIcms(Nfce(n), kCsosn500), "<CFOP>5102", "<CFOP>5405"); },
         [=](int n) {
             // Same CFOP and CSOSN as the message that breaks the rule, with the effective tax
             // added to the group. Keep the two alike in all else, or a pass would no longer show
             // what the rule asks for.
             return Trocar(ComIcms(Nfce(n), "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN>" + efetivo + "</ICMSSN500>"),
                           "<CFOP>5102", "<CFOP>5405");
         }},
        {"N17-20", "528",
         [](int n) {
             // The wrong 1.90 is put in the item and in the total alike. With the total left at
             // 1.80 the note would also break the rule that the total equals the items' sum, 532,
             // which is checked without any switch.
             return RegimeNormalCom(n, std::string(kIcms00) + "<vICMS>1.90</vICMS></ICMS00>", "10.00", "1.90");
         },
         [](int n) {
             return RegimeNormalCom(n, std::string(kIcms00) + "<vICMS>1.80</vICMS></ICMS00>", "10.00", "1.80");
         }},
        {"N27d-10", "860",
         normal("<ICMS60><orig>0</orig><CST>60</CST><vBCFCPSTRet>10.00</vBCFCPSTRet><pFCPSTRet>2.0000</pFCPSTRet>"
                "<vFCPSTRet>0.30</vFCPSTRet></ICMS60>",
                "5405"),
         normal("<ICMS60><orig>0</orig><CST>60</CST><vBCFCPSTRet>10.00</vBCFCPSTRet><pFCPSTRet>2.0000</pFCPSTRet>"
                "<vFCPSTRet>0.20</vFCPSTRet></ICMS60>",
                "5405")},
        {"N28-10", "625", desonerado("<vICMSDeson>1.00</vICMSDeson><motDesICMS>7</motDesICMS>", "2.00"),
         desonerado("<vICMSDeson>1.00</vICMSDeson><motDesICMS>7</motDesICMS>", "2.00",
                    Identificado("<CNPJ>11444777000161</CNPJ>") + "<indIEDest>9</indIEDest><ISUF>123456789</ISUF>")},
        {"N28-30", "627", desonerado("<vICMSDeson>0.00</vICMSDeson><motDesICMS>9</motDesICMS>", "0.00"),
         desonerado("<vICMSDeson>1.00</vICMSDeson><motDesICMS>9</motDesICMS>", "2.00")},
        {"U01-10", "530", servico(pisDoServico),
         [=](int n) { return Trocar(ComoServico(Nfce(n)), "</IE><CRT>", "</IE><IM>12345</IM><CRT>"); }},
        {"U01-20", "592", SoServicos, servico(pisDoServico)},
        {"W18-10", "605",
         [](int n) {
             // The service total says 9.00 for an item of 10.00. The document's total is lowered
             // to match, 10.00 of goods plus 9.00 of services, because a difference of 1.00 is
             // beyond the half real allowed and would bring in 610.
             return ComTotal(ComoServico(Nfce(n), kIssqn, "<vServ>9.00</vServ><vBC>10.00</vBC><vISS>0.50</vISS>"),
                             "19.00");
         },
         servico(pisDoServico)},
        {"W19-10", "606", servico("<vServ>10.00</vServ><vBC>9.00</vBC><vISS>0.50</vISS>"), servico(pisDoServico)},
        {"W20-10", "607", servico("<vServ>10.00</vServ><vBC>10.00</vBC><vISS>0.40</vISS>"), servico(pisDoServico)},
        {"W21-10", "608", servico(pisDoServico + "<vPIS>1.00</vPIS>"), servico(pisDoServico)},
        {"W22-10", "609", servico(pisDoServico + "<vCOFINS>1.00</vCOFINS>"), servico(pisDoServico)},
        {"W03-20", "935", [](int n) { return ComBase(n, "200000.01"); }, [](int n) { return ComBase(n, "200000.00"); }},
        {"W16-60", "752", [](int n) { return AltaCom(n, {}); }, [](int n) { return AltaCom(n, kEnderecoDoComprador); }},
        {"YA04a-20", "737", [](int n) { return PagoComCartao(Nfce(n), "<card><tpIntegra>2</tpIntegra></card>"); },
         [](int n) { return PagoComCartao(Nfce(n), CartaoIntegrado("11444777000161")); }},
        {"YA03-30", "904",
         [](int n) { return ComoNfe(ComPagamento(Nfce(n), "<detPag><tPag>90</tPag><vPag>20.00</vPag></detPag>")); },
         [](int n) { return ComoNfe(ComPagamento(Nfce(n), "<detPag><tPag>90</tPag><vPag>0.00</vPag></detPag>")); }},
        {"ZD01-10", "972", Nfce, [](int n) { return ComResponsavel(n, "11444777000161"); }},
        {"ZD02-10", "973", [](int n) { return ComResponsavel(n, "11444777000162"); },
         [](int n) { return ComResponsavel(n, "11444777000161"); }},
        {"ZD07-10", "975", [](int n) { return ComResponsavel(n, "11444777000161"); },
         [=](int n) { return ComResponsavel(n, "11444777000161", csrt); }},
    });
}

// The README's table of the manual's rules and the double's code cannot drift apart: every
// rule id the double's sources name is in the table as checked, optional exactly when the
// switch takes it, and every rule the table marks checked is named in the sources; the
// totals the README gives are the table's.
TEST(TabelaDeRegras, TheReadmeListsEveryRuleTheDoubleChecksAndNoOther) {
    // One capturing group for the id, so that it is the first capture wherever the pattern is
    // used. It takes forms such as W16-60, N12a-30 and YA04a-20. The lookahead refuses an id that
    // runs on: B22-2000 matches neither as B22-200 nor as B22-20.
    const std::string padraoDoId = R"((MSG-\d{3}|\d?[A-Z]{1,2}\d{2}[a-z]?-\d{2,3})(?![\w-]))";
    std::map<std::string, std::string> noReadme;
    std::string linhaDosTotais;
    std::ifstream readme(QUIRAVEL_TEST_SOURCE_DIR "/tests/authority/README.md");
    // A row of the table has the id, a code of three digits, one of three marks and the state of
    // the rule, which is the second capture. A row in any other shape is passed over without a
    // word here and shows up later as a wrong total or a missing rule.
    const std::regex linha("^\\| " + padraoDoId + R"( \| \d{3} \| (?:O|F|UF) \| ([^|]+) \|)");
    // If the README cannot be opened the loop does not run and the map stays empty, which the
    // assertion after it reports. An id listed twice keeps the last state read and counts once.
    for (std::string texto; std::getline(readme, texto);) {
        if (std::smatch m; std::regex_search(texto, m, linha)) noReadme[m[1]] = m[2];
        if (texto.starts_with("Totals: ")) linhaDosTotais = texto;
    }
    // Stops here because the checks that go through the map would otherwise pass with nothing to
    // check.
    ASSERT_FALSE(noReadme.empty()) << "the README has no table of rules";

    std::map<std::string, std::size_t> porSituacao;
    // Counts the rules by the exact wording of their state, so a variant such as another spelling
    // of checked makes a key of its own and leaves the expected ones short.
    for (const auto& [regra, situacao] : noReadme) ++porSituacao[situacao];
    const std::regex totais(
        R"(Totals: (\d+) rules, (\d+) checked \((\d+) always, (\d+) optional\), (\d+) out of reach, (\d+) revoked\.)");
    std::smatch t;
    // The whole line must have this shape, with nothing after the full stop. It has to be an
    // assertion that ends the test: without a match the captures are empty and turning them into
    // numbers would throw. The captures point into linhaDosTotais, so that string must not change
    // from here on.
    ASSERT_TRUE(std::regex_match(linhaDosTotais, t, totais)) << "the README gives no totals: " << linhaDosTotais;
    const auto total = [&](std::size_t i) { return static_cast<std::size_t>(std::stoul(t[i].str())); };
    EXPECT_EQ(total(1), noReadme.size());
    // Checked is the sum of those always on and those behind a switch. Asking the map for a state
    // that does not occur gives zero, so the README may honestly state 0 of a kind.
    EXPECT_EQ(total(2), porSituacao["checked"] + porSituacao["checked, optional"]);
    EXPECT_EQ(total(3), porSituacao["checked"]);
    EXPECT_EQ(total(4), porSituacao["checked, optional"]);
    EXPECT_EQ(total(5), porSituacao["out of reach"]);
    EXPECT_EQ(total(6), porSituacao["revoked"]);

    std::set<std::string> noCodigo;
    // The regex grammar has no lookbehind, so the character before the id is matched too and kept
    // out of the capture. It may not be a letter, digit, underscore or hyphen, so the tail of a
    // longer word is not taken for an id.
    const std::regex id("(?:^|[^\\w-])" + padraoDoId);
    for (const auto& arquivo :
         std::filesystem::recursive_directory_iterator(QUIRAVEL_TEST_SOURCE_DIR "/tests/authority/server")) {
        // The walk also yields directories, which cannot be read as text.
        if (!arquivo.is_regular_file()) continue;
        std::ifstream fonte(arquivo.path());
        // The whole file is read, comments and strings alike, so an id mentioned in a comment
        // counts as named. The extra parentheses round the first iterator keep the line from being
        // parsed as a function declaration.
        const std::string texto((std::istreambuf_iterator<char>(fonte)), std::istreambuf_iterator<char>());
        // The iterators refer to both the text and the regex without copying them, so both are
        // named variables that outlive the loop.
        for (auto m = std::sregex_iterator(texto.begin(), texto.end(), id); m != std::sregex_iterator(); ++m)
            noCodigo.insert((*m)[1]);
    }
    const std::vector<std::string_view> opcionais = autoridade::NomesDasRegrasOpcionais();
    const auto opcional = [&](const std::string& regra) {
        return std::find(opcionais.begin(), opcionais.end(), regra) != opcionais.end();
    };
    for (const std::string& regra : noCodigo) {
        // Must come before the lookup in the next line: the map's brackets would insert a missing
        // id with an empty state, and the loop further down would then walk over it.
        ASSERT_TRUE(noReadme.count(regra)) << regra << " is checked and missing from the README";
        // The switch's list decides which of the two wordings is right, so a rule made optional in
        // the code without a change in the README fails here, and so does the reverse.
        EXPECT_EQ(noReadme[regra], opcional(regra) ? "checked, optional" : "checked") << regra;
    }
    for (const auto& [regra, situacao] : noReadme) {
        // The prefix covers both wordings, always and optional. Rules out of reach or revoked are
        // not looked for in the sources; if one is named there, the loop above reports its state
        // as wrong.
        if (situacao.starts_with("checked")) {
            EXPECT_TRUE(noCodigo.count(regra)) << regra << " is named by no source";
        }
    }
    for (const std::string_view nome : opcionais) {
        // The switch may also hold names that are not ids of this form, and those are skipped. The
        // others must occur in the sources, so that no switch is left for a rule the double does
        // not name.
        if (std::regex_match(std::string(nome), std::regex(padraoDoId))) {
            EXPECT_TRUE(noCodigo.count(std::string(nome))) << nome;
        }
    }
}

}  // namespace
}  // namespace zori::test
