#pragma once
// libxml2 writes a namespace name between quotes as it stands (it only picks the quote), so a
// name holding "<" or "&" makes the text not well-formed, and one holding a tab or a line
// break is read back with a blank in its place. While a TNamespacesEscritos lives, every
// declaration in a subtree whose name holds one of those carries the name escaped as an
// attribute value is written; the names are put back when it goes, so the tree is as it was
// once the call that writes the text returns. A name that needs nothing is not touched, and
// neither is its declaration.
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

namespace zori {

class TNamespacesEscritos {
public:
    // Raiz: the node whose subtree is about to be written; null for nothing. It and its
    // declarations must outlive this object, which must go before anything frees them.
    explicit TNamespacesEscritos(xmlNode* Raiz);
    ~TNamespacesEscritos();
    TNamespacesEscritos(const TNamespacesEscritos&) = delete;
    TNamespacesEscritos& operator=(const TNamespacesEscritos&) = delete;

private:
    struct TTroca {
        xmlNs* ns;
        const xmlChar* original;
        std::unique_ptr<std::string> escapado;
    };
    std::vector<TTroca> FTrocas;
};

}  // namespace zori
