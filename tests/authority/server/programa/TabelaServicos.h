#pragma once
// The services-table override that points a client at the double: the table the program
// ships, with every web-service address moved to the double (so that no test reaches a real
// authority), and every service the double plays listed for both models of the chosen state
// and environment and for the national environment (whose event service has an address of its
// own, so that the double knows where an event was sent). The QR-code and consultation pages keep
// their addresses.
#include <string>
#include <string_view>

namespace zori::autoridade {

struct TOpcoesTabela {
    int porta = 0;
    // State abbreviation ("SP") and environment (1 production, 2 homologation).
    std::string uf = "SP";
    int ambiente = 2;
    // Also write each service's namespace and SOAP action into the table (the client
    // otherwise builds its defaults, which are the same names).
    bool nomesSoap = false;
};

// base: the text of the shipped table.
std::string TabelaApontada(std::string_view base, const TOpcoesTabela& opcoes);

}  // namespace zori::autoridade
