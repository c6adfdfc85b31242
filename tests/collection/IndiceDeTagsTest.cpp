/*
 * Holds the tag index, its position table and its closing-name filter to the answers of slow,
 * direct searches written here. ProcuraSimples is the reference for the index: a table of
 * hand-worked texts first proves the reference itself, then random texts compare it with three
 * indices that answer in different ways. The position table is compared with std::string::find,
 * and the filter with TemFechamento. The objects under test are reused from text to text, so
 * whatever an earlier text leaves behind shows up as a wrong answer.
 */
#include "collection/IndiceDeTags.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zori {
namespace {

constexpr std::size_t npos = std::string::npos;

// ---- Plain search: what each answer must be ---------------------------------------------------

std::string Maiusculo(std::string_view texto) {
    std::string saida(texto);
    // Only the ASCII letters change and each byte keeps its place, so an offset found in the copy
    // is valid in the original text: "<ação>" becomes "<AçãO>".
    for (char& c : saida)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return saida;
}

// Each "<![CDATA[" from the end of the section before, through the first "]]>" after it.
std::vector<std::pair<std::size_t, std::size_t>> SecoesCDATA(std::string_view texto) {
    std::vector<std::pair<std::size_t, std::size_t>> secoes;
    for (std::size_t de = 0;;) {
        const std::size_t inicio = texto.find("<![CDATA[", de);
        if (inicio == npos) return secoes;
        // The 9 skips the opener's own bytes, so the closer is looked for in the section's
        // content. A second opener met before that closer is content too, since the next search
        // starts at `de`.
        const std::size_t fim = texto.find("]]>", inicio + 9);
        // With no closer left ahead, no later opener could close either, so the list is complete.
        if (fim == npos) return secoes;
        de = fim + 3;
        secoes.push_back({inicio, de});
    }
}

bool DentroDeSecao(std::string_view texto, std::size_t p) {
    for (const auto& [inicio, fim] : SecoesCDATA(texto))
        if (p >= inicio && p < fim) return true;
    return false;
}

bool FormaDeTag(std::string_view tag) {
    // The size is tested first because front(), back() and size() - 2 need at least two bytes.
    // "<>" passes with nothing between its brackets, and "<A<B>" fails on the inner "<".
    return tag.size() >= 2 && tag.front() == '<' && tag.back() == '>' &&
           tag.substr(1, tag.size() - 2).find_first_of("<>") == npos;
}

// Only the text is folded, so the caller passes the tag in upper case; a tag holding a lower-case
// letter matches nothing. The answer is an offset into the text as given.
std::size_t ProcuraSimples(std::string_view texto, std::string_view tag, std::size_t de, std::size_t ate) {
    if (!FormaDeTag(tag)) return npos;
    const std::string maiusculo = Maiusculo(texto);
    // Matches come in rising order, so the first one that ends past `ate` ends the search. In
    // "x<a>y" with ate 3 the match is at 1 and ends at 4, which gives npos.
    for (std::size_t p = maiusculo.find(tag, de); p != npos && p + tag.size() <= ate; p = maiusculo.find(tag, p + 1))
        if (!DentroDeSecao(maiusculo, p)) return p;
    return npos;
}

// Whether the text holds "</" + nome followed by "<", ">", ":" or its end.
bool TemFechamento(std::string_view texto, std::string_view nome) {
    const std::string marca = "</" + std::string(nome);
    for (std::size_t p = texto.find(marca); p != npos; p = texto.find(marca, p + 1)) {
        const std::size_t depois = p + marca.size();
        // The end of the text is tested before texto[depois] is read. For the name "a", "</a:b>"
        // counts and "</ab>" does not.
        if (depois == texto.size() || std::string_view("<>:").find(texto[depois]) != npos) return true;
    }
    return false;
}

// ---- The index ---------------------------------------------------------------------------------

// The same index answering by reading the text only, by its table only, and by both in turn.
struct TTresIndices {
    // 1000 is more than the questions any test here asks of one index, 360 at the most, so the
    // first keeps reading the text. 0 starts with the table, and 2 makes the third question the
    // first one answered from it.
    std::array<TIndiceDeTags, 3> indices{TIndiceDeTags(1000), TIndiceDeTags(0), TIndiceDeTags(2)};
    void Definir(std::string_view texto) {
        for (TIndiceDeTags& indice : indices) indice.Definir(texto);
    }
};

// One search and its answer. The range is [de, ate) and a match must lie wholly inside it;
// `esperado` is a byte offset, or npos when nothing may be found.
struct TCasoDeBusca {
    const char* descricao;
    std::string_view texto;
    std::string_view tag;
    std::size_t de;
    std::size_t ate;  // npos: the text's end
    std::size_t esperado;
};

// Offsets count bytes from the text's start. In "<x><![CDATA[<a>]]><a>" the prefix takes 3, the
// opener 9, the hidden tag 3 and the closer 3, so the tag outside is at 18.
const TCasoDeBusca kCasos[] = {
    {"an opening tag", "<a>1</a>", "<A>", 0, npos, 0},
    {"a closing tag", "<a>1</a>", "</A>", 0, npos, 4},
    {"upper and mixed case in the text", "<nFe><NFE>", "<NFE>", 0, npos, 0},
    {"the next one past `de`", "<nFe><NFE>", "<NFE>", 1, npos, 5},
    {"a lower-case tag is never found", "<a>", "<a>", 0, npos, npos},
    {"a tag with its attribute text", "<det nItem=\"1\">", "<DET NITEM=\"1\">", 0, npos, 0},
    {"a tag with attributes is not the bare tag", "<a x='1'>", "<A>", 0, npos, npos},
    {"bytes past ASCII kept as they are", "<ação>", "<AçãO>", 0, npos, 0},
    {"inside a CDATA section", "<x><![CDATA[<a>]]><a>", "<A>", 0, npos, 18},
    {"only inside a CDATA section", "<![CDATA[<a>]]>", "<A>", 0, npos, npos},
    {"between two CDATA sections", "<![CDATA[<b>]]><b><![CDATA[<b>]]>", "<B>", 0, npos, 15},
    {"a CDATA opener never closed opens none", "<![CDATA[<a>", "<A>", 0, npos, 9},
    {"the section's own opener", "<![CDATA[>]]>", "<![CDATA[>", 0, npos, npos},
    {"a closer before any opener", "]]><a><![CDATA[x]]>", "<A>", 0, npos, 3},
    {"a \"<\" before the tag", "<<a>>", "<A>", 0, npos, 1},
    {"runs of \"<\"", "<<<a>", "<A>", 0, npos, 2},
    {"one of two adjacent", "<a><a>", "<A>", 1, npos, 3},
    {"a tag holding \"<\" is never found", "<a<b>", "<A<B>", 0, npos, npos},
    {"a text that is no tag is never found", "a>", "A>", 0, npos, npos},
    {"an unclosed tag", "<a", "<A>", 0, npos, npos},
    {"the empty tag", "x<>y", "<>", 0, npos, 1},
    {"a range ending where the tag ends", "x<a>y", "<A>", 0, 4, 1},
    {"a range ending inside the tag", "x<a>y", "<A>", 0, 3, npos},
    {"a range starting inside the tag", "x<a>y<a>", "<A>", 2, npos, 5},
    {"a range starting on the tag", "x<a>y", "<A>", 1, 4, 1},
    {"a tag at the text's end", "xy<a>", "<A>", 0, npos, 2},
    {"an empty range at the text's end", "<a>", "<A>", 3, 3, npos},
    {"an empty range on the tag", "<a>", "<A>", 0, 0, npos},
    {"the empty text", "", "<A>", 0, 0, npos},
    {"an absent tag", "<a><b></b></a>", "<C>", 0, npos, npos},
    {"a prefixed name", "<ns:a>1</ns:a>", "</NS:A>", 0, npos, 7},
};

TEST(IndiceDeTags, AnswersAsAPlainSearchOverATableOfTexts) {
    TTresIndices tres;
    for (const TCasoDeBusca& caso : kCasos) {
        const std::size_t ate = caso.ate == npos ? caso.texto.size() : caso.ate;
        // The reference is checked against the hand-worked answer first and stops the test if it
        // is wrong, since the generated test below has nothing else to compare with.
        ASSERT_EQ(ProcuraSimples(caso.texto, caso.tag, caso.de, ate), caso.esperado) << caso.descricao;
        tres.Definir(caso.texto);
        for (TIndiceDeTags& indice : tres.indices) {
            EXPECT_EQ(indice.Texto(), caso.texto) << caso.descricao;
            // Asked three times: the third answer of the mixed index comes from its table.
            for (int vez = 0; vez < 3; ++vez)
                EXPECT_EQ(indice.Procurar(caso.tag, caso.de, ate), caso.esperado) << caso.descricao << ", vez " << vez;
        }
    }
}

// Texts made at random from a fixed seed out of the pieces a tag search meets: tags of two
// names in both cases, attribute text, CDATA openers and closers, comments, stray "<" and ">",
// and bytes past ASCII. Every tag is asked over random ranges, the text's edges among them, of
// one index per answering mode kept from text to text.
TEST(IndiceDeTags, AnswersAsAPlainSearchOverGeneratedTexts) {
    static constexpr std::string_view kPedacos[] = {
        "<a>", "</a>", "<A>", "<ab>", "</AB>", "<b x='1'>", "<![CDATA[", "]]>", "<!-- ", " -->",
        "<",   ">",    "x",   "é",    "<a:b>", "</a:b>",    "<>",        " ",   "\r\n",
    };
    // Four of these have npos as their answer in any text: "<![CDATA[" and "<A" lack the final
    // ">", "<<A>" has a "<" inside, and "<a>" is in lower case.
    static constexpr std::string_view kTags[] = {"<A>", "</A>",   "<AB>",      "</AB>", "<B X='1'>", "<A:B>",
                                                 "<>",  "</A:B>", "<![CDATA[", "<A",    "<<A>",      "<a>"};
    std::mt19937 sorte(4104);
    // The standard fixes the sequence of mt19937 but not what its distributions return, so a plain
    // remainder gives the same texts with every library. `n` must not be zero.
    const auto sorteio = [&](std::size_t n) { return static_cast<std::size_t>(sorte() % n); };
    TTresIndices tres;
    int casos = 0;
    for (int rodada = 0; rodada < 60; ++rodada) {
        std::string texto;
        for (std::size_t n = sorteio(40); n > 0; --n) texto += kPedacos[sorteio(std::size(kPedacos))];
        tres.Definir(texto);
        for (int busca = 0; busca < 6; ++busca, ++casos) {
            const std::string_view tag = kTags[sorteio(std::size(kTags))];
            // The + 1 makes the text's end a possible start and keeps the divisor above zero for
            // an empty text. The same holds for the length, so de <= ate <= texto.size().
            std::size_t de = sorteio(texto.size() + 1);
            std::size_t ate = de + sorteio(texto.size() - de + 1);
            // The first search of each text covers all of it, so every text is asked at least once
            // without a random range cutting matches off.
            if (busca == 0) de = 0, ate = texto.size();
            const std::size_t esperado = ProcuraSimples(texto, tag, de, ate);
            for (TIndiceDeTags& indice : tres.indices)
                ASSERT_EQ(indice.Procurar(tag, de, ate), esperado)
                    << "\"" << texto << "\" " << tag << " [" << de << ", " << ate << ")";
        }
    }
    // 60 texts with 6 searches each. A loop that stopped running would otherwise pass without
    // comparing anything.
    EXPECT_EQ(casos, 360);
}

// ---- The position table -----------------------------------------------------------------------

// Every slice of one to three bytes of a text of two letters is a key, so keys occur
// overlapping and share positions; each is asked over random ranges.
TEST(PosicoesPorChave, AnswersAsAPlainSearchOverEveryShortSlice) {
    std::mt19937 sorte(4105);
    TPosicoesPorChave posicoes;
    for (int rodada = 0; rodada < 40; ++rodada) {
        std::string base;
        for (std::size_t n = sorte() % 30; n > 0; --n) base += "ab"[sorte() % 2];
        // Each position adds at most three keys, so this is an upper bound: four letters give 4 +
        // 3 + 2 = 9 slices, below 12.
        posicoes.Comecar(3 * base.size());
        for (std::size_t p = 0; p < base.size(); ++p)
            for (std::size_t tamanho = 1; tamanho <= 3 && p + tamanho <= base.size(); ++tamanho)
                posicoes.Acrescentar(base, p, tamanho);
        posicoes.Terminar();
        // "abba" is longer than any key added and "c" is not in the alphabet, so both must come
        // back as not found.
        for (const std::string_view chave : {"a", "b", "ab", "ba", "aa", "bab", "aaa", "abba", "c"}) {
            const std::size_t de = sorte() % (base.size() + 1);
            const std::size_t ate = de + sorte() % (base.size() - de + 1);
            // A four-byte slice is not a key, so the answer is npos even where the text holds it.
            std::size_t esperado = chave.size() <= 3 ? base.find(chave, de) : npos;
            // Later matches end further on, so when the first one passes `ate` there is none to
            // find.
            if (esperado != npos && esperado + chave.size() > ate) esperado = npos;
            EXPECT_EQ(posicoes.Primeira(base, chave, de, ate), esperado)
                << "\"" << base << "\" " << chave << " [" << de << ", " << ate << ")";
        }
    }
}

// A question is allowed before Comecar and Terminar have run, and the text alone, which does hold
// the key here, must not produce an answer.
TEST(PosicoesPorChave, FindsNothingBeforeItsFirstBuild) {
    const TPosicoesPorChave posicoes;
    EXPECT_EQ(posicoes.Primeira("<a>", "<a>", 0, 3), npos);
}

// ---- The closing-name filter ------------------------------------------------------------------

// Names hold no "<", ">" or ":"; "</a:b>" closes "a".
TEST(NomesDeFechamento, NeverDeniesAClosingTagTheTextHolds) {
    static constexpr std::string_view kPedacos[] = {"</a>", "</ab>", "</a:b>", "<a>", "</", "<",
                                                    ">",    ":",     "x",      "</b", "é",  "</nfe>"};
    // The empty name is one of the cases: "</" followed by ">", ":", "<" or the text's end closes
    // it.
    static constexpr std::string_view kNomes[] = {"a", "ab", "b", "nfe", "x", ""};
    std::mt19937 sorte(4106);
    TNomesDeFechamento nomes;
    for (int rodada = 0; rodada < 200; ++rodada) {
        std::string texto;
        for (std::size_t n = sorte() % 12; n > 0; --n) texto += kPedacos[sorte() % std::size(kPedacos)];
        nomes.Construir(texto);
        for (const std::string_view nome : kNomes) {
            // The promise goes one way. A yes for a name that is absent is allowed and not
            // checked; a no for one that is present fails.
            if (!TemFechamento(texto, nome)) continue;
            EXPECT_TRUE(nomes.PodeConter(nome)) << "\"" << texto << "\" " << nome;
        }
    }
}

TEST(NomesDeFechamento, KnowsTheNamesATextLacks) {
    TNomesDeFechamento nomes;
    nomes.Construir("<infNFe><ide>1</ide><det nItem=\"1\"><prod/></det></infNFe");
    // The last "</infNFe" has no ">", and the text's end closes the name instead.
    for (const std::string_view nome : {"ide", "det", "infNFe"}) EXPECT_TRUE(nomes.PodeConter(nome)) << nome;
    // "prod" appears only as "<prod/>", which closes nothing; "IDE" differs in case; "de" and
    // "infNFe2" are a part and an extension of names that are present, so only whole names count.
    for (const std::string_view nome : {"prod", "emit", "dest", "total", "IDE", "de", "infNFe2", "protNFe"})
        EXPECT_FALSE(nomes.PodeConter(nome)) << nome;
    // A text given later replaces the names of the one before.
    nomes.Construir("<emit></emit>");
    EXPECT_TRUE(nomes.PodeConter("emit"));
    EXPECT_FALSE(nomes.PodeConter("ide"));
    nomes.Construir("");
    EXPECT_FALSE(nomes.PodeConter("emit"));
}

}  // namespace
}  // namespace zori
