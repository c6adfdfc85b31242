// Hostile input to the decompression and to each reply reader, as a tester with a socket
// would send it: ratio bombs, bodies just under and just over each limit, cut and damaged
// streams, document types, comments full of "--", forbidden references, numbers out of
// range. Each row names what must come out: the reading, or a clear error raised before the
// memory it would take is taken (the limit errors are raised before a byte past the limit
// is kept).
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "collection/ProcNFeW.h"
#include "component/ibge/ZORiIBGE.h"
#include "platform/Base64.h"
#include "platform/Descompactacao.h"
#include "platform/http/CurlTransfer.h"
#include "tests/support/Compactar.h"
#include "tests/support/ServidorHttpLocal.h"
#include "tests/support/TempFolder.h"
#include "webservices/eventos/RetEventoNFe.h"
#include "webservices/mensagens/RespostaSoap.h"
#include "webservices/mensagens/RetDistDFeInt.h"
#include "webservices/xml/ZORiXmlDocument.h"

namespace zori {
namespace {

using quiravel::test::Compactar;
using quiravel::test::Escrever16;
using quiravel::test::Escrever32;
using quiravel::test::Moldura;
using quiravel::test::ZipDeUmArquivo;

constexpr std::size_t kMiB = std::size_t{1} << 20;
const std::string kChave = "35240512345678000195650010000012341000012345";

// What a row gave: "ok: " + the reading, "limite: " + the limit error, "erro: " + any other
// error of the component. Anything else (std::bad_alloc among them) fails the row.
std::string Desfecho(const std::function<std::string()>& executar) {
    try {
        return "ok: " + executar();
    } catch (const EDescompactacaoExcedeLimite& e) {
        return std::string("limite: ") + e.what();
    } catch (const EZORiException& e) {
        return std::string("erro: ") + e.what();
    }
}

// A zip archive whose one deflated entry defers its CRC-32 and sizes to a data descriptor
// after the data, as streaming writers make it.
std::string ZipComDescritor(std::string_view dados, std::uint32_t crc) {
    const std::string conteudo = Compactar(dados, Moldura::DeflateCru);
    std::string zip("PK\x03\x04", 4);
    Escrever16(zip, 20);
    Escrever16(zip, 0x08);  // sizes and CRC in the descriptor
    Escrever16(zip, 8);
    Escrever32(zip, 0);
    Escrever32(zip, 0);
    Escrever32(zip, 0);
    Escrever32(zip, 0);
    Escrever16(zip, 1);
    Escrever16(zip, 0);
    zip += "d";
    zip += conteudo;
    zip += std::string("PK\x07\x08", 4);
    Escrever32(zip, crc);
    Escrever32(zip, static_cast<std::uint32_t>(conteudo.size()));
    Escrever32(zip, static_cast<std::uint32_t>(dados.size()));
    return zip;
}

std::uint32_t Crc(std::string_view dados) {
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(dados.data()), static_cast<uInt>(dados.size())));
}

std::string Tamanho(const std::string& bytes) { return std::to_string(bytes.size()); }

// A distribution answer of one docZip holding `documento` gzipped.
std::string Distribuicao(const std::string& documento) {
    return "<retDistDFeInt versao=\"1.01\"><cStat>138</cStat><loteDistDFeInt><docZip NSU=\"1\" "
           "schema=\"resNFe_v1.01.xsd\">" +
           EncodeBase64(Compactar(documento, Moldura::GZip)) + "</docZip></loteDistDFeInt></retDistDFeInt>";
}

std::string LerDistribuicao(const std::string& resposta) {
    TRetDistDFeInt leitor;
    leitor.Leitor.Arquivo = resposta;
    if (!leitor.LerXml()) return "sem resposta";
    return leitor.docZip.empty() ? "sem documento" : leitor.docZip[0].resDFe.chDFe;
}

// A summary of exactly `bytes` bytes, padded with blanks inside its name.
std::string ResumoDeTamanho(std::size_t bytes) {
    const std::string inicio = "<resNFe><chNFe>" + kChave + "</chNFe><xNome>A";
    const std::string fim = "</xNome></resNFe>";
    return inicio + std::string(bytes - inicio.size() - fim.size(), ' ') + fim;
}

std::string LerComArvore(const std::string& texto) {
    TZORiXmlDocument documento;
    documento.LoadFromXml(texto);
    return documento.Root()->LocalName();
}

// Nested entities: some kilobytes that expand to gigabytes.
std::string RisadasEmDTD() {
    std::string dtd = "<!DOCTYPE r [<!ENTITY a0 \"hahahahahahahahahahaha\">";
    for (int i = 1; i < 10; ++i) {
        dtd += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) dtd += "&a" + std::to_string(i - 1) + ";";
        dtd += "\">";
    }
    return dtd + "]>";
}

std::string RetEnvEvento(const std::string& antes) {
    return antes +
           "<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote><tpAmb>2</tpAmb>"
           "<cStat>128</cStat><retEvento versao=\"1.00\"><infEvento><cStat>135</cStat><nProt>1</nProt></infEvento>"
           "</retEvento></retEnvEvento>";
}

std::string LerEvento(const std::string& texto) {
    TRetEventoNFe leitor;
    leitor.XmlRetorno = texto;
    if (!leitor.LerXml()) return "recusada";
    return std::to_string(leitor.cStat) + "/" + std::to_string(leitor.retEvento.Count());
}

// A receipt answer kept on disk with the document it protocols, through the processed
// document writer (which promises to raise nothing).
std::string ProcessarRecibo(const std::string& chaveNoRecibo) {
    quiravel::test::TempFolder pasta;
    const auto nfe = pasta.Path() / "nfe.xml";
    const auto recibo = pasta.Path() / "rec.xml";
    std::ofstream(nfe, std::ios::binary) << "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" "
                                            "Id=\"NFe" +
                                                kChave + "\"/></NFe>";
    std::ofstream(recibo, std::ios::binary) << "<retConsReciNFe><protNFe><infProt><chNFe>" + chaveNoRecibo +
                                                   "</chNFe><nProt>135000000000001</nProt></infProt></protNFe>"
                                                   "</retConsReciNFe>";
    TProcNFe proc;
    proc.Versao = "4.00";
    proc.PathNFe = nfe.string();
    proc.PathRetConsReciNFe = recibo.string();
    const bool ok = GerarXMLProcNFe(proc);
    return (ok ? "gerado" : "alertas ") + (proc.Gerador.ListaDeAlertas.empty() ? "" : proc.Gerador.ListaDeAlertas[0]);
}

std::string LerMunicipios(const std::string& json) {
    TZORiIBGE ibge;
    ibge.ListaCidades().AddFromJSonStr(json);
    return std::to_string(ibge.ListaCidades()[0].CodMunicipio);
}

// The whole reply of a plain HTTP transfer limited to `limite` bytes.
std::string Transferir(const std::string& url, std::size_t limite) {
    http::TConfigTransferencia config;
    config.Url = url;
    config.LimiteCorpo = limite;
    http::TTransferencia transferencia(config);
    winnet::DWORD codigo = transferencia.Enviar({});
    if (codigo == 0) codigo = transferencia.ReceberCabecalho();
    std::string corpo;
    std::string bloco(65536, '\0');
    for (long lidos = 0; codigo == 0 && (lidos = transferencia.Ler(bloco.data(), bloco.size(), codigo)) > 0;)
        corpo.append(bloco.data(), static_cast<std::size_t>(lidos));
    if (codigo != 0) throw EZORiException(winnet::TextoDoErro(codigo));
    return Tamanho(corpo);
}

struct TLinha {
    const char* nome;
    std::function<std::string()> executar;
    std::string esperado;  // the outcome, or its start when it ends with "..."
};

class EntradasHostis : public ::testing::Test {
protected:
    EntradasHostis() {
        auto& s = servidor_.Servidor();
        // The whole country's municipalities as a ratio bomb: 64 KiB of gzip, 64 MiB and one
        // byte once inflated.
        s.Get("/api/v1/localidades/estados/", [](const auto&, auto& res) {
            static const std::string bomba = Compactar(std::string(TZORiIBGE::kLimiteResposta + 1, ' '), Moldura::GZip);
            res.set_content(bomba, "application/octet-stream");
        });
        s.Get(R"(/corpo/(\d+))", [](const auto& req, auto& res) {
            res.set_content(std::string(std::stoul(req.matches[1].str()), 'x'), "text/plain");
        });
    }

    std::string ObterEstados() {
        TZORiIBGE ibge;
        ibge.URLBase = servidor_.Base() + "/";
        ibge.SetCacheArquivo((pasta_.Path() / "ZORiIBGE.txt").string());
        ibge.ObterUFs();
        return std::to_string(ibge.ListaUFs().Count());
    }

    quiravel::test::ServidorHttpLocal servidor_;
    quiravel::test::TempFolder pasta_;
};

TEST_F(EntradasHostis, EachRowGivesItsReadingOrAClearErrorWithinItsBounds) {
    const std::string mega(kMiB, 'x');
    const std::string zeros(16 * kMiB, '\0');
    std::string cortado = Compactar(mega, Moldura::GZip);
    cortado.resize(cortado.size() / 2);
    std::string zipEstragado = ZipDeUmArquivo(mega, false);
    zipEstragado[zipEstragado.size() / 2] = 'y';
    const std::string limiteDoc = std::to_string(TRetDistDFeInt::kLimiteDocumento);
    const std::string limitePadrao = std::to_string(kLimiteDescompactacaoPadrao);
    const std::string erroInvalido = "erro: Dados compactados inválidos";
    const std::string menores(kMiB, '<');

    const TLinha linhas[] = {
        // Decompression: each framing past its caller's limit, just under and just over it.
        // clang-format off
        {"gzip de 64 MiB e um byte no limite padrão",
         [] { return Tamanho(Descompactar(Compactar(std::string(kLimiteDescompactacaoPadrao + 1, 'a'), Moldura::GZip))); },
         "limite: Dados compactados excedem o limite de " + limitePadrao + " bytes ao descompactar"},
        {"gzip exatamente no limite", [&] { return Tamanho(Descompactar(Compactar(mega, Moldura::GZip), kMiB)); },
         // clang-format on
         "ok: 1048576"},
        {"gzip um byte além", [&] { return Tamanho(Descompactar(Compactar(mega + "x", Moldura::GZip), kMiB)); },
         "limite: ..."},
        {"zlib além", [&] { return Tamanho(Descompactar(Compactar(zeros, Moldura::ZLib), kMiB)); }, "limite: ..."},
        {"deflate cru além", [&] { return Tamanho(InflarDeflate(Compactar(zeros, Moldura::DeflateCru), kMiB)); },
         "limite: ..."},
        {"zip além", [&] { return Tamanho(Descompactar(ZipDeUmArquivo(zeros), kMiB)); }, "limite: ..."},
        {"zip armazenado além", [&] { return Tamanho(Descompactar(ZipDeUmArquivo(mega + "x", false), kMiB)); },
         "limite: ..."},
        {"gzip cortado", [&] { return Tamanho(Descompactar(cortado)); }, erroInvalido},
        {"entrada zip danificada", [&] { return Tamanho(Descompactar(zipEstragado)); }, erroInvalido},
        {"zip com descritor ao fim", [&] { return Descompactar(ZipComDescritor("abc", Crc("abc"))); }, "ok: abc"},
        {"zip com descritor de CRC errado", [&] { return Descompactar(ZipComDescritor("abc", Crc("abd"))); },
         erroInvalido},
        // The distribution reader: a few MB per document.
        {"docZip de 16 MiB", [&] { return LerDistribuicao(Distribuicao(ResumoDeTamanho(16 * kMiB))); },
         "limite: Dados compactados excedem o limite de " + limiteDoc + " bytes ao descompactar"},
        {"docZip exatamente no limite",
         [&] { return LerDistribuicao(Distribuicao(ResumoDeTamanho(TRetDistDFeInt::kLimiteDocumento))); },
         "ok: " + kChave},
        {"docZip um byte além",
         [&] { return LerDistribuicao(Distribuicao(ResumoDeTamanho(TRetDistDFeInt::kLimiteDocumento + 1))); },
         "limite: ..."},
        // The lookup's whole-country reply passes the limit error on.
        {"municípios de 64 MiB e um byte", [&] { return ObterEstados(); },
         "limite: Dados compactados excedem o limite de " + std::to_string(TZORiIBGE::kLimiteResposta) + "..."},
        {"\"id\": 1e10", [] { return LerMunicipios(R"([{"id": 1e10, "nome": "X"}])"); },
         "erro: Resposta do IBGE inválida: número fora da faixa em \"id\""},
        {"\"id\": 3550308.0", [] { return LerMunicipios(R"([{"id": 3550308.0, "nome": "X"}])"); }, "ok: 3550308"},
        {"\"id\": 2147483648", [] { return LerMunicipios(R"([{"id": 2147483648, "nome": "X"}])"); },
         "erro: Resposta do IBGE inválida: número fora da faixa em \"id\""},
        // The HTTP reply body.
        {"corpo no limite", [&] { return Transferir(servidor_.Base() + "/corpo/65536", 65536); }, "ok: 65536"},
        {"corpo um byte além", [&] { return Transferir(servidor_.Base() + "/corpo/65537", 65536); },
         "erro: Erro: 12184 - A resposta do servidor excede o tamanho máximo aceito"},
        // Replies read as trees: no document type, no "--" in a comment.
        {"DTD de entidades aninhadas", [] { return LerComArvore(RisadasEmDTD() + "<r>&a9;</r>"); },
         "erro: DTD não permitido"},
        {"DTD no leitor de eventos", [] { return LerEvento(RisadasEmDTD() + RetEnvEvento("")); }, "ok: recusada"},
        {"comentário de 150 KB de \"--\"",
         [] { return LerComArvore("<r><!--" + std::string(150000, '-') + "--></r>"); },
         "erro: Comentário com \"--\" não permitido"},
        {"comentário bem formado", [] { return LerEvento(RetEnvEvento("<!-- nota -->")); }, "ok: 128/1"},
        {"\"<!DOCTYPE\" dentro de CDATA", [] { return LerComArvore("<r><![CDATA[<!DOCTYPE x>]]></r>"); }, "ok: r"},
        // The SOAP unwrap over a run of "<".
        // clang-format off
        {"envelope com 1 MiB de \"<\"",
         [&] { return SepararResultado("<s:Body>" + menores + "<nfeResultMsg>1</nfeResultMsg></s:Body>", {"nfeResultMsg"}); },
         "ok: 1"},
        // A forbidden reference in the receipt's key: an alert, nothing raised.
        // clang-format on
        {"&#0; no chNFe do recibo", [] { return ProcessarRecibo("&#0;"); }, "ok: alertas ..."},
        {"recibo desta chave", [] { return ProcessarRecibo(kChave); }, "ok: gerado"},
    };
    for (const TLinha& linha : linhas) {
        const std::string desfecho = Desfecho(linha.executar);
        if (linha.esperado.ends_with("...")) {
            const std::string inicio = linha.esperado.substr(0, linha.esperado.size() - 3);
            EXPECT_TRUE(desfecho.starts_with(inicio)) << linha.nome << ": " << desfecho.substr(0, 300);
        } else {
            EXPECT_EQ(desfecho.substr(0, 300), linha.esperado) << linha.nome;
        }
    }
}

}  // namespace
}  // namespace zori
