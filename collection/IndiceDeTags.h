#pragma once
// What the text reader learns of a text in one pass over it, so that the searches it repeats
// over that text are answered without reading it again: the names of its closing tags (a
// filter), and the positions of its "<...>" texts (an index). Neither checks that the text
// is well formed, and neither keeps a pointer into the caller's text.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/xml/SecaoCDATA.h"

namespace zori {

// The next closer (such as "-->") of a text at or after a position, for positions that only
// grow: a closer found, or found missing, answers every later question up to it, so each
// stretch of text is searched once however many openers come before one closer. The text
// must outlive it.
class TProximoFecho {
public:
    TProximoFecho(std::string_view texto, std::string_view fecho) : FTexto(texto), FFecho(fecho) {}
    // 0-based position of the first closer at or after `de`, npos when none.
    std::size_t APartirDe(std::size_t de) {
        if (!FProcurado || (FAchado != std::string_view::npos && FAchado < de)) {
            FAchado = FTexto.find(FFecho, de);
            FProcurado = true;
        }
        return FAchado;
    }

private:
    std::string_view FTexto, FFecho;
    bool FProcurado = false;
    std::size_t FAchado = std::string_view::npos;
};

// The names a text's closing tags carry, as a filter of 256 bits: a closing tag a text cannot
// hold is known absent without searching the text. A name here is the text from "</" up to
// the first "<", ">" or ":" after it, or up to the text's end.
class TNomesDeFechamento {
public:
    // Takes the names of `texto` in place of those taken before. One pass, linear in the text.
    void Construir(std::string_view texto);
    // True whenever the text last given holds "</" + nome followed by "<", ">", ":" or its end
    // (for a name holding none of those three); false only when it holds no such tag. A name
    // the text lacks may still be answered true.
    bool PodeConter(std::string_view nome) const;

private:
    std::array<std::uint64_t, 4> FBits{};  // two bits per name
};

// Every position of each distinct key (a slice of a base text), one ascending run per key,
// so the first occurrence of a key inside a range of the base is a hash lookup and a binary
// search. Buffers are kept from one build to the next.
//
// A build is Comecar, then Acrescentar for each key occurrence in ascending position order,
// then Terminar. Every call of one build, and Primeira after it, names the same base, which
// stays unchanged and shorter than 4 GiB.
class TPosicoesPorChave {
public:
    // Starts a new build of at most `chavesNoMaximo` occurrences.
    void Comecar(std::size_t chavesNoMaximo);
    // The occurrence of the key base[posicao, posicao + tamanho).
    void Acrescentar(std::string_view base, std::size_t posicao, std::size_t tamanho);
    void Terminar();
    // 0-based position of the first occurrence of `chave` (compared byte for byte) starting at
    // or after `de` and ending at or before `ate`, npos when none or before any build.
    std::size_t Primeira(std::string_view base, std::string_view chave, std::size_t de, std::size_t ate) const;

private:
    struct TEntrada {
        std::uint64_t hash = 0;
        std::uint32_t posicao = 0;  // 1-based in the base of the first occurrence; 0: free
        std::uint32_t tamanho = 0;
        std::uint32_t lista = 0;  // which run of `posicoes`
    };
    std::vector<TEntrada> tabela;              // size a power of two, at least twice the keys
    std::vector<std::uint32_t> posicoes;       // 0-based, one ascending run per distinct key
    std::vector<std::uint32_t> inicioDaLista;  // run k is [inicioDaLista[k], inicioDaLista[k+1])
    std::vector<std::uint64_t> ocorrencias;    // scratch: run << 32 | position, in text order
};

// The "<...>" texts of one text (its tags, as the reader looks for them): where a tag occurs
// inside a range of the text, its ASCII letters compared upper-cased, outside every CDATA
// section ("<![CDATA[" to the first "]]>" after it; an opener never closed opens none). The
// first searches read the text itself; past `buscasAntesDaTabela` of them (for one text) the
// positions of every tag are taken in one pass, and each later search is a lookup, so a text
// read for many fields is read once, and one read for a few is never indexed.
class TIndiceDeTags {
public:
    explicit TIndiceDeTags(unsigned buscasAntesDaTabela) : FBuscasAntesDaTabela(buscasAntesDaTabela) {}

    // The text searched from now on, in place of the one before (into the buffers kept from
    // it: no allocation once they have grown).
    void Definir(std::string_view texto);
    void Definir(std::string&& texto);
    const std::string& Texto() const { return texto; }

    // 0-based position in Texto() of the first occurrence of `tag` that starts at or after
    // `de`, ends at or before `ate` (de <= ate <= Texto().size()) and starts outside every
    // CDATA section; npos when none. `tag` is "<", a text without "<" or ">" with its ASCII
    // letters upper-cased, and ">": any other text is never found.
    std::size_t Procurar(std::string_view tag, std::size_t de, std::size_t ate);

private:
    void Esquecer();  // after `texto` changes
    void PrepararMaiusculas();
    void Indexar();
    // The same answer as by the table, by searching the text itself.
    std::size_t ProcurarSemTabela(std::string_view tag, std::size_t de, std::size_t ate);

    unsigned FBuscasAntesDaTabela;
    std::string texto;
    std::string maiusculo;
    bool maiusculoValido = false;
    std::size_t tagsNoTexto = 0;                                   // how many "<" `maiusculo` holds
    std::vector<std::pair<std::size_t, std::size_t>> secoesCDATA;  // [start, end) in order
    TPosicoesPorChave chaves;                                      // over `maiusculo`
    bool tabelaValida = false;
    unsigned buscasSemTabela = 0;
};

}  // namespace zori
