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
        std::error_code tipo;
        fs::file_status status = it->symlink_status(tipo);
        // A link counts as the regular file it points to, never as a folder.
        if (!tipo && fs::is_symlink(status)) {
            status = it->status(tipo);
            if (fs::is_directory(status)) status = fs::file_status(fs::file_type::unknown);
        }
        if (tipo)
            listing.problems.push_back({caminho, tipo.message()});
        else if (fs::is_directory(status) || fs::is_regular_file(status))
            listing.entries.push_back({caminho, fs::is_directory(status)});
        it.increment(erro);
        if (erro) {
            listing.problems.push_back({Folder, erro.message()});
            break;
        }
    }
    return listing;
}

}  // namespace zori
