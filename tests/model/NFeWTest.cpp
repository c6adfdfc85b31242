// The writer's frame: access key, wrapper and protocol, supplementary group, signature, the
// groups the frame decides, the file name and the foreign-address adjustment.
#include <gtest/gtest.h>

#include <functional>

#include "NFeWFixture.h"
#include "component/utilitarios/ChaveAcesso.h"
#include "platform/StrUtils.h"

namespace zori::teste {
namespace {

using Nomes = std::vector<std::string>;

// Matches a fragment anywhere in an alert, so callers pass just the identifier and field, such as
// "ID:ZX02/qrCode", and need not repeat the message or the offending value.
bool AlgumAlertaCom(const std::vector<std::string>& alertas, const std::string& trecho) {
    for (const std::string& alerta : alertas)
        if (alerta.find(trecho) != std::string::npos) return true;
    return false;
}

// Sets the key built during the run against the one dfeutil builds from the same parts, then
// checks every place the run leaves it: the Id, the check digit, cNF in the text and the file
// name.
TEST(NFeWChave, ConfereComOGeradorDeChavesEFicaNoModelo) {
    TDocumento documento;
    PreencherNFCe(documento.nfe);
    documento.nfe.Ide.cNF = 0;  // drawn by the key builder
    documento.Gerar();
    const std::string chave = documento.escritor.ChaveNFe();
    const TIde& ide = documento.nfe.Ide;
    // This has to hold before the comparison below, which feeds the drawn cNF back into the key
    // builder; a zero here would mean that the draw never reached the model.
    ASSERT_NE(ide.cNF, 0);
    EXPECT_EQ(chave, dfeutil::GerarChaveAcesso(35, ide.dEmi, "11222333000181", 1, 604, 9, ide.cNF, 65));
    EXPECT_EQ(documento.nfe.infNFe.ID, "NFe" + chave);
    // The last character of the key is its check digit, and subtracting '0' turns the character
    // into a number: '7' gives 7.
    EXPECT_EQ(ide.cDV, chave.back() - '0');
    // In the 44-digit key cNF follows state (2), year and month (4), CNPJ (14), model (2), series
    // (3), number (9) and emission type (1). These add up to 35, so its 8 digits start at index 35
    // and just the check digit comes after them.
    EXPECT_EQ(Texto(documento.escritor.Gerador.ArquivoFormatoXML, "cNF"), chave.substr(35, 8));

    // The run after signing keeps the drawn code, so the key and the Id do not change.
    const std::string primeiroId = documento.nfe.infNFe.ID;
    Assinar(documento.nfe);
    documento.Gerar();
    EXPECT_EQ(documento.nfe.infNFe.ID, primeiroId);
    EXPECT_EQ(documento.escritor.ObterNomeArquivo(), chave + "-nfe.xml");
}

// Filling Avulsa.CNPJ is enough to change the key: its CNPJ field, 14 digits after the 2 of the
// state and the 4 of the date, takes this number in place of the issuer's, and the avulsa group is
// written too.
TEST(NFeWChave, DocumentoAvulsoLevaOCNPJDaRepartição) {
    TDocumento documento;
    PreencherNFCe(documento.nfe);
    documento.nfe.Avulsa.CNPJ = "78393592000146";
    documento.Gerar();
    EXPECT_EQ(documento.escritor.ChaveNFe().substr(6, 14), "78393592000146");
    EXPECT_TRUE(Existe(documento.escritor.Gerador.ArquivoFormatoXML, "avulsa"));
}

// The document is not signed here, so digVal has no signature digest to disagree with and the
// wrapper is written. The test then looks at the order of the elements, the escaping and the time
// format.
TEST(NFeWProtocolo, EmbrulhaEmNfeProcComTextosEscapados) {
    TDocumento documento;
    PreencherNFCe(documento.nfe);
    TProcNFe& protocolo = documento.nfe.procNFe;
    protocolo.tpAmb = TpcnTipoAmbiente::taHomologacao;
    protocolo.verAplic = "SP_NFCE_PL_009_V400";
    protocolo.chNFe = "35261211222333000181650010000006049123456780";
    protocolo.dhRecbto = TDateTime::Encode(2026, 12, 12, 10, 31, 5);
    protocolo.nProt = "135260000000001";
    protocolo.digVal = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
    protocolo.cStat = 100;
    protocolo.xMotivo = "Autorizado o uso da NF-e & <conferido>";
    const std::string& xml = documento.Gerar();

    // Searching backwards from position 0 can match just at the start of the text, so this is a
    // prefix test: the wrapper has to be the very first thing written.
    EXPECT_EQ(xml.rfind("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">", 0), 0u);
    EXPECT_EQ(Filhos(xml, "nfeProc"), (Nomes{"NFe", "protNFe"}));
    EXPECT_EQ(Filhos(xml, "infProt"),
              (Nomes{"tpAmb", "verAplic", "chNFe", "dhRecbto", "nProt", "digVal", "cStat", "xMotivo"}));
    // Texto gives back the decoded content, so equality with the original shows that "&", "<" and
    // ">" were escaped once, neither left raw nor escaped twice.
    EXPECT_EQ(Texto(xml, "xMotivo"), protocolo.xMotivo);
    // "2026-12-12T10:31:05" has 19 characters, so what follows index 19 in dhEmi is its UTC
    // offset. The receipt time must carry the same offset as the emission time.
    EXPECT_EQ(Texto(xml, "dhRecbto"), "2026-12-12T10:31:05" + Texto(xml, "dhEmi").substr(19));

    struct Caso {
        int cMsg;
        std::string xMsg;
        bool comMensagem;
    };
    // The pair is written whole or not at all, and never with an empty xMsg.
    for (const Caso& caso : {Caso{0, "", false}, Caso{5, "", false}, Caso{0, "Aviso \"A&B\"", true}}) {
        protocolo.cMsg = caso.cMsg;
        protocolo.xMsg = caso.xMsg;
        const std::string& comMsg = documento.Gerar();
        EXPECT_EQ(Existe(comMsg, "cMsg"), caso.comMensagem) << caso.cMsg;
        if (caso.comMensagem) {
            EXPECT_EQ(Texto(comMsg, "xMsg"), caso.xMsg);
        }
    }
}

// A protocol is wrapped around the document when its chNFe is the key of the present run and its
// digVal does not contradict the signature. If either fails, the plain NFe is written with an
// alert. Digests are compared when both sides have one, which is why a cleared signature or a
// protocol without digest still passes.
TEST(NFeWProtocolo, SoEmbrulhaOProtocoloDoProprioDocumento) {
    struct Caso {
        const char* descricao;
        // Applied after the protocol has been filled to match and before the final run, so each
        // case differs from a good document by one change.
        std::function<void(TNFe&)> mudar;
        const char* alerta;  // empty: wrapped, no alert
    };
    // The key cases alter one of its parts: number 605 instead of 604, another CNPJ, or another
    // emission type. The next run then builds a key that chNFe no longer equals, and reports XR08.
    // The digest case leaves the key alone and reports XR09.
    const Caso casos[] = {
        {"unchanged", [](TNFe&) {}, ""},
        {"another number", [](TNFe& nfe) { nfe.Ide.nNF = 605; }, "ID:XR08/PROTOCOLO/chNFe"},
        {"another issuer", [](TNFe& nfe) { nfe.Emit.CNPJCPF = "78393592000146"; }, "ID:XR08/PROTOCOLO/chNFe"},
        {"another emission type", [](TNFe& nfe) { nfe.Ide.tpEmis = TpcnTipoEmissao::teNormal; },
         "ID:XR08/PROTOCOLO/chNFe"},
        {"signed again", [](TNFe& nfe) { nfe.signature.DigestValue = "outro digest="; }, "ID:XR09/PROTOCOLO/digVal"},
        {"signature cleared before signing again", [](TNFe& nfe) { nfe.signature.Clear(); }, ""},
        {"protocol without digest", [](TNFe& nfe) { nfe.procNFe.digVal.clear(); }, ""},
    };
    for (const Caso& caso : casos) {
        TDocumento documento;
        PreencherNFCe(documento.nfe);
        // The first run has to come before signing and before ChaveNFe is read, because it is the
        // run that puts the key and the Id in the model.
        documento.Gerar();
        Assinar(documento.nfe);
        TProcNFe& protocolo = documento.nfe.procNFe;
        protocolo.chNFe = documento.escritor.ChaveNFe();
        protocolo.verAplic = "SP_NFCE_PL_009_V400";
        protocolo.dhRecbto = TDateTime::Encode(2026, 12, 12, 10, 31, 5);
        protocolo.nProt = "135260000000001";
        protocolo.digVal = documento.nfe.signature.DigestValue;
        protocolo.cStat = 100;
        protocolo.xMotivo = "Autorizado o uso da NF-e";
        caso.mudar(documento.nfe);
        const std::string& xml = documento.Gerar();
        // The cast to string_view compares the content; alerta is a plain pointer, which is never
        // null here, even in the cases without an alert.
        const bool embrulhado = std::string_view(caso.alerta).empty();
        EXPECT_EQ(xml.rfind("<nfeProc ", 0) == 0, embrulhado) << caso.descricao;
        EXPECT_EQ(Existe(xml, "protNFe"), embrulhado) << caso.descricao;
        if (embrulhado) {
            // The streamed message is evaluated just when the expectation fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(documento.Alertas().empty()) << caso.descricao << ": " << documento.Alertas().front();
            // The processed form carries a signature: the unsigned text has none to validate.
            if (!documento.nfe.signature.DigestValue.empty()) {
                EXPECT_EQ(ValidarProcNFe400(xml), "") << caso.descricao;
            }
        } else {
            EXPECT_EQ(xml.rfind("<NFe xmlns=", 0), 0u) << caso.descricao;
            EXPECT_TRUE(AlgumAlertaCom(documento.Alertas(), caso.alerta)) << caso.descricao;
        }
    }
}

// Without a protocol NFe is the root and has to declare the namespace itself.
TEST(NFeWProtocolo, SemProtocoloComecaPeloNFe) {
    const auto documento = NFCeCompleta();
    EXPECT_EQ(documento->escritor.Gerador.ArquivoFormatoXML.rfind("<NFe xmlns=", 0), 0u);
}

// This link has no "?p=", so it is written raw inside CDATA and its "&" stays as it is. The same
// model is then written as 3.10, where urlChave is left out although it is still filled.
TEST(NFeWSuplementar, QrCodeSemParametroPVaiEmCDATAEUrlChaveSoDesde400) {
    TDocumento documento;
    PreencherNFCe(documento.nfe);
    documento.nfe.infNFeSupl.qrCode = "https://nfce.exemplo/qrcode?chNFe=1&nVersao=100&" + std::string(80, 'x');
    documento.nfe.infNFeSupl.urlChave = "https://nfce.exemplo/consulta";
    const std::string& xml = documento.Gerar();
    EXPECT_NE(xml.find("<qrCode><![CDATA[" + documento.nfe.infNFeSupl.qrCode + "]]></qrCode>"), std::string::npos);
    EXPECT_EQ(Filhos(xml, "infNFeSupl"), (Nomes{"qrCode", "urlChave"}));

    documento.nfe.infNFe.Versao = 3.1;
    EXPECT_EQ(Filhos(documento.Gerar(), "infNFeSupl"), Nomes{"qrCode"});

    // Wrapped, a 590-character text passes the 600 limit.
    documento.nfe.infNFeSupl.qrCode = std::string(590, 'q');
    // The CDATA marks add 12 characters, 9 in front and 3 behind, so 590 become 602. The limit
    // counts the text as written, not as held in the model.
    documento.Gerar();
    EXPECT_TRUE(AlgumAlertaCom(documento.Alertas(), "ID:ZX02/qrCode"));
}

// Each case writes hostile characters into the four fields and reads them back through a parser.
// The result must equal the model's value, apart from control characters, which come back as
// blanks.
TEST(NFeWSuplementar, CamposNaoFiltradosSaemBemFormadosEVoltamComoEram) {
    // Values as a document read back may hold them: the reader decoded "&amp;" into "&".
    struct Caso {
        std::string qrCode, urlChave, digest, certificado;
        std::string urlEscrita;  // urlChave as it reads back from the output
    };
    // Holds "?p=", so QR codes built on it are written with escapes instead of CDATA.
    const std::string p = "https://nfce.exemplo/qrcode?p=35|2|2|1|";
    // clang-format off
    const Caso casos[] = {
        {p + "A&B<C>\"'" + std::string(80, 'x'), "https://nfce.exemplo/consulta?a=1&b=2", "d&<>", "c\"'",
         "https://nfce.exemplo/consulta?a=1&b=2"},
        // Without "?p=" the QR code goes in CDATA, split where it holds "]]>".
        {"https://nfce.exemplo/qrcode?chNFe=1&x=]]>&y=]]]>" + std::string(80, 'x'), "https://nfce.exemplo/<c>",
         "AAAA", "BBBB", "https://nfce.exemplo/<c>"},
        // A control character XML cannot carry becomes a blank.
        {p + "x\x01" + std::string(80, 'x'), "https://nfce.exemplo/\x02" "c", "AAAA", "BB\x1F" "BB",
         "https://nfce.exemplo/ c"},
    };
    // clang-format on
    for (const Caso& caso : casos) {
        TDocumento documento;
        PreencherNFCe(documento.nfe);
        Assinar(documento.nfe);
        documento.nfe.infNFeSupl.qrCode = caso.qrCode;
        documento.nfe.infNFeSupl.urlChave = caso.urlChave;
        documento.nfe.signature.DigestValue = caso.digest;
        documento.nfe.signature.X509Certificate = caso.certificado;
        const std::string& xml = documento.Gerar();
        // Reading one group first proves that the whole text parses. If it does not, the test
        // stops here and prints the XML, instead of failing in each comparison below.
        ASSERT_NO_THROW(Texto(xml, "infNFeSupl")) << xml;
        // What the reader should get back: the same text with \x01 turned into a blank. That
        // character occurs just in the last case, so for the others this is a plain copy.
        std::string qrCodeLido = caso.qrCode;
        for (char& c : qrCodeLido)
            if (c == '\x01') c = ' ';
        EXPECT_EQ(Texto(xml, "qrCode"), qrCodeLido);
        EXPECT_EQ(Texto(xml, "urlChave"), caso.urlEscrita);
        EXPECT_EQ(Texto(xml, "DigestValue"), caso.digest);
        EXPECT_EQ(Texto(xml, "X509Certificate"), ReplaceAll(caso.certificado, "\x1F", " "));
        // Neither an escaped "&" nor a replaced control character counts as a fault in the link,
        // so no alert may name it.
        EXPECT_FALSE(AlgumAlertaCom(documento.Alertas(), "urlChave")) << caso.urlChave;
    }
}

// Covers each option with the signature states that matter to it. taSempre writes the element even
// without a signature, taNunca drops it even when there is one, and the two conditional options
// are opposites of each other.
TEST(NFeWAssinatura, OpcaoDecideSeOElementoEEscrito) {
    struct Caso {
        TpcnTagAssinatura opcao;
        bool assinada;
        bool escrita;
    };
    for (const Caso& caso :
         {Caso{TpcnTagAssinatura::taSomenteSeAssinada, false, false},
          Caso{TpcnTagAssinatura::taSomenteSeAssinada, true, true}, Caso{TpcnTagAssinatura::taSempre, false, true},
          Caso{TpcnTagAssinatura::taNunca, true, false}, Caso{TpcnTagAssinatura::taSomenteParaNaoAssinada, false, true},
          Caso{TpcnTagAssinatura::taSomenteParaNaoAssinada, true, false}}) {
        TDocumento documento;
        PreencherNFCe(documento.nfe);
        if (caso.assinada) Assinar(documento.nfe);
        documento.escritor.Opcoes.GerarTagAssinatura = caso.opcao;
        const std::string& xml = documento.Gerar();
        EXPECT_EQ(Existe(xml, "Signature"), caso.escrita) << static_cast<int>(caso.opcao) << caso.assinada;
        if (caso.escrita) {
            // The reference must be "#" followed by the Id of infNFe. This is also checked for
            // documents that were never signed, so the writer itself has to supply it.
            EXPECT_NE(xml.find("URI=\"#" + documento.nfe.infNFe.ID + "\""), std::string::npos);
        }
    }
}

TEST(NFeWGrupos, DestinatarioEPagamentoPorModeloEVersao) {
    struct Caso {
        int modelo;
        double versao;
        bool dest;
        int pag;
    };
    for (const Caso& caso :
         {Caso{65, 4.0, false, 1}, Caso{55, 4.0, true, 1}, Caso{65, 3.1, false, 2}, Caso{55, 3.1, true, 0}}) {
        TDocumento documento;
        PreencherNFCe(documento.nfe);
        // An empty recipient leaves the choice to the model: 55 still writes dest, 65 omits it.
        documento.nfe.Dest = TDest{};
        documento.nfe.Ide.modelo = caso.modelo;
        documento.nfe.infNFe.Versao = caso.versao;
        const std::string& xml = documento.Gerar();
        EXPECT_EQ(Existe(xml, "dest"), caso.dest) << caso.modelo << " " << caso.versao;
        // 4.00: one pag around the two payments; 3.10: one pag per payment.
        EXPECT_EQ(Contar(xml, "pag"), caso.pag) << caso.modelo << " " << caso.versao;
    }
}

// After signing only the QR-code group and the signature change: writing just what follows
// infNFe gives the very text and alerts of a whole run, indented or not, with or without an
// earlier QR-code group and signature in the text it continues.
TEST(NFeWAposInfNFe, ContinuarAposAssinarDaOTextoDeUmaExecucaoInteira) {
    for (const bool identar : {false, true})
        for (const bool jaAssinada : {false, true}) {
            SCOPED_TRACE(std::to_string(identar) + std::to_string(jaAssinada));
            TDocumento documento;
            PreencherNFCe(documento.nfe);
            documento.escritor.Gerador.Opcoes.IdentarXML = identar;
            // Two runs are needed here: the signature goes into the first and the QR-code group is
            // added for the second, so the text to be continued already holds both old groups,
            // which must be replaced and not repeated.
            if (jaAssinada) {
                Assinar(documento.nfe);
                documento.Gerar();
                PreencherQrCode(documento.nfe);
            }
            const std::string primeiro = documento.Gerar();
            // "</infNFe>" is 9 characters long, so the cut falls right behind the closing tag.
            // This is the part that continuing must leave byte for byte as it was.
            const std::string infNFe = primeiro.substr(0, primeiro.find("</infNFe>") + 9);

            Assinar(documento.nfe);
            // Written over what Assinar set, so that a Signature element left from the earlier run
            // would show up as a difference.
            documento.nfe.signature.DigestValue = "dGV4dG8gYXNzaW5hZG8gYWdvcmE=";
            PreencherQrCode(documento.nfe);
            documento.nfe.infNFeSupl.qrCode += std::string(600, 'x');  // too long: one alert
            // The optional tells whether the run could be continued at all; the bool inside is the
            // result that GerarXml would have returned.
            const std::optional<bool> continuado = documento.escritor.GerarXmlAposInfNFe();
            ASSERT_TRUE(continuado.has_value());
            const std::string texto = documento.escritor.Gerador.ArquivoFormatoXML;
            const std::vector<std::string> alertas = documento.Alertas();
            EXPECT_EQ(texto.substr(0, infNFe.size()), infNFe);

            // The reference is a fresh document with the same data, signature and supplementary
            // group, written in one whole run. No state of the first writer can reach it.
            TDocumento inteiro;
            PreencherNFCe(inteiro.nfe);
            inteiro.escritor.Gerador.Opcoes.IdentarXML = identar;
            inteiro.nfe.signature = documento.nfe.signature;
            inteiro.nfe.infNFeSupl = documento.nfe.infNFeSupl;
            // This call also produces the text and the alerts that the next two checks read, so it
            // has to come first.
            EXPECT_EQ(*continuado, inteiro.escritor.GerarXml());
            EXPECT_EQ(texto, inteiro.escritor.Gerador.ArquivoFormatoXML);
            EXPECT_EQ(alertas, inteiro.Alertas());
            EXPECT_TRUE(AlgumAlertaCom(alertas, "ID:ZX02/qrCode"));
        }
}

// A run that cannot be continued asks for a whole one: no run yet, or a protocol, which
// belongs to the document only while its digest is the signature's.
TEST(NFeWAposInfNFe, SemExecucaoOuComProtocoloNaoContinua) {
    TDocumento documento;
    PreencherNFCe(documento.nfe);
    // An empty optional means "not continued", which is different from a run that finished with
    // alerts and returned false.
    EXPECT_FALSE(documento.escritor.GerarXmlAposInfNFe().has_value());

    documento.Gerar();
    // The protocol number alone is enough to refuse, even with the other protocol fields unset.
    documento.nfe.procNFe.nProt = "135260000000001";
    // Has to be a copy: a reference would compare the generator's text with itself and could not
    // show a change.
    const std::string antes = documento.escritor.Gerador.ArquivoFormatoXML;
    EXPECT_FALSE(documento.escritor.GerarXmlAposInfNFe().has_value());
    EXPECT_EQ(documento.escritor.Gerador.ArquivoFormatoXML, antes);
}

TEST(NFeWGrupos, ExecucaoSeguinteNaoHerdaAlertas) {
    TDocumento documento;
    PreencherNFCe(documento.nfe);
    // An empty issuer name costs exactly one alert and turns the result to false. Once the name is
    // filled, the same writer must return true with an empty list.
    documento.nfe.Emit.xNome.clear();
    EXPECT_FALSE(documento.escritor.GerarXml());
    EXPECT_EQ(documento.Alertas().size(), 1u);
    documento.nfe.Emit.xNome = "Drogaria";
    EXPECT_TRUE(documento.escritor.GerarXml());
    EXPECT_TRUE(documento.Alertas().empty());
}

// For country 249 the given state, city and code are replaced by the fixed foreign values; for
// 1058 they pass through unchanged.
TEST(NFeWEndereco, PaisEstrangeiroViraExterior) {
    TDocumento documento;
    std::string xUF, xMun;
    int cMun = 0;
    documento.escritor.AjustarMunicipioUF(xUF, xMun, cMun, 249, "SP", "Sao Paulo", 3550308);
    EXPECT_EQ(std::tie(xUF, xMun, cMun), std::make_tuple(std::string("EX"), std::string("EXTERIOR"), 9999999));
    // The outputs still hold the foreign values from the call above, so this also shows that all
    // three are assigned again in the domestic case.
    documento.escritor.AjustarMunicipioUF(xUF, xMun, cMun, 1058, "SP", "Sao Paulo", 3550308);
    EXPECT_EQ(std::tie(xUF, xMun, cMun), std::make_tuple(std::string("SP"), std::string("Sao Paulo"), 3550308));
}

}  // namespace
}  // namespace zori::teste
