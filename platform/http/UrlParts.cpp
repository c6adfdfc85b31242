/*
 * Cuts an address into its parts by narrowing one string view from left to right: fragment,
 * scheme, path, credentials, then host and port. The order matters, because each step searches
 * only what the earlier ones left. Defaults fill the host and port last, so the port can follow
 * the scheme found.
 */
#include "platform/http/UrlParts.h"

#include "platform/StrUtils.h"

namespace zori::http {

TPartesUrl ParseURL(std::string_view URL) {
    TPartesUrl p;
    std::string_view resto = URL.substr(0, URL.find('#'));
    const std::size_t esquema = resto.find("://");
    if (esquema != std::string_view::npos) {
        p.Prot = resto.substr(0, esquema);
        resto.remove_prefix(esquema + 3);
    } else {
        p.Prot = "http";
    }

    const std::size_t fimAutoridade = resto.find_first_of("/?");
    std::string_view autoridade = resto.substr(0, fimAutoridade);
    const std::string_view caminho =
        fimAutoridade == std::string_view::npos ? std::string_view() : resto.substr(fimAutoridade);
    p.Path = caminho.empty() || caminho.front() != '/' ? "/" + std::string(caminho) : std::string(caminho);

    // The last '@' ends the credentials, so "u:p@w@h" gives the password "p@w" and the host "h".
    const std::size_t arroba = autoridade.rfind('@');
    if (arroba != std::string_view::npos) {
        const std::string_view credenciais = autoridade.substr(0, arroba);
        const std::size_t doisPontos = credenciais.find(':');
        p.User = credenciais.substr(0, doisPontos);
        if (doisPontos != std::string_view::npos) p.Pass = credenciais.substr(doisPontos + 1);
        autoridade.remove_prefix(arroba + 1);
    }

    std::size_t separadorPorta = std::string_view::npos;
    // The colons inside an IPv6 address are not port separators; in "[::1]:8080" only a colon
    // right after the bracket counts.
    if (!autoridade.empty() && autoridade.front() == '[') {
        const std::size_t fecha = autoridade.find(']');
        p.Host = autoridade.substr(1, fecha == std::string_view::npos ? std::string_view::npos : fecha - 1);
        if (fecha != std::string_view::npos && fecha + 1 < autoridade.size() && autoridade[fecha + 1] == ':')
            separadorPorta = fecha + 1;
    } else {
        separadorPorta = autoridade.rfind(':');
        p.Host = autoridade.substr(0, separadorPorta);
    }
    if (separadorPorta != std::string_view::npos) p.Port = autoridade.substr(separadorPorta + 1);

    if (p.Host.empty()) p.Host = "localhost";
    if (p.Port.empty()) p.Port = SameText(p.Prot, "https") ? "443" : "80";
    return p;
}

}  // namespace zori::http
