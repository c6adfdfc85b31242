// The one line a banner, a log entry or the cycle's report shows of a longer message.
#include "app/PrimeiraLinha.h"

#include <gtest/gtest.h>

#include <string>

namespace quiravel {
namespace {

TEST(PrimeiraLinha, ALinhaComTextoSemBrancosNemQuebrasEAContinuacaoQuandoHaMais) {
    struct TCaso {
        std::string texto;
        std::string linha;  // with " (...)" for text after it
    } casos[] = {
        {"", ""},
        {" \t\r\n \r\n", ""},
        {"Rejeição: CNPJ do emitente inválido", "Rejeição: CNPJ do emitente inválido"},
        // The senders' failures end their lines with CR LF: no CR is left at the end.
        {"Erro Interno: 12029\r\nErro HTTP: 0\r\nURL: https://h", "Erro Interno: 12029 (...)"},
        {"Column unknown\nMSAUT.NFCETOKEN", "Column unknown (...)"},
        {"lock conflict\rdeadlock", "lock conflict (...)"},
        // A message that opens with a line break or blanks is named by its first line of text.
        {"\r\n\r\n  Senha do certificado inválida  \r\n", "Senha do certificado inválida"},
        {"\n\tdeadlock\n\n  update conflicts  ", "deadlock (...)"},
        // A line break or blanks at the end are not more text.
        {"Duplicidade de NF-e\r\n", "Duplicidade de NF-e"},
        {"Duplicidade de NF-e \r\n \t", "Duplicidade de NF-e"},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.texto);
        EXPECT_EQ(PrimeiraLinha(caso.texto, " (...)"), caso.linha);
        const std::string semContinuacao = caso.linha.substr(0, caso.linha.rfind(" (...)"));
        EXPECT_EQ(PrimeiraLinha(caso.texto), semContinuacao);
    }
}

}  // namespace
}  // namespace quiravel
