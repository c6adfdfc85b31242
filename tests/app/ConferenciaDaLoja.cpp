#include "tests/app/ConferenciaDaLoja.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/cupom/decisoes/DecisoesCupom.h"
#include "app/cupom/venda/VendaDoCupom.h"
#include "platform/FileReading.h"
#include "platform/StrUtils.h"
#include "platform/database/Database.h"
#include "tests/support/ConferenciaXml.h"

namespace quiravel::test {
namespace {

struct TNotaDupla {
    std::string protocolo;
    bool cancelada = false;
    // When it was authorised, in seconds since 1970 on the double's clock.
    long long recebimento = 0;
};

struct TNumero {
    int serie = 0;
    int numero = 0;
    auto operator<=>(const TNumero&) const = default;
};

// A cancellation the double accepted: its key and the event's protocol.
struct TCancelamentoDuplo {
    std::string chave;
    std::string protocolo;
};

// What the double holds: documents by key, the keys it denied, the cancellations it accepted,
// and voided numbers with each voiding's protocol.
struct TSituacaoDupla {
    std::map<std::string, TNotaDupla> notas;
    std::set<std::string> denegadas;
    std::vector<TCancelamentoDuplo> cancelamentos;
    std::map<TNumero, std::string> inutilizados;
    // The double's clock, in seconds since 1970.
    long long agora = 0;
};

TSituacaoDupla LerDupla(const zori::test::TAutoridadeLocal& autoridade) {
    TSituacaoDupla situacao;
    for (const std::string& linha : autoridade.Situacao()) {
        std::istringstream campos(linha);
        std::string tipo;
        campos >> tipo;
        if (tipo == "nfe") {
            std::string chave, protocolo, cStat, estado;
            campos >> chave >> protocolo >> cStat >> estado;
            if (estado == "denegada")
                situacao.denegadas.insert(chave);
            else
                situacao.notas[chave] = {protocolo, estado == "cancelada"};
        } else if (tipo == "evento") {
            std::string chave, tpEvento, sequencia, protocolo;
            int cStat = 0;
            campos >> chave >> tpEvento >> sequencia >> protocolo >> cStat;
            const bool cancelamento = tpEvento == "110111" || tpEvento == "110112";
            if (cancelamento && (cStat == 135 || cStat == 155)) situacao.cancelamentos.push_back({chave, protocolo});
        } else if (tipo == "inutilizacao") {
            std::string cnpj, protocolo;
            int modelo = 0, serie = 0, inicio = 0, fim = 0;
            campos >> cnpj >> modelo >> serie >> inicio >> fim >> protocolo;
            for (int n = inicio; n <= fim; ++n) situacao.inutilizados[{serie, n}] = protocolo;
        }
    }
    for (const std::string& linha : autoridade.Instantes()) {
        std::istringstream campos(linha);
        std::string tipo, chave;
        long long segundos = 0;
        campos >> tipo;
        if (tipo == "agora") campos >> situacao.agora;
        if (tipo == "nfe" && campos >> chave >> segundos)
            if (const auto nota = situacao.notas.find(chave); nota != situacao.notas.end())
                nota->second.recebimento = segundos;
    }
    return situacao;
}

TNumero NumeroDaChave(const std::string& chave) {
    return {std::stoi(chave.substr(22, 3)), std::stoi(chave.substr(25, 9))};
}

// A sale keeps its model, series, number and numeric code under whatever key it is sent: the
// emission type, the month and the check digit may change.
bool MesmaVenda(const std::string& chave, const std::string& outra) {
    const auto venda = [](const std::string& c) { return c.substr(20, 14) + c.substr(35, 8); };
    return chave.size() == 44 && outra.size() == 44 && venda(chave) == venda(outra);
}

std::string Entre(const std::string& texto, const std::string& inicio, const std::string& fim) {
    const std::size_t a = texto.find(inicio);
    if (a == std::string::npos) return {};
    const std::size_t b = texto.find(fim, a + inicio.size());
    return b == std::string::npos ? std::string() : texto.substr(a + inicio.size(), b - a - inicio.size());
}

// What the monitor may not change in a sale: its total, its customer and its items (product,
// quantity and amount), amounts compared as numbers.
struct TVenda {
    double vNF = 0;
    std::string cliente;
    std::vector<std::string> itens;
    bool operator==(const TVenda&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TVenda& v) {
    os << "vNF " << v.vNF << ", cliente '" << v.cliente << "', itens";
    for (const std::string& item : v.itens) os << " [" << item << "]";
    return os;
}

double Valor(const std::string& texto) { return texto.empty() ? -1 : std::stod(texto); }

TVenda VendaDe(const std::string& xml) {
    TVenda venda;
    venda.vNF = Valor(Entre(Entre(xml, "<ICMSTot>", "</ICMSTot>"), "<vNF>", "</vNF>"));
    const std::string destinatario = Entre(xml, "<dest>", "</dest>");
    venda.cliente = Entre(destinatario, "<CPF>", "</CPF>") + Entre(destinatario, "<CNPJ>", "</CNPJ>");
    for (std::size_t det = xml.find("<det "); det != std::string::npos; det = xml.find("<det ", det + 1)) {
        const std::string item = xml.substr(det, xml.find("</det>", det) - det);
        char texto[96];
        std::snprintf(texto, sizeof texto, "%s|%.4f|%.2f", Entre(item, "<cProd>", "</cProd>").c_str(),
                      Valor(Entre(item, "<qCom>", "</qCom>")), Valor(Entre(item, "<vProd>", "</vProd>")));
        venda.itens.push_back(texto);
    }
    return venda;
}

struct TLinha {
    int sequencial = 0;
    TNumero numero;
    std::string chave;  // digits
    std::string protocolo, xml, status, cancelado;
    int cstat = 0;
};

struct TRegistro {
    std::string chave;  // CHAVE_CANC, or "serie/numero" of a voiding
    std::string xml;
};

// The keys a row's sale went under as the till stored it: its CHAVENFE, and the key of the
// sale the till stored (the row may hold a key of the monitor's by now).
std::vector<std::string> ChavesDaVenda(const TLinha& linha, const TVendasDaLoja& vendas) {
    std::vector<std::string> chaves{linha.chave};
    if (const auto venda = vendas.find(linha.sequencial); venda != vendas.end())
        chaves.push_back(zori::OnlyNumber(Entre(venda->second, "Id=\"NFe", "\"")));
    return chaves;
}

bool DaVenda(const std::string& chave, const std::vector<std::string>& chavesDaVenda) {
    return std::any_of(chavesDaVenda.begin(), chavesDaVenda.end(),
                       [&](const std::string& c) { return MesmaVenda(chave, c); });
}

// The sales the till stored whose row it deleted since: the store can keep nothing of them
// but their records.
std::vector<std::string> ChavesDeVendasApagadas(const std::vector<TLinha>& linhas, const TVendasDaLoja& vendas) {
    std::vector<std::string> chaves;
    for (const auto& [sequencial, xml] : vendas)
        if (std::none_of(linhas.begin(), linhas.end(), [s = sequencial](const TLinha& l) { return l.sequencial == s; }))
            chaves.push_back(zori::OnlyNumber(Entre(xml, "Id=\"NFe", "\"")));
    return chaves;
}

// The window in which the sale of the key could still be cancelled is over, on the double's
// clock, by the monitor's own table of windows.
bool PrazoPassou(const TNotaDupla& Nota, const TSituacaoDupla& Dupla, const std::string& Estado) {
    return Nota.recebimento > 0 && Dupla.agora > Nota.recebimento + 60LL * MinutosParaCancelar(Estado);
}

// A row the till asked to cancel ("*", "X", "?"), or that the monitor settled as cancelled or
// voided: no sale of it may stay authorised at the authority, but for one whose own
// cancellation the row records refused, or one whose window passed while its document was not
// this monitor's (the row records 241, the number used). A row still waiting once the window
// is over, and a row that ended on an answer that says nothing, break the promise too.
void ConferirVendaCancelada(const TLinha& linha, const TSituacaoDupla& dupla, const TVendasDaLoja& vendas,
                            const std::string& estado) {
    const bool pedeCancelamento = linha.status == "*" || linha.status == "X" || linha.status == "?";
    const bool pediuCancelamento = pedeCancelamento || linha.status == "I" || linha.cancelado == "Y";
    if (!pediuCancelamento) return;
    const bool aguardando = quiravel::EhCodigoAindaTrabalhavel(linha.cstat);
    EXPECT_FALSE(pedeCancelamento && !aguardando && quiravel::EhRespostaQueNadaDiz(linha.cstat))
        << "the row ended on an answer that says nothing: CSTAT " << linha.cstat;
    const std::vector<std::string> chavesDaVenda = ChavesDaVenda(linha, vendas);
    for (const auto& [chave, nota] : dupla.notas) {
        if (nota.cancelada || !DaVenda(chave, chavesDaVenda)) continue;
        const bool prazoPassou = PrazoPassou(nota, dupla, estado);
        if (pedeCancelamento && aguardando && prazoPassou) {
            ADD_FAILURE() << "the row is kept waiting past the cancellation window of " << chave;
            continue;
        }
        const bool recusaRegistrada = linha.chave == chave && linha.cstat >= 200 && linha.cstat != 999;
        const bool numeroUsado = linha.cstat == 241 && prazoPassou;
        EXPECT_TRUE(recusaRegistrada || numeroUsado)
            << "the sale of status " << linha.status << " is authorised and not cancelled "
            << "under " << chave << " (row key " << linha.chave << ", CSTAT " << linha.cstat << ")";
    }
}

// Each key the double holds denied has its denial (110, 301, 302, 303) recorded in a row of its
// sale: the number's final state, which a plain refusal (205) does not tell. A sale whose row the
// till deleted (Apagadas) keeps nothing of it.
void ConferirDenegacoes(const std::vector<TLinha>& linhas, const TSituacaoDupla& dupla, const TVendasDaLoja& vendas,
                        const std::vector<std::string>& Apagadas) {
    for (const std::string& chave : dupla.denegadas) {
        const bool registrada = std::any_of(linhas.begin(), linhas.end(), [&](const TLinha& l) {
            return quiravel::EhDenegacao(l.cstat) && DaVenda(chave, ChavesDaVenda(l, vendas));
        });
        EXPECT_TRUE(registrada || DaVenda(chave, Apagadas)) << "the denial of " << chave << " is recorded in no row";
    }
}

// The keys the double was asked about by its consultation service, in the order it was.
std::vector<std::string> ChavesConsultadas(const zori::test::TAutoridadeLocal& autoridade) {
    std::vector<std::string> chaves;
    for (const zori::test::TPedidoRecebido& pedido : autoridade.Pedidos())
        if (pedido.servico == "consulta")
            chaves.push_back(Entre(autoridade.CorpoDoPedido(pedido.numero), "<chNFe>", "</chNFe>"));
    return chaves;
}

// What a row may record of the answers that speak of its number rather than of its sale: a
// voided number (206) sends the sale to another number, so it is never the row's outcome; a
// number held denied (205) is recorded only once a consultation of the sale's keys found no
// denial of its own (Consultadas: the keys the double was asked about).
void ConferirRecusaDoNumero(const TLinha& linha, const TVendasDaLoja& vendas,
                            const std::vector<std::string>& Consultadas) {
    EXPECT_NE(linha.cstat, 206) << "the row records 206 (a voided number): its sale is left without a document";
    if (linha.cstat != 205) return;
    const std::vector<std::string> chavesDaVenda = ChavesDaVenda(linha, vendas);
    EXPECT_TRUE(std::any_of(Consultadas.begin(), Consultadas.end(), [&](const std::string& chave) {
        return DaVenda(chave, chavesDaVenda);
    })) << "the row records 205 (a denied number) without a consultation of its sale's keys";
}

// A date the authority refused by its clock (a document's emission, an event's date) is one
// the monitor makes anew, never a row's outcome: it says nothing of the sale.
void ConferirDataRecusada(const TLinha& linha) {
    constexpr int kDatasRecusadas[] = {577, 578, 579, 703, 704};
    EXPECT_EQ(std::count(std::begin(kDatasRecusadas), std::end(kDatasRecusadas), linha.cstat), 0)
        << "the row records " << linha.cstat << ", a date the authority refused by its clock";
}

// The till stored the same sale in two rows: the same items, total, customer, number and
// emission instant.
bool MesmaVendaDoCaixa(const std::string& xml, const std::string& outro) {
    return VendaDe(xml) == VendaDe(outro) && Entre(xml, "<nNF>", "</nNF>") == Entre(outro, "<nNF>", "</nNF>") &&
           Entre(xml, "<dhEmi>", "</dhEmi>") == Entre(outro, "<dhEmi>", "</dhEmi>");
}

// One sale, however many rows the till stored it in, is authorised (and not cancelled) under
// one key at most.
void ConferirVendasAutorizadasUmaVez(const std::vector<TLinha>& linhas, const TSituacaoDupla& dupla,
                                     const TVendasDaLoja& vendas) {
    const auto autorizada = [&](const TLinha& l) {
        const auto nota = dupla.notas.find(l.chave);
        return nota != dupla.notas.end() && !nota->second.cancelada;
    };
    for (const TLinha& linha : linhas) {
        const auto venda = vendas.find(linha.sequencial);
        if (venda == vendas.end() || !autorizada(linha)) continue;
        for (const TLinha& outra : linhas) {
            const auto outraVenda = vendas.find(outra.sequencial);
            if (outra.sequencial <= linha.sequencial || outraVenda == vendas.end() || !autorizada(outra) ||
                outra.chave == linha.chave)
                continue;
            EXPECT_FALSE(MesmaVendaDoCaixa(venda->second, outraVenda->second))
                << "one sale is authorised twice: rows " << linha.sequencial << " (" << linha.chave << ") and "
                << outra.sequencial << " (" << outra.chave << ")";
        }
    }
}

class TLeitura {
public:
    explicit TLeitura(const TestDatabase& db) : leitura_(conexao_, true), escrita_(conexao_, false) {
        db.Configure(conexao_);
        conexao_.Open();
    }
    std::vector<TLinha> Linhas() {
        std::vector<TLinha> linhas;
        zori::db::TFDQuery q(conexao_, leitura_, escrita_);
        q.SQL =
            "SELECT SEQUENCIAL, SERIENOTAFISCAL, NUMERONOTAFISCAL, CHAVENFE, PROTOCOLO, XMLNFE, STATUSNFE, "
            "CANCELADO, CSTAT FROM NOTASENTRADASESAIDAS WHERE MODELONOTAFISCAL = '65' ORDER BY SEQUENCIAL";
        for (q.Open(); !q.Eof(); q.Next()) {
            TLinha l;
            l.sequencial = q.FieldByName("SEQUENCIAL").AsInteger();
            l.numero = {std::stoi(q.FieldByName("SERIENOTAFISCAL").AsString()),
                        q.FieldByName("NUMERONOTAFISCAL").AsInteger()};
            l.chave = zori::OnlyNumber(q.FieldByName("CHAVENFE").AsString());
            l.protocolo = q.FieldByName("PROTOCOLO").AsString();
            l.xml = q.FieldByName("XMLNFE").AsString();
            l.status = q.FieldByName("STATUSNFE").AsString();
            l.cancelado = q.FieldByName("CANCELADO").AsString();
            l.cstat = q.FieldByName("CSTAT").AsInteger();
            linhas.push_back(std::move(l));
        }
        return linhas;
    }
    std::vector<TRegistro> Registros(const std::string& sql) {
        std::vector<TRegistro> registros;
        zori::db::TFDQuery q(conexao_, leitura_, escrita_);
        q.SQL = sql;
        for (q.Open(); !q.Eof(); q.Next()) registros.push_back({q.Fields(0).AsString(), q.Fields(1).AsString()});
        return registros;
    }

private:
    zori::db::TFDConnection conexao_;
    zori::db::TFDTransaction leitura_;
    zori::db::TFDTransaction escrita_;
};

void ConferirDocumento(const TLinha& linha, const std::string& chave, const TNotaDupla& nota) {
    SCOPED_TRACE("coupon " + std::to_string(linha.sequencial) + ", key " + chave);
    EXPECT_TRUE(linha.status == "E" || linha.status == "*") << linha.status;
    EXPECT_EQ(linha.protocolo, nota.protocolo);
    EXPECT_FALSE(nota.cancelada && linha.cancelado != "Y")
        << "the sale of " << chave << " is cancelled, and the row that holds it did not ask for it (CANCELADO "
        << linha.cancelado << ")";
    EXPECT_FALSE(!nota.cancelada && linha.cancelado == "Y") << "CANCELADO " << linha.cancelado;
    EXPECT_TRUE(BemFormado(linha.xml));
    const std::string protocolo = Entre(linha.xml, "<protNFe", "</protNFe>");
    ASSERT_FALSE(protocolo.empty()) << "XMLNFE without protNFe";
    EXPECT_EQ(Entre(protocolo, "<chNFe>", "</chNFe>"), chave);
    EXPECT_EQ(Entre(protocolo, "<nProt>", "</nProt>"), nota.protocolo);
    EXPECT_NE(linha.xml.find("Id=\"NFe" + chave + "\""), std::string::npos);
    const std::string digest = Entre(linha.xml, "<DigestValue>", "</DigestValue>");
    EXPECT_FALSE(digest.empty());
    EXPECT_EQ(digest, Entre(protocolo, "<digVal>", "</digVal>")) << "the protocol is not this document's";
}

// No act has two records: a cancelled key one cancellation record, a voided number one voiding
// record (a range the till voided counts for each of its numbers).
void ConferirUmRegistroPorAto(TLeitura& leitura) {
    for (const TRegistro& r :
         leitura.Registros("SELECT CHAVE_CANC, COUNT(*) FROM XML_CANCELAMENTO GROUP BY CHAVE_CANC HAVING COUNT(*) > 1"))
        ADD_FAILURE() << "two records of one act: the cancellation of " << r.chave << " has " << r.xml << " records";
    for (const TRegistro& r :
         leitura.Registros("SELECT A.SERIE || '/' || A.NUMEROINICIAL || '-' || A.NUMEROFINAL, "
                           "B.SERIE || '/' || B.NUMEROINICIAL || '-' || B.NUMEROFINAL "
                           "FROM XML_INUTILIZACAO A JOIN XML_INUTILIZACAO B ON A.SEQUENCIAL < B.SEQUENCIAL "
                           "AND A.MODELO = B.MODELO AND A.SERIE = B.SERIE "
                           "AND A.NUMEROINICIAL <= B.NUMEROFINAL AND B.NUMEROINICIAL <= A.NUMEROFINAL"))
        ADD_FAILURE() << "two records of one act: the voiding records " << r.chave << " and " << r.xml
                      << " cover one number";
}

}  // namespace

void ConferirPromessa(const TestDatabase& db, const zori::test::TAutoridadeLocal& autoridade,
                      const TVendasDaLoja& vendas, const TInutilizacoesSemResposta& semResposta) {
    const TSituacaoDupla dupla = LerDupla(autoridade);
    TLeitura leitura(db);
    const std::vector<TLinha> linhas = leitura.Linhas();

    const std::string estado = leitura.Registros("SELECT TRIM(ESTADO), 0 FROM PADRAO")[0].chave;
    // A row that records its number used (241) under a key of its sale that it does not hold,
    // once that key's window is over: the key is in no row, by the monitor's own account.
    const auto numeroUsadoSob = [&](const TLinha& linha, const std::string& chave) {
        const auto nota = dupla.notas.find(chave);
        return linha.cstat == 241 && linha.chave != chave && nota != dupla.notas.end() &&
               DaVenda(chave, ChavesDaVenda(linha, vendas)) && PrazoPassou(nota->second, dupla, estado);
    };
    const std::vector<std::string> apagadas = ChavesDeVendasApagadas(linhas, vendas);
    for (const auto& [chave, nota] : dupla.notas) {
        int encontradas = 0;
        for (const TLinha& linha : linhas)
            if (linha.chave == chave) {
                ++encontradas;
                ConferirDocumento(linha, chave, nota);
            }
        const bool usadoSemLinha = std::any_of(linhas.begin(), linhas.end(), [&, &chave = chave](const TLinha& l) {
            return numeroUsadoSob(l, chave);
        });
        if (encontradas == 0 && (DaVenda(chave, apagadas) || usadoSemLinha)) continue;
        EXPECT_EQ(encontradas, 1) << "key " << chave << " authorised at the authority is in " << encontradas << " rows";
    }
    ConferirVendasAutorizadasUmaVez(linhas, dupla, vendas);
    ConferirDenegacoes(linhas, dupla, vendas, apagadas);
    const bool algum205 = std::any_of(linhas.begin(), linhas.end(), [](const TLinha& l) { return l.cstat == 205; });
    const std::vector<std::string> consultadas = algum205 ? ChavesConsultadas(autoridade) : std::vector<std::string>{};
    for (const TLinha& linha : linhas) {
        SCOPED_TRACE("coupon " + std::to_string(linha.sequencial));
        // Whatever the row ended as, its document is its own sale.
        const auto venda = vendas.find(linha.sequencial);
        if (venda != vendas.end() && linha.xml.find("<infNFe") != std::string::npos) {
            EXPECT_EQ(VendaDe(linha.xml), VendaDe(venda->second)) << "the row holds another sale's document";
        }
        ConferirVendaCancelada(linha, dupla, vendas, estado);
        ConferirDataRecusada(linha);
        // A refusal that says nothing of the sale (the throttle, the store's certificate, the
        // till's CSC) is never the row's outcome.
        EXPECT_NE(quiravel::DestinoDoEnvio(quiravel::TEnvioDoCupom::Primeiro, {}, {}, linha.cstat).Suspensao,
                  quiravel::TSuspensaoDosEnvios::EnviosRecusados)
            << "the row records " << linha.cstat << ", an answer that says nothing of its sale";
        ConferirRecusaDoNumero(linha, vendas, consultadas);
        const bool naDupla = dupla.notas.count(linha.chave) > 0;
        // A final authorised or cancelled row holds a key the double holds.
        // (A row without a key is the till's own.)
        if ((linha.status == "E" || linha.status == "*") && !linha.chave.empty() && linha.cstat != 241) {
            EXPECT_TRUE(naDupla) << linha.chave;
        }
        if (linha.status == "I") {
            EXPECT_EQ(linha.cancelado, "Y");
            EXPECT_TRUE(dupla.inutilizados.count(linha.numero)) << "voided row whose number the authority never voided";
        }
        if (linha.cstat >= 200 && linha.cstat != 999) {
            EXPECT_FALSE(naDupla && !dupla.notas.at(linha.chave).cancelada)
                << "rejection " << linha.cstat << " recorded on a row the authority holds authorised";
            for (const auto& [chave, nota] : dupla.notas) {
                const auto daChave = [&chave = chave](const TLinha& l) { return l.chave == chave; };
                EXPECT_FALSE(NumeroDaChave(chave) == linha.numero && !nota.cancelada && !naDupla &&
                             std::count_if(linhas.begin(), linhas.end(), daChave) == 0 && !numeroUsadoSob(linha, chave))
                    << "rejection " << linha.cstat
                    << " recorded for a number the authority holds authorised: " << chave;
            }
        }
    }

    // Each cancellation the authority accepted has one record, holding that very event.
    const std::vector<TRegistro> cancelamentos = leitura.Registros("SELECT CHAVE_CANC, XML FROM XML_CANCELAMENTO");
    std::size_t canceladas = 0;
    for (const auto& [chave, nota] : dupla.notas) {
        if (!nota.cancelada) continue;
        ++canceladas;
        std::string protocolo;
        for (const TCancelamentoDuplo& c : dupla.cancelamentos)
            if (c.chave == chave) protocolo = c.protocolo;
        EXPECT_FALSE(protocolo.empty()) << "no accepted cancellation event of " << chave << " at the authority";
        int registros = 0;
        for (const TRegistro& r : cancelamentos)
            if (r.chave == chave) {
                ++registros;
                EXPECT_NE(r.xml.find("<procEventoNFe"), std::string::npos) << chave;
                EXPECT_NE(r.xml.find("<chNFe>" + chave + "</chNFe>"), std::string::npos) << chave;
                EXPECT_EQ(Entre(Entre(r.xml, "<retEvento", "</retEvento>"), "<nProt>", "</nProt>"), protocolo)
                    << "the record of " << chave << " is not the event the authority accepted";
                const bool porSubstituicao = r.xml.find("<tpEvento>110112</tpEvento>") != std::string::npos;
                EXPECT_EQ(ErrosDeSchema(r.xml, porSubstituicao ? "procEventoCancSubst_v1.00.xsd"
                                                               : "procEventoCancNFe_v1.00.xsd"),
                          "")
                    << chave;
            }
        EXPECT_EQ(registros, 1) << "cancellation records of " << chave;
    }
    EXPECT_EQ(cancelamentos.size(), canceladas) << "cancellation records";

    // Each voiding the authority accepted has one record, holding its acceptance (102) and
    // protocol; a refusal is never kept as the voiding's record.
    const std::vector<TRegistro> inutilizacoes = leitura.Registros(
        "SELECT SERIE || '/' || NUMEROINICIAL, XML FROM XML_INUTILIZACAO WHERE NUMEROINICIAL = NUMEROFINAL");
    std::size_t registrosEsperados = 0;
    for (const auto& [numero, protocolo] : dupla.inutilizados) {
        const std::string nome = std::to_string(numero.serie) + "/" + std::to_string(numero.numero);
        const int esperados = semResposta.count(nome) ? 0 : 1;
        registrosEsperados += esperados;
        int registros = 0;
        for (const TRegistro& r : inutilizacoes)
            if (r.chave == nome) {
                ++registros;
                const std::string resposta = Entre(r.xml, "<retInutNFe", "</retInutNFe>");
                EXPECT_EQ(Entre(resposta, "<cStat>", "</cStat>"), "102") << "the voiding record of " << nome;
                EXPECT_EQ(Entre(resposta, "<nProt>", "</nProt>"), protocolo) << "the voiding record of " << nome;
            }
        EXPECT_EQ(registros, esperados) << "voiding records of " << nome;
    }
    EXPECT_EQ(inutilizacoes.size(), registrosEsperados) << "voiding records";
    EXPECT_EQ(leitura.Registros("SELECT COUNT(*), 0 FROM XML_INUTILIZACAO")[0].chave,
              std::to_string(inutilizacoes.size()));
    ConferirUmRegistroPorAto(leitura);
}

void ConferirInutilizacoesGuardadas(const TestDatabase& db, const std::vector<std::filesystem::path>& programas) {
    TLeitura leitura(db);
    const std::vector<TRegistro> registros = leitura.Registros(
        "SELECT SERIE || '/' || NUMEROINICIAL, XML FROM XML_INUTILIZACAO WHERE NUMEROINICIAL = NUMEROFINAL");
    for (const std::filesystem::path& programa : programas) {
        const std::filesystem::path pasta = programa / "NFCE_INUT";
        if (!std::filesystem::exists(pasta)) continue;
        for (const auto& arquivo : std::filesystem::recursive_directory_iterator(pasta)) {
            if (!arquivo.path().filename().string().ends_with("-procInutNFe.xml")) continue;
            const std::string xml = zori::ReadFileBytes(arquivo.path());
            const std::string resposta = Entre(xml, "<retInutNFe", "</retInutNFe>");
            if (Entre(resposta, "<cStat>", "</cStat>") != "102") continue;
            const std::string protocolo = Entre(resposta, "<nProt>", "</nProt>");
            const std::string pedido = Entre(xml, "<inutNFe", "</inutNFe>");
            const std::string numero =
                Entre(pedido, "<serie>", "</serie>") + "/" + Entre(pedido, "<nNFIni>", "</nNFIni>");
            const bool registrada = std::any_of(registros.begin(), registros.end(), [&](const TRegistro& r) {
                return r.chave == numero && r.xml.find("<nProt>" + protocolo + "</nProt>") != std::string::npos;
            });
            EXPECT_TRUE(registrada) << "a voiding acceptance saved in " << arquivo.path() << " (number " << numero
                                    << ", protocol " << protocolo << ") has no record";
        }
    }
}

}  // namespace quiravel::test
