/*
 * Drops everything from a '<' to the next '>' in one pass; a '>' outside a tag is kept.
 */
#include "component/ZORiMail.h"

namespace zori {

std::string StripHTML(std::string_view Html) {
    std::string texto;
    bool dentroDeTag = false;
    for (char c : Html) {
        if (c == '<')
            dentroDeTag = true;
        else if (c == '>' && dentroDeTag)
            dentroDeTag = false;
        else if (!dentroDeTag)
            texto += c;
    }
    return texto;
}

}  // namespace zori
