#pragma once
// Folder settings of downloaded documents; part of the file settings.
#include <string>

namespace zori {

struct TDownloadConf {
    // Base folder of downloads; empty means the general save folder.
    std::string PathDownload;
    // Adds a level named after the document's party.
    bool SepararPorNome = false;

    void Assign(const TDownloadConf& Source) { *this = Source; }
};

}  // namespace zori
