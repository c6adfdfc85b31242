#include "collection/NotasFiscais.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "collection/TextoXMLDocumento.h"
#include "model/NFeW.h"
#include "tests/collection/ColecaoFixture.h"
#include "tests/collection/LeituraFixtures.h"

namespace zori {
namespace {

namespace fs = std::filesystem;
using teste::ColecaoNFCe;

// A coupon as the till stores it: accented texts, "&" and "<" in a product, a QR code in
// CDATA and a signature of its own (which the application drops before signing again).
std::string CupomArmazenado(int itens = 3) {
    std::string xml = test::NfceDeTeste(itens, true);
    xml = ReplaceAll(xml, "<xProd>MEDICAMENTO 2 ", "<xProd>POMADA &amp; GEL &lt;30G&gt; AÇÃO ");
    xml = ReplaceAll(xml, "</infNFe>",
                     "</infNFe><infNFeSupl><qrCode><![CDATA[https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" +
                         std::string(test::kChaveNfceTeste) +
                         "|2|2|1|ABCDEF]]></qrCode><urlChave>https://x</urlChave></infNFeSupl>"
                         "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#NFe" +
                         std::string(test::kChaveNfceTeste) +
                         "\"><DigestValue>AAAA</DigestValue></Reference></SignedInfo><SignatureValue>BBBB"
                         "</SignatureValue><KeyInfo><X509Data><X509Certificate>CCCC</X509Certificate></X509Data>"
                         "</KeyInfo></Signature>");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + xml;
}

int Executar(const std::string& comando) { return std::system((comando + " > /dev/null 2>&1").c_str()); }

TEST_F(ColecaoNFCe, TheLocalRoadOfAStoredCoupon) {
    ASSERT_TRUE(notas.LoadFromString(CupomArmazenado()));
    ASSERT_EQ(notas.Count(), 1u);
    NotaFiscal& nota = notas[0];
    TNFe& nfe = nota.NFe();
    EXPECT_EQ(nfe.Det[1].Prod.xProd, "POMADA & GEL <30G> AÇÃO 500MG CX 20 COMP");
    EXPECT_EQ(nfe.Emit.xNome, "FARMÁCIA TESTE LTDA");
    EXPECT_TRUE(nfe.infNFeSupl.qrCode.ends_with("|2|2|1|ABCDEF"));
    EXPECT_FALSE(nota.XMLAssinado().empty());  // the stored text carries a signature

    // The application's patch, then the road: drop the old signature, generate and sign
    // (with the QR code), validate, save under the key.
    nfe.signature.Clear();
    nfe.Ide.tpEmis = TpcnTipoEmissao::teOffLine;
    nfe.Ide.dhCont = TDateTime::Encode(2026, 12, 12, 10, 5, 0);
    nfe.Ide.xJust = "SEM CONEXAO COM A SEFAZ NO MOMENTO";
    notas.Assinar();
    EXPECT_EQ(nota.NumID().size(), 44u);
    EXPECT_EQ(nota.NumID()[34], '9');
    EXPECT_TRUE(nfe.infNFeSupl.qrCode.find("?p=" + nota.NumID() + "|2|2|12|30.00|") != std::string::npos)
        << nfe.infNFeSupl.qrCode;
    EXPECT_EQ(nfe.infNFeSupl.urlChave, "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
    EXPECT_EQ(nota.XMLAssinado(), nota.XMLOriginal());
    EXPECT_NE(nota.XMLOriginal().find("<infNFeSupl>"), std::string::npos);
    // The first item's description is replaced in the test environment; the second keeps
    // its escaped characters (accents removed by the configured writer options).
    EXPECT_NE(nota.XMLOriginal().find("<xProd>POMADA &amp; GEL &lt;30G&gt; ACAO 500MG"), std::string::npos);
    EXPECT_NO_THROW(notas.Validar()) << nota.ErroValidacaoCompleto();
    EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao();

    ASSERT_TRUE(notas.GravarXML());
    EXPECT_EQ(fs::path(nota.NomeArq).filename().string(), nota.NumID() + "-nfe.xml");
    ASSERT_TRUE(fs::exists(nota.NomeArq));
    EXPECT_EQ(teste::LerArquivoTexto(nota.NomeArq).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);

    // The independent verifier accepts the saved file; a changed byte makes it refuse.
    const std::string verificar = "xmlsec1 --verify --insecure --id-attr:Id infNFe ";
    EXPECT_EQ(Executar(verificar + nota.NomeArq), 0);
    const std::string alterado = (pasta.Path() / "alterado.xml").string();
    std::ofstream(alterado) << ReplaceAll(teste::LerArquivoTexto(nota.NomeArq), "<vNF>30.00</vNF>", "<vNF>31.00</vNF>");
    EXPECT_NE(Executar(verificar + alterado), 0);
}

}  // namespace
}  // namespace zori
