// Document distribution (distDFeInt): the documents of an interested party in the order of
// its own sequence (NSU): for each document the double authorised, its summary (resNFe) and
// the document with its protocol (procNFe); for each event registered, its summary
// (resEvento) and the processed event (procEventoNFe). Each travels gzip-compressed and in
// Base64 in a docZip. 138 when any is found, 137 when none; 593 when the party is not the
// one the client's certificate names.
#include "tests/authority/server/servicos/Protocolos.h"
#include "tests/authority/server/servicos/ServicoAutoridade.h"
#include "tests/authority/server/xml/Compactacao.h"
#include "tests/authority/server/xml/Xml.h"

#include <cstdio>

namespace zori::autoridade {
namespace {

// At most this many documents go in one answer.
constexpr std::size_t kPorResposta = 50;

// Pads to 15 digits, so 42 becomes 000000000000042. The buffer also holds the 20 digits of the
// largest 64-bit value.
std::string Nsu(std::uint64_t nsu) {
    char texto[32];
    std::snprintf(texto, sizeof texto, "%015llu", static_cast<unsigned long long>(nsu));
    return texto;
}

// Empty text counts as 0, which lies before the first document. Text that does not start with a
// number makes std::stoull throw.
std::uint64_t NsuDe(const std::string& texto) { return texto.empty() ? 0 : std::stoull(texto); }

// The issuer's element follows the length of its number: 14 characters go out as CNPJ, any other
// length as CPF.
std::string ResumoNFe(const TNotaAutorizada& nota) {
    return "<resNFe versao=\"1.01\" xmlns=\"" + std::string(kNamespaceNFe) + "\">" + Elemento("chNFe", nota.chave) +
           Elemento(nota.cnpj.size() == 14 ? "CNPJ" : "CPF", nota.cnpj) + Elemento("xNome", nota.xNome) +
           Elemento("IE", nota.ie) + Elemento("dhEmi", nota.dhEmi) + Elemento("tpNF", nota.tpNF) +
           Elemento("vNF", nota.vNF) + Elemento("digVal", nota.digVal) +
           Elemento("dhRecbto", DataHoraDoEstado(nota.recebimento, nota.cUF)) + Elemento("nProt", nota.nProt) +
           Elemento("cSitNFe", nota.Denegada() ? "2" : "1") + "</resNFe>";
}

// cOrgao is used twice: as the element itself and as the state whose local time dates the
// registration.
std::string ResumoEvento(const TEventoRegistrado& e) {
    return "<resEvento versao=\"1.01\" xmlns=\"" + std::string(kNamespaceNFe) + "\">" +
           Elemento("cOrgao", std::to_string(e.cOrgao)) + Elemento(e.autor.size() == 14 ? "CNPJ" : "CPF", e.autor) +
           Elemento("chNFe", e.chave) + Elemento("dhEvento", e.dhEvento) +
           Elemento("tpEvento", std::to_string(e.tpEvento)) + Elemento("nSeqEvento", std::to_string(e.nSeqEvento)) +
           Elemento("xEvento", e.xEvento) + Elemento("dhRecbto", DataHoraDoEstado(e.registro, e.cOrgao)) +
           Elemento("nProt", e.nProt) + "</resEvento>";
}

class TServicoDistribuicao : public TServicoAutoridade {
public:
    using TServicoAutoridade::TServicoAutoridade;

    // Checks the environment, then the party, and only then picks documents by one of three
    // queries: a single NSU, a key, or everything after the last NSU the client holds.
    std::string Processar(TMensagem& m) override {
        if (TextoDoFilho(m.raiz, "tpAmb") != std::to_string(r_.configuracao.ambiente)) return Recusar(m, 252, {});
        std::string parte = TextoDoFilho(m.raiz, "CNPJ");
        if (parte.empty()) parte = TextoDoFilho(m.raiz, "CPF");
        // A CNPJ needs only its first 8 digits to match the certificate's, so 12345678000195 may
        // be asked for with the certificate of 12345678000276. A CPF must match whole.
        if (parte.size() == 14 ? parte.substr(0, 8) != m.cnpjTransmissor.substr(0, 8) : parte != m.cnpjTransmissor)
            return Recusar(m, 593, {});
        // These pointers look into the state's own list, so nothing may be added to it until the
        // answer is built.
        std::vector<const TDistribuido*> daParte;
        for (const TDistribuido& d : r_.estado.distribuidos)
            if (d.cnpj == parte) daParte.push_back(&d);
        // Taking the last entry as the highest relies on the list being kept in ascending NSU
        // order.
        const std::uint64_t maximo = daParte.empty() ? 0 : daParte.back()->nsu;

        std::vector<const TDistribuido*> escolhidos;
        // Only the query by last NSU can lower this. The other two, and one that finds nothing
        // new, report the party's maximum.
        std::uint64_t ultimo = maximo;
        if (const xmlNode* porNsu = Filho(m.raiz, "consNSU")) {
            for (const TDistribuido* d : daParte)
                if (d->nsu == NsuDe(TextoDoFilho(porNsu, "NSU"))) escolhidos.push_back(d);
        } else if (const xmlNode* porChave = Filho(m.raiz, "consChNFe")) {
            // The key finds the full document alone; its summary and its events are passed over.
            for (const TDistribuido* d : daParte)
                if (d->tipo == TTipoDistribuido::NFe && d->chave == TextoDoFilho(porChave, "chNFe"))
                    escolhidos.push_back(d);
        } else {
            const std::uint64_t desde = NsuDe(TextoDoFilho(Filho(m.raiz, "distNSU"), "ultNSU"));
            // Strictly greater, so the document the client already holds is not sent again.
            for (const TDistribuido* d : daParte)
                if (d->nsu > desde && escolhidos.size() < kPorResposta) escolhidos.push_back(d);
            // The client resumes from here. With NSUs 1 to 120 and ultNSU 0, the answer carries 1
            // to 50 with ultNSU 50 and maxNSU 120; asking again from 50 brings 51 to 100.
            if (!escolhidos.empty()) ultimo = escolhidos.back()->nsu;
        }
        if (escolhidos.empty()) return Resposta(m, 137, Motivo(137), ultimo, maximo, {});

        std::string lote = "<loteDistDFeInt>";
        for (const TDistribuido* d : escolhidos) {
            const auto [schema, documento] = Documento(*d);
            // The fault spoils the first document alone: its Base64 decodes, but the content is
            // not gzip, so the client fails when decompressing.
            const bool quebrar = m.falha && m.falha->tipo == TTipoFalha::DocZipQuebrado && d == escolhidos.front();
            lote += "<docZip NSU=\"" + Nsu(d->nsu) + "\" schema=\"" + schema + "\">" +
                    (quebrar ? Base64("isto não é um documento compactado") : Base64(Gzip(documento))) + "</docZip>";
        }
        return Resposta(m, 138, Motivo(138), ultimo, maximo, lote + "</loteDistDFeInt>");
    }

    // A refusal reports both NSUs as zero and carries no batch.
    std::string Recusar(const TMensagem& m, int cStat, const std::string& xMotivo) override {
        return Resposta(m, cStat, Motivo(cStat, xMotivo), 0, 0, {});
    }

private:
    // The schema's name and the document's text.
    std::pair<std::string, std::string> Documento(const TDistribuido& d) const {
        // Events are found by position and at() throws on a bad one, so the event list may only
        // grow at its end.
        switch (d.tipo) {
            case TTipoDistribuido::ResumoNFe: return {"resNFe_v1.01.xsd", ResumoNFe(r_.estado.notas.at(d.chave))};
            case TTipoDistribuido::NFe: return {"procNFe_v4.00.xsd", NfeProc(r_.estado.notas.at(d.chave))};
            case TTipoDistribuido::ResumoEvento:
                return {"resEvento_v1.01.xsd", ResumoEvento(r_.estado.eventos.at(d.evento))};
            case TTipoDistribuido::Evento:
                return {"procEventoNFe_v1.00.xsd", r_.estado.eventos.at(d.evento).procEventoNFe};
        }
        return {};
    }

    std::string Resposta(const TMensagem& m, int cStat, const std::string& xMotivo, std::uint64_t ultimo,
                         std::uint64_t maximo, const std::string& lote) {
        // The state named in the request sets the local time of dhResp.
        const int cUF = EstadoDoPedido(r_, TextoDoFilho(m.raiz, "cUFAutor"));
        return "<retDistDFeInt versao=\"1.01\" xmlns=\"" + std::string(kNamespaceNFe) + "\">" +
               Elemento("tpAmb", std::to_string(r_.configuracao.ambiente)) + Elemento("verAplic", kVerAplic) +
               Elemento("cStat", std::to_string(cStat)) + Elemento("xMotivo", xMotivo) +
               Elemento("dhResp", DataHoraDoEstado(m.agora, cUF)) + Elemento("ultNSU", Nsu(ultimo)) +
               Elemento("maxNSU", Nsu(maximo)) + lote + "</retDistDFeInt>";
    }
};

}  // namespace

// The class is local to this source, so other code obtains the service through this function.
std::unique_ptr<TServicoAutoridade> NovoServicoDistribuicao(TRecursos& recursos) {
    return std::make_unique<TServicoDistribuicao>(recursos);
}

}  // namespace zori::autoridade
