#pragma once
// The processed voidings the component saved beside the program (under the voiding folder, in
// folders of its own by date, one file per voiding ID, "<the ID's digits>-procInutNFe.xml"):
// when the answer to an accepted voiding came and its record was not written, the file is the
// only place its protocol still is, and a later request of the same number is answered 563
// without it.
//
// The folder is never pruned, so no search here reads it whole: a file's name is its voiding's
// ID (the state, the year of the request, the issuer, the model, the series and the range), and
// a search opens only the files whose names name what it looks for. Every folder is searched: a
// voiding saved on 31 December is found in January, however long the monitor was stopped in
// between. A folder or file that cannot be read is left out with one line to the log (Aviso),
// and the rest is searched.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/cupom/inutilizacao/InutilizacaoDoNumero.h"
#include "component/ZORiNFe.h"

namespace quiravel {

TInutilizacaoProcessada LerInutilizacaoProcessada(std::string_view XML);

// A processed voiding the authority accepted (102), as the component saved it.
struct TInutilizacaoGuardada {
    std::filesystem::path Arquivo;
    std::string XML;
    TInutilizacaoProcessada Lida;
};

// One line to the log.
using TAvisoDeLeitura = std::function<void(const std::string&)>;
// The line of a place under the voiding folder that could not be read.
std::string TextoDeInutilizacoesIlegiveis(const std::filesystem::path& Caminho, std::string_view Motivo);

// What a saved voiding's file name says of it (its ID).
struct TNomeDaInutilizacao {
    std::string ID;    // the digits
    std::string CNPJ;  // the issuer's 14 digits, as the ID holds them
    int Modelo = 0;
    int Serie = 0;
    int NumeroInicial = 0;
    int NumeroFinal = 0;

    // Whether it names the voiding of Numero alone (the environment is not in a name).
    bool Nomeia(const TNumeroDaSerie& Numero) const;
};
// Nothing for a name of another form.
std::optional<TNomeDaInutilizacao> LerNomeDaInutilizacao(std::string_view NomeDoArquivo);

// The voiding folder's base: the component adds the issuer's and the date's levels below it.
std::filesystem::path PastaDasInutilizacoes(zori::TZORiNFe& NFCE);

// The accepted voiding the file holds; nothing when there is no such file or it holds no
// acceptance. Throws zori::EFileReadError when it is there and cannot be read.
std::optional<TInutilizacaoGuardada> LerInutilizacaoGuardada(const std::filesystem::path& Arquivo);

// The processed voiding of ID ("ID" and 41 digits) that the authority accepted, or empty when
// there is none.
std::string InutilizacaoHomologadaGuardada(zori::TZORiNFe& NFCE, std::string_view ID, const TAvisoDeLeitura& Aviso);

// The processed voiding the authority accepted for Numero (see NumeroInutilizado), whatever its
// ID, or empty when there is none.
std::string InutilizacaoGuardadaDoNumero(zori::TZORiNFe& NFCE, const TNumeroDaSerie& Numero,
                                         const TAvisoDeLeitura& Aviso);

}  // namespace quiravel
