// The parties and places: emitter, recipient, pick-up and delivery places, authorised readers.
#include <gtest/gtest.h>

#include <tuple>

#include "NFeWFixture.h"

namespace zori::teste {
namespace {

using Nomes = std::vector<std::string>;

// NomeDoCaso converts these values to an index into kDocumentos, so the order here and the order
// of that array must stay the same.
enum class Documento { CPF, CNPJ, Estrangeiro, Nenhum };

using CasoDest = std::tuple<Documento, TpcnTipoAmbiente, TpcnindIEDest>;

class DestinatarioDaNFCe : public testing::TestWithParam<CasoDest> {};

// An NFC-e's recipient: the document kind decides the first field (or the whole group), the
// environment the name, the IE indicator whether the IE follows it.
TEST_P(DestinatarioDaNFCe, CamposEscritos) {
    const auto [documento, tpAmb, indIEDest] = GetParam();
    TDocumento doc;
    PreencherNFCe(doc.nfe);
    doc.nfe.Ide.tpAmb = tpAmb;
    TDest& dest = doc.nfe.Dest;
    // Clears the recipient the fixture filled in. Without this, its document number would survive
    // into the Nenhum cases and the group would be written.
    dest = TDest{};
    dest.xNome = "Cliente Fiel";
    dest.indIEDest = indIEDest;
    // Only the taxpayer gets a state registration, and with punctuation, so that the check further
    // down can see it reduced to digits.
    dest.IE = indIEDest == TpcnindIEDest::inContribuinte ? "110.042.490.114" : "";
    if (documento == Documento::CPF) dest.CNPJCPF = "12345678909";
    if (documento == Documento::CNPJ) dest.CNPJCPF = "11222333000181";
    if (documento == Documento::Estrangeiro) {
        dest.idEstrangeiro = "AB123456";
        dest.EnderDest.xLgr = "Av. Corrientes";
        dest.EnderDest.nro = "1200";
        dest.EnderDest.xBairro = "San Nicolas";
        // The city code and state are deliberately those of a Brazilian address. The output must
        // replace them with 9999999, EXTERIOR and EX, which would prove nothing if the input
        // already held those values.
        dest.EnderDest.cMun = 3550308;
        dest.EnderDest.xMun = "Buenos Aires";
        dest.EnderDest.UF = "SP";
        dest.EnderDest.cPais = 639;
        dest.EnderDest.xPais = "ARGENTINA";
    }
    const std::string& xml = doc.Gerar();
    // The name is set in these cases too, so a name without any document must not be enough to
    // produce the group.
    if (documento == Documento::Nenhum) {
        EXPECT_FALSE(Existe(xml, "dest"));
        return;
    }
    Nomes esperados = {documento == Documento::CPF    ? "CPF"
                       : documento == Documento::CNPJ ? "CNPJ"
                                                      : "idEstrangeiro",
                       "xNome"};
    // Only the foreign case fills in an address, and its place is between the name and the IE
    // indicator; the order of these pushes is the order expected in the XML.
    if (documento == Documento::Estrangeiro) esperados.push_back("enderDest");
    esperados.push_back("indIEDest");
    if (indIEDest == TpcnindIEDest::inContribuinte) esperados.push_back("IE");
    EXPECT_EQ(Filhos(xml, "dest"), esperados);
    // Occurrence 1 is the recipient, since the emitter's name comes first at 0. The same index is
    // used for IE, cMun, xMun and UF below.
    EXPECT_EQ(Texto(xml, "xNome", 1), tpAmb == TpcnTipoAmbiente::taHomologacao
                                          ? "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"
                                          : "Cliente Fiel");
    EXPECT_EQ(Texto(xml, "indIEDest"), indIEDestToStr(indIEDest));
    if (indIEDest == TpcnindIEDest::inContribuinte) {
        EXPECT_EQ(Texto(xml, "IE", 1), "110042490114");
    }
    if (documento == Documento::Estrangeiro) {
        EXPECT_EQ(Filhos(xml, "enderDest"), (Nomes{"xLgr", "nro", "xBairro", "cMun", "xMun", "UF", "cPais", "xPais"}));
        EXPECT_EQ(Texto(xml, "cMun", 1), "9999999");
        EXPECT_EQ(Texto(xml, "xMun", 1), "EXTERIOR");
        EXPECT_EQ(Texto(xml, "UF", 1), "EX");
    }
}

// "CPF_tpAmb2_indIEDest9"
std::string NomeDoCaso(const testing::TestParamInfo<CasoDest>& info) {
    // Indexed by the numeric value of the enum, so the entries must follow its declaration order.
    static const char* const kDocumentos[] = {"CPF", "CNPJ", "Estrangeiro", "Nenhum"};
    const auto [documento, tpAmb, indIEDest] = info.param;
    return std::string(kDocumentos[static_cast<int>(documento)]) + "_tpAmb" + TpAmbToStr(tpAmb) + "_indIEDest" +
           indIEDestToStr(indIEDest);
}

// Four document kinds, two environments and three indicators give 24 cases, each run as its own
// test.
INSTANTIATE_TEST_SUITE_P(
    Matriz, DestinatarioDaNFCe,
    testing::Combine(testing::Values(Documento::CPF, Documento::CNPJ, Documento::Estrangeiro, Documento::Nenhum),
                     testing::Values(TpcnTipoAmbiente::taHomologacao, TpcnTipoAmbiente::taProducao),
                     testing::Values(TpcnindIEDest::inContribuinte, TpcnindIEDest::inIsento,
                                     TpcnindIEDest::inNaoContribuinte)),
    NomeDoCaso);

TEST(NFeWDest, NomeVazioEmProducaoNFCeOmiteNFeAlerta) {
    for (const int modelo : {65, 55}) {
        TDocumento doc;
        PreencherNFCe(doc.nfe);
        doc.nfe.Ide.modelo = modelo;
        // Production is needed because in homologation the NFC-e's name is replaced by a fixed
        // text, which would hide the empty one.
        doc.nfe.Ide.tpAmb = TpcnTipoAmbiente::taProducao;
        doc.nfe.Dest.xNome.clear();
        const std::string& xml = doc.Gerar();
        const Nomes filhos = Filhos(xml, "dest");
        // Looks for the tag in the child list rather than reading its text, so an xNome that is
        // present but empty still counts as written.
        const bool temNome = std::find(filhos.begin(), filhos.end(), "xNome") != filhos.end();
        EXPECT_EQ(temNome, modelo == 55);
        // The NF-e also asks for the recipient's address, which this one lacks.
        EXPECT_EQ(doc.Alertas().empty(), modelo == 65) << modelo;
    }
}

TEST(NFeWDest, AntesDe310SemIndicadorEContribuinteNoModelo) {
    TDocumento doc;
    PreencherNFCe(doc.nfe);
    // Before 3.10 the indicator is absent from the XML, yet the recipient object must hold
    // inContribuinte after generation, so Gerar also updates the document here.
    doc.nfe.infNFe.Versao = 3.0;
    doc.nfe.Dest.IE = "ISENTO";
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Filhos(xml, "dest"), (Nomes{"CPF", "xNome", "IE"}));
    EXPECT_EQ(doc.nfe.Dest.indIEDest, TpcnindIEDest::inContribuinte);
}

TEST(NFeWEmit, IEEmDigitosEConferenciaOpcional) {
    TDocumento doc;
    PreencherNFCe(doc.nfe);
    doc.escritor.Opcoes.ValidarInscricoes = true;
    EXPECT_EQ(Texto(doc.Gerar(), "IE"), "110042490114");
    EXPECT_TRUE(doc.Alertas().empty());

    doc.nfe.Emit.IE = "110.042.490.115";
    doc.Gerar();
    EXPECT_EQ(doc.Alertas(), Nomes{"TAG:<emit> ID:C17/IE(Inscrição Estadual) - Conteúdo inválido."});
    // An empty registration must be reported as a missing value rather than as invalid content.
    // Only the last alert is compared here.
    doc.nfe.Emit.IE.clear();
    doc.Gerar();
    EXPECT_NE(doc.Alertas().back().find("ID:C17/IE(Inscrição Estadual) - Nenhum valor informado"), std::string::npos);
}

TEST(NFeWLocais, RetiradaEEntregaComOsMesmosCampos) {
    TDocumento doc;
    PreencherNFCe(doc.nfe);
    // The casts give both elements the same pointer type, which a braced list in a range-for
    // needs. The pointers lead to the document's own places, so the loop fills them directly.
    for (TLocalNFe* local : {static_cast<TLocalNFe*>(&doc.nfe.Retirada), static_cast<TLocalNFe*>(&doc.nfe.Entrega)}) {
        local->CNPJCPF = "11222333000181";
        local->xLgr = "Rua do Deposito";
        local->nro = "5";
        local->xBairro = "Bras";
        local->cMun = 3550308;
        local->xMun = "Sao Paulo";
        local->UF = "SP";
        local->cPais = 1058;
        local->IE = "ISENTO";
    }
    const std::string& xml = doc.Gerar();
    // Fields left unset, such as the country name, must not appear, and both places must give
    // exactly the same list.
    const Nomes campos = {"CNPJ", "xLgr", "nro", "xBairro", "cMun", "xMun", "UF", "cPais", "IE"};
    EXPECT_EQ(Filhos(xml, "retirada"), campos);
    EXPECT_EQ(Filhos(xml, "entrega"), campos);
    // Counting from zero, retirada is the fourth child of infNFe.
    EXPECT_EQ(Filhos(xml, "infNFe")[3], "retirada");
    EXPECT_TRUE(doc.Alertas().empty());
}

TEST(NFeWAutXML, OnzeLeitoresTodosEscritosComAlerta) {
    TDocumento doc;
    PreencherNFCe(doc.nfe);
    // One more than the maximum of 10. The extra reader is still written, and the excess is
    // reported once for the whole list.
    for (int i = 0; i < 11; ++i) doc.nfe.autXML.New().CNPJCPF = "12345678909";
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Contar(xml, "autXML"), 11);
    // The frame's tags stay out of the alert path.
    EXPECT_EQ(doc.Alertas(),
              Nomes{"TAG: ID:G50/autXML() - Número de ocorrências maior que o máximo permitido - Máximo 10."});
}

}  // namespace
}  // namespace zori::teste
