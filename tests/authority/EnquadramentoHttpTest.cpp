// Where a request ends, judged on the bytes as they come: a byte at a time must come to the
// same end as all at once, whatever line or chunk the bytes split, and what follows the end
// (a pipelined request) is no part of it.
#include "tests/authority/server/frente/EnquadramentoHttp.h"

#include <gtest/gtest.h>

#include <string>

namespace zori::test {
namespace {

using autoridade::TEnquadramentoHttp;
using TEstado = TEnquadramentoHttp::TEstado;

// The refused sizes in the cases sit one past this limit: a Content-Length of 101, or chunks of
// hex 50 and hex 15, which are 80 + 21 = 101 bytes. Change it and those numbers must change too.
constexpr std::size_t kMaiorCorpo = 100;

// ConferirFim compares only the fields of the expected state: tamanho and paraInterprete for
// Completo, status for Recusado, and none of them for Incompleto.
struct TCaso {
    const char* nome;
    std::string bytes;
    TEstado estado;
    // Completo: the bytes the request takes and what cpp-httplib is handed; Recusado: the status.
    std::size_t tamanho = 0;
    std::string paraInterprete;
    int status = 0;
};

std::vector<TCaso> Casos() {
    // Stops after the Host line with the header block still open, so each case adds its own
    // headers and the blank line.
    const std::string post = "POST /x HTTP/1.1\r\nHost: h\r\n";
    const std::string seguinte = "GET /seguinte HTTP/1.1\r\n\r\n";
    const std::string comTamanho = post + "Content-Length: 5\r\n\r\nabcde";
    // Chunks of 3 and 2 bytes, the first with an extension. It stops after the zero chunk's line,
    // so the trailer section is still open and needs at least a closing CR LF.
    const std::string emPedacos = post + "Transfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n2\r\nde\r\n0\r\n";
    const std::string comTrailer = emPedacos + "X-Soma: 1\r\nX-Mais: 2\r\n\r\n";
    const std::string semCorpo = "GET / HTTP/1.1\r\n\r\n";
    const std::string comExpect = post + "Expect: 100-continue\r\nContent-Length: 2\r\n\r\nab";
    // Starts at the space so a method can go before it. At most three body bytes follow it, so the
    // 413 has to come from the declared length alone.
    const std::string tamanhoGrande = " / HTTP/1.1\r\nContent-Length: 101\r\n\r\n";
    // A bare line break would end a line for other readers and not for the front.
    const std::string comQuebraSolta = "GET / HTTP/1.1\r\nX: a\nContent-Length: 5\r\n\r\nabcde";
    // Sizes counted by hand: the NUL case passes 26 because a literal without a length would be
    // cut at the NUL, and the body with a bare LF adds 21 bytes of header and blank line plus 3 of
    // body, hence 24.
    return {
        {"a body by its length, a request behind it", comTamanho + seguinte, TEstado::Completo, comTamanho.size(),
         comTamanho, 0},
        {"no body", semCorpo + seguinte, TEstado::Completo, semCorpo.size(), semCorpo, 0},
        {"chunks and a trailer section, a request behind them", comTrailer + seguinte, TEstado::Completo,
         comTrailer.size(), emPedacos + "\r\n", 0},
        {"Expect left out", comExpect, TEstado::Completo, comExpect.size(), post + "Content-Length: 2\r\n\r\nab", 0},
        // A reader that takes no body for these methods would read it as the next request.
        {"a POST whose length is past the largest body", "POST" + tamanhoGrande, TEstado::Recusado, 0, "", 413},
        {"a GET whose length is past the largest body", "GET" + tamanhoGrande + "abc", TEstado::Recusado, 0, "", 413},
        {"a HEAD whose length is past the largest body", "HEAD" + tamanhoGrande, TEstado::Recusado, 0, "", 413},
        {"an OPTIONS whose length is past the largest body", "OPTIONS" + tamanhoGrande, TEstado::Recusado, 0, "", 413},
        {"a bare LF in the header block", comQuebraSolta, TEstado::Recusado, 0, "", 400},
        {"a bare CR in the header block", "GET / HTTP/1.1\r\nX: a\rContent-Length: 5\r\n\r\nabcde", TEstado::Recusado,
         0, "", 400},
        {"a CR before the CR LF of a header line", "GET / HTTP/1.1\r\nX: a\r\r\n\r\n", TEstado::Recusado, 0, "", 400},
        {"a header block ended by bare LFs", "GET / HTTP/1.1\n\n", TEstado::Recusado, 0, "", 400},
        {"a bare LF in the trailer section", emPedacos + "X-Soma: 1\nX-Mais: 2\r\n\r\n", TEstado::Recusado, 0, "", 400},
        {"a bare CR in the trailer section", emPedacos + "X-Soma: 1\r\r\n\r\n", TEstado::Recusado, 0, "", 400},
        {"a NUL in a header value", std::string("GET / HTTP/1.1\r\nX: a\0b\r\n\r\n", 26), TEstado::Recusado, 0, "",
         400},
        {"a bare LF in the body is the body's", post + "Content-Length: 3\r\n\r\na\nb", TEstado::Completo,
         post.size() + 24, post + "Content-Length: 3\r\n\r\na\nb", 0},
        {"chunks past the largest body",
         post + "Transfer-Encoding: chunked\r\n\r\n50\r\n" + std::string(80, 'a') + "\r\n15\r\n", TEstado::Recusado, 0,
         "", 413},
        {"a length that is no number", post + "Content-Length: 5x\r\n\r\nabcde", TEstado::Recusado, 0, "", 400},
        {"a chunk whose data runs past its size", post + "Transfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n",
         TEstado::Recusado, 0, "", 400},
        {"a trailer line without a name", emPedacos + ": 1\r\n\r\n", TEstado::Recusado, 0, "", 400},
        {"a header block that never ends", "GET / HTTP/1.1\r\nX: " + std::string(70000, 'a'), TEstado::Recusado, 0, "",
         431},
        {"a body not yet whole", comTamanho.substr(0, comTamanho.size() - 1), TEstado::Incompleto, 0, "", 0},
    };
}

// A failed ASSERT_EQ leaves only this function, so the size, text or status of a wrong state is
// not read and the caller goes on to the next check.
void ConferirFim(const TEnquadramentoHttp& enquadramento, TEstado estado, const TCaso& c) {
    ASSERT_EQ(estado, c.estado);
    if (estado == TEstado::Completo) {
        EXPECT_EQ(enquadramento.Tamanho(), c.tamanho);
        // Gets all the bytes, even when the evaluation stopped earlier, so a pipelined request
        // behind the end must be left out of the result.
        EXPECT_EQ(enquadramento.ParaInterprete(c.bytes), c.paraInterprete);
    } else if (estado == TEstado::Recusado) {
        EXPECT_EQ(enquadramento.Status(), c.status);
    }
}

TEST(EnquadramentoHttp, ARequestEndsInTheSamePlaceWhetherItsBytesComeAllAtOnceOrOneByOne) {
    for (const TCaso& c : Casos()) {
        SCOPED_TRACE(c.nome);
        TEnquadramentoHttp inteiro(kMaiorCorpo);
        ConferirFim(inteiro, inteiro.Avaliar(c.bytes), c);

        TEnquadramentoHttp aosPoucos(kMaiorCorpo);
        TEstado estado = TEstado::Incompleto;
        // Each call passes the whole prefix received so far, not just the new byte, to the same
        // object. The loop stops at the first final state; a request that is never whole runs to
        // its last byte and stays Incompleto.
        for (std::size_t n = 1; n <= c.bytes.size() && estado == TEstado::Incompleto; ++n)
            estado = aosPoucos.Avaliar(std::string_view(c.bytes).substr(0, n));
        ConferirFim(aosPoucos, estado, c);
    }
}

TEST(EnquadramentoHttp, AClientThatExpectsToBeToldWaitsOnlyWhileItsBodyIsMissing) {
    const std::string cabecalho = "POST /x HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n";
    // Differs from cabecalho only in the version: an HTTP/1.0 client is not told to continue, even
    // with its body missing.
    const std::string antigo = "POST /x HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n";
    struct TMomento {
        std::string bytes;
        bool aguarda;
    };
    // The wait starts with the last byte of the header block and ends with the second body byte:
    // one byte short of the block is false, 0 or 1 of 2 body bytes is true, 2 of 2 is false.
    const TMomento momentos[] = {
        {cabecalho.substr(0, cabecalho.size() - 1), false},
        {cabecalho, true},
        {cabecalho + "a", true},
        {cabecalho + "ab", false},
        {antigo, false},
    };
    for (const TMomento& m : momentos) {
        TEnquadramentoHttp enquadramento(kMaiorCorpo);
        // Has to run before AguardaContinuar, which answers from what was evaluated.
        enquadramento.Avaliar(m.bytes);
        EXPECT_EQ(enquadramento.AguardaContinuar(), m.aguarda) << m.bytes;
    }
}

}  // namespace
}  // namespace zori::test
