// The refusals the authority's manual documents for what a schema lets through, against the
// double: one change to a sound message per row and the code it must be answered with. Every
// row starts from a message the double accepts, so a row that fails on another rule shows.
#include "tests/authority/ClienteSoap.h"
#include "tests/authority/DocumentosTeste.h"
#include "tests/authority/server/estado/Codigos.h"
#include "tests/authority/server/servicos/ServicoAutoridade.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>

namespace zori::test {
namespace {

using namespace std::chrono_literals;
using autoridade::Descricao;

// Replaces the first occurrence; a row whose text is not there is a broken row.
std::string Trocar(std::string xml, const std::string& de, const std::string& para) {
    const std::size_t onde = xml.find(de);
    if (onde == std::string::npos) throw std::logic_error("trecho ausente: " + de);
    return xml.replace(onde, de.size(), para);
}

// The key made again from the document's fields (state, month, emitter, model, series,
// number, emission type, code), with its Id and check digit.
std::string Rechavear(std::string xml) {
    const std::string antiga = Campo(xml, "infNFe").empty() ? "" : xml.substr(xml.find("Id=\"NFe") + 7, 44);
    const std::string dhEmi = Campo(xml, "dhEmi");
    const std::string emitente =
        xml.find("<emit><CPF>") != std::string::npos ? "000" + Campo(xml, "CPF") : Campo(xml, "CNPJ");
    char digitos[64];
    std::snprintf(digitos, sizeof digitos, "%s%s%s%s%s%03d%09d%s%s", Campo(xml, "cUF").c_str(),
                  dhEmi.substr(2, 2).c_str(), dhEmi.substr(5, 2).c_str(), emitente.c_str(), Campo(xml, "mod").c_str(),
                  std::stoi(Campo(xml, "serie")), std::stoi(Campo(xml, "nNF")), Campo(xml, "tpEmis").c_str(),
                  Campo(xml, "cNF").c_str());
    const std::string nova = ChaveComDigito(digitos);
    xml = Trocar(xml, "Id=\"NFe" + antiga, "Id=\"NFe" + nova);
    return Trocar(xml, "<cDV>" + antiga.substr(43) + "</cDV>", "<cDV>" + nova.substr(43) + "</cDV>");
}

std::string ChaveDoDocumento(const std::string& xml) { return xml.substr(xml.find("Id=\"NFe") + 7, 44); }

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

constexpr int kIdCsc = 1;
constexpr const char* kCsc = "A1B2C3D4E5F6G7H8I9J0";

// Every occurrence replaced; a row whose text is not there is a broken row.
std::string TrocarTodos(std::string xml, const std::string& de, const std::string& para) {
    if (xml.find(de) == std::string::npos) throw std::logic_error("trecho ausente: " + de);
    for (std::size_t onde = 0; (onde = xml.find(de, onde)) != std::string::npos; onde += para.size())
        xml.replace(onde, de.size(), para);
    return xml;
}

constexpr const char* kQrCodeSaoPaulo = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode";
constexpr const char* kQrCodeMinas = "https://portalsped.fazenda.mg.gov.br/portalnfce/sistema/qrcode.xhtml";

// The NFC-e's supplementary group with a version-2 online QR code for the key, signed with
// the CSC given, under the CSC id and at the address given.
std::string ComQrCode(const std::string& xml, const std::string& csc, int idCsc = kIdCsc,
                      const std::string& endereco = kQrCodeSaoPaulo, const std::string& tpAmb = "2") {
    const std::string chave = xml.substr(xml.find("Id=\"NFe") + 7, 44);
    const std::string parametros = chave + "|2|" + tpAmb + "|" + std::to_string(idCsc);
    const std::string supl = "<infNFeSupl><qrCode>" + endereco + "?p=" + parametros + "|" + Sha1Hex(parametros + csc) +
                             "</qrCode><urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/consulta</urlChave>"
                             "</infNFeSupl>";
    return Trocar(xml, "</infNFe>", "</infNFe>" + supl);
}

TCertificadoTeste CertificadoSemCnpj() {
    TOpcoesCertificado o = OpcoesEmpresa();
    o.commonName = "FARMACIA SEM IDENTIFICACAO";
    o.otherNames.clear();
    return Pki().Emitir(o);
}

class Regras : public ComAutoridade {
protected:
    // The code the double answers the request with: the document's, the event's or the
    // request's own when it carries no other.
    std::string Codigo(TServico servico, const std::string& mensagem, const std::string& caminho = {},
                       const TCertificadoTeste& cliente = CertEmpresa()) {
        TEnvioSoap envio;
        const autoridade::TDescricaoServico& d = Descricao(servico);
        envio.caminho = caminho.empty() ? std::string(d.caminho) : caminho;
        // The distribution's message travels inside the operation's element.
        envio.corpo =
            servico == TServico::Distribuicao
                ? Envelope(d.namespaceWsdl, "<nfeDadosMsg>" + mensagem + "</nfeDadosMsg>", "nfeDistDFeInteresse")
                : Envelope(d.namespaceWsdl, mensagem);
        envio.certificadoPem = cliente.certPem;
        envio.chavePem = cliente.chavePem;
        return CodigoDaResposta(cliente_.Enviar(envio), servico);
    }
    static std::string CodigoDaResposta(const TRespostaSoap& r, TServico servico) {
        const std::optional<std::string> ret = ResultadoDaResposta(r.corpo, Descricao(servico).resultado);
        if (!ret) return "sem resultado: " + r.corpo;
        for (const char* item : {"protNFe", "retEvento"})
            if (const std::vector<std::string> itens = Elementos(*ret, item); !itens.empty())
                return Campo(itens[0], "cStat");
        return Campo(*ret, "cStat");
    }
    // Switches on the optional rules given, by their ids ("H02-10", "H02-10,C02-20").
    void RegrasOpcionais(const std::string& regras) {
        httplib::Client controle("127.0.0.1", autoridade_->PortaControle());
        const httplib::Result r = controle.Post("/ajustes", "regrasopcionais=" + regras, "text/plain");
        ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "sem resposta");
    }
    std::string Nota(const std::string& xml) {
        return Codigo(TServico::Autorizacao, EnviNFe({AssinarTeste(xml, "infNFe")}));
    }
    static const TCertificadoTeste& OutroEmitente() {
        static const TCertificadoTeste outro = [] {
            TOpcoesCertificado o = OpcoesEmpresa();
            o.commonName = "DISTRIBUIDORA BOA SAUDE S.A.:11444777000161";
            o.otherNames = {{"2.16.76.1.3.3", "11444777000161"}};
            o.serialHex = "0B0A5A0DE";
            return Pki().Emitir(o);
        }();
        return outro;
    }
    // The document as another emitter's (its CNPJ and a valid IE), signed with that emitter's
    // certificate.
    static std::string AssinadaPorOutroEmitente(const std::string& xml) {
        const std::string doOutro = Rechavear(Trocar(Trocar(xml, "<CNPJ>11222333000181", "<CNPJ>11444777000161"),
                                                     "<IE>111111110110", "<IE>110042490114"));
        return AssinarTeste(doOutro, "infNFe", OutroEmitente());
    }
    // The same, sent with that emitter's certificate.
    std::string NotaDeOutroEmitente(const std::string& xml) {
        return Codigo(TServico::Autorizacao, EnviNFe({AssinadaPorOutroEmitente(xml)}), {}, OutroEmitente());
    }
    // An authorised document's protocol.
    std::string Autorizar(const std::string& xml) {
        const std::string ret =
            Resultado(TServico::Autorizacao, EnviNFe({AssinarTeste(xml, "infNFe")}), "retEnviNFe_v4.00.xsd");
        EXPECT_EQ(Campo(ret, "cStat"), "104");
        EXPECT_EQ(Campo(Elementos(ret, "protNFe").at(0), "cStat"), "100") << ret;
        return Campo(ret, "nProt");
    }
};

struct TCaso {
    const char* nome;
    std::function<std::string()> codigo;
    std::string esperado;
};

// An NFC-e of now, with two items of 10.00 paid in cash, in its text form before signing.
std::string Nfce(int numero) { return NfceDeTeste(NfceDeAgora(numero)); }

// The same issued offline, its entry into contingency at the moment given (none when empty).
std::string NfceOffline(int numero, const std::string& dhCont) {
    TOpcoesNfce o = NfceDeAgora(numero);
    o.TipoEmissao = 9;
    const std::string entrada = "<dhCont>" + o.Emissao + "</dhCont>";
    const std::string xml = NfceDeTeste(o);
    if (dhCont.empty()) return Trocar(xml, entrada + "<xJust>PROBLEMAS TECNICOS DURANTE O ENVIO</xJust>", "");
    return Trocar(xml, entrada, "<dhCont>" + dhCont + "</dhCont>");
}

// The NFC-e of a series, or of a model, other than the first NFC-e series.
std::string NfceDaSerie(int numero, int serie, int modelo = 65, int tipoEmissao = 1) {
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

// A recipient's identification (CPF, CNPJ or idEstrangeiro) and, as in homologation, the
// environment's text for its name.
constexpr const char* kNomeEmHomologacao = "<xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>";
std::string Identificado(const std::string& identificacao) { return identificacao + kNomeEmHomologacao; }

constexpr const char* kCsosn102 = "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>";
constexpr const char* kCsosn500 = "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN></ICMSSN500>";
constexpr const char* kCst40 = "<ICMS40><orig>0</orig><CST>40</CST></ICMS40>";
constexpr const char* kCst60 = "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>";

// The sale by an emitter of the normal regime (CRT 3), its items exempt (CST 40).
std::string RegimeNormal(const std::string& xml) {
    return TrocarTodos(Trocar(xml, "<CRT>1", "<CRT>3"), kCsosn102, kCst40);
}

constexpr const char* kCsosn101 =
    "<ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>2.00</pCredSN><vCredICMSSN>0.20</vCredICMSSN></ICMSSN101>";
constexpr const char* kIpi = "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>";
constexpr const char* kPisSt = "<PISST><vBC>10.00</vBC><pPIS>1.6500</pPIS><vPIS>0.17</vPIS></PISST>";

// The first item made a service: its CFOP the service's, its ICMS group its ISSQN (with the
// fields given after the ISS's value); the products' total the other item's, the service's
// value in the services' total.
constexpr const char* kIssqn =
    "<ISSQN><vBC>10.00</vBC><vAliq>5.00</vAliq><vISSQN>0.50</vISSQN><cMunFG>3550308</cMunFG>"
    "<cListServ>14.01</cListServ><indISS>1</indISS><indIncentivo>2</indIncentivo></ISSQN>";
std::string ComoServico(const std::string& xml, const std::string& issqn = kIssqn,
                        const std::string& totalDosServicos = "<vServ>10.00</vServ><vBC>10.00</vBC><vISS>0.50</vISS>",
                        const std::string& depoisDaCompetencia = {}) {
    const std::string servico =
        Trocar(Trocar(xml, "<CFOP>5102", "<CFOP>5933"), std::string("<ICMS>") + kCsosn102 + "</ICMS>", issqn);
    const std::string totais = "<ISSQNtot>" + totalDosServicos + "<dCompet>" + DataHoraSP().substr(0, 10) +
                               "</dCompet>" + depoisDaCompetencia + "</ISSQNtot>";
    return Trocar(Trocar(servico, "<vProd>20.00</vProd><vFrete>", "<vProd>10.00</vProd><vFrete>"), "</ICMSTot>",
                  "</ICMSTot>" + totais);
}

// The first item's GTINs, of the product and of the tributary unit.
std::string ComGtins(const std::string& xml, const std::string& cEAN, const std::string& cEANTrib) {
    return Trocar(Trocar(xml, "<cEAN>SEM GTIN</cEAN>", "<cEAN>" + cEAN + "</cEAN>"), "<cEANTrib>SEM GTIN</cEANTrib>",
                  "<cEANTrib>" + cEANTrib + "</cEANTrib>");
}

// The sale of the normal regime whose first item bears ICMS (1.80) and FCP (0.20), with the
// FCP total given.
std::string ComFcp(const std::string& xml, const std::string& vFCP) {
    std::string comFcp =
        Trocar(RegimeNormal(xml), kCst40,
               "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.00</pICMS>"
               "<vICMS>1.80</vICMS><pFCP>2.00</pFCP><vFCP>0.20</vFCP></ICMS00>");
    comFcp =
        Trocar(comFcp, "<ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS>", "<ICMSTot><vBC>10.00</vBC><vICMS>1.80</vICMS>");
    return Trocar(comFcp, "<vFCP>0.00</vFCP>", "<vFCP>" + vFCP + "</vFCP>");
}

// The card group of a payment integrated with the till: the acquirer, the brand and the
// authorisation.
std::string CartaoIntegrado(const std::string& cnpj) {
    return "<card><tpIntegra>1</tpIntegra><CNPJ>" + cnpj + "</CNPJ><tBand>01</tBand><cAut>123456</cAut></card>";
}

// The same sale as an NF-e (model 55), for what the authority takes only of one.
std::string ComoNfe(const std::string& xml) { return Rechavear(Trocar(xml, "<mod>65</mod>", "<mod>55</mod>")); }

// The first item's product group with the text given in place of its indicator of the total:
// the fields between the tributary unit and it (vFrete to vOutro) go there.
std::string NoPrimeiroProduto(const std::string& xml, const std::string& campos) {
    return Trocar(xml, "<indTot>1", campos + "<indTot>1");
}

// The first item's ICMS group in place of its CSOSN 102, the other items keeping theirs.
std::string ComIcms(const std::string& xml, const std::string& grupo) { return Trocar(xml, kCsosn102, grupo); }

// The NFC-e of a sale delivered at home: the buyer named with the address, the carrier, and
// the indicator of an intermediary; each row of the rules of home delivery leaves one out.
constexpr const char* kIntermediador = "<indIntermed>0</indIntermed>";
constexpr const char* kEnderecoDoComprador =
    "<enderDest><xLgr>RUA DAS PALMEIRAS</xLgr><nro>20</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun>"
    "<xMun>SAO PAULO</xMun><UF>SP</UF></enderDest>";
constexpr const char* kTransportador =
    "<transporta><CNPJ>11444777000161</CNPJ><xNome>ENTREGAS RAPIDAS LTDA</xNome></transporta>";
std::string EntregueEmCasa(int numero) {
    std::string xml =
        Trocar(Nfce(numero), "<indPres>1</indPres>", std::string("<indPres>4</indPres>") + kIntermediador);
    xml = ComDestinatario(xml,
                          Identificado("<CPF>11144477735</CPF>") + kEnderecoDoComprador + "<indIEDest>9</indIEDest>");
    return Trocar(xml, "<modFrete>9</modFrete>", std::string("<modFrete>0</modFrete>") + kTransportador);
}

// A recipient by its CNPJ, with the fields given after its indicator of the IE.
std::string ComCnpjDoDestinatario(const std::string& xml, const std::string& indIEDest,
                                  const std::string& depois = {}) {
    return ComDestinatario(xml, Identificado("<CNPJ>11444777000161</CNPJ>") + "<indIEDest>" + indIEDest +
                                    "</indIEDest>" + depois);
}

constexpr const char* kDinheiro50 = "<detPag><tPag>01</tPag><vPag>50.00</vPag></detPag>";

// The NFC-e with the payments given in place of its cash, and the change when given.
std::string ComPagamento(const std::string& xml, const std::string& detPag, const std::string& vTroco = {}) {
    return Trocar(xml, "<detPag><tPag>01</tPag><vPag>20.00</vPag></detPag>",
                  detPag + (vTroco.empty() ? "" : "<vTroco>" + vTroco + "</vTroco>"));
}

// A card payment of the whole total, with the card group given (none when empty).
std::string PagoComCartao(const std::string& xml, const std::string& card) {
    return ComPagamento(xml, "<detPag><tPag>03</tPag><vPag>20.00</vPag>" + card + "</detPag>");
}

// The NFC-e with another total, paid in full.
std::string ComTotal(const std::string& xml, const std::string& vNF) {
    return Trocar(Trocar(xml, "<vNF>20.00</vNF>", "<vNF>" + vNF + "</vNF>"), "<vPag>20.00", "<vPag>" + vNF);
}

constexpr auto kUmDia = std::chrono::hours(24);

// The sale of an emitter of Minas Gerais, in Belo Horizonte (before its key is made again).
std::string EmMinasGerais(const std::string& xml) {
    const std::string emMinas =
        Trocar(Trocar(xml, "<cUF>35</cUF>", "<cUF>31</cUF>"), "<cMunFG>3550308", "<cMunFG>3106200");
    return Trocar(emMinas, "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>",
                  "<cMun>3106200</cMun><xMun>BELO HORIZONTE</xMun><UF>MG</UF>");
}

// An NF-e of the normal regime (CRT 3): its first item of 10.00 bears ICMS and ICMS-ST (CST
// 10: 0.36 of ST), its second neither (CST 40); the ICMS-ST total as given.
std::string NfeComSt(int numero, const std::string& vST) {
    std::string xml = Trocar(RegimeNormal(Nfce(numero)), kCst40,
                             "<ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.00</pICMS>"
                             "<vICMS>1.80</vICMS><modBCST>4</modBCST><vBCST>12.00</vBCST><pICMSST>18.00</pICMSST>"
                             "<vICMSST>0.36</vICMSST></ICMS10>");
    xml = Trocar(xml, "<ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS>", "<ICMSTot><vBC>10.00</vBC><vICMS>1.80</vICMS>");
    xml = Trocar(xml, "<vBCST>0.00</vBCST><vST>0.00</vST>", "<vBCST>12.00</vBCST><vST>" + vST + "</vST>");
    return ComoNfe(ComTotal(xml, "20.36"));
}

TEST_F(Regras, EachDocumentedRefusalOfAnNfceAnswersItsCode) {
    const TCertificadoTeste semCnpj = CertificadoSemCnpj();
    const TCaso casos[] = {
        {"sem mudança", [&] { return Nota(Nfce(1)); }, "100"},
        {"assinada com certificado sem CNPJ",
         [&] { return Codigo(TServico::Autorizacao, EnviNFe({AssinarTeste(Nfce(2), "infNFe", semCnpj)})); }, "292"},
        {"documento de Minas Gerais",
         [&] {
             return Nota(Rechavear(
                 Trocar(Trocar(Nfce(3), "<cUF>35</cUF>", "<cUF>31</cUF>"), "<cMunFG>3550308", "<cMunFG>3106200")));
         },
         "226"},
        {"CNPJ do emitente com dígito errado",
         [&] { return Nota(Rechavear(Trocar(Nfce(4), "<CNPJ>11222333000181", "<CNPJ>11222333000182"))); }, "207"},
        {"emitente fora do cadastro",
         [&] {
             autoridade_->DefinirCadastro({"11444777000161"});
             return Nota(Nfce(5));
         },
         "245"},
        {"emitente no cadastro",
         [&] {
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
             return Nota(ComPagamento(Nfce(25),
                                      "<detPag><tPag>90</tPag><vPag>0.00</vPag></detPag>"
                                      "<detPag><tPag>01</tPag><vPag>20.00</vPag></detPag>"));
         },
         "899"},
        {"QR Code com o CSC da loja",
         [&] {
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             return Nota(ComQrCode(Nfce(18), kCsc));
         },
         "100"},
        {"QR Code com outro CSC",
         [&] {
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             return Nota(ComQrCode(Nfce(19), "OUTRO0CSC0DA0LOJA000"));
         },
         "464"},
        {"QR Code de outra chave",
         [&] {
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             const std::string deOutra = ComQrCode(Nfce(20), kCsc);
             const std::size_t inicio = deOutra.find("<infNFeSupl>");
             const std::string supl = deOutra.substr(inicio, deOutra.find("</infNFeSupl>") + 13 - inicio);
             return Nota(Trocar(Nfce(21), "</infNFe>", "</infNFe>" + supl));
         },
         "397"},
        {"QR Code de outro ambiente",
         [&] {
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             return Nota(ComQrCode(Nfce(26), kCsc, kIdCsc, kQrCodeSaoPaulo, "1"));
         },
         "397"},
        // Offline contingency.
        {"emissão normal com a entrada em contingência",
         [&] {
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
             autoridade_->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::CStatItem, .cStat = 301});
             EXPECT_EQ(Nota(Nfce(37)), "301");
             return Nota(Nfce(37));
         },
         "205"},
        // The QR code, with the store's CSC known.
        {"sem QR Code",
         [&] {
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             return Nota(Nfce(40));
         },
         "394"},
        {"QR Code no endereço de Minas Gerais",
         [&] {
             autoridade_->DefinirCsc(kIdCsc, kCsc);
             return Nota(ComQrCode(Nfce(41), kCsc, kIdCsc, kQrCodeMinas));
         },
         "395"},
        {"QR Code com um CSC que a SEFAZ não tem",
         [&] {
             autoridade_->DefinirCsc(kIdCsc, kCsc);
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
             return Nota(Trocar(EntregueEmCasa(149),
                                "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF></enderDest>",
                                "<cMun>3550309</cMun><xMun>SAO PAULO</xMun><UF>SP</UF></enderDest>"));
         },
         "274"},
        {"município do destinatário em outro estado",
         [&] {
             return Nota(Trocar(EntregueEmCasa(150),
                                "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF></enderDest>",
                                "<cMun>3106200</cMun><xMun>SAO PAULO</xMun><UF>SP</UF></enderDest>"));
         },
         "275"},
        {"outro município do destinatário",
         [&] {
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
             return Nota(Rechavear(xml.substr(0, inicio) + xml.substr(xml.find("</dest>") + 7)));
         },
         "787"},
        {"entrega a domicílio sem o endereço",
         [&] { return Nota(Trocar(EntregueEmCasa(86), kEnderecoDoComprador, "")); }, "788"},
        {"entrega a domicílio no local de entrega",
         [&] {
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
             return Nota(
                 Trocar(Nfce(132), "<modFrete>9</modFrete>", std::string("<modFrete>9</modFrete>") + kTransportador));
         },
         "754"},
        {"NF-e com frete e transportador",
         [&] {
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
             const std::string xml = Trocar(Nfce(97), "<vSeg>0.00", "<vSeg>1.00");
             return Nota(Trocar(Trocar(xml, "<vNF>20.00", "<vNF>21.00"), "<vPag>20.00", "<vPag>21.00"));
         },
         "536"},
        {"desconto",
         [&] {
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
             return Codigo(TServico::Autorizacao,
                           EnviNFe({AssinarTeste(Nfce(110), "infNFe"), AssinarTeste(Nfce(111), "infNFe")}, false));
         },
         "103"},
        {"lote de NFC-e e NF-e",
         [&] {
             return Codigo(TServico::Autorizacao,
                           EnviNFe({AssinarTeste(Nfce(112), "infNFe"), AssinarTeste(NfceDaSerie(113, 1, 55), "infNFe")},
                                   false));
         },
         "765"},
    };
    for (const TCaso& c : casos) {
        autoridade_->Zerar();
        EXPECT_EQ(c.codigo(), c.esperado) << c.nome;
    }
}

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

TEST_F(Regras, EachDocumentedRefusalOfAnEventAnswersItsCode) {
    // An NF-e (model 55) made from the test coupon, so that a correction letter may reach it.
    const auto nfe = [](int numero) { return Rechavear(Trocar(Nfce(numero), "<mod>65</mod>", "<mod>55</mod>")); };
    const auto chaveDe = [](const std::string& xml) { return xml.substr(xml.find("Id=\"NFe") + 7, 44); };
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
        o.Emissao = DataHoraSP(-10min);
        TEventoTeste e = Cancelamento(ChaveNfceDeTeste(o), Autorizar(NfceDeTeste(o)));
        e.dhEvento = DataHoraSP(quando);
        return e;
    };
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
             return Codigo(TServico::Evento, EnvEvento({Evento(correcao(ChaveNfceDeTeste(NfceDeAgora(2))))}));
         },
         "784"},
        {"carta de correção de uma NF-e cancelada",
         [&] {
             const std::string xml = nfe(3);
             const std::string nProt = Autorizar(xml);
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
         "250"},
        {"cancelamento com a sequência 1",
         [&] {
             TEventoTeste e = Cancelamento(ChaveNfceDeTeste(NfceDeAgora(9)), Autorizar(Nfce(9)));
             return Codigo(TServico::Evento, EnvEvento({Evento(e)}));
         },
         "135"},
        {"cancelamento com a sequência 2",
         [&] {
             TEventoTeste e = Cancelamento(ChaveNfceDeTeste(NfceDeAgora(10)), Autorizar(Nfce(10)));
             e.nSeqEvento = 2;
             return Codigo(TServico::Evento, EnvEvento({Evento(e)}));
         },
         "594"},
        // A key of Minas Gerais at São Paulo's service, whichever state the event names.
        {"cancelamento de uma chave de Minas Gerais",
         [&] {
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

// The switches of the services' own checks: a batch of one emitter (a state's choice); a
// cancellation by substitution that is not the NFC-e's, and a voiding in the series 900 to
// 999, whose codes the manual does not settle. Off by default, where the authority takes the
// request; each answering its code once switched on.
TEST_F(Regras, EachOptionalCheckOfTheServicesAnswersItsCodeOnlyWhenSwitchedOn) {
    // An NF-e cancelled by substitution for another NF-e of its own, issued offline, which the
    // double never saw (the substitute it holds comes after the switch).
    const auto nfeSubstituida = [&](int numero) {
        const std::string xml = NfceDaSerie(numero, 1, 55);
        const std::string nProt = Autorizar(xml);
        TOpcoesNfce substituta = NfceOfflineDeAgora(numero + 1);
        substituta.Modelo = 55;
        return Codigo(TServico::Evento,
                      EnvEvento({Evento(Substituicao(ChaveDoDocumento(xml), nProt, ChaveNfceDeTeste(substituta)))}));
    };
    // The code of the second document of a batch whose first is the company's.
    const auto segundoDoLote = [&](const std::string& segundo) {
        const std::string ret =
            Resultado(TServico::Autorizacao, EnviNFe({AssinarTeste(Nfce(20), "infNFe"), segundo}, false),
                      "retEnviNFe_v4.00.xsd");
        const std::string consulta =
            Resultado(TServico::RetAutorizacao, ConsReciNFe(Campo(ret, "nRec")), "retConsReciNFe_v4.00.xsd");
        const std::vector<std::string> protocolos = Elementos(consulta, "protNFe");
        return protocolos.size() == 2 ? Campo(protocolos[1], "cStat") : "protocolos: " + consulta;
    };
    const auto inutilizada = [&](int serie) {
        TFaixaTeste f;
        f.serie = serie;
        return Codigo(TServico::Inutilizacao, InutNFe(f));
    };
    struct TOpcional {
        const char* nome;
        std::function<std::string()> codigo;
        std::string desligada, ligada;
    };
    const TOpcional casos[] = {
        {"substituição de uma NF-e", [&] { return nfeSubstituida(8); }, "912", "491"},
        {"lote com outro emitente", [&] { return segundoDoLote(AssinadaPorOutroEmitente(Nfce(21))); }, "100", "560"},
        {"lote com uma filial do emitente",
         [&] {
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
        autoridade_->Zerar();
        RegrasOpcionais("substituicao,inutilizacao900,C02-20");
        EXPECT_EQ(c.codigo(), c.ligada) << c.nome << ", ligadas";
    }
}

// A query by a key the double never authorised: of another state, or one that differs from an
// authorised document's key only in its code or its month, which the answer names.
TEST_F(Regras, EachDocumentedRefusalOfAQueryAnswersItsCode) {
    const TOpcoesNfce autorizada = NfceDeAgora(1, 13572468);
    Autorizar(NfceDeTeste(autorizada));
    const std::string chave = ChaveNfceDeTeste(autorizada);
    TOpcoesNfce outroMes = autorizada;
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
            EXPECT_NE(Campo(ret, "xMotivo").find(chave), std::string::npos) << c.nome;
        }
    }
}

// Refusals of the request as a whole, whatever the service: its transmitter, its encoding,
// its namespaces, its version, the state it names, the party it asks about.
TEST_F(Regras, EachDocumentedRefusalOfARequestAnswersItsCode) {
    const TCertificadoTeste semCnpj = CertificadoSemCnpj();
    const std::string status = ConsStatServ();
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
             envio.corpo = Trocar(Envelope(Descricao(TServico::Status).namespaceWsdl, status), "encoding=\"UTF-8\"",
                                  "encoding=\"ISO-8859-1\"");
             envio.certificadoPem = CertEmpresa().certPem;
             envio.chavePem = CertEmpresa().chavePem;
             return CodigoDaResposta(cliente_.Enviar(envio), TServico::Status);
         },
         "402"},
        {"prefixo de namespace",
         [&] {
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
        {"espaços entre as tags", [&] { return Codigo(TServico::Status, comEspacos); }, "588"},
        {"outro namespace declarado", [&] { return Codigo(TServico::Status, outroNamespace); }, "587"},
        // The signature's own namespace is the signature's to use.
        {"documento assinado",
         [&] { return Codigo(TServico::Autorizacao, EnviNFe({AssinarTeste(Nfce(1), "infNFe")})); }, "100"},
        {"outra mensagem no serviço",
         [&] { return Codigo(TServico::Status, ConsSitNFe(ChaveNfceDeTeste(NfceDeAgora(1)))); }, "516"},
        {"sem versão", [&] { return Codigo(TServico::Status, Trocar(status, " versao=\"4.00\"", "")); }, "517"},
        {"versão 5.00", [&] { return Codigo(TServico::Status, Trocar(status, "versao=\"4.00\"", "versao=\"5.00\"")); },
         "238"},
    };
    for (const TCaso& c : casos) {
        autoridade_->Zerar();
        EXPECT_EQ(c.codigo(), c.esperado) << c.nome;
    }
}

TEST_F(Regras, AReceiptIsInProcessingUntilTheAverageTimeHasPassedOnTheDoublesClock) {
    autoridade_->DefinirTMed(5);
    const std::string ret =
        Resultado(TServico::Autorizacao, EnviNFe({AssinarTeste(Nfce(1), "infNFe")}, false), "retEnviNFe_v4.00.xsd");
    EXPECT_EQ(Campo(ret, "tMed"), "5");
    const auto consultar = [&] {
        return Campo(Resultado(TServico::RetAutorizacao, ConsReciNFe(Campo(ret, "nRec")), "retConsReciNFe_v4.00.xsd"),
                     "cStat");
    };
    EXPECT_EQ(consultar(), "105");
    autoridade_->AvancarRelogio(5s);
    EXPECT_EQ(consultar(), "104");
}

TEST_F(Regras, QueriesRepeatedTooSoonAreAnsweredAsUndueUseWhenAsked) {
    const auto status = [&] {
        return Campo(Resultado(TServico::Status, ConsStatServ(), "retConsStatServ_v4.00.xsd"), "cStat");
    };
    EXPECT_EQ(status(), "107");
    EXPECT_EQ(status(), "107");
    autoridade_->DefinirConsumoIndevido(60);
    EXPECT_EQ(status(), "107");
    EXPECT_EQ(status(), "656");
    autoridade_->AvancarRelogio(60s);
    EXPECT_EQ(status(), "107");
    // Another subject is another query.
    const std::string chave = ChaveNfceDeTeste(NfceDeAgora(1));
    EXPECT_EQ(Campo(Resultado(TServico::Consulta, ConsSitNFe(chave), "retConsSitNFe_v4.00.xsd"), "cStat"), "217");
    EXPECT_EQ(Campo(Resultado(TServico::Consulta, ConsSitNFe(chave), "retConsSitNFe_v4.00.xsd"), "cStat"), "656");
}

// What a test changes through the control port lasts until the reset, never into the next
// test: every setting goes back to the command line's.
TEST_F(Regras, TheResetBringsEverySettingBackToTheCommandLines) {
    autoridade_->DefinirEmProcessamento(3);
    autoridade_->DefinirTMed(60);
    autoridade_->DefinirConsumoIndevido(60);
    autoridade_->DefinirCsc(kIdCsc, kCsc);
    autoridade_->DefinirCadastro({"11444777000161"});
    RegrasOpcionais("substituicao,inutilizacao900,C02-20,B22-20");
    autoridade_->Zerar();

    const std::string ret =
        Resultado(TServico::Autorizacao,
                  EnviNFe({AssinarTeste(ComQrCode(Nfce(1), "OUTRO0CSC0DA0LOJA000"), "infNFe")}, false),
                  "retEnviNFe_v4.00.xsd");
    EXPECT_EQ(Campo(ret, "tMed"), "0");
    const std::string recibo = Campo(ret, "nRec");
    const std::string consulta = Resultado(TServico::RetAutorizacao, ConsReciNFe(recibo), "retConsReciNFe_v4.00.xsd");
    EXPECT_EQ(Campo(consulta, "cStat"), "104");
    EXPECT_EQ(Campo(Elementos(consulta, "protNFe").at(0), "cStat"), "100");
    EXPECT_EQ(Campo(Resultado(TServico::RetAutorizacao, ConsReciNFe(recibo), "retConsReciNFe_v4.00.xsd"), "cStat"),
              "104");
    EXPECT_EQ(Nota(NfceOffline(2, DataHoraSP())), "100");
    TFaixaTeste serie900;
    serie900.serie = 900;
    EXPECT_EQ(Codigo(TServico::Inutilizacao, InutNFe(serie900)), "102");
}

// How long after its authorisation a document may be cancelled, per state, model and event:
// São Paulo takes an NFC-e's cancellation for 30 minutes and then refuses it; elsewhere an
// NFC-e may be cancelled late for a day; an NF-e for a day, late for a week; an NFC-e
// cancelled by substitution, for a week in any state.
TEST(PrazosDeCancelamento, EachStateModelAndEventHasItsDeadline) {
    struct TCaso {
        const char* uf;
        const char* modelo;
        std::chrono::seconds depois;
        std::string esperado;
        bool substituicao = false;
    };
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
    std::map<std::string, std::unique_ptr<TAutoridadeLocal>> autoridades;
    int numero = 0;
    for (const TCaso& c : casos) {
        std::unique_ptr<TAutoridadeLocal>& autoridade = autoridades[c.uf];
        if (!autoridade) {
            TOpcoesAutoridade opcoes;
            opcoes.uf = c.uf;
            autoridade = std::make_unique<TAutoridadeLocal>(opcoes);
        }
        autoridade->Zerar();
        const TClienteSoap cliente(*autoridade);
        const bool saoPaulo = std::string_view(c.uf) == "SP";
        std::string xml = Trocar(Nfce(++numero), "<mod>65</mod>", std::string("<mod>") + c.modelo + "</mod>");
        if (!saoPaulo) xml = EmMinasGerais(xml);
        xml = Rechavear(xml);
        const std::string chave = xml.substr(xml.find("Id=\"NFe") + 7, 44);

        const auto autorizar = [&](const std::string& documento) {
            const std::optional<std::string> ret = ResultadoDaResposta(
                cliente.Enviar(TServico::Autorizacao, EnviNFe({AssinarTeste(documento, "infNFe")})).corpo);
            EXPECT_TRUE(ret && Campo(*ret, "cStat") == "104") << ret.value_or("sem resposta");
            return ret ? Campo(*ret, "nProt") : std::string();
        };
        const std::string nProt = autorizar(xml);
        // The substitute: the same sale issued offline in the same state, authorised beside it.
        std::string substituta = NfceDeTeste(NfceOfflineDeAgora(++numero));
        if (!saoPaulo) substituta = Rechavear(EmMinasGerais(substituta));
        if (c.substituicao) autorizar(substituta);
        autoridade->AvancarRelogio(c.depois);
        TEventoTeste e =
            c.substituicao ? Substituicao(chave, nProt, ChaveDoDocumento(substituta)) : Cancelamento(chave, nProt);
        e.cOrgao = saoPaulo ? 35 : 31;
        if (c.substituicao)
            e.detalhe = Trocar(e.detalhe, "<cOrgaoAutor>35", "<cOrgaoAutor>" + std::to_string(e.cOrgao));
        e.dhEvento = DataHoraSP(c.depois);
        const std::optional<std::string> evento =
            ResultadoDaResposta(cliente.Enviar(TServico::Evento, EnvEvento({Evento(e)})).corpo);
        ASSERT_TRUE(evento);
        EXPECT_EQ(Campo(Elementos(*evento, "retEvento").at(0), "cStat"), c.esperado)
            << c.uf << " modelo " << c.modelo << " " << c.depois.count() << " s"
            << (c.substituicao ? " por substituição" : "");
    }
}

// ---- The rules of the manual's table, each beside its control: a document that breaks the
// rule alone, and one that differs only in what makes it sound. A rule the double checks only
// when switched on is authorised while off.

struct TRegraComControle {
    const char* regra;
    std::string codigo;
    std::function<std::string(int numero)> quebrada, controle;
};

// A group the NFC-e does not carry, put where the layout has it (after the text given); its
// control is the same sale as an NF-e, which may carry it.
TRegraComControle SoNaNfe(const char* regra, std::string codigo, const std::string& depoisDe, const std::string& grupo,
                          std::function<std::string(int)> base = Nfce) {
    const auto com = [=](int n) { return Trocar(base(n), depoisDe, depoisDe + grupo); };
    return {regra, std::move(codigo), com, [=](int n) { return ComoNfe(com(n)); }};
}

// The first occurrence of a text in the NFC-e (or in the base given) made one thing or the other.
TRegraComControle Troca(const char* regra, std::string codigo, const std::string& de, const std::string& quebra,
                        const std::string& sana, std::function<std::string(int)> base = Nfce) {
    return {regra, std::move(codigo), [=](int n) { return Trocar(base(n), de, quebra); },
            [=](int n) { return Trocar(base(n), de, sana); }};
}

class RegrasDaTabela : public Regras {
protected:
    void Conferir(const std::vector<TRegraComControle>& casos, int numero = 1000) {
        for (const TRegraComControle& c : casos) {
            autoridade_->Zerar();
            EXPECT_EQ(Nota(c.quebrada(numero++)), c.codigo) << c.regra;
            EXPECT_EQ(Nota(c.controle(numero++)), "100") << c.regra << ", controle";
        }
    }
    void ConferirOpcionais(const std::vector<TRegraComControle>& casos, int numero = 2000) {
        for (const TRegraComControle& c : casos) {
            autoridade_->Zerar();
            EXPECT_EQ(Nota(c.quebrada(numero++)), "100") << c.regra << ", desligada";
            RegrasOpcionais(c.regra);
            EXPECT_EQ(Nota(c.quebrada(numero++)), c.codigo) << c.regra;
            EXPECT_EQ(Nota(c.controle(numero++)), "100") << c.regra << ", controle";
        }
    }
};

// The group of the tax office's own issue ("nota fiscal avulsa").
constexpr const char* kAvulsa =
    "<avulsa><CNPJ>11222333000181</CNPJ><xOrgao>SECRETARIA DA FAZENDA</xOrgao><matr>12345</matr>"
    "<xAgente>AGENTE FISCAL</xAgente><UF>SP</UF><repEmi>SAO PAULO</repEmi></avulsa>";

// The NFC-e of a series issued by the process given (procEmi), with the tax office's group or
// without, of the emission type given.
std::string EmitidaPor(int numero, int serie, const std::string& procEmi, bool avulsa, int tipoEmissao = 1) {
    const std::string xml = Trocar(NfceDaSerie(numero, serie, 65, tipoEmissao), "<procEmi>0</procEmi>",
                                   "<procEmi>" + procEmi + "</procEmi>");
    return avulsa ? Trocar(xml, "</emit>", std::string("</emit>") + kAvulsa) : xml;
}

// A sale away from the store (indPres 2) as an NF-e, with the ide's fields given after its
// presence.
std::string NfePelaInternet(int numero, const std::string& depois = {}) {
    return ComoNfe(Trocar(Nfce(numero), "<indPres>1</indPres>", "<indPres>2</indPres>" + depois));
}

TEST_F(RegrasDaTabela, EachRuleOfTheIdentificationAnswersItsCode) {
    // The NFC-e sent while the state's registry holds the emitters given (CNPJ:IE).
    const auto noCadastro = [](std::vector<std::string> cadastro) {
        return [=](int n) {
            autoridade_->DefinirCadastro(cadastro);
            return Nfce(n);
        };
    };
    const std::string emitente = "11222333000181:111111110110", outraIe = "11222333000181:110042490114";
    Conferir({
        // The emitter's IE is the registry's own for it; one IE may be several CNPJs' own.
        {"1C17-10", "230", noCadastro({outraIe}), noCadastro({emitente})},
        {"1C17-20", "231", noCadastro({outraIe, "11444777000161:111111110110"}),
         noCadastro({emitente, "11444777000161:111111110110"})},
        SoNaNfe("B10-10", "705", "</dhEmi>", "<dhSaiEnt>" + DataHoraSP() + "</dhSaiEnt>"),
        {"B22-30", "570", [](int n) { return NfceDaSerie(n, 1, 65, 6); }, Nfce},
        Troca("B25-20", "715", "<finNFe>1", "<finNFe>2", "<finNFe>1"),
        // Only a normal sale, and not of energy or communication, calls for the indicator.
        {"B25c-10", "434", [](int n) { return NfePelaInternet(n); },
         [](int n) { return Trocar(NfePelaInternet(n), "<finNFe>1", "<finNFe>2"); }},
        {"B25c-10", "434", [](int n) { return NfePelaInternet(n); },
         [](int n) { return Trocar(NfePelaInternet(n), "<CFOP>5102", "<CFOP>5251"); }},
        {"B25c-20", "435",
         [](int n) {
             return ComoNfe(
                 Trocar(Nfce(n), "<indPres>1</indPres>", "<indPres>5</indPres><indIntermed>1</indIntermed>"));
         },
         [](int n) {
             return ComoNfe(
                 Trocar(Nfce(n), "<indPres>1</indPres>", "<indPres>5</indPres><indIntermed>0</indIntermed>"));
         }},
        {"B26-10", "244", [](int n) { return NfceDaSerie(n, 890); }, [](int n) { return NfceDaSerie(n, 889); }},
        // The series over 909 are a CPF's (those up to 919 the tax office's).
        {"C02-30", "503", [](int n) { return NfceDaSerie(n, 920); }, [](int n) { return NfceDaSerie(n, 889); }},
        {"B26-20", "451", [](int n) { return EmitidaPor(n, 1, "1", true); },
         [](int n) { return EmitidaPor(n, 890, "1", true); }},
        {"B26-30", "370", [](int n) { return EmitidaPor(n, 890, "1", true, 9); },
         [](int n) { return EmitidaPor(n, 890, "1", true); }},
        {"D01-10", "403", [](int n) { return EmitidaPor(n, 1, "0", true); }, Nfce},
        {"D01-20", "369", [](int n) { return EmitidaPor(n, 890, "1", false); },
         [](int n) { return EmitidaPor(n, 890, "1", true); }},
    });
}

// A place of pick-up (retirada) or delivery (entrega) in the municipality and state given.
std::string Lugar(const std::string& grupo, const std::string& cMun, const std::string& uf,
                  const std::string& identificacao = "<CNPJ>11444777000161</CNPJ>") {
    return "<" + grupo + ">" + identificacao + "<xLgr>RUA DO PORTO</xLgr><nro>5</nro><xBairro>CENTRO</xBairro><cMun>" +
           cMun + "</cMun><xMun>LUGAR</xMun><UF>" + uf + "</UF></" + grupo + ">";
}
std::string ComLugar(int numero, const std::string& lugar) {
    return Trocar(Nfce(numero), "</emit>", "</emit>" + lugar);
}

// The recipient delivered at home abroad, in the country given.
std::string EntregueNoExterior(int numero, const std::string& cPais) {
    return Trocar(EntregueEmCasa(numero), kEnderecoDoComprador,
                  "<enderDest><xLgr>MAIN STREET</xLgr><nro>1</nro><xBairro>DOWNTOWN</xBairro><cMun>9999999</cMun>"
                  "<xMun>EXTERIOR</xMun><UF>EX</UF><cPais>" +
                      cPais + "</cPais><xPais>PAIS</xPais></enderDest>");
}

std::string ComAutorizado(int numero, const std::string& autorizado, const std::string& dest = {}) {
    const std::string xml = dest.empty() ? Nfce(numero) : ComDestinatario(Nfce(numero), dest);
    return Trocar(xml, "<det nItem=\"1\">", "<autXML>" + autorizado + "</autXML><det nItem=\"1\">");
}

TEST_F(RegrasDaTabela, EachRuleOfTheParticipantsAnswersItsCode) {
    const auto comDestinatario = [](const std::string& dest) {
        return [=](int n) { return ComDestinatario(Nfce(n), dest + "<indIEDest>9</indIEDest>"); };
    };
    const auto lugar = [](const std::string& grupo, const std::string& cMun, const std::string& uf) {
        return [=](int n) { return ComLugar(n, Lugar(grupo, cMun, uf)); };
    };
    const std::string cnpjDoComprador = Identificado("<CNPJ>11444777000161</CNPJ>");
    const std::string cpfDoComprador = Identificado("<CPF>11144477735</CPF>");
    Conferir({
        {"E02-20", "220", comDestinatario(Identificado("<CNPJ>11222333000181</CNPJ>")),
         comDestinatario(cnpjDoComprador)},
        {"E03a-30", "925",
         [](int n) {
             return ComDestinatario(Nfce(n), Identificado("<idEstrangeiro>AB12345</idEstrangeiro>") +
                                                 "<indIEDest>9</indIEDest><IE>110042490114</IE>");
         },
         comDestinatario(Identificado("<idEstrangeiro>AB12345</idEstrangeiro>"))},
        {"E03a-60", "372", comDestinatario(Identificado("<idEstrangeiro>AB#12345</idEstrangeiro>")),
         comDestinatario(Identificado("<idEstrangeiro>AB-12345</idEstrangeiro>"))},
        {"E04-20", "598", comDestinatario("<CPF>11144477735</CPF><xNome>MARIA DA SILVA</xNome>"),
         comDestinatario(cpfDoComprador)},
        {"E04-20", "598", comDestinatario("<CPF>11144477735</CPF>"), comDestinatario(cpfDoComprador)},
        {"E14-30", "926", [](int n) { return EntregueNoExterior(n, "1058"); },
         [](int n) { return EntregueNoExterior(n, "1600"); }},
        {"F07-10", "513", lugar("retirada", "3550308", "EX"), lugar("retirada", "9999999", "EX")},
        {"F07-20", "276", lugar("retirada", "3550309", "SP"), lugar("retirada", "3550308", "SP")},
        {"F07-30", "277", lugar("retirada", "3106200", "SP"), lugar("retirada", "3509502", "SP")},
        {"G07-10", "515", lugar("entrega", "3550308", "EX"), lugar("entrega", "9999999", "EX")},
        {"G07-20", "278", lugar("entrega", "3550309", "SP"), lugar("entrega", "3550308", "SP")},
        {"G07-30", "279", lugar("entrega", "3106200", "SP"), lugar("entrega", "3509502", "SP")},
        {"GA02-10", "323", [](int n) { return ComAutorizado(n, "<CNPJ>11444777000162</CNPJ>"); },
         [](int n) { return ComAutorizado(n, "<CNPJ>11444777000161</CNPJ>"); }},
        {"GA02-20", "324",
         [=](int n) {
             return ComAutorizado(n, "<CNPJ>11444777000161</CNPJ>", cnpjDoComprador + "<indIEDest>9</indIEDest>");
         },
         [=](int n) {
             return ComAutorizado(n, "<CNPJ>11222333000262</CNPJ>", cnpjDoComprador + "<indIEDest>9</indIEDest>");
         }},
        {"GA03-10", "325", [](int n) { return ComAutorizado(n, "<CPF>11144477736</CPF>"); },
         [](int n) { return ComAutorizado(n, "<CPF>11144477735</CPF>"); }},
        {"GA03-20", "326",
         [=](int n) { return ComAutorizado(n, "<CPF>11144477735</CPF>", cpfDoComprador + "<indIEDest>9</indIEDest>"); },
         [=](int n) {
             return ComAutorizado(n, "<CPF>52998224725</CPF>", cpfDoComprador + "<indIEDest>9</indIEDest>");
         }},
    });
}

// An emitter who is a person (CPF, in the series over 909 that a CPF takes), with the
// certificate that names it.
const TCertificadoTeste& CertificadoDaPessoa() {
    static const TCertificadoTeste pessoa = [] {
        TOpcoesCertificado o = OpcoesEmpresa();
        o.commonName = "MARIA DA SILVA:11144477735";
        o.otherNames = {{"2.16.76.1.3.1", "010119801114447773500000000000000000000000000000000"}};
        o.serialHex = "0C0A5A0DF";
        return Pki().Emitir(o);
    }();
    return pessoa;
}
std::string DaPessoa(int numero, int modelo) {
    return Rechavear(
        Trocar(NfceDaSerie(numero, 920, modelo), "<emit><CNPJ>11222333000181</CNPJ>", "<emit><CPF>11144477735</CPF>"));
}

TEST_F(RegrasDaTabela, AnNfceIsNoPersonsToIssue) {
    const auto nota = [&](const std::string& xml) {
        return Codigo(TServico::Autorizacao, EnviNFe({AssinarTeste(xml, "infNFe", CertificadoDaPessoa())}));
    };
    EXPECT_EQ(nota(DaPessoa(1, 65)), "337");
    EXPECT_EQ(nota(DaPessoa(2, 55)), "100");
}

constexpr const char* kGlp =
    "<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>60.0000</pGLP><pGNn>40.0000</pGNn>"
    "<UFCons>SP</UFCons></comb>";
constexpr const char* kEncerrante = "<encerrante><nBico>1</nBico><nTanque>1</nTanque><vEncIni>1000.000</vEncIni>";
// Gasoline, with the group of the pump's meter given.
std::string Gasolina(const std::string& encerrante = {}, const std::string& mistura = {}) {
    return "<comb><cProdANP>320102001</cProdANP><descANP>GASOLINA C COMUM</descANP>" + mistura + "<UFCons>SP</UFCons>" +
           encerrante + "</comb>";
}
// The first item's product with the groups given after its indicator of the total.
std::string NoFimDoPrimeiroProduto(int numero, const std::string& grupos) {
    return Trocar(Nfce(numero), "<indTot>1</indTot>", "<indTot>1</indTot>" + grupos);
}
std::string Lote(const std::string& dFab, const std::string& dVal) {
    return "<rastro><nLote>L123</nLote><qLote>1.000</qLote><dFab>" + dFab + "</dFab><dVal>" + dVal + "</dVal></rastro>";
}
std::string Dia(std::chrono::seconds desvio) { return DataHoraSP(desvio).substr(0, 10); }

TEST_F(RegrasDaTabela, EachRuleOfTheItemsAnswersItsCode) {
    const auto noFim = [](const std::string& grupos) {
        return [=](int n) { return NoFimDoPrimeiroProduto(n, grupos); };
    };
    const auto glpEm = [](const std::string& unidade, const std::string& comb = kGlp) {
        return [=](int n) { return Trocar(NoFimDoPrimeiroProduto(n, comb), "<uTrib>UN", "<uTrib>" + unidade); };
    };
    const std::string hoje = Dia(std::chrono::seconds(0)), amanha = Dia(kUmDia), ano = Dia(365 * kUmDia);
    const std::string veiculo =
        "<veicProd><tpOp>1</tpOp><chassi>9BWZZZ377VT004251</chassi><cCor>01</cCor><xCor>PRETO</xCor><pot>100</pot>"
        "<cilin>1000</cilin><pesoL>1000</pesoL><pesoB>1100</pesoB><nSerie>123</nSerie><tpComb>01</tpComb>"
        "<nMotor>ABC123</nMotor><CMT>1500</CMT><dist>2500</dist><anoMod>2026</anoMod><anoFab>2026</anoFab>"
        "<tpPint>S</tpPint><tpVeic>06</tpVeic><espVeic>1</espVeic><VIN>N</VIN><condVeic>1</condVeic>"
        "<cMod>123456</cMod><cCorDENATRAN>01</cCorDENATRAN><lota>5</lota><tpRest>0</tpRest></veicProd>";
    Conferir({
        // Goods of NCM "00" in an adjustment, a service of an incomplete NCM.
        {"I05-24", "471", [](int n) { return ComoNfe(Trocar(Nfce(n), "<NCM>30049099", "<NCM>00")); },
         [](int n) { return ComoNfe(Trocar(Trocar(Nfce(n), "<NCM>30049099", "<NCM>00"), "<finNFe>1", "<finNFe>3")); }},
        {"I05-10", "777", [](int n) { return ComoServico(Trocar(Nfce(n), "<NCM>30049099", "<NCM>30")); },
         [](int n) { return ComoServico(Trocar(Nfce(n), "<NCM>30049099", "<NCM>00")); }},
        Troca("I05e-10", "879", "</NCM>", "</NCM><CEST>1300100</CEST><indEscala>N</indEscala>",
              "</NCM><CEST>1300100</CEST><indEscala>N</indEscala><CNPJFab>11444777000161</CNPJFab>"),
        Troca("I05e-20", "489", "</NCM>",
              "</NCM><CEST>1300100</CEST><indEscala>N</indEscala><CNPJFab>11444777000162</CNPJFab>",
              "</NCM><CEST>1300100</CEST><indEscala>N</indEscala><CNPJFab>11444777000161</CNPJFab>"),
        Troca("I08-150", "725", "<CFOP>5102", "<CFOP>5949", "<CFOP>5102"),
        // A service under ISSQN in an NFC-e: CFOP 5933 and the ISSQN go together; an NF-e's
        // service is not held to them.
        {"I08-160", "374", [](int n) { return Trocar(Nfce(n), "<CFOP>5102", "<CFOP>5933"); },
         [](int n) { return ComoNfe(Trocar(Nfce(n), "<CFOP>5102", "<CFOP>5933")); }},
        {"I08-170", "374", [](int n) { return Trocar(ComoServico(Nfce(n)), "<CFOP>5933", "<CFOP>5102"); },
         [](int n) { return ComoServico(Nfce(n)); }},
        // The product rounded to the cent, then held within a cent.
        Troca("I11-10", "629", "<vUnCom>10.00", "<vUnCom>10.02", "<vUnCom>10.01"),
        Troca("I11-20", "630", "<vUnTrib>10.00", "<vUnTrib>10.02", "<vUnTrib>10.01"),
        Troca("I12-60", "888", "<cEANTrib>SEM GTIN</cEANTrib>", "<cEANTrib></cEANTrib>",
              "<cEANTrib>SEM GTIN</cEANTrib>"),
        {"I13-20", "854", glpEm("UN"), glpEm("KG")},
        {"I50-10", "336", noFim("<detExport><nDraw>20200001234</nDraw></detExport>"), Nfce},
        {"I83-10", "877", noFim(Lote(amanha, ano)), noFim(Lote(hoje, ano))},
        {"I84-10", "870", noFim(Lote(hoje, Dia(-kUmDia))), noFim(Lote(hoje, ano))},
        SoNaNfe("J01-10", "736", "<indTot>1</indTot>", veiculo),
        SoNaNfe("L01-10", "738", "<indTot>1</indTot>",
                "<arma><tpArma>0</tpArma><nSerie>123</nSerie><nCano>456</nCano><descr>REVOLVER</descr></arma>"),
        {"LA03c-10", "461", noFim(Gasolina({}, "<pGLP>60.0000</pGLP>")), noFim(Gasolina())},
        {"LA03c-20", "855", glpEm("KG", Trocar(kGlp, "<pGNn>40", "<pGNn>30")), glpEm("KG")},
        {"LA16-10", "380", noFim(Gasolina(std::string(kEncerrante) + "<vEncFin>999.000</vEncFin></encerrante>")),
         noFim(Gasolina(std::string(kEncerrante) + "<vEncFin>1010.000</vEncFin></encerrante>"))},
        SoNaNfe("LB01-10", "348", "<indTot>1</indTot>", "<nRECOPI>12345678901234567890</nRECOPI>"),
    });
}

// The sale of the normal regime whose first item bears the ICMS group given (the other is
// exempt, CST 40), with the ICMS's totals given.
std::string ComIcmsNormal(const std::string& venda, const std::string& grupo, const std::string& vBC = "0.00",
                          const std::string& vICMS = "0.00", const std::string& vFCP = "0.00") {
    std::string xml = Trocar(RegimeNormal(venda), kCst40, grupo);
    xml = Trocar(xml, "<ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS>",
                 "<ICMSTot><vBC>" + vBC + "</vBC><vICMS>" + vICMS + "</vICMS>");
    return Trocar(xml, "<vFCP>0.00</vFCP><vBCST>", "<vFCP>" + vFCP + "</vFCP><vBCST>");
}
std::string RegimeNormalCom(int numero, const std::string& grupo, const std::string& vBC = "0.00",
                            const std::string& vICMS = "0.00", const std::string& vFCP = "0.00") {
    return ComIcmsNormal(Nfce(numero), grupo, vBC, vICMS, vFCP);
}
// The same with the first item's CFOP given.
std::string RegimeNormalNoCfop(int numero, const std::string& grupo, const std::string& cfop) {
    return Trocar(RegimeNormalCom(numero, grupo), "<CFOP>5102", "<CFOP>" + cfop);
}
constexpr const char* kIcms00 =
    "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.00</pICMS>";
constexpr const char* kIcms90 = "<ICMS90><orig>0</orig><CST>90</CST>";
constexpr const char* kSemSt = "<modBCST>4</modBCST><vBCST>0.00</vBCST><pICMSST>0.00</pICMSST><vICMSST>0.00</vICMSST>";

TEST_F(RegrasDaTabela, EachRuleOfTheItemsTaxesAnswersItsCode) {
    const auto normal = [](const std::string& grupo, const std::string& cfop = "5102") {
        return [=](int n) { return RegimeNormalNoCfop(n, grupo, cfop); };
    };
    const auto simples = [](const std::string& grupo, const std::string& cfop = "5102") {
        return [=](int n) { return Trocar(ComIcms(Nfce(n), grupo), "<CFOP>5102", "<CFOP>" + cfop); };
    };
    const auto comFcp = [](const std::string& campos, const std::string& vFCP) {
        return [=](int n) {
            return RegimeNormalCom(n, std::string(kIcms00) + "<vICMS>1.80</vICMS>" + campos + "</ICMS00>", "10.00",
                                   "1.80", vFCP);
        };
    };
    const auto fcpRetido = [&](const std::string& campos) {
        return normal("<ICMS60><orig>0</orig><CST>60</CST>" + campos + "</ICMS60>", "5405");
    };
    const auto servicoCom = [](const std::string& de, const std::string& para) {
        return [=](int n) { return ComoServico(Nfce(n), Trocar(kIssqn, de, para)); };
    };
    Conferir({
        {"N12a-10", "591", [](int n) { return Trocar(Nfce(n), "<CRT>1", "<CRT>2"); }, Nfce},
        {"N12-30", "766", normal("<ICMS40><orig>0</orig><CST>50</CST></ICMS40>"),
         normal("<ICMS40><orig>0</orig><CST>41</CST></ICMS40>")},
        {"N12-34", "381", normal(std::string(kIcms90) + kSemSt + "</ICMS90>"),
         normal(std::string(kIcms90) + "</ICMS90>")},
        {"N12a-20", "383",
         simples("<ICMSSN201><orig>0</orig><CSOSN>201</CSOSN><modBCST>4</modBCST><vBCST>0.00</vBCST>"
                 "<pICMSST>0.00</pICMSST><vICMSST>0.00</vICMSST><pCredSN>0.00</pCredSN><vCredICMSSN>0.00</vCredICMSSN>"
                 "</ICMSSN201>"),
         Nfce},
        {"N12a-34", "385",
         simples("<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.00</pICMS>"
                 "<vICMS>0.00</vICMS>" +
                 std::string(kSemSt) + "</ICMSSN900>"),
         simples("<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN></ICMSSN900>")},
        {"N12-40", "382", normal(kCst40, "5656"), normal(kCst40)},
        {"N12-44", "382", normal(kCst60), normal(kCst60, "5405")},
        {"N12a-40", "386", simples(kCsosn102, "5656"), Nfce},
        {"N12a-44", "386", simples(kCsosn500), simples(kCsosn500, "5405")},
        {"N12-50", "741",
         normal("<ICMSPart><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.00</pICMS>"
                "<vICMS>0.00</vICMS>" +
                std::string(kSemSt) + "<pBCOp>100.00</pBCOp><UFST>SP</UFST></ICMSPart>"),
         normal(std::string(kIcms90) + "</ICMS90>")},
        {"N12-60", "740",
         normal("<ICMSST><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>"
                "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMSST>",
                "5405"),
         normal(kCst60, "5405")},
        {"N17b-10", "880", comFcp("<pFCP>0.0000</pFCP><vFCP>0.00</vFCP>", "0.00"), comFcp({}, "0.00")},
        {"N17c-10", "860", comFcp("<pFCP>2.00</pFCP><vFCP>0.30</vFCP>", "0.30"),
         comFcp("<pFCP>2.00</pFCP><vFCP>0.20</vFCP>", "0.20")},
        {"N27b-10", "881",
         fcpRetido("<vBCFCPSTRet>10.00</vBCFCPSTRet><pFCPSTRet>0.0000</pFCPSTRet><vFCPSTRet>0.00</vFCPSTRet>"),
         fcpRetido({})},
        {"U05-10", "287", servicoCom("<cMunFG>3550308", "<cMunFG>3550309"),
         servicoCom("<cMunFG>3550308", "<cMunFG>3550308")},
        {"U14-10", "389", servicoCom("</indISS>", "</indISS><cMun>3550309</cMun>"),
         servicoCom("</indISS>", "</indISS><cMun>3550308</cMun>")},
        SoNaNfe(
            "NA01-10", "807", "</COFINS>",
            "<ICMSUFDest><vBCUFDest>0.00</vBCUFDest><pICMSUFDest>0.00</pICMSUFDest><pICMSInter>4.00</pICMSInter>"
            "<pICMSInterPart>100.00</pICMSInterPart><vICMSUFDest>0.00</vICMSUFDest><vICMSUFRemet>0.00</vICMSUFRemet>"
            "</ICMSUFDest>"),
        SoNaNfe("P01-10", "743", "</ICMS>",
                "<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>"),
        SoNaNfe("T01-10", "749", "</COFINS>",
                "<COFINSST><vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS><vCOFINS>0.00</vCOFINS></COFINSST>"),
        SoNaNfe("UA01-20", "390", "</imposto>",
                "<impostoDevol><pDevol>100.00</pDevol><IPI><vIPIDevol>0.00</vIPIDevol></IPI></impostoDevol>"),
    });
}

// The service's ISSQN with the field given, and the services' total with it or without it.
std::string ServicoComCampo(int numero, const std::string& campo, bool noTotal) {
    return ComoServico(Nfce(numero), Trocar(kIssqn, "</cListServ>", "</cListServ><" + campo + ">1.00</" + campo + ">"),
                       "<vServ>10.00</vServ><vBC>10.00</vBC><vISS>0.50</vISS>",
                       noTotal ? "<" + campo + ">1.00</" + campo + ">" : std::string());
}

TEST_F(RegrasDaTabela, EachRuleOfTheTotalsAnswersItsCode) {
    const auto comTributos = [](bool noTotal) {
        return [=](int n) {
            const std::string xml = TrocarTodos(Nfce(n), "<imposto>", "<imposto><vTotTrib>0.50</vTotTrib>");
            return noTotal ? Trocar(xml, "</vNF></ICMSTot>", "</vNF><vTotTrib>1.00</vTotTrib></ICMSTot>") : xml;
        };
    };
    const auto deValor = [](int centavosPorItem, bool comprador) {
        return [=](int n) {
            TOpcoesNfce o = NfceDeAgora(n);
            o.CentavosPorItem = centavosPorItem;
            if (comprador) o.CpfDestinatario = "11144477735";
            return NfceDeTeste(o);
        };
    };
    std::vector<TRegraComControle> casos = {
        // The products' total is the goods'; a service's value is in the services' total.
        {"W07-10", "564",
         [](int n) {
             return ComTotal(
                 Trocar(ComoServico(Nfce(n)), "<vProd>10.00</vProd><vFrete>", "<vProd>20.00</vProd><vFrete>"), "30.00");
         },
         [](int n) { return ComoServico(Nfce(n)); }},
        // The items' approximate taxes without the total's: the total counts as zero.
        {"W16a-10", "685", comTributos(false), comTributos(true)},
        {"W16-30", "780", deValor(10000001, true), deValor(10000000, true)},
        {"W16-40", "750", deValor(500001, false), deValor(500001, true)},
    };
    // The services' totals against their items' ISSQN.
    struct TTotalDoIss {
        const char* regra;
        const char* codigo;
        const char* campo;
    };
    constexpr TTotalDoIss kTotaisDoIss[] = {{"W22b-10", "364", "vDeducao"},
                                            {"W22c-10", "365", "vOutro"},
                                            {"W22d-10", "366", "vDescIncond"},
                                            {"W22e-10", "367", "vDescCond"},
                                            {"W22f-10", "368", "vISSRet"}};
    for (const TTotalDoIss& t : kTotaisDoIss)
        casos.push_back({t.regra, t.codigo,
                         [campo = std::string(t.campo)](int n) { return ServicoComCampo(n, campo, false); },
                         [campo = std::string(t.campo)](int n) { return ServicoComCampo(n, campo, true); }});
    Conferir(casos);
}

// The carrier of a sale delivered at home made the one given.
std::string ComTransportador(int numero, const std::string& transportador) {
    return Trocar(EntregueEmCasa(numero), kTransportador, "<transporta>" + transportador + "</transporta>");
}
constexpr const char* kCnpjDoTransportador = "<CNPJ>11444777000161</CNPJ><xNome>ENTREGAS RAPIDAS LTDA</xNome>";

// A sale on a third party's platform (indIntermed 1) delivered at home, naming the
// intermediary given.
std::string NaPlataforma(int numero, const std::string& indIntermed, const std::string& intermediador) {
    const std::string xml =
        Trocar(EntregueEmCasa(numero), kIntermediador, "<indIntermed>" + indIntermed + "</indIntermed>");
    return intermediador.empty() ? xml
                                 : Trocar(xml, "</pag>",
                                          "</pag><infIntermed><CNPJ>" + intermediador +
                                              "</CNPJ><idCadIntTran>LOJA123</idCadIntTran></infIntermed>");
}

TEST_F(RegrasDaTabela, EachRuleOfTheTransportPaymentAndLastGroupsAnswersItsCode) {
    const auto transportador = [](const std::string& t) { return [=](int n) { return ComTransportador(n, t); }; };
    const auto pago = [](const std::string& detPag, const std::string& vTroco = {}) {
        return [=](int n) { return ComPagamento(Nfce(n), detPag, vTroco); };
    };
    const auto nfePaga = [](const std::string& vTroco) {
        return [=](int n) { return ComoNfe(ComPagamento(Nfce(n), kDinheiro50, vTroco)); };
    };
    const auto plataforma = [](const std::string& indIntermed, const std::string& cnpj) {
        return [=](int n) { return NaPlataforma(n, indIntermed, cnpj); };
    };
    const auto bandeira = [](const std::string& tBand) {
        return [=](int n) {
            return PagoComCartao(Nfce(n), Trocar(CartaoIntegrado("11444777000161"), "<tBand>01", "<tBand>" + tBand));
        };
    };
    const std::string deEntrega = "</transporta>";
    Conferir({
        {"X04-20", "542", transportador("<CNPJ>11444777000162</CNPJ>"), transportador("<CNPJ>11444777000161</CNPJ>")},
        {"X05-10", "543", transportador("<CPF>11144477736</CPF>"), transportador("<CPF>11144477735</CPF>")},
        {"X07-10", "559", transportador(std::string(kCnpjDoTransportador) + "<IE>111111110110</IE>"),
         transportador(std::string(kCnpjDoTransportador) + "<IE>111111110110</IE><UF>SP</UF>")},
        {"X07-20", "544", transportador(std::string(kCnpjDoTransportador) + "<IE>111111111111</IE><UF>SP</UF>"),
         transportador(std::string(kCnpjDoTransportador) + "<IE>111111110110</IE><UF>SP</UF>")},
        SoNaNfe(
            "X11-10", "755", deEntrega,
            "<retTransp><vServ>10.00</vServ><vBCRet>10.00</vBCRet><pICMSRet>12.00</pICMSRet><vICMSRet>1.20</vICMSRet>"
            "<CFOP>5353</CFOP><cMunFG>3550308</cMunFG></retTransp>",
            EntregueEmCasa),
        SoNaNfe("X18-10", "756", deEntrega, "<veicTransp><placa>ABC1234</placa><UF>SP</UF></veicTransp>",
                EntregueEmCasa),
        SoNaNfe("X22-10", "757", deEntrega, "<reboque><placa>DEF5678</placa><UF>SP</UF></reboque>", EntregueEmCasa),
        SoNaNfe("X25a-10", "758", deEntrega, "<vagao>VAGAO1</vagao>", EntregueEmCasa),
        SoNaNfe("X25b-10", "759", deEntrega, "<balsa>BALSA1</balsa>", EntregueEmCasa),
        {"YA02-60", "436", pago("<detPag><tPag>06</tPag><vPag>20.00</vPag></detPag>"),
         pago("<detPag><tPag>05</tPag><vPag>20.00</vPag></detPag>")},
        {"YA06-10", "443", bandeira("28"), bandeira("27")},
        {"YA02a-10", "441", pago("<detPag><tPag>99</tPag><vPag>20.00</vPag></detPag>"),
         pago("<detPag><tPag>99</tPag><xPag>VALE PRESENTE</xPag><vPag>20.00</vPag></detPag>")},
        {"YA02a-20", "442", pago("<detPag><tPag>01</tPag><xPag>DINHEIRO</xPag><vPag>20.00</vPag></detPag>"), Nfce},
        {"YA05-10", "392",
         [](int n) {
             return PagoComCartao(Nfce(n), "<card><tpIntegra>1</tpIntegra><CNPJ>11444777000161</CNPJ></card>");
         },
         [](int n) { return PagoComCartao(Nfce(n), CartaoIntegrado("11444777000161")); }},
        // The change's rules reach an NF-e too; a change named is the payments less the total.
        {"YA03-20", "866", nfePaga({}), nfePaga("30.00")},
        {"YA09-10", "869", nfePaga("20.00"), nfePaga("30.00")},
        {"YA09-10", "869", pago(kDinheiro50, "0.00"), pago(kDinheiro50, "30.00")},
        {"YB01-10", "438", plataforma("1", {}), plataforma("1", "11444777000161")},
        {"YB01-20", "439", plataforma("0", "11444777000161"), plataforma("1", "11444777000161")},
        {"YB02-10", "440", plataforma("1", "11444777000162"), plataforma("1", "11444777000161")},
        SoNaNfe("ZA01-30", "814", "</infAdic>",
                "<exporta><UFSaidaPais>SP</UFSaidaPais><xLocExporta>PORTO DE SANTOS</xLocExporta></exporta>"),
        SoNaNfe("ZB01-10", "762", "</infAdic>", "<compra><xPed>123</xPed></compra>"),
        SoNaNfe("ZC01-10", "763", "</infAdic>",
                "<cana><safra>2025/2026</safra><ref>01/2026</ref><forDia dia=\"1\"><qtde>1.0000000000</qtde></forDia>"
                "<qTotMes>1.0000000000</qTotMes><qTotAnt>0.0000000000</qTotAnt><qTotGer>1.0000000000</qTotGer>"
                "<vFor>10.00</vFor><vTotDed>0.00</vTotDed><vLiqFor>10.00</vLiqFor></cana>"),
    });
}

// An NFC-e issued offline at the moment given, its entry into contingency at the other.
std::string NfceOfflineEmitida(int numero, std::chrono::seconds emissao, std::chrono::seconds entrada) {
    TOpcoesNfce o = NfceDeAgora(numero);
    o.TipoEmissao = 9;
    o.Emissao = DataHoraSP(emissao);
    return Trocar(NfceDeTeste(o), "<dhCont>" + o.Emissao, "<dhCont>" + DataHoraSP(entrada));
}

// An NF-e of the sale, issued at the moment given.
std::string NfeEmitida(int numero, std::chrono::seconds emissao) {
    TOpcoesNfce o = NfceDeAgora(numero);
    o.Modelo = 55;
    o.Emissao = DataHoraSP(emissao);
    return NfceDeTeste(o);
}

TEST_F(RegrasDaTabela, EachRuleOfTheDatesAnswersItsCode) {
    using namespace std::chrono_literals;
    const auto offline = [](std::chrono::seconds atraso) {
        return [=](int n) { return NfceOfflineEmitida(n, -atraso, -atraso); };
    };
    const auto offlineRecusada = [](std::chrono::seconds atraso) {
        return [=](int n) {
            autoridade_->DefinirContingenciaAtrasada(false);
            return NfceOfflineEmitida(n, -atraso, -atraso);
        };
    };
    Conferir({
        // An NFC-e issued offline that comes more than a day after its issue is authorised out of
        // time however late it comes (the table's reading), or refused where the state does not
        // take it late.
        {"B09-40", "150", offline(26h), offline(23h)},
        {"B09-40", "150", offline(31 * kUmDia), offline(23h)},
        {"B09-40", "704", offlineRecusada(26h), offlineRecusada(23h)},
        // The NF-e's 30 days.
        {"NFe-228", "228", [](int n) { return NfeEmitida(n, -31 * kUmDia); },
         [](int n) { return NfeEmitida(n, -29 * kUmDia); }},
        // No NFC-e before the first the country authorised, 2013-03-01.
        {"B09-50", "315",
         [](int n) {
             TOpcoesNfce o = NfceDeAgora(n);
             o.TipoEmissao = 9;
             o.Emissao = "2012-12-31T10:00:00-03:00";
             return NfceDeTeste(o);
         },
         [](int n) { return NfceOfflineEmitida(n, std::chrono::seconds(0), std::chrono::seconds(0)); }},
        // The entry into contingency is held against the issue, not the reception (the issue
        // within the day that makes it late).
        {"B28-40", "569", [](int n) { return NfceOfflineEmitida(n, std::chrono::seconds(0), -31 * kUmDia); },
         [](int n) { return NfceOfflineEmitida(n, -23h, -(30 * kUmDia + 22h)); }},
    });
}

// The dates are the table's group B, checked before the groups after the identification: a
// document faulty and late (or ahead of its reception) is answered for its date, so that a
// till that mends the fault is not refused then for the date. Each beside the same fault on
// time.
TEST_F(RegrasDaTabela, TheDatesAreCheckedBeforeTheGroupsThatFollowTheIdentification) {
    using namespace std::chrono_literals;
    const auto emitida = [](int n, std::chrono::seconds desvio) {
        TOpcoesNfce o = NfceDeAgora(n);
        o.Emissao = DataHoraSP(desvio);
        return NfceDeTeste(o);
    };
    const auto deCfopErrado = [](const std::string& xml) { return Trocar(xml, "<CFOP>5102", "<CFOP>5949"); };
    const auto deCpfErrado = [](const std::string& xml) {
        return ComDestinatario(xml, Identificado("<CPF>11144477736</CPF>") + "<indIEDest>9</indIEDest>");
    };
    const auto deNcmErrado = [](const std::string& xml) {
        return ComoServico(Trocar(xml, "<NCM>30049099", "<NCM>30"));
    };
    const TCaso casos[] = {
        {"atrasada, de CFOP errado", [&] { return Nota(deCfopErrado(emitida(4001, -10min))); }, "704"},
        {"em dia, de CFOP errado", [&] { return Nota(deCfopErrado(emitida(4002, 0s))); }, "725"},
        {"do futuro, de CPF errado", [&] { return Nota(deCpfErrado(emitida(4003, 10min))); }, "703"},
        {"de agora, de CPF errado", [&] { return Nota(deCpfErrado(emitida(4004, 0s))); }, "237"},
        {"contingência do futuro, de NCM errado",
         [&] { return Nota(deNcmErrado(NfceOfflineEmitida(4005, 0s, 10min))); }, "558"},
        {"contingência de agora, de NCM errado", [&] { return Nota(deNcmErrado(NfceOfflineEmitida(4006, 0s, 0s))); },
         "777"},
    };
    for (const TCaso& c : casos) EXPECT_EQ(c.codigo(), c.esperado) << c.nome;
}

// The sale of the normal regime whose first item's ICMS has the base given (at a rate of zero).
std::string ComBase(int numero, const std::string& vBC) {
    return RegimeNormalCom(numero,
                           "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>" + vBC +
                               "</vBC><pICMS>0.00</pICMS><vICMS>0.00</vICMS></ICMS00>",
                           vBC);
}

// The recipient with the address given (none when empty) of a sale above R$ 10,000.00.
std::string AltaCom(int numero, const std::string& endereco) {
    TOpcoesNfce o = NfceDeAgora(numero);
    o.CentavosPorItem = 500001;
    return ComDestinatario(NfceDeTeste(o),
                           Identificado("<CPF>11144477735</CPF>") + endereco + "<indIEDest>9</indIEDest>");
}
// The technical responsible for the till's software, with the fields given after its phone.
std::string ComResponsavel(int numero, const std::string& cnpj, const std::string& csrt = {}) {
    return Trocar(
        Nfce(numero), "</infAdic>",
        "</infAdic><infRespTec><CNPJ>" + cnpj +
            "</CNPJ><xContato>SUPORTE</xContato><email>suporte@exemplo.com.br</email><fone>1130000000</fone>" + csrt +
            "</infRespTec>");
}
// Both items services: no goods at all.
std::string SoServicos(int numero) {
    const std::string xml = TrocarTodos(TrocarTodos(Nfce(numero), "<CFOP>5102", "<CFOP>5933"),
                                        std::string("<ICMS>") + kCsosn102 + "</ICMS>", kIssqn);
    return Trocar(Trocar(xml, "<vProd>20.00</vProd><vFrete>", "<vProd>0.00</vProd><vFrete>"), "</ICMSTot>",
                  "</ICMSTot><ISSQNtot><vServ>20.00</vServ><vBC>20.00</vBC><vISS>1.00</vISS><dCompet>" +
                      DataHoraSP().substr(0, 10) + "</dCompet></ISSQNtot>");
}

TEST_F(RegrasDaTabela, EachOptionalRuleAnswersItsCodeOnlyWhenSwitchedOn) {
    const auto normal = [](const std::string& grupo, const std::string& cfop = "5102") {
        return [=](int n) { return RegimeNormalNoCfop(n, grupo, cfop); };
    };
    const auto nfeAoNaoConsumidor = [](const std::string& grupo) {
        return [=](int n) {
            return ComoNfe(
                Trocar(Trocar(ComIcms(Nfce(n), grupo), "<CFOP>5102", "<CFOP>5405"), "<indFinal>1", "<indFinal>0"));
        };
    };
    const auto nfeAoNaoConsumidorNormal = [](const std::string& grupo) {
        return
            [=](int n) { return ComoNfe(Trocar(RegimeNormalNoCfop(n, grupo, "5405"), "<indFinal>1", "<indFinal>0")); };
    };
    // Every item exempt (CST 40) with the relief's fields given, and the relieved total.
    const auto desonerado = [](const std::string& campos, const std::string& total, const std::string& dest = {}) {
        return [=](int n) {
            const std::string xml =
                Trocar(TrocarTodos(RegimeNormal(Nfce(n)), kCst40,
                                   "<ICMS40><orig>0</orig><CST>40</CST>" + campos + "</ICMS40>"),
                       "<vICMSDeson>0.00</vICMSDeson><vFCP>", "<vICMSDeson>" + total + "</vICMSDeson><vFCP>");
            return ComoNfe(dest.empty() ? xml : ComDestinatario(xml, dest));
        };
    };
    const auto servico = [](const std::string& issqnTotal) {
        return [=](int n) { return ComoServico(Nfce(n), kIssqn, issqnTotal); };
    };
    const std::string retido = "<vBCSTRet>10.00</vBCSTRet><pST>18.0000</pST><vICMSSTRet>1.80</vICMSSTRet>";
    const std::string efetivo =
        "<pRedBCEfet>0.0000</pRedBCEfet><vBCEfet>10.00</vBCEfet><pICMSEfet>18.0000</pICMSEfet>"
        "<vICMSEfet>1.80</vICMSEfet>";
    const std::string pisDoServico = "<vServ>10.00</vServ><vBC>10.00</vBC><vISS>0.50</vISS>";
    const std::string csrt = "<idCSRT>01</idCSRT><hashCSRT>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</hashCSRT>";
    ConferirOpcionais({
        {"B22-20", "712", [](int n) { return NfceOffline(n, DataHoraSP()); }, Nfce},
        {"B22-34", "714",
         [](int n) { return Rechavear(Trocar(NfceOffline(n, DataHoraSP()), "<tpEmis>9", "<tpEmis>4")); },
         [](int n) { return NfceOffline(n, DataHoraSP()); }},
        {"BA20-30", "924",
         [](int n) {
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
             return Trocar(ComIcms(Nfce(n), "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN>" + efetivo + "</ICMSSN500>"),
                           "<CFOP>5102", "<CFOP>5405");
         }},
        {"N17-20", "528",
         [](int n) {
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

// Above R$ 10,000.00 a state may ask for the recipient's name, which in homologation is the
// environment's text: the rule is seen in production.
TEST(RegrasEmProducao, AStateMayAskAHighNfceForTheRecipientsName) {
    TOpcoesAutoridade opcoes;
    opcoes.ambiente = 1;
    TAutoridadeLocal autoridade(opcoes);
    const TClienteSoap cliente(autoridade);
    const auto nota = [&](int numero, bool nome) {
        TOpcoesNfce o = NfceDeAgora(numero);
        o.Ambiente = 1;
        o.CentavosPorItem = 500001;
        o.CpfDestinatario = "11144477735";
        std::string xml = NfceDeTeste(o);
        if (nome) xml = Trocar(xml, "</CPF>", "</CPF><xNome>MARIA DA SILVA</xNome>");
        const std::optional<std::string> ret =
            ResultadoDaResposta(cliente.Enviar(TServico::Autorizacao, EnviNFe({AssinarTeste(xml, "infNFe")})).corpo);
        const std::vector<std::string> protocolos = ret ? Elementos(*ret, "protNFe") : std::vector<std::string>{};
        return protocolos.empty() ? "sem protocolo" : Campo(protocolos[0], "cStat");
    };
    EXPECT_EQ(nota(1, false), "100");
    httplib::Client controle("127.0.0.1", autoridade.PortaControle());
    const httplib::Result r = controle.Post("/ajustes", "regrasopcionais=W16-50", "text/plain");
    ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "sem resposta");
    EXPECT_EQ(nota(2, false), "751");
    EXPECT_EQ(nota(3, true), "100");
}

// The key with the digits from the place given replaced, and its check digit made again.
std::string ChaveAlterada(const std::string& chave, std::size_t inicio, const std::string& digitos) {
    return ChaveComDigito(chave.substr(0, 43).replace(inicio, digitos.size(), digitos));
}

std::string HexadecimalDe(const std::string& texto) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (const unsigned char c : texto) {
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
    }
    return hex;
}

// A QR code's text from the document's key and its signature's digest (in hexadecimal).
using TQrCode = std::function<std::string(const std::string& chave, const std::string& digest)>;

// A rule beside its control, each the code the double answers a request the function makes.
struct TCodigoComControle {
    const char* regra;
    std::string codigo, codigoDoControle;
    std::function<std::string(int numero)> quebrada, controle;
};

class RegrasEnviadas : public RegrasDaTabela {
protected:
    void Conferir(const std::vector<TCodigoComControle>& casos, int numero = 3000) {
        for (const TCodigoComControle& c : casos) {
            autoridade_->Zerar();
            EXPECT_EQ(c.quebrada(numero), c.codigo) << c.regra;
            autoridade_->Zerar();
            EXPECT_EQ(c.controle(numero), c.codigoDoControle) << c.regra << ", controle";
            numero += 10;
        }
    }
    // The NFC-e signed, then given its supplement with the QR code the function writes from
    // the key and the signature's digest (in hexadecimal), sent while the store's CSC is known.
    std::string ComQrCodeAssinado(const std::string& xml, const TQrCode& qrCode) {
        autoridade_->DefinirCsc(kIdCsc, kCsc);
        const std::string assinada = AssinarTeste(xml, "infNFe");
        const std::string supl =
            "<infNFeSupl><qrCode>" + qrCode(ChaveDoDocumento(xml), HexadecimalDe(Campo(assinada, "DigestValue"))) +
            "</qrCode><urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/consulta</urlChave></infNFeSupl>";
        return Codigo(TServico::Autorizacao, EnviNFe({Trocar(assinada, "</infNFe>", "</infNFe>" + supl)}));
    }
    std::string ComQrCodeDaLoja(const std::string& xml) {
        autoridade_->DefinirCsc(kIdCsc, kCsc);
        return Nota(ComQrCode(xml, kCsc));
    }
    // The code of an event sent signed by the certificate given.
    std::string CodigoDoEvento(const TEventoTeste& e, const TCertificadoTeste& certificado = CertEmpresa()) {
        return Codigo(TServico::Evento, EnvEvento({Evento(e, IdDoEvento(e), certificado)}));
    }
};

// The offline QR code of an NFC-e of 20.00 issued today, with the day, the total or the digest
// given in place of the document's.
TQrCode QrCodeOffline(const std::string& emissao, std::string dia = {}, std::string vNF = "20.00",
                      std::string digest = {}) {
    return [=](const std::string& chave, const std::string& digestDoDocumento) {
        const std::string parametros = chave + "|2|2|" + (dia.empty() ? emissao.substr(8, 2) : dia) + "|" + vNF + "|" +
                                       (digest.empty() ? digestDoDocumento : digest) + "|" + std::to_string(kIdCsc);
        return std::string(kQrCodeSaoPaulo) + "?p=" + parametros + "|" + Sha1Hex(parametros + kCsc);
    };
}

TEST_F(RegrasEnviadas, EachRuleOfTheQrCodeAnswersItsCode) {
    const auto offline = [&](int n, const std::function<TQrCode(const std::string& emissao)>& qrCode) {
        const TOpcoesNfce o = NfceOfflineDeAgora(n);
        return ComQrCodeAssinado(NfceDeTeste(o), qrCode(o.Emissao));
    };
    const auto sao = [&](int n) { return offline(n, [](const std::string& e) { return QrCodeOffline(e); }); };
    const std::string quarenta(40, 'A'), cinquenta(50, 'A'), cinquentaESeis(56, 'A');
    const TQrCode versao100 = [&](const std::string& chave, const std::string&) {
        return std::string(kQrCodeSaoPaulo) + "?chNFe=" + chave +
               "&amp;nVersao=100&amp;tpAmb=2&amp;dhEmi=" + cinquenta +
               "&amp;vNF=20.00&amp;vICMS=0.00&amp;digVal=" + cinquentaESeis +
               "&amp;cIdToken=000001&amp;cHashQRCode=" + quarenta;
    };
    Conferir({
        {"ZX02-15", "903", "100", [&](int n) { return ComQrCodeAssinado(Nfce(n), versao100); },
         [&](int n) { return ComQrCodeDaLoja(Nfce(n)); }},
        {"ZX02-236", "398", "100",
         [&](int n) {
             return ComQrCodeAssinado(Nfce(n), [](const std::string& chave, const std::string&) {
                 return std::string(kQrCodeSaoPaulo) + "?p=" + chave + "|3|2";
             });
         },
         [&](int n) { return ComQrCodeDaLoja(Nfce(n)); }},
        // The offline form's day of issue, total and digest: the document's, or 397.
        {"ZX02-268", "397", "100",
         [&](int n) {
             return offline(n, [](const std::string& e) {
                 return QrCodeOffline(e, e.substr(8, 2) == "01" ? "02" : "01");
             });
         },
         sao},
        {"ZX02-276", "397", "100",
         [&](int n) { return offline(n, [](const std::string& e) { return QrCodeOffline(e, {}, "21.00"); }); }, sao},
        {"ZX02-296", "397", "100",
         [&](int n) {
             return offline(n, [&](const std::string& e) { return QrCodeOffline(e, {}, "20.00", cinquentaESeis); });
         },
         sao},
    });
    // Version 100 was the form of a document issued until 2018-09-30, which comes years late:
    // where the state takes no late contingency, it is refused for its date before its QR code
    // is judged.
    autoridade_->Zerar();
    autoridade_->DefinirContingenciaAtrasada(false);
    TOpcoesNfce em2017 = NfceOfflineDeAgora(3900);
    em2017.Emissao = "2017-06-01T10:00:00-03:00";
    EXPECT_EQ(ComQrCodeAssinado(NfceDeTeste(em2017), versao100), "704");
}

// A CSC the company revoked (at the CSC administration) before it issued the NFC-e: refused;
// one it revoked after: authorised.
TEST_F(RegrasEnviadas, AQrCodeOfACscRevokedBeforeTheIssueIsRefused) {
    const autoridade::TDescricaoServico& d = Descricao(TServico::Csc);
    const auto administrar = [&](const std::string& mensagem) {
        TEnvioSoap envio;
        envio.caminho = std::string(d.caminho);
        envio.corpo =
            Envelope(d.namespaceWsdl, mensagem, "nfeDadosMsg", "<cUF>35</cUF><versaoDados>1.00</versaoDados>");
        envio.certificadoPem = CertEmpresa().certPem;
        envio.chavePem = CertEmpresa().chavePem;
        return ResultadoDaResposta(cliente_.Enviar(envio).corpo, "admCscNFCeResult").value_or("");
    };
    const std::string novo = administrar(AdmCscNFCe(2));
    ASSERT_EQ(Campo(novo, "idCsc"), "000001") << novo;
    const std::string revogado = administrar(AdmCscNFCe(3, "11222333",
                                                        "<dadosCsc><idCsc>000001</idCsc><codigoCsc>" +
                                                            Campo(novo, "codigoCsc") + "</codigoCsc></dadosCsc>"));
    ASSERT_EQ(Campo(revogado, "cStat"), "152") << revogado;
    const auto emitida = [&](int numero, std::chrono::seconds desvio) {
        TOpcoesNfce o = NfceDeAgora(numero);
        o.Emissao = DataHoraSP(desvio);
        autoridade_->DefinirCsc(kIdCsc, kCsc);
        return Nota(ComQrCode(NfceDeTeste(o), kCsc));
    };
    EXPECT_EQ(emitida(1, 1min), "463");
    EXPECT_EQ(emitida(2, -1min), "100");
}

TEST_F(RegrasEnviadas, EachRuleOfACancellationAnswersItsCode) {
    // A cancellation of the NFC-e authorised now, of the key it names and the change given.
    const auto cancelada = [&](
                               int n, const std::function<std::string(const std::string&)>& chave,
                               const std::function<void(TEventoTeste&)>& mudar = [](TEventoTeste&) {}) {
        const std::string xml = Nfce(n);
        TEventoTeste e = Cancelamento(chave(ChaveDoDocumento(xml)), Autorizar(xml));
        mudar(e);
        return CodigoDoEvento(e);
    };
    const auto chaveCom = [](std::size_t inicio, const std::string& digitos) {
        return [=](const std::string& chave) { return ChaveAlterada(chave, inicio, digitos); };
    };
    const auto propria = [](const std::string& chave) { return chave; };
    // A person's document and its cancellation, signed by the person.
    const auto daPessoa = [&](int n, int modelo, const std::string& cpf) {
        const std::string xml = DaPessoa(n, modelo);
        const std::string nProt =
            modelo == 55
                ? Campo(Resultado(TServico::Autorizacao, EnviNFe({AssinarTeste(xml, "infNFe", CertificadoDaPessoa())}),
                                  "retEnviNFe_v4.00.xsd"),
                        "nProt")
                : "135000000000001";
        TEventoTeste e = Cancelamento(ChaveDoDocumento(xml), nProt);
        e.cnpj = cpf;
        return CodigoDoEvento(e, CertificadoDaPessoa());
    };
    std::vector<TCodigoComControle> casos = {
        {"P11-10", "490", "135", [&](int n) { return daPessoa(n, 55, "11144477736"); },
         [&](int n) { return daPessoa(n, 55, "11144477735"); }},
        {"P11-20", "408", "135", [&](int n) { return daPessoa(n, 65, "11144477735"); },
         [&](int n) { return daPessoa(n, 55, "11144477735"); }},
        {"1P10-10", "203", "135",
         [&](int n) {
             return cancelada(n, propria, [&](TEventoTeste&) { autoridade_->DefinirCadastro({"11444777000161"}); });
         },
         [&](int n) {
             return cancelada(n, propria, [&](TEventoTeste&) {
                 autoridade_->DefinirCadastro({"11444777000161", "11222333000181"});
             });
         }},
        {"MSG-492", "492", "135",
         [&](int n) { return cancelada(n, propria, [](TEventoTeste& e) { e.verEvento = "2.00"; }); },
         [&](int n) { return cancelada(n, propria); }},
    };
    // The parts of the key cancelled: a state, a year from 2006, a month, a valid CNPJ, model 55
    // or 65, a number.
    struct TParte {
        const char* regra;
        const char* codigo;
        std::size_t inicio;
        const char* digitos;
    };
    constexpr TParte kPartes[] = {{"P12-14", "614", 0, "00"},  {"P12-18", "615", 2, "05"},
                                  {"P12-22", "616", 4, "13"},  {"P12-26", "617", 6, "11222333000182"},
                                  {"P12-30", "618", 20, "57"}, {"P12-34", "619", 25, "000000000"}};
    for (const TParte& p : kPartes)
        casos.push_back({p.regra, p.codigo, "135", [=](int n) { return cancelada(n, chaveCom(p.inicio, p.digitos)); },
                         [=](int n) { return cancelada(n, propria); }});
    Conferir(casos);
}

// What the cancellation by substitution of an NFC-e asks: a substitute of the same state,
// issuer and model, issued offline (the cancelled one normally), authorised and not
// cancelled, of the same sale (total, ICMS, recipient, items) within two hours.
TEST_F(RegrasEnviadas, EachRuleOfACancellationBySubstitutionAnswersItsCode) {
    struct TSubstituicao {
        std::string cancelada;
        // The substitute the double authorises first (none when empty).
        std::string substituta;
        // The key the event names, from the cancelled one's and the substitute's.
        std::function<std::string(const std::string& cancelada, const std::string& substituta)> chNFeRef =
            [](const std::string&, const std::string& substituta) { return substituta; };
        std::function<void(TEventoTeste&)> mudar = [](TEventoTeste&) {};
    };
    const auto substituir = [&](const TSubstituicao& s) {
        const std::string nProt = Autorizar(s.cancelada);
        const std::string substituta = s.substituta.empty() ? std::string() : ChaveDoDocumento(s.substituta);
        if (!s.substituta.empty()) Autorizar(s.substituta);
        TEventoTeste e =
            Substituicao(ChaveDoDocumento(s.cancelada), nProt, s.chNFeRef(ChaveDoDocumento(s.cancelada), substituta));
        s.mudar(e);
        return CodigoDoEvento(e);
    };
    const auto offline = [](
                             int n, const std::function<void(TOpcoesNfce&)>& mudar = [](TOpcoesNfce&) {}) {
        TOpcoesNfce o = NfceOfflineDeAgora(n);
        mudar(o);
        return NfceDeTeste(o);
    };
    // The sound substitution, and the same with the substitute's key or document changed.
    const auto sa = [&](int n) { return substituir({Nfce(n), offline(n + 1)}); };
    const auto comChave = [&](const std::function<std::string(const std::string&, const std::string&)>& chNFeRef) {
        return [=](int n) { return substituir({Nfce(n), offline(n + 1), chNFeRef}); };
    };
    const auto naSubstituta = [&](std::size_t inicio, const std::string& digitos) {
        return comChave([=](const std::string&, const std::string& s) { return ChaveAlterada(s, inicio, digitos); });
    };
    const auto outraVenda = [&](const std::function<void(TOpcoesNfce&)>& mudar) {
        return [=](int n) { return substituir({Nfce(n), offline(n + 1, mudar)}); };
    };
    std::vector<TCodigoComControle> casos = {
        {"P31-10", "910", "135", comChave([](const std::string&, const std::string& s) {
             return s.substr(0, 43) + std::to_string((s[43] - '0' + 1) % 10);
         }),
         sa},
        {"P31-14", "910", "135", naSubstituta(0, "00"), sa},
        {"P31-18", "910", "135", naSubstituta(2, "05"), sa},
        {"P31-22", "910", "135", naSubstituta(4, "00"), sa},
        {"P31-26", "910", "135", naSubstituta(6, "11222333000182"), sa},
        {"P31-30", "910", "135", naSubstituta(20, "57"), sa},
        {"P31-34", "910", "135", naSubstituta(25, "000000000"), sa},
        {"P31-38", "911", "135", comChave([](const std::string& c, const std::string&) { return c; }), sa},
        {"P31-42", "911", "135", naSubstituta(0, "31"), sa},
        {"P31-46", "911", "135", naSubstituta(6, "11444777000161"), sa},
        {"P31-52", "911", "135", naSubstituta(20, "55"), sa},
        {"P12-48", "920", "135",
         [&](int n) {
             return substituir({Nfce(n), Nfce(n + 1)});
         },
         sa},
        {"P12-48", "920", "135",
         [&](int n) {
             return substituir({offline(n), offline(n + 1)});
         },
         sa},
        {"P20-10", "455", "135",
         [&](int n) {
             return substituir({Nfce(n), offline(n + 1), TSubstituicao{}.chNFeRef, [](TEventoTeste& e) {
                                    e.detalhe = Trocar(e.detalhe, "<cOrgaoAutor>35", "<cOrgaoAutor>31");
                                }});
         },
         sa},
        {"5P31-10", "912", "135",
         [&](int n) {
             return substituir({Nfce(n), {}, [&](const std::string&, const std::string&) {
                                    return ChaveNfceDeTeste(NfceOfflineDeAgora(n + 1));
                                }});
         },
         sa},
        {"5P31-14", "913", "135",
         [&](int n) {
             const std::string substituta = offline(n + 1);
             const std::string nProt = Autorizar(substituta);
             EXPECT_EQ(CodigoDoEvento(Cancelamento(ChaveDoDocumento(substituta), nProt)), "135");
             return substituir(
                 {Nfce(n), {}, [=](const std::string&, const std::string&) { return ChaveDoDocumento(substituta); }});
         },
         sa},
        {"5P31-20", "914", "135",
         [&](int n) {
             const std::string cancelada = Nfce(n);
             const std::string nProt = Autorizar(cancelada);
             autoridade_->AvancarRelogio(3h);
             const std::string substituta = NfceDeTeste(NfceOfflineDeAgora(n + 1, 3h));
             Autorizar(substituta);
             TEventoTeste e = Substituicao(ChaveDoDocumento(cancelada), nProt, ChaveDoDocumento(substituta));
             e.dhEvento = DataHoraSP(3h);
             return CodigoDoEvento(e);
         },
         sa},
        {"5P31-24", "915", "135", outraVenda([](TOpcoesNfce& o) { o.CentavosPorItem = 1001; }), sa},
        {"5P31-28", "916", "135",
         [&](int n) {
             const std::string substituta =
                 ComIcmsNormal(offline(n + 1), std::string(kIcms00) + "<vICMS>1.80</vICMS></ICMS00>", "10.00", "1.80");
             return substituir({Nfce(n), substituta});
         },
         sa},
        {"5P31-32", "917", "135",
         [&](int n) {
             TOpcoesNfce o = NfceDeAgora(n);
             o.CpfDestinatario = "11144477735";
             return substituir(
                 {NfceDeTeste(o), offline(n + 1, [](TOpcoesNfce& s) { s.CpfDestinatario = "52998224725"; })});
         },
         sa},
        {"5P31-36", "918", "135", outraVenda([](TOpcoesNfce& o) {
             o.Itens = 4;
             o.CentavosPorItem = 500;
         }),
         sa},
        {"5P31-40", "919", "135",
         [&](int n) {
             return substituir({Nfce(n), Trocar(offline(n + 1), "MEDICAMENTO 2 500MG", "MEDICAMENTO 2 250MG")});
         },
         sa},
        // Once cancelled by substitution, a document takes no other cancellation.
        {"2P12-22", "580", "135",
         [&](int n) {
             const std::string cancelada = Nfce(n);
             const std::string nProt = Autorizar(cancelada);
             const std::string substituta = offline(n + 1);
             Autorizar(substituta);
             EXPECT_EQ(CodigoDoEvento(Substituicao(ChaveDoDocumento(cancelada), nProt, ChaveDoDocumento(substituta))),
                       "135");
             return CodigoDoEvento(Cancelamento(ChaveDoDocumento(cancelada), nProt));
         },
         [&](int n) { return CodigoDoEvento(Cancelamento(ChaveDoDocumento(Nfce(n)), Autorizar(Nfce(n)))); }},
        // Nor does a denied one, which holds a protocol all the same.
        {"2P12-22", "580", "135",
         [&](int n) {
             autoridade_->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::CStatItem, .cStat = 301});
             const std::string denegada = Nfce(n);
             const std::string ret =
                 Resultado(TServico::Autorizacao, EnviNFe({AssinarTeste(denegada, "infNFe")}), "retEnviNFe_v4.00.xsd");
             EXPECT_EQ(Campo(ret, "cStat"), "104");
             EXPECT_EQ(Campo(Elementos(ret, "protNFe").at(0), "cStat"), "301");
             EXPECT_FALSE(Campo(ret, "nProt").empty()) << ret;
             return CodigoDoEvento(Cancelamento(ChaveDoDocumento(denegada), Campo(ret, "nProt")));
         },
         [&](int n) { return CodigoDoEvento(Cancelamento(ChaveDoDocumento(Nfce(n)), Autorizar(Nfce(n)))); }},
    };
    Conferir(casos);
}

// A reply whose reason holds a character its schema does not take (a typographic quote, a
// dash) fails the client's check: every text is of the characters from the space to U+00FF,
// without a space at either end.
TEST(Motivos, EveryReasonTextIsOneTheRepliesSchemaTakes) {
    for (const autoridade::TCodigo& c : autoridade::kCodigos) {
        std::vector<char32_t> caracteres;
        for (std::size_t i = 0; i < c.xMotivo.size();) {
            const auto byte = static_cast<unsigned char>(c.xMotivo[i]);
            const std::size_t tamanho = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            char32_t ponto = tamanho == 1 ? byte : byte & (0xFF >> (tamanho + 1));
            for (std::size_t j = 1; j < tamanho; ++j) ponto = (ponto << 6) | (c.xMotivo[i + j] & 0x3F);
            caracteres.push_back(ponto);
            i += tamanho;
        }
        ASSERT_FALSE(caracteres.empty()) << c.cStat;
        EXPECT_TRUE(
            std::all_of(caracteres.begin(), caracteres.end(), [](char32_t p) { return p >= 0x20 && p <= 0xFF; }))
            << c.cStat << ": " << c.xMotivo;
        EXPECT_TRUE(caracteres.front() != ' ' && caracteres.back() != ' ') << c.cStat;
    }
}

// The README's table of the manual's rules and the double's code cannot drift apart: every
// rule id the double's sources name is in the table as checked, optional exactly when the
// switch takes it, and every rule the table marks checked is named in the sources; the
// totals the README gives are the table's.
TEST(TabelaDeRegras, TheReadmeListsEveryRuleTheDoubleChecksAndNoOther) {
    const std::string padraoDoId = R"((MSG-\d{3}|\d?[A-Z]{1,2}\d{2}[a-z]?-\d{2,3})(?![\w-]))";
    std::map<std::string, std::string> noReadme;
    std::string linhaDosTotais;
    std::ifstream readme(QUIRAVEL_TEST_SOURCE_DIR "/tests/authority/README.md");
    const std::regex linha("^\\| " + padraoDoId + R"( \| \d{3} \| (?:O|F|UF) \| ([^|]+) \|)");
    for (std::string texto; std::getline(readme, texto);) {
        if (std::smatch m; std::regex_search(texto, m, linha)) noReadme[m[1]] = m[2];
        if (texto.starts_with("Totals: ")) linhaDosTotais = texto;
    }
    ASSERT_FALSE(noReadme.empty()) << "the README has no table of rules";

    std::map<std::string, std::size_t> porSituacao;
    for (const auto& [regra, situacao] : noReadme) ++porSituacao[situacao];
    const std::regex totais(
        R"(Totals: (\d+) rules, (\d+) checked \((\d+) always, (\d+) optional\), (\d+) out of reach, (\d+) revoked\.)");
    std::smatch t;
    ASSERT_TRUE(std::regex_match(linhaDosTotais, t, totais)) << "the README gives no totals: " << linhaDosTotais;
    const auto total = [&](std::size_t i) { return static_cast<std::size_t>(std::stoul(t[i].str())); };
    EXPECT_EQ(total(1), noReadme.size());
    EXPECT_EQ(total(2), porSituacao["checked"] + porSituacao["checked, optional"]);
    EXPECT_EQ(total(3), porSituacao["checked"]);
    EXPECT_EQ(total(4), porSituacao["checked, optional"]);
    EXPECT_EQ(total(5), porSituacao["out of reach"]);
    EXPECT_EQ(total(6), porSituacao["revoked"]);

    std::set<std::string> noCodigo;
    const std::regex id("(?:^|[^\\w-])" + padraoDoId);
    for (const auto& arquivo :
         std::filesystem::recursive_directory_iterator(QUIRAVEL_TEST_SOURCE_DIR "/tests/authority/server")) {
        if (!arquivo.is_regular_file()) continue;
        std::ifstream fonte(arquivo.path());
        const std::string texto((std::istreambuf_iterator<char>(fonte)), std::istreambuf_iterator<char>());
        for (auto m = std::sregex_iterator(texto.begin(), texto.end(), id); m != std::sregex_iterator(); ++m)
            noCodigo.insert((*m)[1]);
    }
    const std::vector<std::string_view> opcionais = autoridade::NomesDasRegrasOpcionais();
    const auto opcional = [&](const std::string& regra) {
        return std::find(opcionais.begin(), opcionais.end(), regra) != opcionais.end();
    };
    for (const std::string& regra : noCodigo) {
        ASSERT_TRUE(noReadme.count(regra)) << regra << " is checked and missing from the README";
        EXPECT_EQ(noReadme[regra], opcional(regra) ? "checked, optional" : "checked") << regra;
    }
    for (const auto& [regra, situacao] : noReadme) {
        if (situacao.starts_with("checked")) {
            EXPECT_TRUE(noCodigo.count(regra)) << regra << " is named by no source";
        }
    }
    for (const std::string_view nome : opcionais) {
        if (std::regex_match(std::string(nome), std::regex(padraoDoId))) {
            EXPECT_TRUE(noCodigo.count(std::string(nome))) << nome;
        }
    }
}

}  // namespace
}  // namespace zori::test
