#pragma once
// TLeitor: reads values out of an XML text by plain substring search, without building a
// tree and without checking that the text is well formed.
//
// A caller puts the whole text into Arquivo, cuts a group out of it with rExtrai (which makes
// it the current group, Grupo) and reads typed fields (rCampo) and attributes (rAtributo)
// from that group. Groups nest by level: level 0 is the whole text, and a group read at
// level n is looked for inside the group last found at level n-1. An absent group or field
// is never an error: it reads as empty text or zero.
//
// Three choices differ from a naive substring reader, so that one document's data can never
// leak into another place:
//  - a group that is not found leaves its level (and every deeper level) empty, so a
//    nested read under an absent group finds nothing instead of an older group's text;
//  - text fields decode their entities once, in a single pass ("&amp;lt;" reads "&lt;");
//  - XML comments are skipped: a tag kept in a comment is neither a group nor a field. They
//    are taken out once, of the text the caller gave (Arquivo, or a Grupo the caller set), and
//    never again of a group the reader cut, so what their removal joins reads the same at
//    every level.
//
// Every call costs time linear in the text it searches, whatever that text holds, so a
// garbled reply cannot stall its reader.
#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collection/ConversoesDoLeitor.h"
#include "collection/IndiceDeTags.h"
#include "collection/TextoObservado.h"
#include "model/ConversaoGeral.h"
#include "platform/Exception.h"

namespace zori {

// The process-wide hook offered every field value before the reader converts it. When it
// sets `processado`, its `resultado` is returned as it is. Nothing in the system sets it.
using TLeitorLerValorCampo = void (*)(TpcnTipoCampo Tipo, const std::string& TAG, const std::string& Conteudo,
                                      TValorLido& resultado, bool& processado);
extern TLeitorLerValorCampo OnLeitorLerValorCampo;

class TLeitor {
public:
    static constexpr int kMaxNivel = 10;

    // Read and set as std::string texts; the reader learns of every change through their versions.
    TTextoObservado Arquivo;  // the whole document
    TTextoObservado Grupo;    // the group rCampo and rAtributo search
    // Decimal fields hold digits with implied decimals (2 to 10 by type). Off by default.
    bool FloatIsIntString = false;

    // Sets Arquivo to the file's text: lines joined, each ended by CR LF. A UTF-8 or UTF-16
    // byte-order mark selects that encoding; otherwise UTF-8 is kept when the bytes are valid
    // UTF-8, else they are read as Windows-1252. Raises EZORiException when the file cannot be
    // opened.
    bool CarregarArquivo(const std::string& CaminhoArquivo);
    // Sets Arquivo to the whole content of the stream (same encoding rule).
    bool CarregarArquivo(std::istream& Stream);

    // Cuts the item-th group TagInicio ... </TagFim> out of level nivel-1, stores it as
    // level nivel and as Grupo, and returns it; "" when absent. TagInicio may carry literal
    // attribute text ("det nItem=\"1\""), TagFim then names the element. There is no
    // nesting count: the group ends at the first closing tag of that name, and a group
    // whose closing tag never comes is absent. Raises
    // EZORiException for a level outside 1 to 10.
    std::string rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim = {}, int item = 1);

    // Every group TagInicio ... </TagFim> of level nivel-1 (the whole text, comments skipped,
    // for level 1), in order: the groups rExtrai gives at level nivel for item 1, 2, 3 and so
    // on. Each becomes level nivel and Grupo in turn, deeper levels emptied, before `visitar`
    // runs; `visitar` may read deeper levels, and returns false to stop the walk there. One
    // pass over the text, where asking rExtrai for each item searches again past every item
    // before it. Each group ends at the first "</TagFim>" after the previous one and starts at
    // the opening tag rExtrai takes before it (the first "<" + TagInicio followed by ">", else
    // by a blank, else by ":"; TagInicio may carry attribute text). The walk ends where no
    // "</TagFim>" follows, even where rExtrai would go on to a group closed by "</TagFim:"
    // (such groups overlap, cut again every few characters). A walk that runs out of groups
    // leaves level nivel, the deeper levels and Grupo empty, as rExtrai does for the item after
    // the last. Returns the groups visited; raises EZORiException for a level outside 1 to 10.
    std::size_t PercorrerGrupos(int nivel, std::string_view TagInicio, std::string_view TagFim,
                                const std::function<bool()>& visitar);

    // The value of the field TAG in Grupo (tags compared without regard to ASCII case),
    // converted by Tipo. With TAGparada, a field found after that stop tag reads as empty.
    // Raises EZORiException "Tag <TAG> com conteúdo inválido. " + the content for the types
    // the reader does not read (tcBoolStr, tcStrOrig, tcNumStr, tcDe1) and for a tcStr text
    // holding a reference to a character XML forbids ("&#1;", "&#xD800;"), and
    // EConversaoLeitor for a date or time that cannot be decoded.
    TValorLido rCampo(TpcnTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada = {});
    // The CNPJ field of Grupo, or else its CPF field, as text.
    std::string rCampoCNPJCPF(std::string_view TAGparada = {});
    // The value of an attribute in Grupo (searched after Tag when Tag is given and found),
    // entities decoded, trimmed; "" when absent or empty. Raises EZORiException "Atributo
    // <name> com conteúdo inválido. " + the value for a reference to a character XML forbids.
    std::string rAtributo(std::string_view Atributo, std::string_view Tag = {});

    // 1-based position of the last occurrence of SubStr in S (overlaps count), 0 if none.
    static std::size_t PosLast(std::string_view SubStr, std::string_view S);

    void GroupStore();
    // The top of the stack (removed with ARemoveLast), or Arquivo when the stack is empty.
    void GroupRestore(bool ARemoveLast);

private:
    static void VerificarNivel(int nivel);
    // Records `texto`, just cut at `inicio` of level nivel-1 (npos when that level has changed
    // since), as level nivel and as Grupo. For level 1, `inicio` lies in the text of version
    // `versaoDoArquivo` of Arquivo with its comments out.
    void GuardarNivel(int nivel, std::string_view texto, std::size_t inicio, std::uint64_t versaoDoArquivo);
    void LimparNiveisDesde(int nivel);
    // False when level nivel-1 holds no closing tag of the name `fimTag`.
    bool NivelAcimaPodeConter(int nivel, std::string_view fimTag);
    // The same for the whole text (level 0).
    bool ArquivoPodeConter(std::string_view fimTag);
    bool ArquivoTemComentario();
    // Makes the current group the one rCampo and rAtributo search: a range of the index of
    // level 1 when Grupo is the text of the level last cut, else an index of its own.
    void AtualizarIndiceDoGrupo();
    bool GrupoNoIndiceDoNivel1();
    // 1-based position in the current group of the first "<...>" text (upper case) that lies
    // wholly inside it, outside CDATA sections, 0 when absent.
    std::size_t PosTag(std::string_view tag);

    // ---- The levels ---------------------------------------------------------------------------
    std::array<std::string, kMaxNivel + 1> FNivel;  // level 0 stays empty: it is Arquivo
    // Where each level lies in level 1 (npos when unknown: cut from a level that has since
    // changed), and a stamp that differs for every cut (0 for an empty level), so a level
    // cut again is known.
    std::array<std::size_t, kMaxNivel + 1> FInicioNoNivel1 = [] {
        std::array<std::size_t, kMaxNivel + 1> desconhecidos;
        desconhecidos.fill(std::string::npos);
        return desconhecidos;
    }();
    std::array<std::uint64_t, kMaxNivel + 1> FCarimbo{};
    std::uint64_t FUltimoCarimbo = 0;  // of the last change of any level, a cut or an emptying
    int FNivelDoGrupo = 0;             // the level Grupo was last set to by a cut, 0 for none
    // Where level 1 was cut from: a range of a version of Arquivo with its comments out.
    struct TOrigemDoNivel1 {
        std::uint64_t versaoDoArquivo = 0;  // 0: level 1 is empty
        std::size_t inicio = 0;
        std::size_t tamanho = 0;
        bool operator==(const TOrigemDoNivel1&) const = default;
    };
    TOrigemDoNivel1 FOrigemDoNivel1;
    std::vector<std::string> FGroup;

    // ---- What the reader derives from its texts -----------------------------------------------
    // Each is kept with the key of what it was derived from, and derived again when the key
    // differs; none compares or copies a text to know whether it still holds:
    //  - FArquivo (whether Arquivo holds a comment, and the names of its closing tags, taken
    //    once Arquivo is cut a second time): Arquivo's version.
    //  - FFechamentos[n], the names of level n's closing tags: the cut of level n, FCarimbo[n].
    //  - FIndiceDoNivel1, level 1's tags: where level 1 was cut from, FOrigemDoNivel1.
    //  - FGrupoAtual (which index holds the current group, and where) and FIndiceDoGrupo (the
    //    tags of a group that is not the level last cut, comments out): Grupo's version and
    //    the last change of the levels, FUltimoCarimbo.
    // Inside each index, the upper-case text, CDATA sections and table follow its own text.
    struct TConhecidoDoArquivo {
        std::uint64_t versaoDoComentario = 0;
        bool temComentario = false;
        std::uint64_t versaoDosNomes = 0;
        std::uint64_t versaoCortadaUmaVez = 0;  // a filter is built only on a second cut
        TNomesDeFechamento nomes;
    };
    TConhecidoDoArquivo FArquivo;
    // A level that lies in level 1 is answered by level 1's filter.
    std::array<TNomesDeFechamento, kMaxNivel + 1> FFechamentos;
    std::array<std::uint64_t, kMaxNivel + 1> FCarimboDosFechamentos{};
    // Level 1's text, indexed once for every group cut inside it, so the characters of nested
    // groups are indexed once, not once per level; it serves while level 1 holds no "<!" (a
    // comment or CDATA section may begin in one group and end past it). Level 1 is mostly
    // read for many fields, so it is indexed after its first field.
    static constexpr unsigned kBuscasAntesDoIndice = 8;
    static constexpr unsigned kBuscasAntesDoIndiceDoNivel1 = 2;
    TIndiceDeTags FIndiceDoNivel1{kBuscasAntesDoIndiceDoNivel1};
    TOrigemDoNivel1 FOrigemDoIndiceDoNivel1;
    bool FIndiceDoNivel1Serve = false;
    TIndiceDeTags FIndiceDoGrupo{kBuscasAntesDoIndice};
    // The current group: a range of one of the two indexes.
    struct TGrupoAtual {
        std::uint64_t versaoDoGrupo = 0;
        std::uint64_t carimboDosNiveis = 0;
        bool noNivel1 = false;
        std::size_t inicio = 0;
        std::size_t fim = 0;
    };
    TGrupoAtual FGrupoAtual;
    TIndiceDeTags& IndiceAtual() { return FGrupoAtual.noNivel1 ? FIndiceDoNivel1 : FIndiceDoGrupo; }
    std::string_view TextoDoGrupo() {
        return std::string_view(IndiceAtual().Texto()).substr(FGrupoAtual.inicio, FGrupoAtual.fim - FGrupoAtual.inicio);
    }
};

}  // namespace zori
