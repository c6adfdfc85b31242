#pragma once
// Taking a service's answer out of the authority's raw SOAP reply.
#include <initializer_list>
#include <string>
#include <string_view>

namespace zori {

// The content of the first of Elementos (in that order of preference) found in the reply,
// without the element's own tags: names compared without regard to case, with or without a
// namespace prefix ("nfeResultMsg", "ns2:NFERESULTMSG"). Empty when none is found, or when
// the one found is empty.
std::string SepararResultado(std::string_view RetornoWS, std::initializer_list<std::string_view> Elementos);

// The result as a reader parses it. A result that arrives as escaped text ("&lt;retConsStatServ
// ...") or inside a CDATA section is unescaped once; a result that is XML already is handed
// over as it is, so an "&amp;" in one of its texts stays the escape the parser expects.
std::string ResultadoParaLeitura(std::string_view RetWS);

}  // namespace zori
