// Number voiding: the identifier and the request as written, and the service against the
// authority double, with the processed voiding it leaves.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/FileReading.h"
#include "platform/StrUtils.h"
#include "tests/webservices/ServicosComAutoridade.h"
#include "webservices/servicos/NFeInutilizacao.h"

namespace zori {
namespace {

constexpr std::string_view kCNPJ = "11222333000181";

// clang-format off
TEST(InutNFe, TheIdentifierIsMadeOfTheRangesFields) {
    struct Caso {
        std::string_view nome;
        int cUF, ano;
        std::string cnpj;
        std::string id, emitente;
    };
    // "ID", state, year, issuer in 14 digits, model, series, first and last number.
    const std::string faixa = "65" "001" "000000123" "000000123";
    // Both forms of the year end as 24. The punctuated CPF is reduced to its digits and padded
    // with three zeros to fill the 14 places of the identifier, while the XML element keeps the
    // eleven digits. The same eleven digits go in a CPF element for state 51 and in a CNPJ element
    // for state 35.
    const Caso casos[] = {
        {"four-digit year", 35, 2024, std::string(kCNPJ), "ID35" "24" "11222333000181" + faixa, "<CNPJ>11222333000181</CNPJ>"},
        {"two-digit year", 35, 24, std::string(kCNPJ), "ID35" "24" "11222333000181" + faixa, "<CNPJ>11222333000181</CNPJ>"},
        {"a CPF in Mato Grosso", 51, 2024, "123.456.789-09", "ID51" "24" "00012345678909" + faixa, "<CPF>12345678909</CPF>"},
        {"eleven digits elsewhere", 35, 2024, "12345678909", "ID35" "24" "00012345678909" + faixa,
         "<CNPJ>12345678909</CNPJ>"},
    };
    for (const Caso& caso : casos) {
        TinutNFe pedido;
        pedido.cUF = caso.cUF;
        pedido.ano = caso.ano;
        pedido.CNPJ = caso.cnpj;
        pedido.modelo = 65;
        pedido.serie = 1;
        pedido.nNFIni = 123;
        pedido.nNFFin = 123;
        pedido.Versao = "4.00";
        // GerarXML also fills IDInutilizacao, so the identifier can be compared only after this
        // call.
        const std::string xml = pedido.GerarXML();
        EXPECT_EQ(pedido.IDInutilizacao, caso.id) << caso.nome;
        // 2 for the prefix, 2 state, 2 year, 14 issuer, 2 model, 3 series and 9 for each number:
        // 43.
        EXPECT_EQ(pedido.IDInutilizacao.size(), 43u) << caso.nome;
        // Searching from ano through to mod also pins the issuer element's place between them.
        EXPECT_NE(xml.find("<ano>24</ano>" + caso.emitente + "<mod>"), std::string::npos) << caso.nome << "\n" << xml;
    }

    TinutNFe pedido;
    pedido.tpAmb = TpcnTipoAmbiente::taHomologacao;
    pedido.cUF = 35;
    pedido.ano = 2024;
    pedido.CNPJ = kCNPJ;
    pedido.modelo = 65;
    pedido.serie = 1;
    pedido.nNFIni = 123;
    pedido.nNFFin = 123;
    pedido.xJust = "FALHA & <ERRO> NO ENVIO";
    pedido.Versao = "4.00";
    // Padding belongs to the identifier alone: series 1 is 001 there and plain 1 in serie, and 123
    // is 000000123 there and 123 in nNFIni. The markup characters of the justification come out
    // escaped.
    EXPECT_EQ(pedido.GerarXML(),
              "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut "
              "Id=\"ID35" "24" "11222333000181" "65" "001" "000000123" "000000123\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>"
              "<cUF>35</cUF><ano>24</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie><nNFIni>123</nNFIni>"
              "<nNFFin>123</nNFFin><xJust>FALHA &amp; &lt;ERRO&gt; NO ENVIO</xJust></infInut></inutNFe>");
    // The file name is the identifier without its two leading letters, plus a suffix.
    EXPECT_EQ(pedido.ObterNomeArquivo(), "35" "24" "11222333000181" "65" "001" "000000123" "000000123" "-ped-inu.xml");
}
// clang-format on

class NFeInutilizacaoTest : public test::ServicosComAutoridade {
protected:
    TNFeInutilizacao inutilizacao{c.nfe};

    NFeInutilizacaoTest() {
        inutilizacao.SetCNPJ(kCNPJ);
        inutilizacao.SetModelo(65);
        inutilizacao.SetSerie(1);
        // The year is taken from the current date in São Paulo, so the request does not age with
        // the test.
        inutilizacao.SetAno(std::stoi(test::DataHoraSP().substr(0, 4)));
        // First and last are equal, a range of one number; the last step of the voiding test
        // widens it to 41.
        inutilizacao.SetNumeroInicial(40);
        inutilizacao.SetNumeroFinal(40);
        inutilizacao.SetJustificativa("PROBLEMAS TECNICOS DURANTE O ENVIO");
    }
};

TEST_F(NFeInutilizacaoTest, AVoidedRangeLeavesItsProcessedVoidingAndTheSameRangeAgainToo) {
    ASSERT_TRUE(inutilizacao.Executar()) << inutilizacao.Msg();
    EXPECT_EQ(inutilizacao.cStat(), 102);
    EXPECT_EQ(inutilizacao.Protocolo().size(), 15u);
    EXPECT_EQ(inutilizacao.ID().size(), 43u);
    EXPECT_TRUE(test::ValidoContra(inutilizacao.DadosMsg(), "inutNFe_v4.00.xsd"));
    // The signature is checked here in the bare request and again below inside ProcInutNFe, so
    // wrapping the request must not disturb what was signed.
    EXPECT_TRUE(Xmlsec1Verifica(inutilizacao.DadosMsg(), "infInut"));

    // Kept as the reference text: the saved file is compared with it now and again after the
    // refusal.
    const std::string processada = inutilizacao.XML_ProcInutNFe();
    EXPECT_TRUE(processada.starts_with(std::string(kDeclaracaoUTF8) + "<ProcInutNFe versao=\"4.00\""));
    // The search starts at 1 to step over the declaration at position 0; a second one carried in
    // with the request or the answer would be found.
    EXPECT_EQ(processada.find("<?xml", 1), std::string::npos) << "one declaration";
    EXPECT_TRUE(test::ValidoContra(processada, "procInutNFe_v4.00.xsd"));
    EXPECT_TRUE(Xmlsec1Verifica(processada, "infInut"));
    const std::filesystem::path arquivo = inutilizacao.NomeArquivo();
    EXPECT_EQ(arquivo.filename().string(), inutilizacao.ID().substr(2) + "-procInutNFe.xml");
    EXPECT_EQ(zori::ReadFileBytes(arquivo), processada);

    // Read back, the processed voiding gives what the answer gave.
    TRetInutNFe lida;
    lida.XmlRetorno = processada;
    ASSERT_TRUE(lida.LerXml()) << lida.Erro();
    EXPECT_EQ(lida.cStat, 102);
    EXPECT_EQ(lida.nProt, inutilizacao.Protocolo());
    // The answer's Id is built on the protocol number and is not the 43-character identifier of
    // the request.
    EXPECT_EQ(lida.Id, "ID" + inutilizacao.Protocolo());
    EXPECT_EQ(lida.nNFIni, 40);
    EXPECT_EQ(lida.nNFFin, 40);
    TinutNFe pedido;
    // LerXML is given the path, where TRetInutNFe above was given the text. One read fills the
    // request, its signature and the nested RetInutNFe.
    ASSERT_TRUE(pedido.LerXML(arquivo.string()));
    EXPECT_EQ(pedido.IDInutilizacao, inutilizacao.ID());
    EXPECT_EQ(pedido.xJust, "PROBLEMAS TECNICOS DURANTE O ENVIO");
    EXPECT_FALSE(pedido.signature.SignatureValue.empty());
    EXPECT_EQ(pedido.RetInutNFe.nProt, inutilizacao.Protocolo());
    EXPECT_EQ(pedido.RetInutNFe.xJust, "PROBLEMAS TECNICOS DURANTE O ENVIO");

    // The same range again: refused, yet its processed voiding is made; the accepted one
    // saved under the same name stays as it was.
    const auto conteudo = [&arquivo] { return ReadFileBytes(arquivo); };
    EXPECT_FALSE(inutilizacao.Executar());
    EXPECT_EQ(inutilizacao.cStat(), 563);
    EXPECT_TRUE(test::ValidoContra(inutilizacao.XML_ProcInutNFe(), "procInutNFe_v4.00.xsd"));
    EXPECT_NE(inutilizacao.XML_ProcInutNFe().find("<cStat>563</cStat>"), std::string::npos);
    // The range is unchanged, so the file name is too; that is why the refusal could have
    // overwritten the accepted voiding.
    EXPECT_EQ(inutilizacao.NomeArquivo(), arquivo.string());
    EXPECT_EQ(conteudo(), processada);
    // Without an accepted voiding there, the refusal is saved as it came.
    std::filesystem::remove(arquivo);
    EXPECT_FALSE(inutilizacao.Executar());
    EXPECT_EQ(inutilizacao.cStat(), 563);
    EXPECT_EQ(conteudo(), inutilizacao.XML_ProcInutNFe());

    // A range holding another voided number: refused without a processed voiding.
    inutilizacao.SetNumeroFinal(41);
    // 40 to 41 is a different range that contains the voided 40, hence 256 and not 563.
    EXPECT_FALSE(inutilizacao.Executar());
    EXPECT_EQ(inutilizacao.cStat(), 256);
    // The document built for the previous refusal must be gone, or it would pass for the result of
    // this run.
    EXPECT_EQ(inutilizacao.XML_ProcInutNFe(), "");
}

TEST_F(NFeInutilizacaoTest, TheJustificationNeedsFifteenCharactersOnceTrimmed) {
    const std::string curta =
        "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 caracteres";
    const std::string vazia = "Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica";
    struct Caso {
        std::string valor, erro, guardada;
    };
    // Lengths are counted in characters after trimming. QUATORZE LET has 16 characters with its
    // blanks but 12 without. AÇÃO EXPLICADA has 14 characters in 16 UTF-8 bytes, so a count of
    // bytes would let it through. Blanks alone get the message for an empty value.
    const Caso casos[] = {
        {"   QUINZE LETRAS..   ", "(nada lançado)", "QUINZE LETRAS.."},
        {"  QUATORZE LET  ", curta, "QUATORZE LET"},
        {"AÇÃO EXPLICADA", curta, "AÇÃO EXPLICADA"},
        {"AÇÃO EXPLICADA!", "(nada lançado)", "AÇÃO EXPLICADA!"},
        {"   ", vazia, ""},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(test::ErroDe([&] { inutilizacao.SetJustificativa(caso.valor); }), caso.erro) << caso.valor;
        // The first call shows the error thrown. With this flag set, the same refusal does not
        // leave the setter, so the stored value can be read; it is reset so that the next case
        // throws again.
        c.tratarErros = true;
        inutilizacao.SetJustificativa(caso.valor);
        c.tratarErros = false;
        // The trimmed text is stored even when it is refused.
        EXPECT_EQ(inutilizacao.Justificativa(), caso.guardada);
    }
}

TEST_F(NFeInutilizacaoTest, AModelOtherThan55Or65IsRefusedBeforeAnythingIsBuilt) {
    inutilizacao.SetModelo(57);
    EXPECT_EQ(test::ErroDe([&] { inutilizacao.Executar(); }), "Modelo Inválido: 57");
    // The empty message shows that the model is checked before the request is generated, not
    // merely before it is sent.
    EXPECT_EQ(inutilizacao.DadosMsg(), "");
    EXPECT_TRUE(autoridade_->Pedidos().empty());
}

}  // namespace
}  // namespace zori
