#include "platform/FolderListing.h"

namespace zori {

namespace fs = std::filesystem;

TFolderListing ListFolder(const fs::path& Folder) {
    TFolderListing listing;
    std::error_code erro;
    fs::directory_iterator it(Folder, erro);
    if (erro) {
        if (erro != std::errc::no_such_file_or_directory) listing.problems.push_back({Folder, erro.message()});
        return listing;
    }
    for (const fs::directory_iterator fim; it != fim;) {
        const fs::path caminho = it->path();
        // The kind the folder's listing gave, when it gave one: no call per entry.
        std::error_code tipo;
        const bool link = it->is_symlink(tipo);
        // A link counts as the regular file it points to, never as a folder.
        const bool pasta = !tipo && !link && it->is_directory(tipo);
        const bool arquivo = !tipo && !pasta && it->is_regular_file(tipo);
        if (tipo)
            listing.problems.push_back({caminho, tipo.message()});
        else if (pasta || arquivo)
            listing.entries.push_back({caminho, pasta});
        it.increment(erro);
        if (erro) {
            listing.problems.push_back({Folder, erro.message()});
            break;
        }
    }
    return listing;
}

}  // namespace zori
