// The refusals the authority's manual documents for what a schema lets through, against the
// double: one change to a sound message per row and the code it must be answered with. Every
// row starts from a message the double accepts, so a row that fails on another rule shows.
#include "tests/authority/ClienteSoap.h"
#include "tests/authority/DocumentosTeste.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/sha.h>

#include <functional>
#include <map>
#include <memory>

namespace zori::test {
namespace {

using namespace std::chrono_literals;
using autoridade::Descricao;

// Replaces the first occurrence; a row whose text is not there is a broken row.
std::string Trocar(std::string xml, const std::string& de, const std::string& para) {
    // The search is by exact text and stops at the first hit, so a caller must pass a fragment
    // whose first occurrence is the place it means. The two items have a vProd of 10.00 each, so
    // searching for a vProd of 20.00 passes over them and lands on the document's total.
    const std::size_t onde = xml.find(de);
    // The exception leaves the test body through the row being evaluated, so the rows after it do
    // not run. Without it the message would go out unchanged and the row would be judged on a
    // change that was never made.
    if (onde == std::string::npos) throw std::logic_error("trecho ausente: " + de);
    return xml.replace(onde, de.size(), para);
}

// The key made again from the document's fields (state, month, emitter, model, series,
// number, emission type, code), with its Id and check digit.
std::string Rechavear(std::string xml) {
    // The 7 skips the attribute's opening up to the NFe prefix, and the 44 is the full length of a
    // key, check digit included. The old key is kept because both replacements below search for
    // it.
    const std::string antiga = Campo(xml, "infNFe").empty() ? "" : xml.substr(xml.find("Id=\"NFe") + 7, 44);
    const std::string dhEmi = Campo(xml, "dhEmi");
    // The fields fill 43 digits: state 2, year 2, month 2, CNPJ 14, model 2, series 3, number 9,
    // emission type 1 and code 8. The buffer leaves room to spare for the terminator.
    char digitos[64];
    // The year and month are cut by position from a date such as 2025-03-10, giving 25 and 03. The
    // series and the number go through stoi because the document writes them without padding and
    // the key wants it: series 1 becomes 001 and number 120 becomes 000000120. CNPJ is looked up
    // by its bare name and must give the emitter's, even in a document that also names a recipient
    // or a carrier.
    std::snprintf(digitos, sizeof digitos, "%s%s%s%s%s%03d%09d%s%s", Campo(xml, "cUF").c_str(),
                  dhEmi.substr(2, 2).c_str(), dhEmi.substr(5, 2).c_str(), Campo(xml, "CNPJ").c_str(),
                  Campo(xml, "mod").c_str(), std::stoi(Campo(xml, "serie")), std::stoi(Campo(xml, "nNF")),
                  Campo(xml, "tpEmis").c_str(), Campo(xml, "cNF").c_str());
    // The 43 digits go in and the key comes back with its check digit at index 43, which is what
    // the last line of this method reads.
    const std::string nova = ChaveComDigito(digitos);
    // The Id is part of the signed element, so a document has to get its new key before it is
    // signed. Callers therefore pass the text form here and sign the result.
    xml = Trocar(xml, "Id=\"NFe" + antiga, "Id=\"NFe" + nova);
    // The document repeats the key's check digit in its own field, and the two must agree. Looking
    // for the old digit also makes the call throw when the document and its key disagreed to begin
    // with.
    return Trocar(xml, "<cDV>" + antiga.substr(43) + "</cDV>", "<cDV>" + nova.substr(43) + "</cDV>");
}

// Reads the key from the document's Id rather than building it from options, so it also serves a
// document whose key was made again after a change. The Id must be present, as the position found
// is used without a check.
std::string ChaveDoDocumento(const std::string& xml) { return xml.substr(xml.find("Id=\"NFe") + 7, 44); }

// Writes each byte as two uppercase digits, the high half first, so the 20 bytes of the digest
// give 40 characters. The byte 0xA7 splits into 10 and 7 and becomes A7, and 0x0F keeps its
// leading zero as 0F.
std::string Sha1Hex(const std::string& texto) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), digest);
    std::string hex;
    for (const unsigned char b : digest) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}

// The id under which the rows register the store's CSC. The row for a CSC the authority does not
// have uses this id plus one, so the two must stay different.
constexpr int kIdCsc = 1;
// The CSC enters the QR code through the hash alone: ComQrCode appends it to the hashed text and
// never writes it in the address.
constexpr const char* kCsc = "A1B2C3D4E5F6G7H8I9J0";

// Every occurrence replaced; a row whose text is not there is a broken row.
std::string TrocarTodos(std::string xml, const std::string& de, const std::string& para) {
    // The loop below would do nothing when the text is missing and hand the message back
    // unchanged, so the absence is caught first.
    if (xml.find(de) == std::string::npos) throw std::logic_error("trecho ausente: " + de);
    // The search resumes after the text just put in. This matters when the replacement contains
    // what is searched for, as when the imposto tag is replaced by itself plus a vTotTrib:
    // resuming at the same position would find it again and never end.
    for (std::size_t onde = 0; (onde = xml.find(de, onde)) != std::string::npos; onde += para.size())
        xml.replace(onde, de.size(), para);
    return xml;
}

constexpr const char* kQrCodeSaoPaulo = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode";
// The address of another state's service, used by the row that expects 395 from a QR code that is
// correct in every other way.
constexpr const char* kQrCodeMinas = "https://portalsped.fazenda.mg.gov.br/portalnfce/sistema/qrcode.xhtml";

// The NFC-e's supplementary group with a version-2 online QR code for the key, signed with
// the CSC given, under the CSC id and at the address given.
std::string ComQrCode(const std::string& xml, const std::string& csc, int idCsc = kIdCsc,
                      const std::string& endereco = kQrCodeSaoPaulo, const std::string& tpAmb = "2") {
    // The key comes from the document's Id, so a document that needs a new key must get it before
    // its QR code, or the code would name the old one.
    const std::string chave = xml.substr(xml.find("Id=\"NFe") + 7, 44);
    // The parameters are the key, the QR code's version, the environment and the CSC's id, joined
    // by bars. With the defaults the text after the key is |2|2|1.
    const std::string parametros = chave + "|2|" + tpAmb + "|" + std::to_string(idCsc);
    // The hash covers the parameters followed directly by the CSC, with no bar between them, while
    // in the address a bar separates the parameters from the hash. The address itself is not
    // hashed, so a row can change it and keep a matching hash.
    const std::string supl = "<infNFeSupl><qrCode>" + endereco + "?p=" + parametros + "|" + Sha1Hex(parametros + csc) +
                             "</qrCode><urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/consulta</urlChave>"
                             "</infNFeSupl>";
    // The group goes after the closing of infNFe, outside the element that is signed. Nota signs
    // afterwards, and the signature over infNFe does not depend on what the QR code says.
    return Trocar(xml, "</infNFe>", "</infNFe>" + supl);
}

// A certificate can show its holder's CNPJ in two places, after a colon in the common name and in
// an other-name entry, as OutroEmitente below does with both. This one has neither: the name is
// replaced by one without a number and the entries are cleared. The rest stays as in the company's
// certificate, so the missing CNPJ is what the answers 282 and 292 are about.
TCertificadoTeste CertificadoSemCnpj() {
    TOpcoesCertificado o = OpcoesEmpresa();
    o.commonName = "FARMACIA SEM IDENTIFICACAO";
    o.otherNames.clear();
    return Pki().Emitir(o);
}

// The fixture behind the rule tests. A row goes from a text document through a signature and a
// batch to Codigo, which sends it and reduces the answer to one code to compare. The double,
// autoridade_, and the SOAP client, cliente_, come from the base class; the parameter named
// cliente is something else, the certificate presented.
class Regras : public ComAutoridade {
protected:
    // The code the double answers the request with: the document's, the event's or the
    // request's own when it carries no other.
    std::string Codigo(TServico servico, const std::string& mensagem, const std::string& caminho = {},
                       const TCertificadoTeste& cliente = CertEmpresa()) {
        // An empty path means the service's own. The rows that pass one send an event to the
        // national environment's address, with the envelope of the event service unchanged.
        TEnvioSoap envio;
        const autoridade::TDescricaoServico& d = Descricao(servico);
        envio.caminho = caminho.empty() ? std::string(d.caminho) : caminho;
        // The distribution's message travels inside the operation's element.
        envio.corpo =
            servico == TServico::Distribuicao
                ? Envelope(d.namespaceWsdl, "<nfeDadosMsg>" + mensagem + "</nfeDadosMsg>", "nfeDistDFeInteresse")
                : Envelope(d.namespaceWsdl, mensagem);
        // This is the certificate of whoever sends the request, and it is independent of the one
        // that signed the document. The row for 282 changes just this one and the row for 292 just
        // the signer, which is how the two refusals are told apart.
        envio.certificadoPem = cliente.certPem;
        envio.chavePem = cliente.chavePem;
        return CodigoDaResposta(cliente_.Enviar(envio), servico);
    }
    static std::string CodigoDaResposta(const TRespostaSoap& r, TServico servico) {
        // An answer without the expected result element comes back as a text with the whole body
        // in it. It can equal no expected code, so the row fails and prints what was received.
        const std::optional<std::string> ret = ResultadoDaResposta(r.corpo, Descricao(servico).resultado);
        if (!ret) return "sem resultado: " + r.corpo;
        // The code of a document or an event comes before the request's own, because a processed
        // batch answers 104 for itself while the document inside may have been refused. Just the
        // first item is read, so a row about another one has to take the answer apart itself. A
        // batch that gets a receipt carries no protocol yet, and its own code, such as 103, is
        // returned below.
        for (const char* item : {"protNFe", "retEvento"})
            if (const std::vector<std::string> itens = Elementos(*ret, item); !itens.empty())
                return Campo(itens[0], "cStat");
        return Campo(*ret, "cStat");
    }
    // Switches on the optional rules given ("587", "588", "587,588").
    void RegrasOpcionais(const std::string& regras) {
        // The settings travel over plain HTTP to the double's control port on the local machine,
        // apart from the SOAP service. They last until Zerar, so a row must call this after the
        // reset and before its request.
        httplib::Client controle("127.0.0.1", autoridade_->PortaControle());
        const httplib::Result r = controle.Post("/ajustes", "regrasopcionais=" + regras, "text/plain");
        // An ASSERT macro needs a function that returns void, and it leaves this function alone:
        // the failure is recorded and the calling row goes on to send its request.
        ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "sem resposta");
    }
    std::string Nota(const std::string& xml) {
        // The document is signed as the last step, after the row's changes. A change made after
        // the signature would be answered for the signature instead of for the rule under test.
        return Codigo(TServico::Autorizacao, EnviNFe({AssinarTeste(xml, "infNFe")}));
    }
    static const TCertificadoTeste& OutroEmitente() {
        // The certificate is issued on the first call and kept for the rest of the run, so callers
        // can hold the reference and signer and sender are the same certificate.
        static const TCertificadoTeste outro = [] {
            TOpcoesCertificado o = OpcoesEmpresa();
            o.commonName = "DISTRIBUIDORA BOA SAUDE S.A.:11444777000161";
            o.otherNames = {{"2.16.76.1.3.3", "11444777000161"}};
            // The options start as a copy of the company's, so the serial is replaced along with
            // the name and the CNPJ.
            o.serialHex = "0B0A5A0DE";
            return Pki().Emitir(o);
        }();
        return outro;
    }
    // The document as another emitter's (its CNPJ and a valid IE), signed with that emitter's
    // certificate.
    static std::string AssinadaPorOutroEmitente(const std::string& xml) {
        // The CNPJ takes up digits 7 to 20 of the key, so the key is made again once the CNPJ has
        // changed. The IE is not in the key, but it changes too, so that the document names one
        // emitter throughout.
        const std::string doOutro = Rechavear(Trocar(Trocar(xml, "<CNPJ>11222333000181", "<CNPJ>11444777000161"),
                                                     "<IE>111111110110", "<IE>110042490114"));
        return AssinarTeste(doOutro, "infNFe", OutroEmitente());
    }
    // The same, sent with that emitter's certificate.
    std::string NotaDeOutroEmitente(const std::string& xml) {
        // Signer and sender are both the other emitter here. With the company's certificate on
        // either side the answer could be about the certificate rather than the document.
        return Codigo(TServico::Autorizacao, EnviNFe({AssinadaPorOutroEmitente(xml)}), {}, OutroEmitente());
    }
    // An authorised document's protocol.
    std::string Autorizar(const std::string& xml) {
        // Sends the document for an immediate answer, without the receipt that the rows passing
        // false to EnviNFe get. The protocol number returned is what a cancellation has to quote.
        const std::string ret =
            Resultado(TServico::Autorizacao, EnviNFe({AssinarTeste(xml, "infNFe")}), "retEnviNFe_v4.00.xsd");
        // The batch's own code says it was processed, and the protocol's says the document was
        // authorised. These are EXPECT and not ASSERT because the method returns a value. When no
        // protocol came at all, at(0) throws instead of reading past the end.
        EXPECT_EQ(Campo(ret, "cStat"), "104");
        EXPECT_EQ(Campo(Elementos(ret, "protNFe").at(0), "cStat"), "100") << ret;
        return Campo(ret, "nProt");
    }
};

struct TCaso {
    const char* nome;
    // The request is a closure so that it is built and sent in the loop, after the double has been
    // reset. Settings a row makes inside it therefore apply to that row alone. The closures
    // capture the test's locals by reference, which is sound as they run before the test body
    // ends.
    std::function<std::string()> codigo;
    std::string esperado;
};

// An NFC-e of now, with two items of 10.00 paid in cash, in its text form before signing.
std::string Nfce(int numero) { return NfceDeTeste(NfceDeAgora(numero)); }

// The same issued offline, its entry into contingency at the moment given (none when empty).
std::string NfceOffline(int numero, const std::string& dhCont) {
    // Emission type 9 makes the document text carry an entry into contingency equal to the moment
    // of issue. The options fix that moment, so the same value can be searched for in the text
    // afterwards.
    TOpcoesNfce o = NfceDeAgora(numero);
    o.TipoEmissao = 9;
    // This has to match the text NfceDeTeste writes character for character, or the replacements
    // below throw.
    const std::string entrada = "<dhCont>" + o.Emissao + "</dhCont>";
    const std::string xml = NfceDeTeste(o);
    // The entry and its justification are removed together, which leaves an offline document that
    // says nothing of its contingency. Neither field is in the key, so the key stays as it was.
    if (dhCont.empty()) return Trocar(xml, entrada + "<xJust>PROBLEMAS TECNICOS DURANTE O ENVIO</xJust>", "");
    return Trocar(xml, entrada, "<dhCont>" + dhCont + "</dhCont>");
}

// The NFC-e of a series, or of a model, other than the first NFC-e series.
std::string NfceDaSerie(int numero, int serie, int modelo = 65, int tipoEmissao = 1) {
    // Series, model and emission type are all part of the key. They are set in the options, before
    // the text exists, so the key comes out right and no Rechavear is needed afterwards.
    TOpcoesNfce o = NfceDeAgora(numero);
    o.Serie = serie;
    o.Modelo = modelo;
    o.TipoEmissao = tipoEmissao;
    return NfceDeTeste(o);
}

// The NFC-e with a recipient group (after the emitter's).
std::string ComDestinatario(const std::string& xml, const std::string& dest) {
    return Trocar(xml, "</emit>", "</emit><dest>" + dest + "</dest>");
}

// This is the group the test documents carry for each item, so it must stay identical to the text
// NfceDeTeste writes: ComIcms, RegimeNormal and ComoServico find the place to change by it.
constexpr const char* kCsosn102 = "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>";
constexpr const char* kCsosn500 = "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN></ICMSSN500>";
constexpr const char* kCst40 = "<ICMS40><orig>0</orig><CST>40</CST></ICMS40>";
constexpr const char* kCst60 = "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>";

// The sale by an emitter of the normal regime (CRT 3), its items exempt (CST 40).
std::string RegimeNormal(const std::string& xml) {
    // The regime and the items' groups change together. CRT 3 with a CSOSN left in an item answers
    // 591, and a CST under CRT 1 answers 590. Both items have to be converted, hence the
    // replacement of every occurrence.
    return TrocarTodos(Trocar(xml, "<CRT>1", "<CRT>3"), kCsosn102, kCst40);
}

// The credit agrees with its rate: 2.00% of the item's 10.00 is 0.20.
constexpr const char* kCsosn101 =
    "<ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>2.00</pCredSN><vCredICMSSN>0.20</vCredICMSSN></ICMSSN101>";
constexpr const char* kIpi = "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>";
// 1.65% of 10.00 is 0.165, written rounded as 0.17.
constexpr const char* kPisSt = "<PISST><vBC>10.00</vBC><pPIS>1.6500</pPIS><vPIS>0.17</vPIS></PISST>";

// The first item made a service: its CFOP the service's, its ICMS group its ISSQN.
std::string ComoServico(const std::string& xml) {
    // The CFOP and the tax group change together, because the service's CFOP with the ICMS group
    // left in place answers 374. The tax is 5.00% of 10.00, so 0.50. The second item stays a sale
    // of goods.
    return Trocar(Trocar(xml, "<CFOP>5102", "<CFOP>5933"), std::string("<ICMS>") + kCsosn102 + "</ICMS>",
                  "<ISSQN><vBC>10.00</vBC><vAliq>5.00</vAliq><vISSQN>0.50</vISSQN><cMunFG>3550308</cMunFG>"
                  "<cListServ>14.01</cListServ><indISS>1</indISS><indIncentivo>2</indIncentivo></ISSQN>");
}

// The first item's GTINs, of the product and of the tributary unit.
std::string ComGtins(const std::string& xml, const std::string& cEAN, const std::string& cEANTrib) {
    // Both fields hold the same SEM GTIN text, so the search includes the tags to tell them apart.
    // They are given together because the rules look at the pair: a GTIN in just one of them
    // answers 885 or 886, depending on which is missing.
    return Trocar(Trocar(xml, "<cEAN>SEM GTIN</cEAN>", "<cEAN>" + cEAN + "</cEAN>"), "<cEANTrib>SEM GTIN</cEANTrib>",
                  "<cEANTrib>" + cEANTrib + "</cEANTrib>");
}

// The sale of the normal regime whose first item bears ICMS (1.80) and FCP (0.20), with the
// FCP total given.
std::string ComFcp(const std::string& xml, const std::string& vFCP) {
    // The item's amounts follow from its base of 10.00: 18.00% gives 1.80 of ICMS and 2.00% gives
    // 0.20 of FCP. The replacement reaches the first exempt group and leaves the second item
    // exempt.
    std::string comFcp =
        Trocar(RegimeNormal(xml), kCst40,
               "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.00</pICMS>"
               "<vICMS>1.80</vICMS><pFCP>2.00</pFCP><vFCP>0.20</vFCP></ICMS00>");
    // The totals of the base and of the ICMS must follow the item, or the document would be
    // refused with 531 or 532 before its FCP total counted.
    comFcp =
        Trocar(comFcp, "<ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS>", "<ICMSTot><vBC>10.00</vBC><vICMS>1.80</vICMS>");
    // The search is for a zero FCP, so it passes over the item's 0.20 and reaches the total. A
    // total of 0.20 is accepted and 0.21 answers 861, so a single cent is enough.
    return Trocar(comFcp, "<vFCP>0.00</vFCP>", "<vFCP>" + vFCP + "</vFCP>");
}

// The card group of a payment integrated with the till: the acquirer, the brand and the
// authorisation.
std::string CartaoIntegrado(const std::string& cnpj) {
    // An integrated payment needs the acquirer's CNPJ and the authorisation: a group with
    // tpIntegra alone answers 392. The CNPJ is a parameter so that a row can give one with a wrong
    // check digit.
    return "<card><tpIntegra>1</tpIntegra><CNPJ>" + cnpj + "</CNPJ><tBand>01</tBand><cAut>123456</cAut></card>";
}

// The same sale as an NF-e (model 55), for what the authority takes only of one.
std::string ComoNfe(const std::string& xml) { return Rechavear(Trocar(xml, "<mod>65</mod>", "<mod>55</mod>")); }

// The first item's product group with the text given in place of its indicator of the total:
// the fields between the tributary unit and it (vFrete to vOutro) go there.
std::string NoPrimeiroProduto(const std::string& xml, const std::string& campos) {
    // The insertion point is the first indTot in the text, so the field lands in the first item
    // and the second stays as it was. The document's totals are left alone, and the caller has to
    // bring them into line.
    return Trocar(xml, "<indTot>1", campos + "<indTot>1");
}

// The first item's ICMS group in place of its CSOSN 102, the other items keeping theirs.
std::string ComIcms(const std::string& xml, const std::string& grupo) { return Trocar(xml, kCsosn102, grupo); }

// The NFC-e of a sale delivered at home: the buyer named with the address, the carrier, and
// the indicator of an intermediary; each row of the rules of home delivery leaves one out.
constexpr const char* kIntermediador = "<indIntermed>0</indIntermed>";
// The municipality, state and closing tag at the end of this text are what the rows about the
// recipient's city search for, so a change here has to be repeated there.
constexpr const char* kEnderecoDoComprador =
    "<enderDest><xLgr>RUA DAS PALMEIRAS</xLgr><nro>20</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun>"
    "<xMun>SAO PAULO</xMun><UF>SP</UF></enderDest>";
constexpr const char* kTransportador =
    "<transporta><CNPJ>11444777000161</CNPJ><xNome>ENTREGAS RAPIDAS LTDA</xNome></transporta>";
std::string EntregueEmCasa(int numero) {
    // Home delivery and the intermediary's indicator go in together: the first without the second
    // answers 434, and the indicator in a sale at the counter answers 435.
    std::string xml =
        Trocar(Nfce(numero), "<indPres>1</indPres>", std::string("<indPres>4</indPres>") + kIntermediador);
    // The recipient's fields keep the schema's order, with the address between the name and the
    // indicator of the IE. The recipient is a person with a CPF, which is why the indicator is 9
    // and no IE is given.
    xml = ComDestinatario(xml, std::string("<CPF>11144477735</CPF><xNome>MARIA DA SILVA</xNome>") +
                                   kEnderecoDoComprador + "<indIEDest>9</indIEDest>");
    // The freight changes from none to the emitter's account, and the carrier is added in the same
    // step, since home delivery without a carrier answers 786.
    return Trocar(xml, "<modFrete>9</modFrete>", std::string("<modFrete>0</modFrete>") + kTransportador);
}

// A recipient by its CNPJ, with the fields given after its indicator of the IE.
std::string ComCnpjDoDestinatario(const std::string& xml, const std::string& indIEDest,
                                  const std::string& depois = {}) {
    return ComDestinatario(xml, "<CNPJ>11444777000161</CNPJ><indIEDest>" + indIEDest + "</indIEDest>" + depois);
}

constexpr const char* kDinheiro50 = "<detPag><tPag>01</tPag><vPag>50.00</vPag></detPag>";

// The NFC-e with the payments given in place of its cash, and the change when given.
std::string ComPagamento(const std::string& xml, const std::string& detPag, const std::string& vTroco = {}) {
    // The change follows the last payment, where the schema has it. For the total of 20.00 paid
    // with a note of 50.00, a change of 30.00 is accepted, no change answers 866 and a change of
    // 20.00 answers 869.
    return Trocar(xml, "<detPag><tPag>01</tPag><vPag>20.00</vPag></detPag>",
                  detPag + (vTroco.empty() ? "" : "<vTroco>" + vTroco + "</vTroco>"));
}

// A card payment of the whole total, with the card group given (none when empty).
std::string PagoComCartao(const std::string& xml, const std::string& card) {
    return ComPagamento(xml, "<detPag><tPag>03</tPag><vPag>20.00</vPag>" + card + "</detPag>");
}

// The NFC-e with another total, paid in full.
std::string ComTotal(const std::string& xml, const std::string& vNF) {
    // The payment moves with the total, so that a document with a new total is not refused for
    // being underpaid or overpaid. It works on a document that still has its original total and
    // its single payment of 20.00, and throws otherwise.
    return Trocar(Trocar(xml, "<vNF>20.00</vNF>", "<vNF>" + vNF + "</vNF>"), "<vPag>20.00", "<vPag>" + vNF);
}

constexpr auto kUmDia = std::chrono::hours(24);

// The sale of an emitter of Minas Gerais, in Belo Horizonte (before its key is made again).
std::string EmMinasGerais(const std::string& xml) {
    // The state, the municipality of the taxable event and the emitter's address must all move,
    // since a document that mixes states is refused with 271, 247 or 273. The state opens the key,
    // so the caller still has to pass the result through Rechavear.
    const std::string emMinas =
        Trocar(Trocar(xml, "<cUF>35</cUF>", "<cUF>31</cUF>"), "<cMunFG>3550308", "<cMunFG>3106200");
    return Trocar(emMinas, "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>",
                  "<cMun>3106200</cMun><xMun>BELO HORIZONTE</xMun><UF>MG</UF>");
}

// An NF-e of the normal regime (CRT 3): its first item of 10.00 bears ICMS and ICMS-ST (CST
// 10: 0.36 of ST), its second neither (CST 40); the ICMS-ST total as given.
std::string NfeComSt(int numero, const std::string& vST) {
    // The ST is 18.00% of its base of 12.00, which is 2.16, less the item's own ICMS of 1.80,
    // leaving 0.36. Just the first exempt group is replaced, so the second item keeps CST 40.
    std::string xml = Trocar(RegimeNormal(Nfce(numero)), kCst40,
                             "<ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.00</pICMS>"
                             "<vICMS>1.80</vICMS><modBCST>4</modBCST><vBCST>12.00</vBCST><pICMSST>18.00</pICMSST>"
                             "<vICMSST>0.36</vICMSST></ICMS10>");
    // The totals of the base and the ICMS follow the first item, so that the ICMS-ST total is the
    // one figure a caller can get wrong.
    xml = Trocar(xml, "<ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS>", "<ICMSTot><vBC>10.00</vBC><vICMS>1.80</vICMS>");
    xml = Trocar(xml, "<vBCST>0.00</vBCST><vST>0.00</vST>", "<vBCST>12.00</vBCST><vST>" + vST + "</vST>");
    // The ST is added to what the buyer pays: 20.00 plus 0.36. This stays at 20.36 whatever ST
    // total is given, because the items do not change. The model is switched last, and the key is
    // made again with it.
    return ComoNfe(ComTotal(xml, "20.36"));
}

// Each row carries its own change, and the rows expecting 100 mark the near side of a rule: the
// same change within its limit, or on a model the rule does not cover. The names say what was
// changed, and the loop at the end prints them when a code differs.
TEST_F(Regras, EachDocumentedRefusalOfAnNfceAnswersItsCode) {
    const TCertificadoTeste semCnpj = CertificadoSemCnpj();
    const TCaso casos[] = {
        {"sem mudança", [&] { return Nota(Nfce(1)); }, "100"},
        {"assinada com certificado sem CNPJ",
         [&] { return Codigo(TServico::Autorizacao, EnviNFe({AssinarTeste(Nfce(2), "infNFe", semCnpj)})); }, "292"},
        {"documento de Minas Gerais",
         [&] {
             // The state and the municipality of the taxable event move together, so the answer
             // cannot be the 271 of a municipality from another state. The emitter's address stays
             // in São Paulo and the answer is still 226, so the document's state is judged before
             // the address.
             return Nota(Rechavear(
                 Trocar(Trocar(Nfce(3), "<cUF>35</cUF>", "<cUF>31</cUF>"), "<cMunFG>3550308", "<cMunFG>3106200")));
         },
         "226"},
        {"CNPJ do emitente com dígito errado",
         [&] { return Nota(Rechavear(Trocar(Nfce(4), "<CNPJ>11222333000181", "<CNPJ>11222333000182"))); }, "207"},
        {"emitente fora do cadastro",
         [&] {
             // The register lists another company, so this emitter is outside it. The rows that
             // define no register have their emitter accepted, so the check begins once a list is
             // given.
             autoridade_->DefinirCadastro({"11444777000161"});
             return Nota(Nfce(5));
         },
         "245"},
        {"emitente no cadastro",
         [&] {
             // The same list with this emitter added. With the row before, it shows that the
             // refusal came from the missing entry and not from having a register at all.
             autoridade_->DefinirCadastro({"11444777000161", "11222333000181"});
             return Nota(Nfce(6));
         },
         "100"},
        {"município de outro estado", [&] { return Nota(Trocar(Nfce(7), "<cMunFG>3550308", "<cMunFG>3106200")); },
         "271"},
        {"homologação sem o texto no primeiro item",
         [&] {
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
             // A payment of type 90 must be worth nothing. At 0.00 it is accepted even beside
             // another payment, and the cash alone covers the total.
             return Nota(ComPagamento(Nfce(25),
                                      "<detPag><tPag>90</tPag><vPag>0.00</vPag></detPag>"
                                      "<detPag><tPag>01</tPag><vPag>20.00</vPag></detPag>"));
         },
         "100"},
        {"QR Code com o CSC da loja",
         [&] {
             // Registering a CSC is what makes the double demand a QR code and check it: the rows
             // that register none are accepted without one. The reset before each row forgets it,
             // so every QR code row has to register it again.
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             return Nota(ComQrCode(Nfce(18), kCsc));
         },
         "100"},
        {"QR Code com outro CSC",
         [&] {
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             // The QR code names the registered id but is hashed with a different secret, so the
             // parameters are all right and just the hash fails.
             return Nota(ComQrCode(Nfce(19), "OUTRO0CSC0DA0LOJA000"));
         },
         "464"},
        {"QR Code de outra chave",
         [&] {
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             const std::string deOutra = ComQrCode(Nfce(20), kCsc);
             const std::size_t inicio = deOutra.find("<infNFeSupl>");
             // The 13 is the length of the closing tag, so the cut takes the whole group.
             const std::string supl = deOutra.substr(inicio, deOutra.find("</infNFeSupl>") + 13 - inicio);
             // The group is copied from number 20 into number 21. Its hash is right for the key it
             // names, so the answer is 397, for the key, and not the 464 of a bad hash.
             return Nota(Trocar(Nfce(21), "</infNFe>", "</infNFe>" + supl));
         },
         "397"},
        {"QR Code de outro ambiente",
         [&] {
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             // The QR code claims the other environment, and its hash is computed over that claim.
             // The hash therefore matches, and the difference from the document is what gets
             // answered.
             return Nota(ComQrCode(Nfce(26), kCsc, kIdCsc, kQrCodeSaoPaulo, "1"));
         },
         "397"},
        // Offline contingency.
        {"emissão normal com a entrada em contingência",
         [&] {
             // The document keeps its normal emission type and gains the two contingency fields,
             // the reverse of the row that is offline and lacks them.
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
        // The QR code, with the store's CSC known.
        {"sem QR Code",
         [&] {
             // With the CSC registered, the plain document that other rows use as their sound
             // starting point is refused for having no QR code.
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             return Nota(Nfce(40));
         },
         "394"},
        {"QR Code no endereço de Minas Gerais",
         [&] {
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             // The address is not part of the hashed text, so the hash still matches and just the
             // address is wrong.
             return Nota(ComQrCode(Nfce(41), kCsc, kIdCsc, kQrCodeMinas));
         },
         "395"},
        {"QR Code com um CSC que a SEFAZ não tem",
         [&] {
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             // The hash is made with the registered CSC, but the parameters name id 2, under which
             // nothing was registered. The id is looked up before a hash can be compared, so the
             // answer is 462.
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
             // The city and the state of the address both move, so the address agrees with itself
             // and disagrees with the document's state. Moving the city alone, as a row further
             // down does, answers 273 instead.
             return Nota(Trocar(Nfce(144), "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>",
                                "<cMun>3106200</cMun><xMun>BELO HORIZONTE</xMun><UF>MG</UF>"));
         },
         "247"},
        {"emitente com endereço em outra cidade",
         [&] { return Nota(Trocar(Nfce(139), "<cMun>3550308", "<cMun>3509502")); }, "100"},
        {"NFC-e de outro emitente, com a sua IE e o seu certificado", [&] { return NotaDeOutroEmitente(Nfce(61)); },
         "100"},
        {"CPF do destinatário com dígito errado",
         [&] { return Nota(ComDestinatario(Nfce(52), "<CPF>11144477736</CPF><indIEDest>9</indIEDest>")); }, "237"},
        {"CPF do destinatário",
         [&] { return Nota(ComDestinatario(Nfce(53), "<CPF>11144477735</CPF><indIEDest>9</indIEDest>")); }, "100"},
        {"CNPJ do destinatário com dígito errado",
         [&] { return Nota(ComDestinatario(Nfce(54), "<CNPJ>11444777000162</CNPJ><indIEDest>9</indIEDest>")); }, "208"},
        {"CNPJ do destinatário",
         [&] { return Nota(ComDestinatario(Nfce(55), "<CNPJ>11444777000161</CNPJ><indIEDest>9</indIEDest>")); }, "100"},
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
             return Nota(
                 ComDestinatario(Nfce(60), "<CNPJ>11444777000161</CNPJ><indIEDest>9</indIEDest><IE>110042490114</IE>"));
         },
         "729"},
        {"destinatário contribuinte sem IE", [&] { return Nota(ComCnpjDoDestinatario(Nfce(145), "1")); }, "789"},
        {"destinatário isento de IE", [&] { return Nota(ComCnpjDoDestinatario(Nfce(146), "2")); }, "100"},
        {"destinatário com inscrição na SUFRAMA",
         [&] { return Nota(ComCnpjDoDestinatario(Nfce(147), "9", "<ISUF>123456789</ISUF>")); }, "730"},
        {"destinatário com inscrição na SUFRAMA numa NF-e",
         [&] { return Nota(ComoNfe(ComCnpjDoDestinatario(Nfce(148), "9", "<ISUF>123456789</ISUF>"))); }, "100"},
        {"município do destinatário com dígito errado",
         [&] {
             // The recipient's address has the same city and state as the emitter's, which comes
             // first in the text. Including the closing tag of enderDest in the search makes the
             // change land on the recipient.
             return Nota(Trocar(EntregueEmCasa(149),
                                "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF></enderDest>",
                                "<cMun>3550309</cMun><xMun>SAO PAULO</xMun><UF>SP</UF></enderDest>"));
         },
         "274"},
        {"município do destinatário em outro estado",
         [&] {
             // The code is a valid municipality, but it begins with 31 while the state beside it
             // is still SP, whose codes begin with 35.
             return Nota(Trocar(EntregueEmCasa(150),
                                "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF></enderDest>",
                                "<cMun>3106200</cMun><xMun>SAO PAULO</xMun><UF>SP</UF></enderDest>"));
         },
         "275"},
        {"outro município do destinatário",
         [&] {
             // Another city of the same state, with its own valid code, is accepted. This shows
             // that the two rows before are about the digit and the state and not about the city
             // being a different one.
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
             const std::size_t inicio = xml.find("<dest>");
             // Cuts out the whole recipient, the 7 being the length of its closing tag. The sale
             // remains a home delivery, so what is missing is the buyer and not just the address.
             return Nota(Rechavear(xml.substr(0, inicio) + xml.substr(xml.find("</dest>") + 7)));
         },
         "787"},
        {"entrega a domicílio sem o endereço",
         [&] { return Nota(Trocar(EntregueEmCasa(86), kEnderecoDoComprador, "")); }, "788"},
        {"entrega a domicílio no local de entrega",
         [&] {
             // The address is taken from the recipient and given as the place of delivery instead.
             // Either one satisfies the rule that answers 788 when both are missing.
             return Nota(Trocar(Trocar(EntregueEmCasa(87), kEnderecoDoComprador, ""), "</dest>",
                                "</dest><entrega><CPF>11144477735</CPF><xLgr>RUA DAS PALMEIRAS</xLgr><nro>20</nro>"
                                "<xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>"
                                "</entrega>"));
         },
         "100"},
        {"entrega a domicílio sem transportador", [&] { return Nota(Trocar(EntregueEmCasa(88), kTransportador, "")); },
         "786"},
        {"entrega a domicílio sem indicador de intermediador",
         [&] { return Nota(Trocar(EntregueEmCasa(89), kIntermediador, "")); }, "434"},
        {"venda presencial com indicador de intermediador",
         [&] { return Nota(Trocar(Nfce(130), "</indPres>", std::string("</indPres>") + kIntermediador)); }, "435"},
        // Transport in a sale at the store.
        {"venda presencial com frete", [&] { return Nota(Trocar(Nfce(131), "<modFrete>9", "<modFrete>0")); }, "753"},
        {"venda presencial com transportador",
         [&] {
             // The freight stays at 9, none, so that the carrier alone is at odds with a sale at
             // the counter. The row before has it the other way round, freight without a carrier.
             return Nota(
                 Trocar(Nfce(132), "<modFrete>9</modFrete>", std::string("<modFrete>9</modFrete>") + kTransportador));
         },
         "754"},
        {"NF-e com frete e transportador",
         [&] {
             // Freight and carrier together are accepted on model 55, so the two refusals above
             // belong to the NFC-e.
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
             return Nota(Trocar(Nfce(81), "</transp>",
                                "</transp><cobr><fat><nFat>1</nFat><vOrig>20.00</vOrig><vDesc>0.00</vDesc>"
                                "<vLiq>20.00</vLiq></fat></cobr>"));
         },
         "760"},
        {"NFC-e com item fora do total",
         [&] {
             // An item left out of the total takes its 10.00 with it. The totals and the payment
             // are lowered to 10.00 so that the document adds up and 774 is the one rule broken.
             std::string xml = Trocar(Nfce(82), "<indTot>1", "<indTot>0");
             xml = Trocar(Trocar(xml, "<vProd>20.00</vProd>", "<vProd>10.00</vProd>"), "<vNF>20.00", "<vNF>10.00");
             return Nota(Trocar(xml, "<vPag>20.00", "<vPag>10.00"));
         },
         "774"},
        {"série 900 em emissão normal", [&] { return Nota(NfceDaSerie(83, 900)); }, "266"},
        // The key's numeric code is neither the number nor a trivial run of digits.
        {"código numérico igual ao número", [&] { return Nota(NfceDeTeste(NfceDeAgora(120, 120))); }, "897"},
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
             return Nota(
                 Trocar(Nfce(159), "<qTrib>1.0000</qTrib><vUnTrib>10.00", "<qTrib>2.0000</qTrib><vUnTrib>5.00"));
         },
         "100"},
        {"desconto do item maior que o seu valor",
         [&] {
             return Nota(ComTotal(
                 Trocar(NoPrimeiroProduto(Nfce(160), "<vDesc>11.00</vDesc>"), "<vDesc>0.00", "<vDesc>11.00"), "9.00"));
         },
         "483"},
        {"desconto do item igual ao seu valor",
         [&] {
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
             // The first item alone is changed and the regime stays at CRT 1, so one item with a
             // CST is enough for the refusal.
             return Nota(Trocar(Nfce(95), "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>",
                                "<ICMS40><orig>0</orig><CST>40</CST></ICMS40>"));
         },
         "590"},
        {"CST no regime normal",
         [&] {
             return Nota(TrocarTodos(Trocar(Nfce(96), "<CRT>1", "<CRT>3"),
                                     "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>",
                                     "<ICMS40><orig>0</orig><CST>40</CST></ICMS40>"));
         },
         "100"},
        {"seguro",
         [&] {
             // No item has insurance, so the total of 1.00 has no source. The document's total and
             // the payment rise to 21.00, which keeps their own rules satisfied and leaves 536 as
             // the answer.
             const std::string xml = Trocar(Nfce(97), "<vSeg>0.00", "<vSeg>1.00");
             return Nota(Trocar(Trocar(xml, "<vNF>20.00", "<vNF>21.00"), "<vPag>20.00", "<vPag>21.00"));
         },
         "536"},
        {"desconto",
         [&] {
             // The discount lowers the total, so the document and its payment go down to 19.00. No
             // item has a discount to account for it.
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
             const std::string xml = Trocar(Nfce(104), "<vOutro>0.00", "<vOutro>1.00");
             return Nota(Trocar(Trocar(xml, "<vNF>20.00", "<vNF>21.00"), "<vPag>20.00", "<vPag>21.00"));
         },
         "604"},
        {"outras despesas de um item",
         [&] {
             std::string xml = Trocar(Nfce(105), "<indTot>1", "<vOutro>1.00</vOutro><indTot>1");
             // The item's vOutro already reads 1.00, so the search for 0.00 passes over it and
             // sets the total. With both at 1.00 the document comes to 21.00 and is accepted,
             // unlike the row before, where the total stands alone.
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
             // Both items get 0.50, which adds up to the total of 1.00 set on the next line. The
             // row before has that total with nothing in the items and is refused.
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
             // The false asks for a receipt instead of an immediate answer. No protocol comes
             // back, so Codigo gives the batch's own code.
             return Codigo(TServico::Autorizacao,
                           EnviNFe({AssinarTeste(Nfce(110), "infNFe"), AssinarTeste(Nfce(111), "infNFe")}, false));
         },
         "103"},
        {"lote de NFC-e e NF-e",
         [&] {
             // Both documents are sound on their own, and their keys match their models. The
             // refusal is of the batch for mixing the two, and so it is the batch's code that is
             // compared.
             return Codigo(TServico::Autorizacao,
                           EnviNFe({AssinarTeste(Nfce(112), "infNFe"), AssinarTeste(NfceDaSerie(113, 1, 55), "infNFe")},
                                   false));
         },
         "765"},
    };
    for (const TCaso& c : casos) {
        // The reset undoes what the row before may have set, such as a register or a CSC, so the
        // rows do not depend on their order. It comes before codigo, which makes its own settings
        // and sends the request.
        autoridade_->Zerar();
        EXPECT_EQ(c.codigo(), c.esperado) << c.nome;
    }
}

// The rows start from a default range and change one thing in it before the message is made, so
// the change is already part of the request when it is signed. The code is the request's own, as
// the answer holds neither a protocol nor an event.
TEST_F(Regras, EachDocumentedRefusalOfAVoidingAnswersItsCode) {
    const auto faixa = [](auto mudar) {
        TFaixaTeste f;
        mudar(f);
        return InutNFe(f);
    };
    const TCaso casos[] = {
        {"sem mudança", [&] { return Codigo(TServico::Inutilizacao, faixa([](TFaixaTeste&) {})); }, "102"},
        {"faixa invertida",
         [&] {
             return Codigo(TServico::Inutilizacao, faixa([](TFaixaTeste& f) {
                               f.inicio = 20;
                               f.fim = 10;
                           }));
         },
         "224"},
        {"10.000 números",
         [&] {
             return Codigo(TServico::Inutilizacao, faixa([](TFaixaTeste& f) {
                               // A range counts both ends, so 1 to 10000 is 10,000 numbers, the
                               // most that is accepted. The next row goes one further and is
                               // refused.
                               f.inicio = 1;
                               f.fim = 10000;
                           }));
         },
         "102"},
        {"10.001 números",
         [&] {
             return Codigo(TServico::Inutilizacao, faixa([](TFaixaTeste& f) {
                               f.inicio = 1;
                               f.fim = 10001;
                           }));
         },
         "201"},
        {"ano anterior a 2006",
         [&] { return Codigo(TServico::Inutilizacao, faixa([](TFaixaTeste& f) { f.ano = "05"; })); }, "454"},
        {"faixa de Minas Gerais",
         [&] { return Codigo(TServico::Inutilizacao, faixa([](TFaixaTeste& f) { f.cUF = 31; })); }, "250"},
        {"CNPJ com dígito errado",
         [&] { return Codigo(TServico::Inutilizacao, faixa([](TFaixaTeste& f) { f.cnpj = "11222333000182"; })); },
         "489"},
    };
    for (const TCaso& c : casos) {
        autoridade_->Zerar();
        EXPECT_EQ(c.codigo(), c.esperado) << c.nome;
    }
}

// Most rows need a document authorised first, because an event is judged against what the double
// knows of its key. The rows therefore send two or three requests in order, and the last one's
// code is compared.
TEST_F(Regras, EachDocumentedRefusalOfAnEventAnswersItsCode) {
    // An NF-e (model 55) made from the test coupon, so that a correction letter may reach it.
    const auto nfe = [](int numero) { return Rechavear(Trocar(Nfce(numero), "<mod>65</mod>", "<mod>55</mod>")); };
    const auto chaveDe = [](const std::string& xml) { return xml.substr(xml.find("Id=\"NFe") + 7, 44); };
    // Builds the correction letter for a key. The sequence keeps its default, and the text of the
    // conditions of use is part of the event's content, so it should be left exactly as it stands.
    const auto correcao = [](const std::string& chave) {
        TEventoTeste e;
        e.chave = chave;
        e.tpEvento = 110110;
        e.descricao = "Carta de Correcao";
        e.detalhe =
            "<xCorrecao>Descricao do produto corrigida</xCorrecao><xCondUso>A Carta de Correcao e disciplinada "
            "pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de 1970 e pode ser utilizada para "
            "regularizacao de erro ocorrido na emissao de documento fiscal, desde que o erro nao esteja "
            "relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de calculo, "
            "aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de "
            "dados cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou "
            "de saida.</xCondUso>";
        return e;
    };
    const auto ciencia = [](int cOrgao) {
        TEventoTeste e;
        // The document of this key is not authorised by any row. A request that passes the checks
        // on the service and on the organ therefore ends in 494, which shows that it got that far.
        e.chave = ChaveNfceDeTeste(NfceDeAgora(99));
        e.tpEvento = 210210;
        e.cOrgao = cOrgao;
        e.descricao = "Ciencia da Operacao";
        return e;
    };
    // The cancellation, dated that far from now, of an NF-e issued 10 minutes ago and
    // authorised now.
    const auto cancelamentoDeNfe = [&](int numero, std::chrono::seconds quando) {
        TOpcoesNfce o = NfceDeAgora(numero);
        o.Modelo = 55;
        // Issuing 10 minutes ago leaves room to date the event before the authorisation and still
        // after the issue. The rows use 4 and 6 minutes, so what they test is the distance from
        // the authorisation.
        o.Emissao = DataHoraSP(-10min);
        // Key and document are made from the same options, so the cancellation names the document
        // that was just authorised.
        TEventoTeste e = Cancelamento(ChaveNfceDeTeste(o), Autorizar(NfceDeTeste(o)));
        e.dhEvento = DataHoraSP(quando);
        return e;
    };
    // Takes 41 digits after the state and puts 31 before them, which makes 43. The old check digit
    // is dropped, since it was computed for another state, and ChaveComDigito adds the new one.
    const auto deMinas = [](const std::string& chave) { return ChaveComDigito("31" + chave.substr(2, 41)); };
    const std::string nacional(autoridade::kCaminhoEventoNacional);
    const TCaso casos[] = {
        {"carta de correção de uma NF-e",
         [&] {
             const std::string xml = nfe(1);
             Autorizar(xml);
             return Codigo(TServico::Evento, EnvEvento({Evento(correcao(chaveDe(xml)))}));
         },
         "135"},
        {"carta de correção de uma NFC-e",
         [&] {
             Autorizar(Nfce(2));
             // The key is built again from new options instead of being read from the document
             // sent. The two agree because the key holds no more of the date than its year and
             // month.
             return Codigo(TServico::Evento, EnvEvento({Evento(correcao(ChaveNfceDeTeste(NfceDeAgora(2))))}));
         },
         "784"},
        {"carta de correção de uma NF-e cancelada",
         [&] {
             const std::string xml = nfe(3);
             const std::string nProt = Autorizar(xml);
             // The cancellation has to succeed for the row to mean anything, so its code is
             // checked too. The correction after it is then refused because of the cancellation,
             // and not for the want of an authorised document.
             EXPECT_EQ(Codigo(TServico::Evento, EnvEvento({Evento(Cancelamento(chaveDe(xml), nProt))})), "135");
             return Codigo(TServico::Evento, EnvEvento({Evento(correcao(chaveDe(xml)))}));
         },
         "580"},
        {"ciência da operação no serviço do estado",
         [&] { return Codigo(TServico::Evento, EnvEvento({Evento(ciencia(91))})); }, "575"},
        {"ciência da operação no ambiente nacional com o órgão do estado",
         [&] { return Codigo(TServico::Evento, EnvEvento({Evento(ciencia(35))}), nacional); }, "657"},
        {"ciência da operação no ambiente nacional",
         [&] { return Codigo(TServico::Evento, EnvEvento({Evento(ciencia(91))}), nacional); }, "494"},
        {"cancelamento com o CNPJ do autor com dígito errado",
         [&] {
             const std::string nProt = Autorizar(Nfce(5));
             TEventoTeste e = Cancelamento(ChaveNfceDeTeste(NfceDeAgora(5)), nProt);
             // The document and its key keep the right CNPJ. Just the author of the event has the
             // wrong digit, so the answer is about the author.
             e.cnpj = "11222333000182";
             return Codigo(TServico::Evento, EnvEvento({Evento(e)}));
         },
         "489"},
        // An event may be dated up to 5 minutes before the authorisation (the clocks' margin).
        {"cancelamento datado 4 minutos antes da autorização",
         [&] { return Codigo(TServico::Evento, EnvEvento({Evento(cancelamentoDeNfe(6, -4min))})); }, "135"},
        {"cancelamento datado 6 minutos antes da autorização",
         [&] { return Codigo(TServico::Evento, EnvEvento({Evento(cancelamentoDeNfe(8, -6min))})); }, "579"},
        {"cancelamento datado antes da autorização de uma NFC-e em contingência",
         [&] {
             TOpcoesNfce o = NfceDeAgora(7);
             o.Emissao = DataHoraSP(-20min);
             o.TipoEmissao = 9;
             TEventoTeste e = Cancelamento(ChaveNfceDeTeste(o), Autorizar(NfceDeTeste(o)));
             // Issued 20 minutes ago, cancelled 10 minutes ago and authorised now: the event is
             // dated well beyond the 5 minute margin before the authorisation and is still
             // accepted. An offline document is in the buyer's hands before it is authorised, so
             // it can be cancelled before that too.
             e.dhEvento = DataHoraSP(-10min);
             return Codigo(TServico::Evento, EnvEvento({Evento(e)}));
         },
         "135"},
        {"cancelamento com o órgão de outro estado",
         [&] {
             const std::string nProt = Autorizar(Nfce(4));
             TEventoTeste e = Cancelamento(ChaveNfceDeTeste(NfceDeAgora(4)), nProt);
             e.cOrgao = 31;
             return Codigo(TServico::Evento, EnvEvento({Evento(e)}));
         },
         "657"},
        {"cancelamento com a sequência 1",
         [&] {
             TEventoTeste e = Cancelamento(ChaveNfceDeTeste(NfceDeAgora(9)), Autorizar(Nfce(9)));
             return Codigo(TServico::Evento, EnvEvento({Evento(e)}));
         },
         "135"},
        {"cancelamento com a sequência 2",
         [&] {
             TEventoTeste e = Cancelamento(ChaveNfceDeTeste(NfceDeAgora(10)), Autorizar(Nfce(10)));
             // A cancellation happens once per document, so its sequence has to be 1. The row
             // before sends the same request with the default sequence and is accepted.
             e.nSeqEvento = 2;
             return Codigo(TServico::Evento, EnvEvento({Evento(e)}));
         },
         "594"},
        // A key of Minas Gerais at São Paulo's service, whichever state the event names.
        {"cancelamento de uma chave de Minas Gerais",
         [&] {
             // No document of this key was authorised and the protocol is made up, yet the answer
             // is 249. The state in the key is thus judged before the document is looked for.
             TEventoTeste e = Cancelamento(deMinas(ChaveNfceDeTeste(NfceDeAgora(11))), "135000000000001");
             e.cOrgao = 31;
             return Codigo(TServico::Evento, EnvEvento({Evento(e)}));
         },
         "249"},
        {"cancelamento de uma chave de Minas Gerais no órgão de São Paulo",
         [&] {
             TEventoTeste e = Cancelamento(deMinas(ChaveNfceDeTeste(NfceDeAgora(12))), "135000000000001");
             return Codigo(TServico::Evento, EnvEvento({Evento(e)}));
         },
         "249"},
    };
    for (const TCaso& c : casos) {
        autoridade_->Zerar();
        EXPECT_EQ(c.codigo(), c.esperado) << c.nome;
    }
}

// The rules whose code or condition could not be confirmed in the manual: off by default,
// where the authority takes the request, and each answering its code once switched on. The
// substitute a cancellation by substitution names (chNFeRef) is an NFC-e authorised to the
// same emitter and not the cancelled one; the state's service voids no CNPJ's range in the
// series 900 to 999.
TEST_F(Regras, EachOptionalRuleAnswersItsCodeOnlyWhenSwitchedOn) {
    // An NFC-e authorised, cancelled by substitution with the key the substitute gives (from
    // the cancelled one's).
    using TSubstituta = std::function<std::string(const std::string& cancelada)>;
    // Authorises the document to be cancelled, asks the callback for the substitute's key and
    // sends the cancellation. The callback runs after the authorisation, so it can authorise a
    // document of its own or return the key it was given. When a document is passed in, it is used
    // and the number is ignored.
    const auto substituida = [&](int numero, const TSubstituta& substituta, const std::string& cancelada = {}) {
        const std::string xml = cancelada.empty() ? Nfce(numero) : cancelada;
        const std::string nProt = Autorizar(xml);
        const std::string chave = ChaveDoDocumento(xml);
        return Codigo(TServico::Evento, EnvEvento({Evento(Substituicao(chave, nProt, substituta(chave)))}));
    };
    const auto autorizada = [&](const std::string& xml) {
        Autorizar(xml);
        return ChaveDoDocumento(xml);
    };
    // The code of the second document of a batch whose first is the company's.
    const auto segundoDoLote = [&](const std::string& segundo) {
        // The batch is sent for a receipt, and the codes of its documents come from the query that
        // follows. Codigo cannot serve here, as it reads the first document's code and the rule
        // concerns the second.
        const std::string ret =
            Resultado(TServico::Autorizacao, EnviNFe({AssinarTeste(Nfce(20), "infNFe"), segundo}, false),
                      "retEnviNFe_v4.00.xsd");
        const std::string consulta =
            Resultado(TServico::RetAutorizacao, ConsReciNFe(Campo(ret, "nRec")), "retConsReciNFe_v4.00.xsd");
        const std::vector<std::string> protocolos = Elementos(consulta, "protNFe");
        // Without exactly two protocols there is no second code to compare, so the whole answer is
        // returned as text and shows in the failure.
        return protocolos.size() == 2 ? Campo(protocolos[1], "cStat") : "protocolos: " + consulta;
    };
    const auto inutilizada = [&](int serie) {
        TFaixaTeste f;
        f.serie = serie;
        return Codigo(TServico::Inutilizacao, InutNFe(f));
    };
    // The same request with its two codes, the rules off and on. Where the two are equal, the row
    // shows that switching the rule on does not refuse what it should allow.
    struct TOpcional {
        const char* nome;
        std::function<std::string()> codigo;
        std::string desligada, ligada;
    };
    const TOpcional casos[] = {
        {"substituta emitida off-line, autorizada",
         [&] { return substituida(1, [&](const std::string&) { return autorizada(NfceOffline(2, DataHoraSP())); }); },
         "135", "135"},
        {"substituta nunca autorizada",
         [&] { return substituida(3, [](const std::string&) { return ChaveNfceDeTeste(NfceDeAgora(4)); }); }, "135",
         "997"},
        {"substituta de outro emitente",
         [&] {
             return substituida(5, [&](const std::string&) {
                 const std::string xml = Nfce(6);
                 EXPECT_EQ(NotaDeOutroEmitente(xml), "100");
                 // The document sent also had its IE changed, but the IE is not part of the key.
                 // Replacing the CNPJ alone and making the key again gives the key the other
                 // emitter's document was authorised under.
                 return ChaveDoDocumento(Rechavear(Trocar(xml, "<CNPJ>11222333000181", "<CNPJ>11444777000161")));
             });
         },
         "135", "997"},
        {"substituta é a própria NFC-e", [&] { return substituida(7, [](const std::string& c) { return c; }); }, "135",
         "996"},
        {"substituta é uma NF-e",
         [&] { return substituida(8, [&](const std::string&) { return autorizada(NfceDaSerie(9, 1, 55)); }); }, "135",
         "491"},
        {"substituída é uma NF-e",
         [&] {
             return substituida(
                 10, [&](const std::string&) { return autorizada(Nfce(11)); }, NfceDaSerie(10, 1, 55));
         },
         "135", "491"},
        {"lote com outro emitente", [&] { return segundoDoLote(AssinadaPorOutroEmitente(Nfce(21))); }, "100", "560"},
        {"lote com uma filial do emitente",
         [&] {
             // The branch shares the company's first eight digits, 11222333, and is signed with
             // the company's certificate. It is accepted with the rule on as well, so rule 560
             // compares that root and not the full CNPJ.
             const std::string filial = Rechavear(Trocar(Nfce(22), "<CNPJ>11222333000181", "<CNPJ>11222333000262"));
             return segundoDoLote(AssinarTeste(filial, "infNFe"));
         },
         "100", "100"},
        {"inutilização na série 899", [&] { return inutilizada(899); }, "102", "102"},
        {"inutilização na série 900", [&] { return inutilizada(900); }, "102", "266"},
        {"inutilização na série 999", [&] { return inutilizada(999); }, "102", "266"},
    };
    for (const TOpcional& c : casos) {
        autoridade_->Zerar();
        EXPECT_EQ(c.codigo(), c.desligada) << c.nome << ", desligadas";
        // The closure runs a second time and authorises the same numbers again, so the documents
        // of the first run have to be forgotten. The rules are switched on after this reset
        // because the reset turns them off.
        autoridade_->Zerar();
        RegrasOpcionais("substituicao,inutilizacao900,560");
        EXPECT_EQ(c.codigo(), c.ligada) << c.nome << ", ligadas";
    }
}

// A query by a key the double never authorised: of another state, or one that differs from an
// authorised document's key only in its code or its month, which the answer names.
TEST_F(Regras, EachDocumentedRefusalOfAQueryAnswersItsCode) {
    // The numeric code is given and not left to the default, so that the keys below can differ
    // from this one in the code alone, or keep it and differ elsewhere.
    const TOpcoesNfce autorizada = NfceDeAgora(1, 13572468);
    Autorizar(NfceDeTeste(autorizada));
    const std::string chave = ChaveNfceDeTeste(autorizada);
    TOpcoesNfce outroMes = autorizada;
    // Moves the issue to another month whatever today's is: from January to December, and from any
    // other month to January of the same year. A date in 2026-03 becomes 2026-01. Both target
    // months have 31 days, so the day kept from the original is valid in them.
    outroMes.Emissao = (outroMes.Emissao.substr(5, 2) == "01" ? "2025-12" : outroMes.Emissao.substr(0, 4) + "-01") +
                       outroMes.Emissao.substr(7);
    const auto consultar = [&](const std::string& c) {
        return Resultado(TServico::Consulta, ConsSitNFe(c), "retConsSitNFe_v4.00.xsd");
    };
    struct TConsulta {
        const char* nome;
        std::string chave, cStat;
    };
    const TConsulta casos[] = {
        {"a chave autorizada", chave, "100"},
        {"outro número", ChaveNfceDeTeste(NfceDeAgora(2, 13572468)), "217"},
        {"outro código", ChaveNfceDeTeste(NfceDeAgora(1, 87654321)), "562"},
        {"outro mês", ChaveNfceDeTeste(outroMes), "561"},
        {"outro código e outro mês", ChaveNfceDeTeste([&] {
             // With the code and the month both different the key no longer resembles the
             // authorised one closely enough, and the answer is a plain 217 that names no other
             // key.
             TOpcoesNfce o = outroMes;
             o.CodigoNumerico = 87654321;
             return o;
         }()),
         "217"},
        {"chave de Minas Gerais", ChaveComDigito("31" + chave.substr(2, 41)), "226"},
    };
    for (const TConsulta& c : casos) {
        const std::string ret = consultar(c.chave);
        EXPECT_EQ(Campo(ret, "cStat"), c.cStat) << c.nome;
        if (c.cStat == "561" || c.cStat == "562") {
            // The key looked for is the authorised one and not the one asked about, since the
            // answer's use is to tell the caller which document it has.
            EXPECT_NE(Campo(ret, "xMotivo").find(chave), std::string::npos) << c.nome;
        }
    }
}

// Refusals of the request as a whole, whatever the service: its transmitter, its encoding,
// its namespaces, its version, the state it names, the party it asks about.
TEST_F(Regras, EachDocumentedRefusalOfARequestAnswersItsCode) {
    const TCertificadoTeste semCnpj = CertificadoSemCnpj();
    const std::string status = ConsStatServ();
    // Adds line breaks and spaces between the tags, which changes the text but not the content of
    // the message. It is accepted while rule 588 is off.
    const std::string comEspacos = TrocarTodos(status, "><", ">\n  <");
    const std::string outroNamespace =
        Trocar(status, "versao=\"4.00\"", "xmlns:outro=\"http://example.com/outro\" versao=\"4.00\"");
    const TCaso casos[] = {
        {"sem mudança", [&] { return Codigo(TServico::Status, status); }, "107"},
        {"transmissor sem CNPJ", [&] { return Codigo(TServico::Status, status, {}, semCnpj); }, "282"},
        {"declaração em ISO-8859-1",
         [&] {
             TEnvioSoap envio;
             envio.caminho = std::string(Descricao(TServico::Status).caminho);
             // The request is put together here because Codigo makes the envelope itself and
             // leaves no chance to touch its declaration. The declared encoding is the one thing
             // changed, and it is enough for the refusal.
             envio.corpo = Trocar(Envelope(Descricao(TServico::Status).namespaceWsdl, status), "encoding=\"UTF-8\"",
                                  "encoding=\"ISO-8859-1\"");
             envio.certificadoPem = CertEmpresa().certPem;
             envio.chavePem = CertEmpresa().chavePem;
             return CodigoDaResposta(cliente_.Enviar(envio), TServico::Status);
         },
         "402"},
        {"prefixo de namespace",
         [&] {
             // To an XML parser this is the same message as the sound one, in the same namespace.
             // The refusal is of the prefix.
             return Codigo(TServico::Status,
                           std::string("<n:consStatServ xmlns:n=\"") + kNsNFe +
                               "\" versao=\"4.00\"><n:tpAmb>2</n:tpAmb><n:cUF>35</n:cUF><n:xServ>STATUS</n:xServ>"
                               "</n:consStatServ>");
         },
         "404"},
        {"versão 3.10", [&] { return Codigo(TServico::Status, Trocar(status, "versao=\"4.00\"", "versao=\"3.10\"")); },
         "239"},
        {"status de outro estado",
         [&] { return Codigo(TServico::Status, Trocar(status, "<cUF>35</cUF>", "<cUF>31</cUF>")); }, "410"},
        {"distribuição de outro CNPJ",
         [&] { return Codigo(TServico::Distribuicao, DistDFeInt("distNSU", "000000000000000", "11444777000161")); },
         "593"},
        {"distribuição de outra filial",
         [&] { return Codigo(TServico::Distribuicao, DistDFeInt("distNSU", "000000000000000", "11222333000262")); },
         "137"},
        // The rules a state may leave off: off unless switched on.
        {"espaços entre as tags", [&] { return Codigo(TServico::Status, comEspacos); }, "107"},
        {"espaços entre as tags com a regra 588",
         [&] {
             RegrasOpcionais("588");
             return Codigo(TServico::Status, comEspacos);
         },
         "588"},
        {"sem espaços com a regra 588",
         [&] {
             RegrasOpcionais("588");
             return Codigo(TServico::Status, status);
         },
         "107"},
        {"outro namespace declarado", [&] { return Codigo(TServico::Status, outroNamespace); }, "107"},
        {"outro namespace declarado com a regra 587",
         [&] {
             // Both rules are on, but the message has no spaces between its tags, so 588 has
             // nothing to answer and 587 does.
             RegrasOpcionais("587,588");
             return Codigo(TServico::Status, outroNamespace);
         },
         "587"},
        {"documento assinado com a regra 587",
         [&] {
             // An XML signature declares a namespace of its own. The row makes sure that rule 587
             // does not count that one as foreign, or no signed document could pass with the rule
             // on.
             RegrasOpcionais("587");
             return Codigo(TServico::Autorizacao, EnviNFe({AssinarTeste(Nfce(1), "infNFe")}));
         },
         "100"},
    };
    for (const TCaso& c : casos) {
        autoridade_->Zerar();
        EXPECT_EQ(c.codigo(), c.esperado) << c.nome;
    }
}

TEST_F(Regras, AReceiptIsInProcessingUntilTheAverageTimeHasPassedOnTheDoublesClock) {
    // The average time is set before the batch is sent, so the answer announces it in tMed and the
    // receipt is held for that long.
    autoridade_->DefinirTMed(5);
    const std::string ret =
        Resultado(TServico::Autorizacao, EnviNFe({AssinarTeste(Nfce(1), "infNFe")}, false), "retEnviNFe_v4.00.xsd");
    EXPECT_EQ(Campo(ret, "tMed"), "5");
    const auto consultar = [&] {
        return Campo(Resultado(TServico::RetAutorizacao, ConsReciNFe(Campo(ret, "nRec")), "retConsReciNFe_v4.00.xsd"),
                     "cStat");
    };
    EXPECT_EQ(consultar(), "105");
    // The double's clock is moved, so nothing waits. Exactly the 5 seconds announced are enough,
    // so the receipt is ready at the limit and not just after it.
    autoridade_->AvancarRelogio(5s);
    EXPECT_EQ(consultar(), "104");
}

TEST_F(Regras, QueriesRepeatedTooSoonAreAnsweredAsUndueUseWhenAsked) {
    const auto status = [&] {
        return Campo(Resultado(TServico::Status, ConsStatServ(), "retConsStatServ_v4.00.xsd"), "cStat");
    };
    EXPECT_EQ(status(), "107");
    // The second query follows at once and is still answered, so repeating is allowed until a
    // minimum interval is set.
    EXPECT_EQ(status(), "107");
    autoridade_->DefinirConsumoIndevido(60);
    // The queries made before the setting do not count against this one: the first after it is
    // answered, and it is the repetition that is refused.
    EXPECT_EQ(status(), "107");
    EXPECT_EQ(status(), "656");
    autoridade_->AvancarRelogio(60s);
    EXPECT_EQ(status(), "107");
    // Another subject is another query.
    const std::string chave = ChaveNfceDeTeste(NfceDeAgora(1));
    // The first query by this key is judged on its own, though the status was just asked for, and
    // gets its ordinary answer of 217. The same key again is refused, so each subject has its own
    // interval.
    EXPECT_EQ(Campo(Resultado(TServico::Consulta, ConsSitNFe(chave), "retConsSitNFe_v4.00.xsd"), "cStat"), "217");
    EXPECT_EQ(Campo(Resultado(TServico::Consulta, ConsSitNFe(chave), "retConsSitNFe_v4.00.xsd"), "cStat"), "656");
}

// What a test changes through the control port lasts until the reset, never into the next
// test: every setting goes back to the command line's.
TEST_F(Regras, TheResetBringsEverySettingBackToTheCommandLines) {
    // The settings are chosen so that, if one outlived the reset, a request below would be
    // answered differently. The single batch that follows serves several checks at once.
    autoridade_->DefinirEmProcessamento(3);
    autoridade_->DefinirTMed(60);
    autoridade_->DefinirConsumoIndevido(60);
    autoridade_->DefinirCsc(kIdCsc, kCsc);
    autoridade_->DefinirCadastro({"11444777000161"});
    RegrasOpcionais("587,588,substituicao,inutilizacao900,560");
    autoridade_->Zerar();

    // The QR code is hashed with a secret other than the one registered above, and the register
    // above leaves this emitter out. The document would answer 464 or 245 if either had survived.
    const std::string ret =
        Resultado(TServico::Autorizacao,
                  EnviNFe({AssinarTeste(ComQrCode(Nfce(1), "OUTRO0CSC0DA0LOJA000"), "infNFe")}, false),
                  "retEnviNFe_v4.00.xsd");
    EXPECT_EQ(Campo(ret, "tMed"), "0");
    const std::string recibo = Campo(ret, "nRec");
    const std::string consulta = Resultado(TServico::RetAutorizacao, ConsReciNFe(recibo), "retConsReciNFe_v4.00.xsd");
    // The first query already finds the batch processed, so neither the queries to be held in
    // processing nor the average time of 60 seconds remain.
    EXPECT_EQ(Campo(consulta, "cStat"), "104");
    EXPECT_EQ(Campo(Elementos(consulta, "protNFe").at(0), "cStat"), "100");
    // The same receipt again, with no time passed on the clock. It would answer 656 if the
    // interval between queries were still in force.
    EXPECT_EQ(Campo(Resultado(TServico::RetAutorizacao, ConsReciNFe(recibo), "retConsReciNFe_v4.00.xsd"), "cStat"),
              "104");
    EXPECT_EQ(Codigo(TServico::Status, TrocarTodos(ConsStatServ(), "><", ">\n<")), "107");
    TFaixaTeste serie900;
    serie900.serie = 900;
    // The series 900 answers 266 when its optional rule is on, so 102 shows it is off again, as
    // the spaces between tags on the line before do for rule 588.
    EXPECT_EQ(Codigo(TServico::Inutilizacao, InutNFe(serie900)), "102");
}

// How long after its authorisation a document may be cancelled, per state, model and event:
// São Paulo takes an NFC-e's cancellation for 30 minutes and then refuses it; elsewhere an
// NFC-e may be cancelled late for a day; an NF-e for a day, late for a week; an NFC-e
// cancelled by substitution, for a week in any state.
TEST(PrazosDeCancelamento, EachStateModelAndEventHasItsDeadline) {
    // Hides the wider TCaso within this test, whose rows are data for one procedure instead of
    // closures. The last field has a default, so the rows of ordinary cancellations leave it out.
    struct TCaso {
        const char* uf;
        const char* modelo;
        std::chrono::seconds depois;
        std::string esperado;
        bool substituicao = false;
    };
    // The rows come in pairs around each limit, one just inside and one just outside. In São Paulo
    // an NFC-e 31 minutes old can no longer be cancelled in the ordinary way, 501, but can be by
    // substitution, 135.
    const TCaso casos[] = {
        {"SP", "65", 29min, "135"},
        {"SP", "65", 31min, "501"},
        {"MG", "65", 29min, "135"},
        {"MG", "65", 31min, "155"},
        {"MG", "65", 24h + 31min, "501"},
        {"SP", "55", 23h, "135"},
        {"SP", "55", 25h, "155"},
        {"SP", "55", 8 * 24h, "501"},
        {"SP", "65", 31min, "135", true},
        {"SP", "65", 7 * 24h - 1min, "135", true},
        {"SP", "65", 7 * 24h + 1min, "501", true},
        {"MG", "65", 24h + 31min, "135", true},
    };
    // One double per state, started at the first row that needs it and kept for the later ones,
    // since the state is fixed when it starts. This is why the test does not use the fixture.
    std::map<std::string, std::unique_ptr<TAutoridadeLocal>> autoridades;
    int numero = 0;
    for (const TCaso& c : casos) {
        std::unique_ptr<TAutoridadeLocal>& autoridade = autoridades[c.uf];
        if (!autoridade) {
            TOpcoesAutoridade opcoes;
            opcoes.uf = c.uf;
            autoridade = std::make_unique<TAutoridadeLocal>(opcoes);
        }
        // The row before moved this double's clock forward. The clock has to be back at the
        // present, because the documents and the event dates below are reckoned from the real
        // time.
        autoridade->Zerar();
        const TClienteSoap cliente(*autoridade);
        const bool saoPaulo = std::string_view(c.uf) == "SP";
        std::string xml = Trocar(Nfce(++numero), "<mod>65</mod>", std::string("<mod>") + c.modelo + "</mod>");
        if (!saoPaulo) xml = EmMinasGerais(xml);
        // The model and possibly the state were changed in the text, and both are in the key. The
        // key is made again once, after the two changes and before the signature.
        xml = Rechavear(xml);
        const std::string chave = xml.substr(xml.find("Id=\"NFe") + 7, 44);

        const std::optional<std::string> autorizacao =
            ResultadoDaResposta(cliente.Enviar(TServico::Autorizacao, EnviNFe({AssinarTeste(xml, "infNFe")})).corpo);
        ASSERT_TRUE(autorizacao);
        ASSERT_EQ(Campo(*autorizacao, "cStat"), "104") << *autorizacao;
        // The document's age comes from moving the double's clock. The event further down is dated
        // the same distance ahead, so that its date and the double's present agree.
        autoridade->AvancarRelogio(c.depois);
        TEventoTeste e = c.substituicao
                             ? Substituicao(chave, Campo(*autorizacao, "nProt"), ChaveNfceDeTeste(NfceDeAgora(900)))
                             : Cancelamento(chave, Campo(*autorizacao, "nProt"));
        // The organ has to be the state of the document and of the double, or the answer would be
        // 657 instead of one about the deadline.
        e.cOrgao = saoPaulo ? 35 : 31;
        e.dhEvento = DataHoraSP(c.depois);
        const std::optional<std::string> evento =
            ResultadoDaResposta(cliente.Enviar(TServico::Evento, EnvEvento({Evento(e)})).corpo);
        ASSERT_TRUE(evento);
        EXPECT_EQ(Campo(Elementos(*evento, "retEvento").at(0), "cStat"), c.esperado)
            << c.uf << " modelo " << c.modelo << " " << c.depois.count() << " s"
            << (c.substituicao ? " por substituição" : "");
    }
}

}  // namespace
}  // namespace zori::test
