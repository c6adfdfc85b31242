#pragma once
// The messages the rule tests start from, the changes each row makes to one, and the fixtures
// that send them to the double and read the code it answers with. A change replaces a text
// the message holds: a row whose text is not there is a broken row, and throws.
#include "tests/authority/ClienteSoap.h"
#include "tests/authority/DocumentosTeste.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/sha.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zori::test {

// Replaces the first occurrence; a row whose text is not there is a broken row.
inline std::string Trocar(std::string xml, const std::string& de, const std::string& para) {
    const std::size_t onde = xml.find(de);
    if (onde == std::string::npos) throw std::logic_error("trecho ausente: " + de);
    return xml.replace(onde, de.size(), para);
}

// The key made again from the document's fields (state, month, emitter, model, series,
// number, emission type, code), with its Id and check digit.
inline std::string Rechavear(std::string xml) {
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

inline std::string ChaveDoDocumento(const std::string& xml) { return xml.substr(xml.find("Id=\"NFe") + 7, 44); }

inline std::string Sha1Hex(const std::string& texto) {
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

inline constexpr int kIdCsc = 1;
inline constexpr const char* kCsc = "A1B2C3D4E5F6G7H8I9J0";

// Every occurrence replaced; a row whose text is not there is a broken row.
inline std::string TrocarTodos(std::string xml, const std::string& de, const std::string& para) {
    if (xml.find(de) == std::string::npos) throw std::logic_error("trecho ausente: " + de);
    for (std::size_t onde = 0; (onde = xml.find(de, onde)) != std::string::npos; onde += para.size())
        xml.replace(onde, de.size(), para);
    return xml;
}

inline constexpr const char* kQrCodeSaoPaulo = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode";
inline constexpr const char* kQrCodeMinas = "https://portalsped.fazenda.mg.gov.br/portalnfce/sistema/qrcode.xhtml";

// The NFC-e's supplementary group with a version-2 online QR code for the key, signed with
// the CSC given, under the CSC id and at the address given.
inline std::string ComQrCode(const std::string& xml, const std::string& csc, int idCsc = kIdCsc,
                             const std::string& endereco = kQrCodeSaoPaulo, const std::string& tpAmb = "2") {
    const std::string chave = xml.substr(xml.find("Id=\"NFe") + 7, 44);
    const std::string parametros = chave + "|2|" + tpAmb + "|" + std::to_string(idCsc);
    const std::string supl = "<infNFeSupl><qrCode>" + endereco + "?p=" + parametros + "|" + Sha1Hex(parametros + csc) +
                             "</qrCode><urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/consulta</urlChave>"
                             "</infNFeSupl>";
    return Trocar(xml, "</infNFe>", "</infNFe>" + supl);
}

inline TCertificadoTeste CertificadoSemCnpj() {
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
        const autoridade::TDescricaoServico& d = autoridade::Descricao(servico);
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
        const std::optional<std::string> ret = ResultadoDaResposta(r.corpo, autoridade::Descricao(servico).resultado);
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
inline std::string Nfce(int numero) { return NfceDeTeste(NfceDeAgora(numero)); }

// The same issued offline, its entry into contingency at the moment given (none when empty).
inline std::string NfceOffline(int numero, const std::string& dhCont) {
    TOpcoesNfce o = NfceDeAgora(numero);
    o.TipoEmissao = 9;
    const std::string entrada = "<dhCont>" + o.Emissao + "</dhCont>";
    const std::string xml = NfceDeTeste(o);
    if (dhCont.empty()) return Trocar(xml, entrada + "<xJust>PROBLEMAS TECNICOS DURANTE O ENVIO</xJust>", "");
    return Trocar(xml, entrada, "<dhCont>" + dhCont + "</dhCont>");
}

// The NFC-e of a series, or of a model, other than the first NFC-e series.
inline std::string NfceDaSerie(int numero, int serie, int modelo = 65, int tipoEmissao = 1) {
    TOpcoesNfce o = NfceDeAgora(numero);
    o.Serie = serie;
    o.Modelo = modelo;
    o.TipoEmissao = tipoEmissao;
    return NfceDeTeste(o);
}

// The NFC-e with a recipient group (after the emitter's).
inline std::string ComDestinatario(const std::string& xml, const std::string& dest) {
    return Trocar(xml, "</emit>", "</emit><dest>" + dest + "</dest>");
}

// A recipient's identification (CPF, CNPJ or idEstrangeiro) and, as in homologation, the
// environment's text for its name.
inline constexpr const char* kNomeEmHomologacao =
    "<xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>";
inline std::string Identificado(const std::string& identificacao) { return identificacao + kNomeEmHomologacao; }

inline constexpr const char* kCsosn102 = "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>";
inline constexpr const char* kCsosn500 = "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN></ICMSSN500>";
inline constexpr const char* kCst40 = "<ICMS40><orig>0</orig><CST>40</CST></ICMS40>";
inline constexpr const char* kCst60 = "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>";

// The sale by an emitter of the normal regime (CRT 3), its items exempt (CST 40).
inline std::string RegimeNormal(const std::string& xml) {
    return TrocarTodos(Trocar(xml, "<CRT>1", "<CRT>3"), kCsosn102, kCst40);
}

// The first item made a service: its CFOP the service's, its ICMS group its ISSQN (with the
// fields given after the ISS's value); the products' total the other item's, the service's
// value in the services' total.
inline constexpr const char* kIssqn =
    "<ISSQN><vBC>10.00</vBC><vAliq>5.00</vAliq><vISSQN>0.50</vISSQN><cMunFG>3550308</cMunFG>"
    "<cListServ>14.01</cListServ><indISS>1</indISS><indIncentivo>2</indIncentivo></ISSQN>";
inline std::string ComoServico(
    const std::string& xml, const std::string& issqn = kIssqn,
    const std::string& totalDosServicos = "<vServ>10.00</vServ><vBC>10.00</vBC><vISS>0.50</vISS>",
    const std::string& depoisDaCompetencia = {}) {
    const std::string servico =
        Trocar(Trocar(xml, "<CFOP>5102", "<CFOP>5933"), std::string("<ICMS>") + kCsosn102 + "</ICMS>", issqn);
    const std::string totais = "<ISSQNtot>" + totalDosServicos + "<dCompet>" + DataHoraSP().substr(0, 10) +
                               "</dCompet>" + depoisDaCompetencia + "</ISSQNtot>";
    return Trocar(Trocar(servico, "<vProd>20.00</vProd><vFrete>", "<vProd>10.00</vProd><vFrete>"), "</ICMSTot>",
                  "</ICMSTot>" + totais);
}

// The card group of a payment integrated with the till: the acquirer, the brand and the
// authorisation.
inline std::string CartaoIntegrado(const std::string& cnpj) {
    return "<card><tpIntegra>1</tpIntegra><CNPJ>" + cnpj + "</CNPJ><tBand>01</tBand><cAut>123456</cAut></card>";
}

// The same sale as an NF-e (model 55), for what the authority takes only of one.
inline std::string ComoNfe(const std::string& xml) { return Rechavear(Trocar(xml, "<mod>65</mod>", "<mod>55</mod>")); }

// The first item's ICMS group in place of its CSOSN 102, the other items keeping theirs.
inline std::string ComIcms(const std::string& xml, const std::string& grupo) { return Trocar(xml, kCsosn102, grupo); }

// The NFC-e of a sale delivered at home: the buyer named with the address, the carrier, and
// the indicator of an intermediary; each row of the rules of home delivery leaves one out.
inline constexpr const char* kIntermediador = "<indIntermed>0</indIntermed>";
inline constexpr const char* kEnderecoDoComprador =
    "<enderDest><xLgr>RUA DAS PALMEIRAS</xLgr><nro>20</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun>"
    "<xMun>SAO PAULO</xMun><UF>SP</UF></enderDest>";
inline constexpr const char* kTransportador =
    "<transporta><CNPJ>11444777000161</CNPJ><xNome>ENTREGAS RAPIDAS LTDA</xNome></transporta>";
inline std::string EntregueEmCasa(int numero) {
    std::string xml =
        Trocar(Nfce(numero), "<indPres>1</indPres>", std::string("<indPres>4</indPres>") + kIntermediador);
    xml = ComDestinatario(xml,
                          Identificado("<CPF>11144477735</CPF>") + kEnderecoDoComprador + "<indIEDest>9</indIEDest>");
    return Trocar(xml, "<modFrete>9</modFrete>", std::string("<modFrete>0</modFrete>") + kTransportador);
}

// The same delivered to a recipient abroad, in the country given (1058 is Brazil).
inline std::string EntregueNoExterior(int numero, const std::string& cPais = "1600") {
    return Trocar(EntregueEmCasa(numero), kEnderecoDoComprador,
                  "<enderDest><xLgr>MAIN STREET</xLgr><nro>1</nro><xBairro>DOWNTOWN</xBairro><cMun>9999999</cMun>"
                  "<xMun>EXTERIOR</xMun><UF>EX</UF><cPais>" +
                      cPais + "</cPais><xPais>PAIS</xPais></enderDest>");
}

inline constexpr const char* kDinheiro50 = "<detPag><tPag>01</tPag><vPag>50.00</vPag></detPag>";

// The NFC-e with the payments given in place of its cash, and the change when given.
inline std::string ComPagamento(const std::string& xml, const std::string& detPag, const std::string& vTroco = {}) {
    return Trocar(xml, "<detPag><tPag>01</tPag><vPag>20.00</vPag></detPag>",
                  detPag + (vTroco.empty() ? "" : "<vTroco>" + vTroco + "</vTroco>"));
}

// A card payment of the whole total, with the card group given (none when empty).
inline std::string PagoComCartao(const std::string& xml, const std::string& card) {
    return ComPagamento(xml, "<detPag><tPag>03</tPag><vPag>20.00</vPag>" + card + "</detPag>");
}

// The NFC-e with another total, paid in full.
inline std::string ComTotal(const std::string& xml, const std::string& vNF) {
    return Trocar(Trocar(xml, "<vNF>20.00</vNF>", "<vNF>" + vNF + "</vNF>"), "<vPag>20.00", "<vPag>" + vNF);
}

inline constexpr auto kUmDia = std::chrono::hours(24);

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
inline TRegraComControle SoNaNfe(const char* regra, std::string codigo, const std::string& depoisDe,
                                 const std::string& grupo, std::function<std::string(int)> base = Nfce) {
    const auto com = [=](int n) { return Trocar(base(n), depoisDe, depoisDe + grupo); };
    return {regra, std::move(codigo), com, [=](int n) { return ComoNfe(com(n)); }};
}

// The first occurrence of a text in the NFC-e (or in the base given) made one thing or the other.
inline TRegraComControle Troca(const char* regra, std::string codigo, const std::string& de, const std::string& quebra,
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

// A place of pick-up (retirada) or delivery (entrega) in the municipality and state given.
inline std::string Lugar(const std::string& grupo, const std::string& cMun, const std::string& uf,
                         const std::string& identificacao = "<CNPJ>11444777000161</CNPJ>") {
    return "<" + grupo + ">" + identificacao + "<xLgr>RUA DO PORTO</xLgr><nro>5</nro><xBairro>CENTRO</xBairro><cMun>" +
           cMun + "</cMun><xMun>LUGAR</xMun><UF>" + uf + "</UF></" + grupo + ">";
}
inline std::string ComLugar(int numero, const std::string& lugar) {
    return Trocar(Nfce(numero), "</emit>", "</emit>" + lugar);
}

// An emitter who is a person (CPF, in the series over 909 that a CPF takes), with the
// certificate that names it.
inline const TCertificadoTeste& CertificadoDaPessoa() {
    static const TCertificadoTeste pessoa = [] {
        TOpcoesCertificado o = OpcoesEmpresa();
        o.commonName = "MARIA DA SILVA:11144477735";
        o.otherNames = {{"2.16.76.1.3.1", "010119801114447773500000000000000000000000000000000"}};
        o.serialHex = "0C0A5A0DF";
        return Pki().Emitir(o);
    }();
    return pessoa;
}
inline std::string DaPessoa(int numero, int modelo) {
    return Rechavear(
        Trocar(NfceDaSerie(numero, 920, modelo), "<emit><CNPJ>11222333000181</CNPJ>", "<emit><CPF>11144477735</CPF>"));
}

inline constexpr const char* kEncerrante =
    "<encerrante><nBico>1</nBico><nTanque>1</nTanque><vEncIni>1000.000</vEncIni>";
// Gasoline, with the group of the pump's meter given.
inline std::string Gasolina(const std::string& encerrante = {}, const std::string& mistura = {}) {
    return "<comb><cProdANP>320102001</cProdANP><descANP>GASOLINA C COMUM</descANP>" + mistura + "<UFCons>SP</UFCons>" +
           encerrante + "</comb>";
}

// The first item's product with the groups given after its indicator of the total.
inline std::string NoFimDoPrimeiroProduto(int numero, const std::string& grupos) {
    return Trocar(Nfce(numero), "<indTot>1</indTot>", "<indTot>1</indTot>" + grupos);
}

// The sale of the normal regime whose first item bears the ICMS group given (the other is
// exempt, CST 40), with the ICMS's totals given.
inline std::string ComIcmsNormal(const std::string& venda, const std::string& grupo, const std::string& vBC = "0.00",
                                 const std::string& vICMS = "0.00", const std::string& vFCP = "0.00") {
    std::string xml = Trocar(RegimeNormal(venda), kCst40, grupo);
    xml = Trocar(xml, "<ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS>",
                 "<ICMSTot><vBC>" + vBC + "</vBC><vICMS>" + vICMS + "</vICMS>");
    return Trocar(xml, "<vFCP>0.00</vFCP><vBCST>", "<vFCP>" + vFCP + "</vFCP><vBCST>");
}

inline std::string RegimeNormalCom(int numero, const std::string& grupo, const std::string& vBC = "0.00",
                                   const std::string& vICMS = "0.00", const std::string& vFCP = "0.00") {
    return ComIcmsNormal(Nfce(numero), grupo, vBC, vICMS, vFCP);
}

// The same with the first item's CFOP given.
inline std::string RegimeNormalNoCfop(int numero, const std::string& grupo, const std::string& cfop) {
    return Trocar(RegimeNormalCom(numero, grupo), "<CFOP>5102", "<CFOP>" + cfop);
}

inline constexpr const char* kIcms00 =
    "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.00</pICMS>";

inline std::string HexadecimalDe(const std::string& texto) {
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

}  // namespace zori::test
