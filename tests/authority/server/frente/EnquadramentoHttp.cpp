/*
 * Finds where one HTTP request ends in a buffer that grows as bytes arrive, and builds the copy
 * handed to cpp-httplib. Avaliar moves through the parts named by parte_: LerCabecalho checks the
 * header block once it is whole and picks the body's framing, then a plain length comparison or
 * LerPedacos looks for the end. Stored offsets count from the request's first byte, so each call
 * must pass the bytes from that same start. Recusar and Completar are the two ways out.
 * ParaInterprete then relies on the offsets gathered on the way.
 */
#include "tests/authority/server/frente/EnquadramentoHttp.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>

namespace zori::autoridade {
namespace {

constexpr std::string_view kFimDeLinha = "\r\n";
constexpr std::string_view kFimDoCabecalho = "\r\n\r\n";
// A chunk's size line: 16 hexadecimal digits and room for extensions.
constexpr std::size_t kMaiorLinhaDePedaco = 4096;

bool Branco(char c) { return c == ' ' || c == '\t'; }

std::string_view Aparado(std::string_view texto) {
    while (!texto.empty() && Branco(texto.front())) texto.remove_prefix(1);
    while (!texto.empty() && Branco(texto.back())) texto.remove_suffix(1);
    return texto;
}

bool Igual(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The casts matter: tolower is undefined for a negative char, which a byte above 127 can
        // be.
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The items of a comma-separated field value, trimmed, empty ones left out.
std::vector<std::string_view> Itens(std::string_view valor) {
    std::vector<std::string_view> itens;
    for (std::size_t inicio = 0; inicio <= valor.size();) {
        // Without another comma the item runs to the end, and `inicio` then becomes size + 1,
        // which ends the loop. "a,,b" gives "a" and "b".
        const std::size_t virgula = std::min(valor.find(',', inicio), valor.size());
        if (const std::string_view item = Aparado(valor.substr(inicio, virgula - inicio)); !item.empty())
            itens.push_back(item);
        inicio = virgula + 1;
    }
    return itens;
}

// Whether the bytes from `desde` hold a CR not followed by an LF, an LF that does not follow a
// CR, or a NUL; `desde` moves past what was judged (a CR at the end waits for the byte after
// it).
bool ByteProibido(std::string_view bytes, std::size_t& desde) {
    for (; desde < bytes.size(); ++desde) {
        const char c = bytes[desde];
        // Looks one byte back, which is why callers pass the bytes from the request's start and
        // not from `desde`.
        if (c == '\0' || (c == '\n' && (desde == 0 || bytes[desde - 1] != '\r'))) return true;
        if (c == '\r' && desde + 1 < bytes.size() && bytes[desde + 1] != '\n') return true;
        if (c == '\r' && desde + 1 == bytes.size()) return false;
    }
    return false;
}

// A decimal number of digits alone; a value past what fits is the largest one, which no
// body reaches.
std::optional<std::size_t> Decimal(std::string_view texto) {
    if (texto.empty()) return std::nullopt;
    std::size_t valor = 0;
    for (const char c : texto) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::size_t digito = static_cast<std::size_t>(c - '0');
        // Tested before multiplying, because a product that wrapped could pass for a small length.
        // Once at the maximum, the value stays there whatever digits follow.
        valor = valor > (std::numeric_limits<std::size_t>::max() - digito) / 10
                    ? std::numeric_limits<std::size_t>::max()
                    : valor * 10 + digito;
    }
    return valor;
}

// A chunk size: hexadecimal digits, then nothing, blanks or an extension after a ';'.
std::optional<std::size_t> TamanhoDoPedaco(std::string_view linha) {
    std::size_t valor = 0;
    std::size_t digitos = 0;
    for (; digitos < linha.size() && std::isxdigit(static_cast<unsigned char>(linha[digitos])); ++digitos) {
        // One more digit would push the top bits out, so the size is refused rather than wrapped
        // to a small one. "1A;x" gives 1, then 1 * 16 + 10 = 26, and stops at the ';'.
        if (valor > std::numeric_limits<std::size_t>::max() / 16) return std::nullopt;
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(linha[digitos])));
        valor = valor * 16 + static_cast<std::size_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    if (digitos == 0) return std::nullopt;
    const std::string_view resto = linha.substr(digitos);
    if (!resto.empty() && resto.front() != ';' && !Branco(resto.front())) return std::nullopt;
    return valor;
}

// A field line "name: value": a name without blanks, then the colon.
std::optional<std::pair<std::string_view, std::string_view>> Campo(std::string_view linha) {
    const std::size_t doisPontos = linha.find(':');
    // The order of the tests counts: the last two read the line's first byte and the one before
    // the colon, which exist only once 0 and npos are ruled out. A line that begins with a blank
    // is a folded continuation.
    if (doisPontos == 0 || doisPontos == std::string_view::npos || Branco(linha.front()) ||
        Branco(linha[doisPontos - 1]))
        return std::nullopt;
    return std::pair{linha.substr(0, doisPontos), Aparado(linha.substr(doisPontos + 1))};
}

// The status that refuses the values of the request's Transfer-Encoding fields; 0 for a body
// in chunks. Chunked must be the last coding and come once (400); any other coding is one the
// front does not take (501).
int RecusaDaCodificacao(const std::vector<std::string_view>& valores) {
    // This one form is accepted; the rest only chooses the status. "gzip, chunked" gives 501,
    // while "chunked, gzip" and "chunked, chunked" give 400.
    if (valores.size() == 1 && Igual(valores.front(), "chunked")) return 0;
    std::vector<std::string_view> codificacoes;
    for (const std::string_view valor : valores) {
        const std::vector<std::string_view> itens = Itens(valor);
        if (itens.empty()) return 400;
        codificacoes.insert(codificacoes.end(), itens.begin(), itens.end());
    }
    const auto pedacos =
        std::count_if(codificacoes.begin(), codificacoes.end(), [](std::string_view c) { return Igual(c, "chunked"); });
    if (pedacos > 1 || (pedacos == 1 && !Igual(codificacoes.back(), "chunked"))) return 400;
    // Chunked alone, but not as one plain field ("chunked," or split over two fields).
    if (pedacos == 1 && codificacoes.size() == 1) return 400;
    return 501;
}

}  // namespace

TEnquadramentoHttp::TEstado TEnquadramentoHttp::Recusar(int status) {
    status_ = status;
    // With parte_ at Fim, later calls of Avaliar skip the parsing and return the stored state.
    parte_ = TParte::Fim;
    return estado_ = TEstado::Recusado;
}

TEnquadramentoHttp::TEstado TEnquadramentoHttp::Completar(std::size_t tamanho) {
    tamanho_ = tamanho;
    parte_ = TParte::Fim;
    return estado_ = TEstado::Completo;
}

TEnquadramentoHttp::TEstado TEnquadramentoHttp::Avaliar(std::string_view recebidos) {
    if (parte_ == TParte::Cabecalho) {
        const std::size_t fim = recebidos.find(kFimDoCabecalho, procurado_);
        const std::size_t fimDoBloco = fim == std::string_view::npos ? recebidos.size() : fim + kFimDoCabecalho.size();
        // Runs whether or not the end has come, so a bad byte is refused as soon as it can be
        // judged. The view stops at the end of the header block because a body may hold such
        // bytes.
        if (ByteProibido(recebidos.substr(0, fimDoBloco), conferido_)) return Recusar(400);
        if (fim == std::string_view::npos) {
            if (recebidos.size() > kMaiorCabecalho) return Recusar(431);
            // The last three bytes may be the start of the blank line's four, so they are searched
            // again: after 10 bytes the search resumes at 7.
            procurado_ = recebidos.size() < kFimDoCabecalho.size() ? 0 : recebidos.size() - kFimDoCabecalho.size() + 1;
            return estado_;
        }
        // A block that arrives whole in one call has not gone through the size test above.
        if (fim + kFimDoCabecalho.size() > kMaiorCabecalho) return Recusar(431);
        fimCabecalho_ = fim + kFimDoCabecalho.size();
        // Incompleto here means a body is still to be read: parte_ has changed, and the switch
        // goes on at once with body bytes that came along with the header.
        if (LerCabecalho(recebidos.substr(0, fimCabecalho_)) != TEstado::Incompleto) return estado_;
    }
    switch (parte_) {
        case TParte::CorpoComTamanho:
            // Bytes past the body are left for the next request. With a header of 120 bytes and a
            // length of 30, the request takes 150 even if 400 are there.
            return recebidos.size() - fimCabecalho_ >= corpo_ ? Completar(fimCabecalho_ + corpo_) : estado_;
        case TParte::TamanhoDoPedaco:
        case TParte::DadosDoPedaco:
        case TParte::Trailer: return LerPedacos(recebidos);
        case TParte::Cabecalho:
        case TParte::Fim: break;
    }
    return estado_;
}

// Gathers the framing fields first and decides after the loop, since they may come in any order.
// The block must end in its blank line, on which each search for a line's end relies, and
// fimCabecalho_ must be set already.
TEnquadramentoHttp::TEstado TEnquadramentoHttp::LerCabecalho(std::string_view cabecalho) {
    std::optional<std::size_t> comprimento;
    std::vector<std::string_view> codificacoes;
    // The request line is cpp-httplib's to read; only its version matters here.
    const std::size_t fimDaPrimeira = cabecalho.find(kFimDeLinha);
    const bool http10 = cabecalho.substr(0, fimDaPrimeira).ends_with("HTTP/1.0");
    bool expect = false;
    // The blank line begins at size - 2, and the strict comparison stops before it.
    for (std::size_t inicio = fimDaPrimeira + kFimDeLinha.size(); inicio + kFimDeLinha.size() < cabecalho.size();) {
        const std::size_t fim = cabecalho.find(kFimDeLinha, inicio);
        const auto campo = Campo(cabecalho.substr(inicio, fim - inicio));
        if (!campo) return Recusar(400);
        const auto& [nome, valor] = *campo;
        if (Igual(nome, "Content-Length")) {
            const std::vector<std::string_view> itens = Itens(valor);
            if (itens.empty()) return Recusar(400);
            for (const std::string_view item : itens) {
                const std::optional<std::size_t> n = Decimal(item);
                // Equal lengths count as one, in a list or in repeated fields: "5, 5" is 5, "5, 6"
                // is refused.
                if (!n || (comprimento && *comprimento != *n)) return Recusar(400);
                comprimento = n;
            }
        } else if (Igual(nome, "Transfer-Encoding")) {
            // One field of "chunked" alone, as cpp-httplib reads it, or a refusal.
            codificacoes.push_back(valor);
        } else if (Igual(nome, "Expect")) {
            // The block starts at offset 0, so these positions hold in the received bytes too. The
            // line is recorded whatever its value; only 100-continue asks for an answer.
            linhasExpect_.emplace_back(inicio, fim + kFimDeLinha.size());
            expect = expect || Igual(valor, "100-continue");
        }
        inicio = fim + kFimDeLinha.size();
    }
    // HTTP/1.0 has no interim 100 reply.
    esperaContinuar_ = expect && !http10;
    if (!codificacoes.empty()) {
        if (comprimento) return Recusar(400);
        if (const int status = RecusaDaCodificacao(codificacoes)) return Recusar(status);
        posicao_ = fimCabecalho_;
        parte_ = TParte::TamanhoDoPedaco;
        return estado_;
    }
    if (comprimento && *comprimento > maiorCorpo_) return Recusar(413);
    if (!comprimento || *comprimento == 0) return Completar(fimCabecalho_);
    corpo_ = *comprimento;
    parte_ = TParte::CorpoComTamanho;
    return estado_;
}

// Takes as many parts as the bytes allow and returns estado_ when it needs more. After a header of
// 100 bytes, "5\r\nhello\r\n0\r\n\r\n" puts the data at 103, the next size line at 110,
// fimUltimoPedaco_ at 113 and the end at 115.
TEnquadramentoHttp::TEstado TEnquadramentoHttp::LerPedacos(std::string_view recebidos) {
    for (;;) {
        if (parte_ == TParte::DadosDoPedaco) {
            // Waits for the data and its line break together, so the comparison below has both
            // bytes to look at.
            if (recebidos.size() - posicao_ < pedaco_ + kFimDeLinha.size()) return estado_;
            if (recebidos.substr(posicao_ + pedaco_, kFimDeLinha.size()) != kFimDeLinha) return Recusar(400);
            posicao_ += pedaco_ + kFimDeLinha.size();
            parte_ = TParte::TamanhoDoPedaco;
            continue;
        }
        const std::size_t fim = recebidos.find(kFimDeLinha, posicao_);
        if (parte_ == TParte::TamanhoDoPedaco) {
            if (fim == std::string_view::npos)
                return recebidos.size() - posicao_ > kMaiorLinhaDePedaco ? Recusar(400) : estado_;
            const std::optional<std::size_t> tamanho = TamanhoDoPedaco(recebidos.substr(posicao_, fim - posicao_));
            if (!tamanho) return Recusar(400);
            // corpoEmPedacos_ never passes maiorCorpo_, so the subtraction cannot wrap, whereas a
            // sum could. With a limit of 10 and 8 so far, a chunk of 3 is refused.
            if (*tamanho > maiorCorpo_ - corpoEmPedacos_) return Recusar(413);
            corpoEmPedacos_ += *tamanho;
            pedaco_ = *tamanho;
            posicao_ = fim + kFimDeLinha.size();
            if (pedaco_ == 0) {
                fimUltimoPedaco_ = posicao_;
                // Chunk data may hold any byte, so the search for forbidden ones jumps from the
                // header block to here.
                conferido_ = posicao_;
                parte_ = TParte::Trailer;
            } else {
                parte_ = TParte::DadosDoPedaco;
            }
            continue;
        }
        // The trailer section: field lines up to a blank one.
        const std::size_t fimDaLinha = fim == std::string_view::npos ? recebidos.size() : fim + kFimDeLinha.size();
        if (ByteProibido(recebidos.substr(0, fimDaLinha), conferido_)) return Recusar(400);
        if (fim == std::string_view::npos)
            return recebidos.size() - fimUltimoPedaco_ > kMaiorCabecalho ? Recusar(431) : estado_;
        // Counted from the last chunk's line, so the trailer section has an allowance of its own
        // beside the header's.
        if (fim + kFimDeLinha.size() - fimUltimoPedaco_ > kMaiorCabecalho) return Recusar(431);
        if (fim == posicao_) return Completar(fim + kFimDeLinha.size());
        if (!Campo(recebidos.substr(posicao_, fim - posicao_))) return Recusar(400);
        posicao_ = fim + kFimDeLinha.size();
    }
}

bool TEnquadramentoHttp::AguardaContinuar() const { return esperaContinuar_ && estado_ == TEstado::Incompleto; }

std::string TEnquadramentoHttp::ParaInterprete(std::string_view recebidos) const {
    std::string pedido;
    std::size_t copiado = 0;
    // The ranges stand in the order the lines came and do not overlap, so one pass copies what
    // lies between them.
    for (const auto& [inicio, fim] : linhasExpect_) {
        pedido.append(recebidos.substr(copiado, inicio - copiado));
        copiado = fim;
    }
    // Zero means the body did not come in chunks, since the last chunk's line ends past the header
    // block.
    if (fimUltimoPedaco_ == 0) {
        pedido.append(recebidos.substr(copiado, tamanho_ - copiado));
    } else {
        pedido.append(recebidos.substr(copiado, fimUltimoPedaco_ - copiado));
        // Without the trailer fields, the blank line that closes the chunked body is still needed.
        pedido.append(kFimDeLinha);
    }
    return pedido;
}

}  // namespace zori::autoridade
