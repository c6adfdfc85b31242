#pragma once
// TGerador: the append-only XML text builder that every XML writer owns one of.
//
// A writer opens and closes groups with wGrupo, writes typed leaf fields with wCampo (and
// its CNPJ/CPF variants) and appends ready-made text with wTexto. The generator formats each
// value by its field type, checks presence and length against the limits the caller gives
// (lengths counted in characters, not bytes) and records every violation as one line in
// ListaDeAlertas. Checking never stops or changes the output: a field with an alert is still
// written as formatted, and a writer reports success only when the alert list is empty.
//
// Beside the XML it can fill a pipe-separated text layout driven by a template held in
// LayoutArquivoTXT; that mode is on only while the template holds lines.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/ConversaoGeral.h"
#include "model/ValorCampo.h"

namespace zori {

enum class TpcnFormatoGravacao : std::uint8_t { fgXML, fgTXT };

class TGeradorOpcoes {
public:
    char DecimalChar = '.';                 // separator written in decimal fields
    bool SomenteValidar = false;            // check and collect alerts, write nothing
    bool IdentarXML = false;                // one element per line, indented
    bool RetirarEspacos = true;             // collapse runs of blanks in filtered text
    bool RetirarAcentos = true;             // replace accented letters in filtered text
    int TamanhoIdentacao = 3;               // blanks per indentation level
    bool SuprimirDecimais = false;          // whole decimal values without decimals
    bool TagVaziaNoFormatoResumido = true;  // an empty element as <tag/> rather than <tag></tag>
    std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    std::string QuebraLinha;  // what a line break inside a filtered value becomes

    // Current indentation level; only wGrupo changes it.
    int NivelIdentacao() const { return FNivelIdentacao; }

private:
    friend class TGerador;
    int FNivelIdentacao = 0;
};

class TGerador {
public:
    std::string ArquivoFormatoXML;              // the XML written so far
    std::string ArquivoFormatoTXT;              // the text-layout output written so far
    std::vector<std::string> LayoutArquivoTXT;  // text-layout template; empty = mode off
    std::vector<std::string> ListaDeAlertas;    // alert lines, in the order raised
    // The layout ID passed with the last group tag, in upper case; a writer may set it.
    std::string IDNivel;
    TGeradorOpcoes Opcoes;
    std::string Prefixo;  // put before every tag name (a namespace prefix such as "ds:")
    // Bar-separated lists ("|item|item|") of tag beginnings that never enter or leave the
    // group path shown in alerts, and before which the indentation drops one more level.
    std::string FIgnorarTagNivel;
    std::string FIgnorarTagIdentacao;

    // Starts a new document: empties both outputs and the alert list, and resets the group
    // path, the indentation level and IDNivel, so a regenerated document never inherits
    // what an earlier run left open. Every writer calls it before its first group.
    void IniciarDocumento();

    // The group path shown in alerts ("<det nItem=\"1\"><prod>").
    const std::string& TagNivel() const { return FTagNivel; }

    // One group tag: "name attrs" opens, "/name" closes, text ending in "/" is written as a
    // self-closing element. The tag text is written unchanged (attributes unescaped).
    // `Identar` false keeps the indentation level where it is.
    void wGrupo(std::string_view TAG, std::string_view ID = "", bool Identar = true);

    // One leaf element. `min`/`max` limit the formatted content's length in characters;
    // `ocorrencias` is 1 for a mandatory field, 0 for an optional one, negative to skip the
    // call entirely. `ParseTextoXML` false writes the content unfiltered: accents, blanks
    // and line breaks as they are, only escaped (model/EscaparXML.h), and a content given as
    // CDATA sections as it is. `Atributo` (name="value") goes into the start tag.
    void wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max, int ocorrencias,
                const TValorCampo& valor, std::string_view Descricao = "", bool ParseTextoXML = true,
                std::string_view Atributo = "");

    // A CPF element (ID2) for up to 11 digits, else a CNPJ element (ID1).
    void wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF, bool obrigatorio,
                       bool PreencheZeros);
    // A Brazilian CNPJ or CPF; for any country other than 1058 an empty element.
    void wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int cPais, bool obrigatorio);
    void wCampoCPF(std::string_view ID, std::string_view CPF, int cPais, bool obrigatorio);

    // Formats and records one alert through FormatoAlerta; a blank `Alerta` records nothing.
    void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao, std::string_view Alerta);
    // Appends text unchanged: no filter, no indentation, no checks.
    void wTexto(std::string_view Texto);
    // The single append point of every writing operation.
    void addStringArquivoXML(std::string_view Value);

    // Text-layout operations; without a template only gtNivel's IDNivel takes effect.
    // gtNivel copies the template's lines of the group; gtCampo fills the field's
    // placeholder in the lines that the last opening of the group IDNivel names copied. A
    // value is never read as a placeholder, whatever it spells ("XPROD¨", "^ID^"): until
    // gtAjustarRegistros, ArquivoFormatoTXT holds such values in a guarded form.
    void gtNivel(std::string_view ID);
    void gtCampo(std::string_view Tag, std::string_view ConteudoProcessado);
    // Called once by the owner after the last group of a document: empties the placeholders
    // the template left unfilled and puts every value back as it was given.
    void gtAjustarRegistros(std::string_view ID);

    // A point of the document a writer can come back to: how much text and how many alerts
    // were written up to it, and where the group path and the indentation stood.
    struct TMarca {
        std::size_t tamanhoXML = 0;
        std::size_t tamanhoTXT = 0;
        std::size_t alertas = 0;
        std::string tagNivel;
        std::string idNivel;
        int nivelIdentacao = 0;
    };
    TMarca Marcar() const;
    // Drops everything written and alerted after the mark and restores the group path, so
    // the writer can write the rest of the document again from there.
    void VoltarPara(const TMarca& marca);

    // Writes ArquivoFormatoXML (fgXML) or ArquivoFormatoTXT (fgTXT) as UTF-8 followed by a
    // line break. Raises EZORiException when the file cannot be written.
    bool SalvarArquivo(const std::string& CaminhoArquivo,
                       TpcnFormatoGravacao FormatoGravacao = TpcnFormatoGravacao::fgXML) const;

private:
    void EscreverElemento(std::string_view elemento);
    void AtualizarTagNivel(std::string_view aTAG);
    std::string FTagNivel;
    // By group ID, where in ArquivoFormatoTXT the lines its last opening copied begin.
    std::map<std::string, std::size_t> FInicioDoGrupoNoTXT;
    std::string FElemento;  // the element being written, kept between writes for its capacity
};

// Alert messages shared with the writers' own checks.
inline constexpr std::string_view ERR_MSG_VAZIO = "Nenhum valor informado";
inline constexpr std::string_view ERR_MSG_MENOR = "Tamanho menor que o mínimo permitido";
inline constexpr std::string_view ERR_MSG_MAIOR = "Tamanho maior que o máximo permitido";
inline constexpr std::string_view ERR_MSG_INVALIDO = "Conteúdo inválido";

}  // namespace zori
