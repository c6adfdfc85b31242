// The mark's file read whole or not at all: any cut or changed byte of it, and the earlier
// form, read as no mark.
#include "app/cupom/inutilizacao/TextoDaMarca.h"

#include <gtest/gtest.h>

#include <string>

namespace quiravel::test {
namespace {

// The sample covers the root folder ".", a name with spaces and an unreadable entry. The root's
// two times differ by one nanosecond and are too large for a double to hold exactly, so rounding
// them or swapping them would show in the comparison.
TMarcaDasInutilizacoes MarcaDeTeste() {
    TMarcaDasInutilizacoes marca;
    marca.Registro =
        TRegistroDeReferencia{.Sequencial = 7, .Modelo = 65, .Serie = 1, .NumeroInicial = 15, .NumeroFinal = 25};
    marca.Pastas["."] = {.Estado = {.Modificacao = 1700000000123456789, .Mudanca = 1700000000123456790, .Inode = 12},
                         .ComSubpastas = true,
                         .Inutilizacoes = 0,
                         .DigestoDosNomes = DigestoDaMarca("")};
    // ComSubpastas is left at its default here, unlike in the root's entry. The digest is of the
    // two names, each ended by a line break, matching the count of 2.
    marca.Pastas["2026/12"] = {.Estado = {.Modificacao = 1700000000987654321, .Mudanca = 1700000001, .Inode = 13},
                               .Inutilizacoes = 2,
                               .DigestoDosNomes = DigestoDaMarca("a\nb\n")};
    marca.Pastas["pasta com espaços"] = {.Estado = {.Modificacao = 5, .Mudanca = 6, .Inode = 7},
                                         .Inutilizacoes = 1,
                                         .DigestoDosNomes = DigestoDaMarca("c\n")};
    marca.Ilegiveis.insert("/programa/NFCE_INUT/2026/laco");
    return marca;
}

TEST(TextoDaMarca, AMarkIsReadBackAsWrittenAndNotAtAllOnceCutOrChanged) {
    const TMarcaDasInutilizacoes marca = MarcaDeTeste();
    const std::string texto = TextoDaMarca(marca);
    const TTextoDaMarcaLido lido = LerTextoDaMarca(texto);
    ASSERT_EQ(lido.Leitura, TLeituraDaMarca::Inteira) << texto;
    EXPECT_EQ(lido.Marca, marca);

    // Starts at 1 because an empty text is not damage: it reads as the earlier form. It stops one
    // short of the full size, so losing just the last byte must already make the mark unreadable.
    for (std::size_t tamanho = 1; tamanho < texto.size(); ++tamanho) {
        const TTextoDaMarcaLido cortado = LerTextoDaMarca(texto.substr(0, tamanho));
        EXPECT_EQ(cortado.Leitura, TLeituraDaMarca::Ilegivel) << "cut at " << tamanho;
        EXPECT_EQ(cortado.Marca, TMarcaDasInutilizacoes{}) << "cut at " << tamanho;
    }
    for (std::size_t posicao = 0; posicao < texto.size(); ++posicao) {
        std::string alterado = texto;
        // A '1' becomes '2' and any other byte becomes '1', so every position really changes.
        alterado[posicao] = alterado[posicao] == '1' ? '2' : '1';
        // Asks only that the text is not taken as whole: a changed byte may make it unreadable or
        // make it look like another form.
        EXPECT_NE(LerTextoDaMarca(alterado).Leitura, TLeituraDaMarca::Inteira) << "byte " << posicao;
    }
    // A line added after the seal.
    EXPECT_EQ(LerTextoDaMarca(texto + "pasta 1 1 1 0 0 " + DigestoDaMarca("") + " 2027\n").Leitura,
              TLeituraDaMarca::Ilegivel);
}

// The earlier form has its own result, apart from Ilegivel, yet it too yields an empty mark, so
// nothing in it vouches for a folder.
TEST(TextoDaMarca, AMarkOfTheEarlierFormIsNoMarkAndNoDamage) {
    // Its mark of nothing was an empty file.
    for (const char* texto : {"registro 7 35261234\npasta 1700000000123456789 0 2026/12\n", ""}) {
        const TTextoDaMarcaLido lido = LerTextoDaMarca(texto);
        EXPECT_EQ(lido.Leitura, TLeituraDaMarca::DeFormaAnterior) << texto;
        EXPECT_EQ(lido.Marca, TMarcaDasInutilizacoes{}) << texto;
    }
}

TEST(TextoDaMarca, ANameNoLineCanHoldIsLeftOut) {
    TMarcaDasInutilizacoes marca = MarcaDeTeste();
    // A line break inside a name would split its entry over two lines of the text. Both the folder
    // and the unreadable entry added here must be dropped in writing, while the rest still reads
    // as whole and equals the sample without them.
    marca.Pastas["2026/com\nquebra"] = {.Estado = {.Modificacao = 1}, .DigestoDosNomes = DigestoDaMarca("")};
    marca.Ilegiveis.insert("/programa/NFCE_INUT/com\nquebra");

    const TTextoDaMarcaLido lido = LerTextoDaMarca(TextoDaMarca(marca));

    ASSERT_EQ(lido.Leitura, TLeituraDaMarca::Inteira);
    EXPECT_EQ(lido.Marca, MarcaDeTeste());
}

}  // namespace
}  // namespace quiravel::test
