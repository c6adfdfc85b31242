#pragma once
// Where one HTTP/1.1 request ends in the bytes a connection has received, so that the front
// hands cpp-httplib only a request that is whole and reads nothing for it from the socket.
//
// The end is told by the header block's blank line and then by the body's framing: its
// `Content-Length`, or its chunks up to the last one and the trailer section; a request
// with neither has no body. Framing that could be read two ways is refused rather than
// guessed at, since the front and a client (or a proxy before it) must never disagree on
// where a request ends:
// - 400: a `Content-Length` that is not a plain decimal number (negative, signed, empty,
//   anything but digits), two that differ, one beside `Transfer-Encoding`, chunked applied
//   twice or not last, a chunk size that is no hexadecimal number or whose data does not end
//   its line, a header line without a name, with blanks before its colon, or folded; a CR
//   or an LF that is not one of a CR LF pair, or a NUL, in the header block or the trailer
//   section (other readers end a line at a bare LF, or stop at a NUL);
// - 413: a `Content-Length`, or chunks adding up to, more than the largest body, whatever the
//   method (a reader that takes no body for a GET would read the body as the next request);
// - 431: a header block or a trailer section longer than the front keeps;
// - 501: a transfer coding other than chunked.
//
// A request is then handed over as cpp-httplib reads it: the trailer fields dropped (it
// reads none), and `Expect` dropped (whoever holds the connection answered it already, and
// the body is there).
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zori::autoridade {

class TEnquadramentoHttp {
public:
    // The longest header block, and the longest trailer section, the front keeps.
    static constexpr std::size_t kMaiorCabecalho = 64 * 1024;

    explicit TEnquadramentoHttp(std::size_t maiorCorpo) : maiorCorpo_(maiorCorpo) {}

    enum class TEstado { Incompleto, Completo, Recusado };

    // Judges the request that starts at the beginning of the bytes. Called again with the
    // same bytes and more after them, it goes on where it stopped; once Completo or
    // Recusado it answers the same until Reiniciar.
    TEstado Avaliar(std::string_view recebidos);
    // Forgets the request, for the one that follows it.
    void Reiniciar() { *this = TEnquadramentoHttp(maiorCorpo_); }

    // The header block is whole and asks the server to say it may send its body, which has
    // not all come.
    bool AguardaContinuar() const;
    // Once Completo: the bytes the request takes at the beginning of those received.
    std::size_t Tamanho() const { return tamanho_; }
    // Once Completo: the request as cpp-httplib is to read it, from the bytes received.
    std::string ParaInterprete(std::string_view recebidos) const;
    // Once Recusado: the status the refusal is answered with.
    int Status() const { return status_; }

private:
    enum class TParte { Cabecalho, CorpoComTamanho, TamanhoDoPedaco, DadosDoPedaco, Trailer, Fim };

    TEstado Recusar(int status);
    TEstado Completar(std::size_t tamanho);
    // Reads the header block [0, fimCabecalho_) and decides how the body is framed.
    TEstado LerCabecalho(std::string_view cabecalho);
    TEstado LerPedacos(std::string_view recebidos);

    std::size_t maiorCorpo_;
    TParte parte_ = TParte::Cabecalho;
    TEstado estado_ = TEstado::Incompleto;
    int status_ = 0;
    std::size_t tamanho_ = 0;
    // Where the search for the header block's end resumes, and where the search for a bare
    // CR or LF, or a NUL, resumes in the header block or the trailer section.
    std::size_t procurado_ = 0;
    std::size_t conferido_ = 0;
    std::size_t fimCabecalho_ = 0;
    std::size_t corpo_ = 0;
    // Chunked: where the next chunk's size line (or the next trailer line) begins, the
    // chunk's data size, the data so far, the end of the last chunk's line.
    std::size_t posicao_ = 0;
    std::size_t pedaco_ = 0;
    std::size_t corpoEmPedacos_ = 0;
    std::size_t fimUltimoPedaco_ = 0;
    bool esperaContinuar_ = false;
    // The `Expect` lines of the header block: [begin, end) with their line break.
    std::vector<std::pair<std::size_t, std::size_t>> linhasExpect_;
};

}  // namespace zori::autoridade
