#pragma once
// The request messages of the double's tests, written by hand as a client writes them, and
// the moments they are dated with (now in São Paulo's time, on the double's clock).
#include "tests/authority/AssinadorTeste.h"
#include "tests/authority/server/estado/Relogio.h"
#include "tests/support/NfceFixture.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace zori::test {

inline constexpr const char* kNsNFe = "http://www.portalfiscal.inf.br/nfe";

// Now, or that much away from now, as São Paulo writes its date-times.
inline std::string DataHoraSP(std::chrono::seconds desvio = std::chrono::seconds(0)) {
    return autoridade::DataHoraDoEstado(std::chrono::system_clock::now() + desvio, 35);
}

// An NFC-e of the test company issued now (unless said otherwise), signed. Its numeric code
// is none the authority refuses (a run of digits such as 12345678, or the number itself).
inline TOpcoesNfce NfceDeAgora(int numero, int codigo = 13572468) {
    TOpcoesNfce o;
    o.Itens = 2;
    o.Numero = numero;
    o.CodigoNumerico = codigo;
    o.Emissao = DataHoraSP();
    return o;
}

// The same sale issued offline (tpEmis 9), its entry into contingency at its issue: the
// substitute a cancellation by substitution names.
inline TOpcoesNfce NfceOfflineDeAgora(int numero, std::chrono::seconds desvio = std::chrono::seconds(0)) {
    TOpcoesNfce o = NfceDeAgora(numero);
    o.TipoEmissao = 9;
    o.Emissao = DataHoraSP(desvio);
    return o;
}

inline std::string NfceAssinada(const TOpcoesNfce& o) { return AssinarTeste(NfceDeTeste(o), "infNFe"); }

inline std::string EnviNFe(const std::vector<std::string>& documentos, bool sincrono = true,
                           const std::string& lote = "1") {
    std::string x = std::string("<enviNFe xmlns=\"") + kNsNFe + "\" versao=\"4.00\"><idLote>" + lote +
                    "</idLote><indSinc>" + (sincrono ? "1" : "0") + "</indSinc>";
    for (const std::string& d : documentos) x += d;
    return x + "</enviNFe>";
}

inline std::string ConsStatServ(int tpAmb = 2) {
    return std::string("<consStatServ xmlns=\"") + kNsNFe + "\" versao=\"4.00\"><tpAmb>" + std::to_string(tpAmb) +
           "</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
}

inline std::string ConsSitNFe(const std::string& chave) {
    return std::string("<consSitNFe xmlns=\"") + kNsNFe +
           "\" versao=\"4.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + chave + "</chNFe></consSitNFe>";
}

inline std::string ConsReciNFe(const std::string& recibo) {
    return std::string("<consReciNFe xmlns=\"") + kNsNFe + "\" versao=\"4.00\"><tpAmb>2</tpAmb><nRec>" + recibo +
           "</nRec></consReciNFe>";
}

// The registry query of a state by one identifier: "IE", "CNPJ" or "CPF".
inline std::string ConsCad(const std::string& uf, const std::string& identificador, const std::string& valor) {
    return std::string("<ConsCad xmlns=\"") + kNsNFe + "\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>" + uf +
           "</UF><" + identificador + ">" + valor + "</" + identificador + "></infCons></ConsCad>";
}

// The distribution's query of a party: "distNSU" from ultNSU, "consNSU" for one NSU, or
// "consChNFe" for one key.
inline std::string DistDFeInt(const std::string& consulta, const std::string& valor,
                              const std::string& cnpj = "11222333000181") {
    const std::string campo = consulta == "distNSU" ? "ultNSU" : consulta == "consNSU" ? "NSU" : "chNFe";
    return std::string("<distDFeInt xmlns=\"") + kNsNFe +
           "\" versao=\"1.01\"><tpAmb>2</tpAmb><cUFAutor>35</cUFAutor><CNPJ>" + cnpj + "</CNPJ><" + consulta + "><" +
           campo + ">" + valor + "</" + campo + "></" + consulta + "></distDFeInt>";
}

// The security-code administration: 1 query, 2 new code, 3 revoke (with the code's data).
inline std::string AdmCscNFCe(int indOp, const std::string& raizCnpj = "11222333", const std::string& dadosCsc = {}) {
    return std::string("<admCscNFCe xmlns=\"") + kNsNFe + "\" versao=\"1.00\"><tpAmb>2</tpAmb><indOp>" +
           std::to_string(indOp) + "</indOp><raizCNPJ>" + raizCnpj + "</raizCNPJ>" + dadosCsc + "</admCscNFCe>";
}

// An event of the test company on a key, as the writer of an event batch lays it out.
struct TEventoTeste {
    std::string chave;
    int tpEvento = 110111;
    int nSeqEvento = 1;
    // The author's CNPJ, or (11 digits) CPF.
    std::string cnpj = "11222333000181";
    int tpAmb = 2;
    // The state of the key, or 91 for the national environment's events.
    int cOrgao = 35;
    std::string dhEvento = DataHoraSP();
    // The detail's elements after descEvento.
    std::string detalhe;
    std::string descricao = "Cancelamento";
    std::string verEvento = "1.00";
};

inline TEventoTeste Cancelamento(const std::string& chave, const std::string& nProt) {
    TEventoTeste e;
    e.chave = chave;
    e.detalhe = "<nProt>" + nProt + "</nProt><xJust>PROBLEMAS TECNICOS DURANTE O ENVIO</xJust>";
    return e;
}

inline TEventoTeste Substituicao(const std::string& chave, const std::string& nProt, const std::string& chaveNova) {
    TEventoTeste e;
    e.chave = chave;
    e.tpEvento = 110112;
    e.descricao = "Cancelamento por substituicao";
    e.detalhe = "<cOrgaoAutor>35</cOrgaoAutor><tpAutor>1</tpAutor><verAplic>1.0.0</verAplic><nProt>" + nProt +
                "</nProt><xJust>PROBLEMAS TECNICOS DURANTE O ENVIO</xJust><chNFeRef>" + chaveNova + "</chNFeRef>";
    return e;
}

inline std::string IdDoEvento(const TEventoTeste& e) {
    char seq[8];
    std::snprintf(seq, sizeof seq, "%02d", e.nSeqEvento);
    return "ID" + std::to_string(e.tpEvento) + e.chave + seq;
}

inline std::string Evento(const TEventoTeste& e, const std::string& id,
                          const TCertificadoTeste& certificado = CertEmpresa()) {
    return AssinarTeste(std::string("<evento xmlns=\"") + kNsNFe + "\" versao=\"1.00\"><infEvento Id=\"" + id +
                            "\"><cOrgao>" + std::to_string(e.cOrgao) + "</cOrgao><tpAmb>" + std::to_string(e.tpAmb) +
                            "</tpAmb>" +
                            (e.cnpj.size() == 11 ? "<CPF>" + e.cnpj + "</CPF>" : "<CNPJ>" + e.cnpj + "</CNPJ>") +
                            "<chNFe>" + e.chave + "</chNFe><dhEvento>" + e.dhEvento + "</dhEvento><tpEvento>" +
                            std::to_string(e.tpEvento) + "</tpEvento><nSeqEvento>" + std::to_string(e.nSeqEvento) +
                            "</nSeqEvento><verEvento>" + e.verEvento +
                            "</verEvento><detEvento versao=\"1.00\"><descEvento>" + e.descricao + "</descEvento>" +
                            e.detalhe + "</detEvento></infEvento></evento>",
                        "infEvento", certificado);
}

inline std::string Evento(const TEventoTeste& e) { return Evento(e, IdDoEvento(e)); }

inline std::string EnvEvento(const std::vector<std::string>& eventos, const std::string& lote = "1") {
    std::string x = std::string("<envEvento xmlns=\"") + kNsNFe + "\" versao=\"1.00\"><idLote>" + lote + "</idLote>";
    for (const std::string& e : eventos) x += e;
    return x + "</envEvento>";
}

// A range to void, and its request.
struct TFaixaTeste {
    int cUF = 35;
    std::string ano = DataHoraSP().substr(2, 2);
    std::string cnpj = "11222333000181";
    std::string cpf;
    int modelo = 65, serie = 1, inicio = 10, fim = 10;
    int tpAmb = 2;
    std::string xJust = "PROBLEMAS TECNICOS DURANTE O ENVIO";
};

inline std::string IdDaFaixa(const TFaixaTeste& f) {
    char id[64];
    std::snprintf(id, sizeof id, "ID%02d%s%s%02d%03d%09d%09d", f.cUF, f.ano.c_str(),
                  (f.cpf.empty() ? f.cnpj : "000" + f.cpf).c_str(), f.modelo, f.serie, f.inicio, f.fim);
    return id;
}

inline std::string InutNFe(const TFaixaTeste& f, const std::string& id) {
    const std::string emitente = f.cpf.empty() ? "<CNPJ>" + f.cnpj + "</CNPJ>" : "<CPF>" + f.cpf + "</CPF>";
    return AssinarTeste(std::string("<inutNFe xmlns=\"") + kNsNFe + "\" versao=\"4.00\"><infInut Id=\"" + id +
                            "\"><tpAmb>" + std::to_string(f.tpAmb) + "</tpAmb><xServ>INUTILIZAR</xServ><cUF>" +
                            std::to_string(f.cUF) + "</cUF><ano>" + f.ano + "</ano>" + emitente + "<mod>" +
                            std::to_string(f.modelo) + "</mod><serie>" + std::to_string(f.serie) + "</serie><nNFIni>" +
                            std::to_string(f.inicio) + "</nNFIni><nNFFin>" + std::to_string(f.fim) +
                            "</nNFFin><xJust>" + f.xJust + "</xJust></infInut></inutNFe>",
                        "infInut");
}

inline std::string InutNFe(const TFaixaTeste& f) { return InutNFe(f, IdDaFaixa(f)); }

}  // namespace zori::test
