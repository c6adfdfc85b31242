#pragma once
// The folders beside the program that the monitor saves into, in one place: their names, how
// a missing one is made, and the check that this process may write each. Without them no
// coupon can be sent, so a user who cannot write them (one outside the program folder's
// group) must be told, not shown a healthy window. The monthly log is not among them: a log
// that cannot be written stops nothing.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quiravel {

// The save folders of one program folder, each with subfolders of its own.
struct TPastasDeGravacao {
    explicit TPastasDeGravacao(const std::filesystem::path& Programa);

    std::filesystem::path Documentos;     // the authorised documents
    std::filesystem::path Inutilizacoes;  // the voidings
    std::filesystem::path Eventos;        // the events
    std::filesystem::path Outros;         // the other files, the kept sends among them

    // The four, in the order in which they are made and checked.
    std::vector<std::filesystem::path> Todas() const;
};

// Makes `Pasta`, one of the save folders of `Programa`, when it is missing (only the folder
// itself: a program folder that is gone is not made again). In a program folder of a group
// (GrupoDaPastaDoPrograma) it is made a folder of that group (zori::CreateGroupFolder):
// whoever runs first, root or any member, every member can work in it and below it. The
// reason when it cannot be made ("No such file or directory"); nothing when it is there.
std::optional<std::string> CriarPastaDeGravacao(const std::filesystem::path& Programa,
                                                const std::filesystem::path& Pasta);

// Checks that `Pasta` is a folder this process may write into, as its own user and groups
// whatever the real ones. The reason when it is not ("Not a directory", "Permission
// denied"); nothing when it is.
std::optional<std::string> FalhaDaPastaDeGravacao(const std::filesystem::path& Pasta);

// CriarPastaDeGravacao, then FalhaDaPastaDeGravacao, over every save folder of `Programa`.
// Throws EImpedimento naming the first that cannot be made or written: "O monitor não pode gravar na pasta <folder>
// (<reason>)", banner "O monitor não pode gravar na pasta <folder>".
void VerificarPastasDeGravacao(const std::filesystem::path& Programa);

}  // namespace quiravel
