#include "collection/IndiceDeTags.h"

#include <string.h>

#include <algorithm>

#include "platform/StrUtils.h"

namespace zori {

namespace {

constexpr std::size_t npos = std::string::npos;

// Copies `texto` into `destino` (of the same size) with ASCII letters upper-cased, and returns
// how many "<" it holds. Eight bytes a step: a group is upper-cased for every index built.
std::size_t MaiusculasContandoTags(std::string_view texto, char* destino) {
    constexpr std::uint64_t k01 = 0x0101010101010101ull;
    constexpr std::uint64_t k7F = 0x7F * k01;
    constexpr std::uint64_t k80 = 0x80 * k01;
    std::size_t tags = 0;
    std::size_t i = 0;
    for (; i + 8 <= texto.size(); i += 8) {
        std::uint64_t x;
        memcpy(&x, texto.data() + i, 8);
        const std::uint64_t baixo = x & k7F;
        // Per byte, the high bit of: above 'z', at least 'a'; bytes of 0x80 and up are no letters.
        const std::uint64_t acimaDeZ = baixo + (0x7F - 'z') * k01;
        const std::uint64_t aPartirDeA = baixo + (0x80 - 'a') * k01;
        const std::uint64_t minuscula = aPartirDeA & ~acimaDeZ & ~x & k80;
        const std::uint64_t maiuscula = x ^ (minuscula >> 2);
        memcpy(destino + i, &maiuscula, 8);
        // Per byte, the high bit set exactly where the byte is "<".
        const std::uint64_t diferenca = x ^ ('<' * k01);
        const std::uint64_t iguais = ~(((diferenca & k7F) + k7F) | diferenca) & k80;
        tags += static_cast<std::size_t>(((iguais >> 7) * k01) >> 56);  // the bytes summed
    }
    for (; i < texto.size(); ++i) {
        destino[i] = AsciiUpper(texto[i]);
        if (texto[i] == '<') ++tags;
    }
    return tags;
}

// The index's and the filter's hash of a tag text: eight bytes a step, then mixed so that
// its low bits (which pick a slot or a filter bit) depend on every byte.
std::uint64_t HashDoTexto(std::string_view texto) {
    constexpr std::uint64_t kMultiplicador = 0x9E3779B97F4A7C15ull;
    const auto misturar = [](std::uint64_t hash, std::uint64_t palavra) {
        hash = (hash ^ palavra) * kMultiplicador;
        return hash ^ (hash >> 29);
    };
    const auto ler = [](const char* de, std::size_t bytes) {
        std::uint64_t palavra = 0;
        memcpy(&palavra, de, bytes);
        return palavra;
    };
    const char* const d = texto.data();
    const std::size_t n = texto.size();
    std::uint64_t hash = 14695981039346656037ull ^ n;
    if (n >= 8) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) hash = misturar(hash, ler(d + i, 8));
        if (i < n) hash = misturar(hash, ler(d + n - 8, 8));  // the last eight, overlapping
    } else if (n >= 4) {
        hash = misturar(hash, ler(d, 4) | ler(d + n - 4, 4) << 32);
    } else {
        std::uint64_t palavra = 0;
        for (std::size_t i = 0; i < n; ++i) palavra |= std::uint64_t{static_cast<unsigned char>(d[i])} << (8 * i);
        hash = misturar(hash, palavra);
    }
    hash ^= hash >> 32;
    hash *= 0xBF58476D1CE4E5B9ull;
    return hash ^ (hash >> 29);
}

// The two bits of a closing tag's name in a 256-bit filter.
std::pair<unsigned, unsigned> BitsDoNome(std::string_view nome) {
    const std::uint64_t hash = HashDoTexto(nome);
    return {static_cast<unsigned>(hash & 255), static_cast<unsigned>((hash >> 8) & 255)};
}

}  // namespace

// ---- TNomesDeFechamento -----------------------------------------------------------------------

void TNomesDeFechamento::Construir(std::string_view texto) {
    // A closing tag "</NAME>" or "</NAME:..." of a name without "<", ">" or ":" is read here
    // as the text from "</" to the first of those three, so every such tag of the text puts
    // its name in the filter. The names never overlap: the pass is linear in the text.
    FBits = {};
    const char* const fimDoTexto = texto.data() + texto.size();
    for (const char* p = texto.data(); (p = static_cast<const char*>(memchr(p, '<', fimDoTexto - p))) != nullptr;) {
        if (fimDoTexto - p < 2 || p[1] != '/') {
            ++p;
            continue;
        }
        const char* fim = p + 2;
        while (fim < fimDoTexto && *fim != '<' && *fim != '>' && *fim != ':') ++fim;
        const auto [a, b] = BitsDoNome(std::string_view(p + 2, static_cast<std::size_t>(fim - (p + 2))));
        FBits[a / 64] |= std::uint64_t{1} << (a % 64);
        FBits[b / 64] |= std::uint64_t{1} << (b % 64);
        p = fim;
    }
}

bool TNomesDeFechamento::PodeConter(std::string_view nome) const {
    const auto [a, b] = BitsDoNome(nome);
    return (FBits[a / 64] >> (a % 64) & 1) != 0 && (FBits[b / 64] >> (b % 64) & 1) != 0;
}

// ---- TPosicoesPorChave ------------------------------------------------------------------------

void TPosicoesPorChave::Comecar(std::size_t chavesNoMaximo) {
    std::size_t tamanho = 16;
    while (tamanho < 2 * chavesNoMaximo) tamanho *= 2;
    tabela.assign(tamanho, {});
    ocorrencias.clear();
    inicioDaLista.clear();
}

void TPosicoesPorChave::Acrescentar(std::string_view base, std::size_t posicao, std::size_t tamanho) {
    const char* const chave = base.data() + posicao;  // the caller's slice lies in the base
    const std::uint64_t hash = HashDoTexto(std::string_view(chave, tamanho));
    const std::size_t mascara = tabela.size() - 1;
    for (std::size_t i = hash & mascara;; i = (i + 1) & mascara) {
        TEntrada& entrada = tabela[i];
        if (entrada.posicao == 0) {
            const auto lista = static_cast<std::uint32_t>(inicioDaLista.size());
            entrada = {hash, static_cast<std::uint32_t>(posicao + 1), static_cast<std::uint32_t>(tamanho), lista};
            inicioDaLista.push_back(0);
        }
        if (entrada.hash == hash && entrada.tamanho == tamanho &&
            memcmp(base.data() + entrada.posicao - 1, chave, tamanho) == 0) {
            ++inicioDaLista[entrada.lista];
            ocorrencias.push_back(std::uint64_t{entrada.lista} << 32 | posicao);
            return;
        }
    }
}

void TPosicoesPorChave::Terminar() {
    // Each key's positions in one run, in text order: the counts become where each run
    // starts, and the occurrences, already in order, fill them.
    std::uint32_t soma = 0;
    for (std::uint32_t& n : inicioDaLista) soma += std::exchange(n, soma);
    inicioDaLista.push_back(soma);
    posicoes.resize(ocorrencias.size());
    for (const std::uint64_t o : ocorrencias) {
        std::uint32_t& proxima = inicioDaLista[o >> 32];
        posicoes[proxima++] = static_cast<std::uint32_t>(o);
    }
    // Filling moved each start to the next run's start: put them back.
    for (std::size_t k = inicioDaLista.size() - 1; k > 0; --k) inicioDaLista[k] = inicioDaLista[k - 1];
    inicioDaLista[0] = 0;
}

std::size_t TPosicoesPorChave::Primeira(std::string_view base, std::string_view chave, std::size_t de,
                                        std::size_t ate) const {
    if (tabela.empty()) return npos;
    const std::uint64_t hash = HashDoTexto(chave);
    const std::size_t mascara = tabela.size() - 1;
    for (std::size_t i = hash & mascara;; i = (i + 1) & mascara) {
        const TEntrada& entrada = tabela[i];
        if (entrada.posicao == 0) return npos;
        if (entrada.hash != hash || entrada.tamanho != chave.size() ||
            memcmp(base.data() + entrada.posicao - 1, chave.data(), chave.size()) != 0)
            continue;
        const auto primeira = posicoes.begin() + inicioDaLista[entrada.lista];
        const auto ultima = posicoes.begin() + inicioDaLista[entrada.lista + 1];
        const auto achada = std::lower_bound(primeira, ultima, de);
        if (achada == ultima || *achada + chave.size() > ate) return npos;
        return *achada;
    }
}

// ---- TIndiceDeTags ----------------------------------------------------------------------------

void TIndiceDeTags::Definir(std::string_view novo) {
    texto.assign(novo);
    Esquecer();
}

void TIndiceDeTags::Definir(std::string&& novo) {
    texto = std::move(novo);
    Esquecer();
}

std::size_t TIndiceDeTags::Procurar(std::string_view tag, std::size_t de, std::size_t ate) {
    if (!tabelaValida && buscasSemTabela < FBuscasAntesDaTabela) {
        ++buscasSemTabela;
        return ProcurarSemTabela(tag, de, ate);
    }
    if (!tabelaValida) Indexar();
    return chaves.Primeira(maiusculo, tag, de, ate);
}

void TIndiceDeTags::Esquecer() {
    tabelaValida = false;
    maiusculoValido = false;
    buscasSemTabela = 0;
}

void TIndiceDeTags::PrepararMaiusculas() {
    if (maiusculoValido) return;
    maiusculo.resize(texto.size());
    tagsNoTexto = MaiusculasContandoTags(texto, maiusculo.data());
    // The CDATA sections the index leaves out: each opener from the end of the section
    // before, through the first closer after it; an opener never closed ends them.
    secoesCDATA.clear();
    const std::string_view G = maiusculo;
    for (std::size_t de = 0;;) {
        const std::size_t inicio = FindText(G, kInicioCDATA, de);
        if (inicio == npos) break;
        const std::size_t fim = FindText(G, kFimCDATA, inicio + kInicioCDATA.size());
        if (fim == npos) break;
        de = fim + kFimCDATA.size();
        secoesCDATA.push_back({inicio, de});
    }
    maiusculoValido = true;
}

void TIndiceDeTags::Indexar() {
    // A text "<TAG>" occurs at a position exactly when a "<" there runs to its next ">" as
    // that text with no other "<" on the way, so the positions of such runs answer every tag
    // search. Each character lies in at most one run, and the next ">" is found once for all
    // the "<" before it, so indexing is linear in the text. CDATA sections are left out: they
    // hold no markup. Whether a run lies inside a range of the text depends only on the
    // run, so a range is answered from the positions alone.
    PrepararMaiusculas();
    const std::string_view G = maiusculo;
    chaves.Comecar(tagsNoTexto);
    std::size_t fechamento = npos;
    TProximoFecho fimDeCDATA(G, kFimCDATA);
    std::size_t p = G.find('<');
    while (p != npos) {
        if (G.substr(p).starts_with(kInicioCDATA)) {
            const std::size_t fim = fimDeCDATA.APartirDe(p + kInicioCDATA.size());
            if (fim != npos) {
                p = G.find('<', fim + kFimCDATA.size());
                continue;
            }
        }
        if (fechamento == npos || fechamento < p) fechamento = G.find('>', p);
        if (fechamento == npos) break;
        const std::size_t seguinte = G.find('<', p + 1);
        if (seguinte == npos || fechamento < seguinte) chaves.Acrescentar(G, p, fechamento - p + 1);
        p = seguinte;
    }
    chaves.Terminar();
    tabelaValida = true;
}

std::size_t TIndiceDeTags::ProcurarSemTabela(std::string_view tag, std::size_t de, std::size_t ate) {
    // The tag as the index would hold it: a run from "<" to the next ">" with no other "<",
    // which an occurrence of a text holding no other "<" or ">" always is, outside every CDATA
    // section.
    if (tag.size() < 2 || tag.front() != '<' || tag.back() != '>' ||
        tag.substr(1, tag.size() - 2).find_first_of("<>") != std::string_view::npos)
        return npos;
    PrepararMaiusculas();
    const std::string_view G = std::string_view(maiusculo).substr(0, ate);
    std::size_t secao = 0;
    for (std::size_t p = FindText(G, tag, de); p != npos; p = FindText(G, tag, p + 1)) {
        while (secao < secoesCDATA.size() && secoesCDATA[secao].second <= p) ++secao;
        if (secao == secoesCDATA.size() || p < secoesCDATA[secao].first) return p;
    }
    return npos;
}

}  // namespace zori
