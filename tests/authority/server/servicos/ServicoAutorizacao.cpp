// The authorisation batch (enviNFe): a batch holds NF-e or NFC-e, not both (B06-20), and when
// asked those of one emitter (C02-20); each document is checked (environment B24-10, the
// signature and its certificate's CNPJ base MSG-213, the key's composition A03-10 and check
// digit B23-10, the rules of its identification, voided numbers 3B08-100, duplicates 2B08-10
// to 2B08-40, the dates and the rest of its content, RegrasNFe.h) and authorised once, in
// time (100) or out of it (150); a denial given on demand is registered as well. A
// synchronous batch answers 104 with the document's protocol; an asynchronous one answers
// 103 with a receipt whose protocols the receipt query gives, and so does a synchronous one
// while the authority is busy (the "ocupado" fault).
#include "tests/authority/server/estado/Chave.h"
#include "tests/authority/server/estado/Codigos.h"
#include "tests/authority/server/regras/RegrasNFe.h"
#include "tests/authority/server/servicos/Protocolos.h"
#include "tests/authority/server/servicos/ServicoAutoridade.h"
#include "tests/authority/server/xml/Xml.h"

#include <algorithm>
#include <cstdio>

namespace zori::autoridade {
namespace {

struct TDadosNFe {
    std::string chave, cnpj, modelo, serie, numero, tipoEmissao, codigo, digito, dhEmi;
    int cUF = 0;
    int tpAmb = 0;
};

TDadosNFe LerDocumento(const xmlNode* nfe) {
    const xmlNode* inf = Filho(nfe, "infNFe");
    const xmlNode* ide = Filho(inf, "ide");
    const xmlNode* emit = Filho(inf, "emit");
    TDadosNFe d;
    d.chave = Atributo(inf, "Id").substr(3);
    d.cnpj = TextoDoFilho(emit, "CNPJ");
    if (d.cnpj.empty()) d.cnpj = TextoDoFilho(emit, "CPF");
    d.modelo = TextoDoFilho(ide, "mod");
    d.serie = TextoDoFilho(ide, "serie");
    d.numero = TextoDoFilho(ide, "nNF");
    d.tipoEmissao = TextoDoFilho(ide, "tpEmis");
    d.codigo = TextoDoFilho(ide, "cNF");
    d.digito = TextoDoFilho(ide, "cDV");
    d.dhEmi = TextoDoFilho(ide, "dhEmi");
    d.cUF = std::stoi(TextoDoFilho(ide, "cUF"));
    d.tpAmb = std::stoi(TextoDoFilho(ide, "tpAmb"));
    return d;
}

// The 43 digits the document's fields make, in the order of the key.
std::string ChaveComposta(const TDadosNFe& d) {
    const std::string emitente = std::string(14 - std::min<std::size_t>(14, d.cnpj.size()), '0') + d.cnpj;
    char digitos[64];
    std::snprintf(digitos, sizeof digitos, "%02d%s%s%s%s%03d%09d%s%s", d.cUF, d.dhEmi.substr(2, 2).c_str(),
                  d.dhEmi.substr(5, 2).c_str(), emitente.c_str(), d.modelo.c_str(), std::stoi(d.serie),
                  std::stoi(d.numero), d.tipoEmissao.c_str(), d.codigo.c_str());
    return digitos;
}

class TServicoAutorizacao : public TServicoAutoridade {
public:
    using TServicoAutoridade::TServicoAutoridade;

    int CodigoFalhaSchema() const override { return 225; }

    std::string Processar(TMensagem& m) override {
        const std::vector<xmlNode*> documentos = Filhos(m.raiz, "NFe", kNamespaceNFe);
        const bool sincrono = TextoDoFilho(m.raiz, "indSinc") == "1";
        if (documentos.size() > 1 && sincrono) return Recusar(m, 764, {});
        for (const xmlNode* nfe : documentos)
            if (LerDocumento(nfe).modelo != LerDocumento(documentos.front()).modelo) return Recusar(m, 765, {});

        const std::string raizDoPrimeiro = LerDocumento(documentos.front()).cnpj.substr(0, 8);
        std::vector<std::string> protocolos;
        for (xmlNode* nfe : documentos) protocolos.push_back(Decidir(m, nfe, raizDoPrimeiro));
        const int cUF = LerDocumento(documentos.front()).cUF;
        const bool ocupado = m.falha && m.falha->tipo == TTipoFalha::Ocupado;
        if (sincrono && !ocupado) return Resposta(cUF, m.agora, 104, Motivo(104), protocolos.front());

        TLoteRecebido lote;
        lote.cUF = cUF;
        lote.tpAmb = r_.configuracao.ambiente;
        lote.recebimento = m.agora;
        lote.protocolos = protocolos;
        lote.emProcessamento = r_.configuracao.emProcessamento;
        lote.pronto = m.agora + std::chrono::seconds(r_.configuracao.tMed);
        const std::string recibo = r_.estado.NovoRecibo(cUF);
        r_.estado.lotes[recibo] = lote;
        return Resposta(cUF, m.agora, 103, Motivo(103),
                        "<infRec>" + Elemento("nRec", recibo) + Elemento("tMed", std::to_string(r_.configuracao.tMed)) +
                            "</infRec>");
    }

    std::string Recusar(const TMensagem& m, int cStat, const std::string& xMotivo) override {
        const xmlNode* ide = Filho(Filho(Filho(m.raiz, "NFe"), "infNFe"), "ide");
        return Resposta(EstadoDoPedido(r_, TextoDoFilho(ide, "cUF")), m.agora, cStat, Motivo(cStat, xMotivo), {});
    }

private:
    std::string Resposta(int cUF, TInstante agora, int cStat, const std::string& xMotivo, const std::string& conteudo) {
        return "<retEnviNFe versao=\"4.00\" xmlns=\"" + std::string(kNamespaceNFe) + "\">" +
               Elemento("tpAmb", std::to_string(r_.configuracao.ambiente)) + Elemento("verAplic", kVerAplic) +
               Elemento("cStat", std::to_string(cStat)) + Elemento("xMotivo", xMotivo) +
               Elemento("cUF", std::to_string(cUF)) + Elemento("dhRecbto", DataHoraDoEstado(agora, cUF)) + conteudo +
               "</retEnviNFe>";
    }

    // The protocol of one document: its authorisation, or the first rule it breaks. When asked,
    // a batch is one emitter's: its documents' CNPJ base is the first one's.
    std::string Decidir(TMensagem& m, xmlNode* nfe, const std::string& raizDoPrimeiro) {
        const TDadosNFe d = LerDocumento(nfe);
        const auto recusa = [&](int cStat, const std::string& xMotivo = {}) {
            return ProtNFeRecusado(d.chave, r_.configuracao.ambiente, d.cUF, m.agora, cStat, xMotivo);
        };
        if (d.tpAmb != r_.configuracao.ambiente) return recusa(252);
        const TResultadoAssinatura assinatura = r_.assinaturas.Verificar(m.documento.get(), nfe, "infNFe", m.agora);
        if (assinatura.cStat != 0) return recusa(assinatura.cStat);
        if (assinatura.cnpjCertificado.substr(0, 8) != d.cnpj.substr(0, 8)) return recusa(213);
        const std::string composta = ChaveComposta(d);
        if (d.chave.substr(0, 43) != composta) return recusa(502);
        if (std::to_string(DigitoDaChave(composta)) != d.digito || d.chave.substr(43) != d.digito) return recusa(253);
        if (r_.configuracao.Ligada("C02-20") && d.cnpj.substr(0, 8) != raizDoPrimeiro) return recusa(560);
        const TDocumentoParaRegras paraRegras{
            Filho(nfe, "infNFe"), Filho(nfe, "infNFeSupl"), d.chave, assinatura.digestValue, m.agora, &r_.estado};
        if (const TRegraQuebrada regra = RegraDaIdentificacaoQuebrada(paraRegras, r_.configuracao); regra.cStat != 0)
            return recusa(regra.cStat, regra.xMotivo);

        // A number the authority holds is answered from its record, however late it comes again.
        const int serie = std::stoi(d.serie);
        const int numero = std::stoi(d.numero);
        if (r_.estado.InutilizacaoDoNumero(d.cnpj, std::stoi(d.modelo), serie, numero) != nullptr) return recusa(206);
        if (const std::string duplicidade = Duplicidade(d, serie, numero, m); !duplicidade.empty()) return duplicidade;

        if (const TRegraQuebrada regra = RegraDeDataQuebrada(paraRegras, r_.configuracao); regra.cStat != 0)
            return recusa(regra.cStat, regra.xMotivo);
        if (const TRegraQuebrada regra = RegraDoConteudoQuebrada(paraRegras, r_.configuracao); regra.cStat != 0)
            return recusa(regra.cStat, regra.xMotivo);

        int cStat = AutorizadaForaDePrazo(paraRegras, r_.configuracao) ? 150 : 100;
        std::string xMotivo = Motivo(cStat);
        if (m.falha && m.falha->tipo == TTipoFalha::CStatItem) {
            cStat = m.falha->cStat;
            xMotivo = Motivo(cStat, m.falha->xMotivo);
            // A denial is registered as an authorisation is: the number is used, and the key
            // sent again is refused 205.
            if (cStat != 100 && cStat != 150 && !Denegacao(cStat)) return recusa(cStat, xMotivo);
        }
        return Autorizar(m, nfe, d, assinatura.digestValue, cStat, xMotivo);
    }

    // The refusal of a number already registered (empty when it is not): under another key,
    // 539 (2B08-10), an NFC-e's only when that key is of the same type of emission; otherwise
    // 204 (2B08-20), or, when that document was cancelled, 218 (2B08-30), or, when it was
    // denied, 205 (2B08-40), with its protocol.
    std::string Duplicidade(const TDadosNFe& d, int serie, int numero, const TMensagem& m) {
        const auto recusa = [&](int cStat, const std::string& xMotivo) {
            return ProtNFeRecusado(d.chave, r_.configuracao.ambiente, d.cUF, m.agora, cStat, xMotivo);
        };
        const TNotaAutorizada* registrada = nullptr;
        if (const auto it = r_.estado.notas.find(d.chave); it != r_.estado.notas.end()) registrada = &it->second;
        if (registrada == nullptr) {
            registrada = r_.estado.NotaDoNumero(d.cnpj, d.modelo, serie, numero);
            if (registrada == nullptr) return {};
            if (d.modelo != "65" || PartesDaChave(registrada->chave).tipoEmissao == d.tipoEmissao)
                return recusa(539, Motivo(539) + " [chNFe:" + registrada->chave + "][nProt:" + registrada->nProt + "]");
        }
        const std::string detalhe = " [nProt:" + registrada->nProt +
                                    "][dhAut:" + DataHoraDoEstado(registrada->recebimento, registrada->cUF) + "]";
        const int cStat = registrada->cancelada ? 218 : registrada->Denegada() ? 205 : 204;
        return recusa(cStat, Motivo(cStat) + detalhe);
    }

    std::string Autorizar(const TMensagem& m, const xmlNode* nfe, const TDadosNFe& d, const std::string& digVal,
                          int cStat, const std::string& xMotivo) {
        const xmlNode* inf = Filho(nfe, "infNFe");
        TNotaAutorizada nota;
        nota.chave = d.chave;
        nota.nProt = r_.estado.NovoProtocolo(d.cUF, m.agora);
        nota.digVal = digVal;
        nota.recebimento = m.agora;
        nota.cStat = cStat;
        nota.xMotivo = xMotivo;
        nota.cUF = d.cUF;
        nota.tpAmb = d.tpAmb;
        nota.cnpj = d.cnpj;
        nota.modelo = d.modelo;
        nota.serie = d.serie;
        nota.numero = d.numero;
        nota.xNome = TextoDoFilho(Filho(inf, "emit"), "xNome");
        nota.ie = TextoDoFilho(Filho(inf, "emit"), "IE");
        nota.dhEmi = d.dhEmi;
        nota.tpNF = TextoDoFilho(Filho(inf, "ide"), "tpNF");
        nota.vNF = TextoDoFilho(Filho(Filho(inf, "total"), "ICMSTot"), "vNF");
        nota.nfe = XmlExterno(nfe);
        r_.estado.notas[d.chave] = nota;
        r_.estado.Distribuir(d.cnpj, TTipoDistribuido::ResumoNFe, d.chave);
        r_.estado.Distribuir(d.cnpj, TTipoDistribuido::NFe, d.chave);
        return ProtNFe(nota);
    }
};

}  // namespace

std::unique_ptr<TServicoAutoridade> NovoServicoAutorizacao(TRecursos& recursos) {
    return std::make_unique<TServicoAutorizacao>(recursos);
}

}  // namespace zori::autoridade
