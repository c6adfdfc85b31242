#include "model/FiltroTextoXML.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/Charset.h"

namespace zori::auxiliar {
namespace {

std::string Filtrar(std::string_view texto, bool retirarAcentos = true, std::string_view quebraLinha = ";",
                    bool retirarEspacos = true) {
    return FiltrarTextoXML(retirarEspacos, texto, retirarAcentos, true, quebraLinha);
}

TEST(FiltroTextoXML, ExactOutputs) {
    struct Caso {
        const char* entrada;
        bool retirarAcentos;
        const char* quebraLinha;
        const char* saida;
    };
    // clang-format off
    const std::vector<Caso> casos = {
        {"Ação & Cia <1>", true, ";", "Acao &amp; Cia &lt;1&gt;"},
        {"&amp;", true, ";", "&amp;amp;"},  // an entity already present is escaped again
        {"Farmácia \"D'Ávila\"", true, ";", "Farmacia &quot;D&#39;Avila&quot;"},
        {"a\tb", true, ";", "a b"},
        {"10 °C", true, ";", "10 C"},  // the degree sign becomes a blank, then collapses
        {"1º andar", true, ";", "1 andar"},
        {"a\tb", false, ";", "a\tb"},
        {"10 °C, 1º", false, ";", "10 °C, 1º"},
        {"Ação", false, ";", "Ação"},
        {"Ørsted Straße ÷ Þór ÿ", true, ";", "0rsted StraBe / bor y"},
        {"Preço 😀 ok", false, ";", "Preço ? ok"},  // outside Windows-1252: the substitute
        {"Preço 😀 ok", true, ";", "Preco ? ok"},
        {"linha1\r\nlinha2\rlinha3\nlinha4", true, ";", "linha1;linha2;linha3;linha4"},
        {"linha1\r\nlinha2", true, "", "linha1linha2"},
        {"linha1\r\nlinha2", true, "|", "linha1|linha2"},
        {"linha1\r\nlinha2", true, "\n", "linha1\nlinha2"},
        {"   ", true, ";", ""},
        {"  a   b  ", true, ";", "a b"},
        // A stray backspace or other control character must not make the document
        // malformed, whatever the accent mode.
        {"Dipirona\b 500mg", true, ";", "Dipirona 500mg"},
        {"Dipirona\b 500mg", false, ";", "Dipirona 500mg"},
        {"A\x01" "B\x1F" "C\x7F" "D", false, ";", "A B C\x7F" "D"},
        {"A\xC2\x85" "B", false, ";", "A?B"},  // C1 control NEL
    };
    // clang-format on
    for (const Caso& caso : casos)
        EXPECT_EQ(Filtrar(caso.entrada, caso.retirarAcentos, caso.quebraLinha), caso.saida) << caso.entrada;

    EXPECT_EQ(FiltrarTextoXML(false, "a  b", true, true, ";"), "a  b");
    EXPECT_EQ(FiltrarTextoXML(true, "a\r\nb", true, false, ";"), "a\r\nb");
}

TEST(FiltroTextoXML, ReversalOfTheFilter) {
    const std::vector<std::pair<const char*, const char*>> casos = {
        {"Acao &amp; Cia &lt;1&gt;", "Acao & Cia <1>"},
        {"&quot;D&#39;Avila&quot;", "\"D'Avila\""},
        {"&amp;lt;", "<"},  // the ampersand is decoded first, then the new "&lt;"
        {"<![CDATA[a &amp; <b>]]>", "a &amp; <b>"},
        {"&#x41;", "A"},
        {"&#x4142;", "AB"},
        {"&#x414;", "A"},          // an odd last digit is ignored
        {"&#xE9;t&#xE9;", "été"},  // Windows-1252 bytes
        {"&#x80;", "€"},
        {"x&#xZZ;y", "xZZy"},                       // not hex: the entity stands for its own text
        {"Farm&#225;cia &#8364;5", "Farmácia €5"},  // decimal references are code points
        {"&#128512;", "😀"},
        {"&#0;&#55296;&#12a;&#", "&#0;&#55296;&#12a;&#"},  // not code points: left as they are
        {"&#x26;#x41;", "&#x41;"},                         // decoded text is not decoded again
        {"  texto  ", "texto"},
    };
    for (const auto& [entrada, saida] : casos) EXPECT_EQ(ReverterFiltroTextoXML(entrada), saida) << entrada;
}

// libxml2 must read the filtered text as the content of an element.
bool ConteudoBemFormado(const std::string& conteudo, std::string& texto) {
    const std::string documento = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>" + conteudo + "</a>";
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(documento.data(), static_cast<int>(documento.size()), nullptr, "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    if (!doc) return false;
    const auto liberar = [](xmlChar* p) { xmlFree(p); };
    const std::unique_ptr<xmlChar, decltype(liberar)> lido(xmlNodeGetContent(xmlDocGetRootElement(doc.get())), liberar);
    texto = lido ? reinterpret_cast<const char*>(lido.get()) : "";
    return true;
}

// clang-format off
std::string TextoAleatorio(std::mt19937& gerador) {
    static const std::vector<std::string> fragmentos = {
        "&", "<", ">", "\"", "'", "&amp;", "&#x41;", "&#65;", "]]>", "<![CDATA[", "\r\n", "\r", "\n", "\t",
        " ", "  ", "\b", "ç", "Ã", "é", "ü", "€", "“", "°", "º", "ª", "😀", "𝄞", "\xEF\xBF\xBE", "\xEF\xBF\xBF",
        "\xC3", "\xFF", "\xED\xA0\x80", "Farmácia", "Dipirona 500mg"};
    std::uniform_int_distribution<int> tamanho(0, 24);
    std::uniform_int_distribution<int> tipo(0, 4);
    std::uniform_int_distribution<std::size_t> fragmento(0, fragmentos.size() - 1);
    std::string texto;
    for (int n = tamanho(gerador); n > 0; --n) {
        switch (tipo(gerador)) {
            case 0: texto += static_cast<char>(std::uniform_int_distribution<int>(0, 0x7F)(gerador)); break;
            case 1: AppendUtf8(texto, std::uniform_int_distribution<char32_t>(0x80, 0x17F)(gerador)); break;
            case 2: AppendUtf8(texto, std::uniform_int_distribution<char32_t>(0x180, 0x10FFFF)(gerador)); break;
            default: texto += fragmentos[fragmento(gerador)];
        }
    }
    return texto;
}
// clang-format on

bool PareceMarcacao(const std::string& texto) {
    for (const char* marca : {"&lt;", "&gt;", "&quot;", "&#", "<![CDATA["})
        if (texto.find(marca) != std::string::npos) return true;
    return false;
}

TEST(FiltroTextoXML, AnyInputGivesWellFormedElementContent) {
    std::mt19937 gerador(20240705);
    const std::vector<std::string> quebras = {";", "", "|", "\n"};
    for (int i = 0; i < 4000; ++i) {
        const std::string entrada = TextoAleatorio(gerador);
        const bool retirarAcentos = i % 2 == 0;
        const std::string& quebra = quebras[(i / 2) % quebras.size()];
        const std::string filtrado = FiltrarTextoXML(i % 3 != 0, entrada, retirarAcentos, i % 5 != 0, quebra);

        std::string lido;
        ASSERT_TRUE(ConteudoBemFormado(filtrado, lido)) << "input: " << entrada << "\nfiltered: " << filtrado;
        if (retirarAcentos) {
            for (unsigned char c : filtrado)
                ASSERT_TRUE((c >= 0x20 && c <= 0x7E) || c == '\n' || c == '\r') << filtrado;
        }
        // The reader's reversal gives back what the parser reads, except where the text
        // itself looks like markup the reversal decodes (a literal "&lt;", "&#...",
        // "<![CDATA[") or holds a carriage return, which the parser normalises.
        if (!PareceMarcacao(lido) && filtrado.find('\r') == std::string::npos) {
            EXPECT_EQ(ReverterFiltroTextoXML(filtrado), lido) << filtrado;
        }
    }
}

}  // namespace
}  // namespace zori::auxiliar
