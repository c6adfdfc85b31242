/*
 * Builds an XML document as one growing string and, when a template is loaded, a pipe-separated
 * text beside it. A field goes through formatting by type, zero fill, length checks and alerts,
 * then the text layout, and last the XML element; a group tag first opens its text lines, then
 * moves the path and the indentation. The methods share IDNivel, the path, the indentation level
 * and the recorded start of each group's lines, so calls must follow document order:
 * IniciarDocumento, groups with their fields, gtAjustarRegistros, SalvarArquivo.
 */
#include "model/Gerador.h"

#include <algorithm>
#include <unordered_set>

#include "model/ConferenciaCampos.h"
#include "model/EscaparXML.h"
#include "model/FiltroTextoXML.h"
#include "platform/AtomicFile.h"
#include "platform/Charset.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

// What one field type makes of a value before the checks.
struct TCampoFormatado {
    std::string conteudo;
    // Kept apart from the content because an empty value may still have text: day 0 formats as a
    // full date, and an empty tcNumStr is filled with zeros. wCampo decides by this flag, not by
    // the text, whether to write a value.
    bool estaVazio = false;
    bool preencherComZeros = false;  // numeric types are left-filled with "0" up to min
};

// Day 0 is 30 December 1899. The time of day is not looked at, so day 0 at 10:00 still counts as
// no date.
bool DataVazia(const TDateParts& p) { return p.year == 1899 && p.month == 12 && p.day == 30; }

// Date and time formats by field type; milliseconds are dropped, never rounded up.
struct TFormatoData {
    TpcnTipoCampo tipo;
    std::string_view padrao;
    bool vazioPelaHora;  // empty when the time is midnight rather than when the date is day 0
};
constexpr TFormatoData cFormatosData[] = {
    {TpcnTipoCampo::tcDat, "YYYY-MM-DD", false},
    {TpcnTipoCampo::tcDatCFe, "YYYYMMDD", false},
    {TpcnTipoCampo::tcDatHor, "YYYY-MM-DDThh:nn:ss", false},
    {TpcnTipoCampo::tcDatHorCFe, "YYYYMMDDhhnnss", false},
    {TpcnTipoCampo::tcHor, "hh:nn:ss", true},
    {TpcnTipoCampo::tcHorCFe, "hhnnss", true},
    {TpcnTipoCampo::tcDatVcto, "DD/MM/YYYY", false},
    {TpcnTipoCampo::tcDatBol, "DD/MM/YYYY", false},
};

// A null result tells wCampo that the type is not a date or time, and the choice passes on to its
// switch. A new date type therefore needs only a row in the table.
const TFormatoData* FormatoData(TpcnTipoCampo tipo) {
    for (const auto& f : cFormatosData)
        if (f.tipo == tipo) return &f;
    return nullptr;
}

// Returns text even for an empty value, since the caller goes by the flag. A midnight tcHor gives
// "00:00:00" and is flagged empty, while a tcDatHor at midnight of a real day is not.
TCampoFormatado FormatarData(const TFormatoData& formato, const TValorCampo& valor) {
    const TDateParts p = valor.ComoDataHora().Decode();
    const bool vazio = formato.vazioPelaHora ? (p.hour == 0 && p.minute == 0 && p.second == 0) : DataVazia(p);
    TDateParts semMilissegundos = p;
    semMilissegundos.millisecond = 0;
    return {TDateTime::FromParts(semMilissegundos).Format(formato.padrao), vazio, false};
}

// True for "0.00", "-0" and also for an empty text, so a number with nothing after its point
// counts as whole.
bool SoZeros(std::string_view digitos) { return digitos.find_first_not_of("0.-+") == std::string_view::npos; }

// A value that cannot be read as a number counts as 0 and is written as a zero of the type.
TCampoFormatado FormatarDecimal(int casas, int ocorrencias, const TValorCampo& valor, const TGeradorOpcoes& opcoes) {
    const std::string decimal = valor.ComoDecimal().value_or("0");
    // The decimal text is searched for "." whatever DecimalChar is; that character is applied only
    // when the result is rounded for output. With SuprimirDecimais, "5.00" has the fraction "00"
    // and is written without decimals, while "5.25" keeps the type's places.
    const auto ponto = decimal.find('.');
    const bool semFracao = ponto == std::string::npos || SoZeros(std::string_view(decimal).substr(ponto + 1));
    std::string conteudo = (opcoes.SuprimirDecimais && semFracao)
                               ? ArredondarDecimal(decimal, 0)
                               : ArredondarDecimal(decimal, casas, opcoes.DecimalChar);
    // Only a value of exactly 0 is empty, whatever the rounding makes of it.
    return {std::move(conteudo), SoZeros(decimal) && ocorrencias == 0, true};
}

// Zero is empty only for an optional field: with ocorrencias 0 it is left out, with 1 it is
// written as a real value and raises no empty alert. Text that cannot be read as an integer of the
// chosen width is treated as 0.
TCampoFormatado FormatarInteiro(bool largo, int ocorrencias, const TValorCampo& valor) {
    std::string conteudo;
    if (largo) {
        conteudo = std::to_string(valor.ComoInteiro64().value_or(0));
    } else {
        conteudo = std::to_string(valor.ComoInteiro32().value_or(0));
    }
    const bool vazio = conteudo == "0" && ocorrencias == 0;
    return {std::move(conteudo), vazio, true};
}

// Left fill with "0" to `tamanho` characters, after a minus sign when there is one.
void PreencherComZeros(std::string& conteudo, int tamanho) {
    const auto atual = static_cast<int>(CodePointCount(conteudo));
    if (atual >= tamanho) return;
    // The zeros go in behind the sign, so "-5" filled to 4 becomes "-005" and not "00-5". The
    // early return above keeps the count to insert positive.
    const std::size_t posicao = (!conteudo.empty() && conteudo.front() == '-') ? 1 : 0;
    conteudo.insert(posicao, static_cast<std::size_t>(tamanho - atual), '0');
}

// Whether `item` starts `tag` or follows a "|" inside it.
bool ComecaAposBarra(std::string_view tag, std::string_view item) {
    if (tag.starts_with(item)) return true;
    for (auto barra = tag.find('|'); barra != std::string_view::npos; barra = tag.find('|', barra + 1))
        if (tag.substr(barra + 1).starts_with(item)) return true;
    return false;
}

// Whether `tag` begins with one of the items of a "|item|item|" list. The list is walked in
// place: it is asked about on every group tag.
bool CasaComLista(std::string_view lista, std::string_view tag) {
    while (!lista.empty()) {
        const std::size_t barra = lista.find('|');
        const std::string_view item = lista.substr(0, barra);
        // An empty item has to be skipped because every tag starts with an empty text: the leading
        // bar of "|item|" would otherwise match everything. Matching is by beginning, so "det"
        // also covers "detPag", but not "/det"; a closing tag needs an item of its own.
        if (!item.empty() && ComecaAposBarra(tag, item)) return true;
        // The last item may lack its closing bar. Leaving here is what ends the loop, since barra
        // + 1 would wrap round to 0 and remove nothing.
        if (barra == std::string_view::npos) break;
        lista.remove_prefix(barra + 1);
    }
    return false;
}

// Lines of a text ended by CR, LF or CR LF.
std::vector<std::string> Linhas(std::string_view texto) {
    std::vector<std::string> linhas;
    std::size_t inicio = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] != '\r' && texto[i] != '\n') continue;
        linhas.emplace_back(texto.substr(inicio, i - inicio));
        // Steps over the LF of a CR LF pair, which would otherwise add a blank line between two
        // records.
        if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
        inicio = i + 1;
    }
    // Text after the last break is a line too, but a text that ends in a break gets no extra empty
    // line.
    if (inicio < texto.size()) linhas.emplace_back(texto.substr(inicio));
    return linhas;
}

void SubstituirPrimeiro(std::string& texto, std::string_view de, std::string_view para) {
    const auto posicao = texto.find(de);
    if (posicao != std::string::npos) texto.replace(posicao, de.size(), para);
}

constexpr std::string_view cFimDeMarcador = "\xC2\xA8";  // "¨" ends a placeholder
constexpr std::string_view cFimDeLinhaTXT = "\r\n";
constexpr std::string_view cMarcaDoId = "^ID^";

// While a document is written, a value in the text form holds none of the characters by which
// the template's placeholders are found ("¨", and "^" of "^ID^"): each, and the guard character
// itself, stands as the guard and a digit, put back by gtAjustarRegistros once every placeholder
// the template left unfilled is emptied. So a value that spells a placeholder ("XPROD¨") is
// never filled nor emptied as one.
constexpr char cGuarda = '\x01';
// One replacement pair. ValorGuardado looks it up by text and RestaurarValores by digit, so both
// must be unique in the table.
struct TGuardado {
    std::string_view texto;
    char digito;
};
constexpr TGuardado cGuardados[] = {{std::string_view(&cGuarda, 1), '0'}, {cFimDeMarcador, '1'}, {"^", '2'}};

// The result starts with "|" because gtCampo replaces the placeholder together with its bar. "A^B"
// becomes "|A", the guard, "2B".
std::string ValorGuardado(std::string_view valor) {
    std::string guardado = "|";
    // Shortcut for the usual value with nothing to guard. The byte C2 only hints at "¨": other
    // characters start with it as well, and the loop below copies those byte by byte unchanged.
    if (valor.find_first_of("\x01\xC2^") == std::string_view::npos) return guardado.append(valor);
    for (std::size_t i = 0; i < valor.size();) {
        const auto g = std::find_if(std::begin(cGuardados), std::end(cGuardados),
                                    [&](const TGuardado& c) { return valor.substr(i).starts_with(c.texto); });
        if (g == std::end(cGuardados)) {
            guardado.push_back(valor[i++]);
            continue;
        }
        guardado.push_back(cGuarda);
        guardado.push_back(g->digito);
        i += g->texto.size();
    }
    return guardado;
}

// Reads from the line and builds a second string, so a guard character that has just been put back
// is not taken for the start of another pair.
void RestaurarValores(std::string& linha) {
    auto guarda = linha.find(cGuarda);
    if (guarda == std::string::npos) return;
    std::string restaurada(linha, 0, guarda);
    for (; guarda < linha.size(); ++guarda) {
        // A guard at the very end of the line has no digit after it and is copied as it is, which
        // also keeps the read of the next character in bounds.
        if (linha[guarda] != cGuarda || guarda + 1 == linha.size()) {
            restaurada.push_back(linha[guarda]);
            continue;
        }
        const char digito = linha[++guarda];
        for (const TGuardado& g : cGuardados)
            if (g.digito == digito) restaurada.append(g.texto);
    }
    linha = std::move(restaurada);
}

// Every placeholder of the template still in the line becomes an empty field: each "|" that
// opens a text ending in "¨" which is one of the template's placeholders.
void EsvaziarMarcadores(std::string& linha, const std::unordered_set<std::string_view>& marcadores) {
    // The bar stays and the rest goes: "|XPROD¨" is 8 bytes, of which 7 are erased, leaving "|".
    // The search then resumes right behind that bar, where the next field now begins.
    for (auto barra = linha.find('|'); barra != std::string::npos; barra = linha.find('|', barra + 1)) {
        const auto fim = linha.find(cFimDeMarcador, barra + 1);
        if (fim == std::string::npos) return;
        const std::size_t tamanho = fim + cFimDeMarcador.size() - barra;
        // The set lookup is needed because the nearest "¨" may belong to a later field. In
        // "|abc|QCOM¨" the first bar yields the whole text, which is no placeholder, so "abc"
        // stays and the second bar finds "|QCOM¨".
        if (marcadores.contains(std::string_view(linha).substr(barra, tamanho))) linha.erase(barra + 1, tamanho - 1);
    }
}

}  // namespace

// The template, the options other than the indentation level, and the prefix are settings and stay
// as they are.
void TGerador::IniciarDocumento() {
    ArquivoFormatoXML.clear();
    ArquivoFormatoTXT.clear();
    ListaDeAlertas.clear();
    FTagNivel.clear();
    IDNivel.clear();
    // These are offsets into the text emptied above; one left over would point gtCampo at lines of
    // the new document that belong to another group.
    FInicioDoGrupoNoTXT.clear();
    Opcoes.FNivelIdentacao = 0;
}

TGerador::TMarca TGerador::Marcar() const {
    // The values follow the order of TMarca's fields. The first three are all sizes, so swapping
    // two of them would compile without complaint.
    return {ArquivoFormatoXML.size(), ArquivoFormatoTXT.size(), ListaDeAlertas.size(), FTagNivel, IDNivel,
            Opcoes.FNivelIdentacao};
}

void TGerador::VoltarPara(const TMarca& marca) {
    // The min keeps resize from growing the string, which would pad it with null characters if the
    // text is already shorter than at the mark.
    ArquivoFormatoXML.resize(std::min(ArquivoFormatoXML.size(), marca.tamanhoXML));
    ArquivoFormatoTXT.resize(std::min(ArquivoFormatoTXT.size(), marca.tamanhoTXT));
    if (ListaDeAlertas.size() > marca.alertas) ListaDeAlertas.resize(marca.alertas);
    FTagNivel = marca.tagNivel;
    IDNivel = marca.idNivel;
    Opcoes.FNivelIdentacao = marca.nivelIdentacao;
    // A start beyond the cut points into removed text. With its entry gone, gtCampo ignores fields
    // of that group until gtNivel opens it again.
    std::erase_if(FInicioDoGrupoNoTXT, [&marca](const auto& grupo) { return grupo.second > marca.tamanhoTXT; });
}

void TGerador::addStringArquivoXML(std::string_view Value) { ArquivoFormatoXML += Value; }

void TGerador::wTexto(std::string_view Texto) { addStringArquivoXML(Texto); }

void TGerador::EscreverElemento(std::string_view elemento) {
    if (!Opcoes.IdentarXML) {
        addStringArquivoXML(elemento);
        return;
    }
    // The level can fall below 0 through FIgnorarTagIdentacao; without the lower bound the cast
    // would turn a negative count into an enormous one. Level 2 with 3 blanks each gives 6.
    const int blancos = std::max(0, Opcoes.TamanhoIdentacao * Opcoes.FNivelIdentacao);
    addStringArquivoXML(std::string(static_cast<std::size_t>(blancos), ' ') + std::string(elemento) + "\r\n");
}

void TGerador::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao, std::string_view Alerta) {
    // wCampo calls this for every field it checks, with an empty text when nothing is wrong, so
    // this is the normal way out.
    if (Trim(Alerta).empty()) return;
    std::string texto = Opcoes.FormatoAlerta;
    texto = ReplaceAll(texto, "%TAGNIVEL%", FTagNivel);
    texto = ReplaceAll(texto, "%TAG%", TAG);
    texto = ReplaceAll(texto, "%ID%", ID);
    texto = ReplaceAll(texto, "%MSG%", Alerta);
    texto = ReplaceAll(texto, "%DESCRICAO%", Trim(Descricao));
    ListaDeAlertas.push_back(std::move(texto));
}

// Each type yields content plus an empty flag; zero fill, checks and both outputs then work on
// that pair alone. Alerts are raised before anything is written, so they do not depend on the
// output options.
void TGerador::wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max, int ocorrencias,
                      const TValorCampo& valor, std::string_view Descricao, bool ParseTextoXML,
                      std::string_view Atributo) {
    if (ocorrencias < 0) return;

    const std::string id = Trim(ID);
    const std::string tag = Prefixo + Trim(TAG);
    const std::string atributo = Trim(Atributo);
    int tamMin = min;
    int tamMax = max;

    TCampoFormatado campo;
    const int casas = CasasDecimais(Tipo);
    if (casas > 0) {
        // The caller's limits count digits only, so the separator is added here: 3 to 15 becomes 4
        // to 16. With SuprimirDecimais on, the limits are used as given.
        if (!Opcoes.SuprimirDecimais) {
            ++tamMin;
            ++tamMax;
        }
        campo = FormatarDecimal(casas, ocorrencias, valor, Opcoes);
    } else if (const TFormatoData* formato = FormatoData(Tipo)) {
        campo = FormatarData(*formato, valor);
    } else {
        switch (Tipo) {
            // Not trimmed, unlike the other text types: a value of blanks only counts as filled.
            case TpcnTipoCampo::tcStrOrig:
                campo.conteudo = valor.Texto();
                campo.estaVazio = campo.conteudo.empty();
                break;
            case TpcnTipoCampo::tcNumStr:
                campo.conteudo = Trim(valor.Texto());
                campo.estaVazio = campo.conteudo.empty();
                campo.preencherComZeros = true;
                break;
            case TpcnTipoCampo::tcEsp:
                campo.conteudo = Trim(valor.Texto());
                campo.estaVazio = campo.conteudo.empty();
                // This alert is separate from the length check below, so one field can raise two.
                if (!IsAllDigits(campo.conteudo)) wAlerta(id, tag, Descricao, ERR_MSG_INVALIDO);
                break;
            case TpcnTipoCampo::tcInt: campo = FormatarInteiro(false, ocorrencias, valor); break;
            case TpcnTipoCampo::tcInt64: campo = FormatarInteiro(true, ocorrencias, valor); break;
            // The empty flag stays false, so an optional flag is written as "false" rather than
            // left out.
            case TpcnTipoCampo::tcBoolStr: campo.conteudo = valor.ComoFlag() ? "true" : "false"; break;
            default:  // tcStr
                campo.conteudo = Trim(valor.Texto());
                campo.estaVazio = campo.conteudo.empty();
                break;
        }
    }
    // Must come after the empty flag is set. An empty tcNumStr with minimum 8 becomes eight zeros
    // here, yet is still reported as empty when mandatory and still written without content.
    if (campo.preencherComZeros) PreencherComZeros(campo.conteudo, tamMin);

    // Checks: lengths are counted in characters of the content before the text filter.
    const auto tamanho = static_cast<int>(CodePointCount(campo.conteudo));
    std::string alerta;
    if (ocorrencias == 1 && campo.estaVazio && tamMin > 0)
        alerta = ERR_MSG_VAZIO;
    else if (tamanho > 0 && tamanho < tamMin)
        alerta = ERR_MSG_MENOR;
    // A separate test rather than another branch, so exceeding the maximum replaces whichever
    // message was chosen above.
    if (tamanho > tamMax) alerta = ERR_MSG_MAIOR;
    // Adds the value as the caller gave it, not as formatted: "ABC" against a minimum of 5 ends in
    // " [ABC]". An empty field has nothing to show.
    if (!alerta.empty() && alerta.find(ERR_MSG_VAZIO) == std::string::npos && !campo.estaVazio)
        alerta += " [" + valor.Texto() + "]";
    wAlerta(id, tag, Descricao, alerta);

    if (Opcoes.SomenteValidar) return;
    // The text layout receives the formatted value before the XML filter, so no entities get into
    // it. An empty field is passed on as well, which clears its placeholder and marks the line as
    // used.
    gtCampo(tag, campo.estaVazio ? std::string() : campo.conteudo);

    // The element is put together in a buffer kept between fields.
    std::string& elemento = FElemento;
    elemento.assign(1, '<').append(tag);
    if (!atributo.empty()) elemento.append(1, ' ').append(atributo);
    // A mandatory field keeps its element even without a value. An empty optional one matches
    // neither branch and leaves no trace in the XML.
    if (ocorrencias == 1 && campo.estaVazio) {
        if (Opcoes.TagVaziaNoFormatoResumido)
            elemento.append("/>");
        else
            elemento.append("></").append(tag).append(1, '>');
        EscreverElemento(elemento);
    } else if (ocorrencias == 1 || !campo.estaVazio) {
        const std::string conteudo = ParseTextoXML
                                         ? auxiliar::FiltrarTextoXML(Opcoes.RetirarEspacos, campo.conteudo,
                                                                     Opcoes.RetirarAcentos, true, Opcoes.QuebraLinha)
                                         : auxiliar::EscaparConteudoXML(campo.conteudo);
        elemento.append(1, '>').append(conteudo).append("</").append(tag).append(1, '>');
        EscreverElemento(elemento);
    }
}

// Keeps the path as a plain string: opening appends the tag with its attributes, closing takes it
// out again. Tags arrive with Prefixo already applied, so the items of FIgnorarTagNivel must
// include it.
void TGerador::AtualizarTagNivel(std::string_view aTAG) {
    if (CasaComLista(FIgnorarTagNivel, aTAG)) return;
    if (aTAG.empty() || aTAG.front() != '/') {
        FTagNivel += "<" + std::string(aTAG) + ">";
        return;
    }
    const std::string_view nome = aTAG.substr(1);
    if (nome == Prefixo + "det") {
        // The item group is opened with its number attribute: drop it and everything after.
        const std::string inicio = "<" + std::string(nome);
        for (auto posicao = FTagNivel.find(inicio); posicao != std::string::npos;
             posicao = FTagNivel.find(inicio, posicao + 1)) {
            const char seguinte =
                posicao + inicio.size() < FTagNivel.size() ? FTagNivel[posicao + inicio.size()] : '\0';
            // Checks the character after the name, because the search text has no closing bracket
            // and would also hit longer names such as "detPag".
            if (seguinte == ' ' || seguinte == '>') {
                FTagNivel.erase(posicao);
                break;
            }
        }
        return;
    }
    // Looks for the name without attributes and removes its first occurrence; a path that lacks it
    // stays unchanged.
    SubstituirPrimeiro(FTagNivel, "<" + std::string(nome) + ">", "");
}

// The prefix goes behind the slash of a closing tag: with "ds:", "/Signature" becomes
// "/ds:Signature".
void TGerador::wGrupo(std::string_view TAG, std::string_view ID, bool Identar) {
    const std::string aTAG =
        (!TAG.empty() && TAG.front() == '/') ? "/" + Prefixo + std::string(TAG.substr(1)) : Prefixo + std::string(TAG);
    // Has to run before the attribute is handed to gtCampo, which finds its lines through the
    // IDNivel set here.
    gtNivel(ID);

    // The first attribute feeds the text layout like a field.
    if (aTAG.find("=\"") != std::string::npos || aTAG.find("= \"") != std::string::npos) {
        // For det nItem="1" the blank is at 3, the equals sign at 9 and the quotes at 10 and 12,
        // which gives the name nItem (5 characters from 4) and the value 1. Further attributes
        // reach only the XML.
        const auto branco = aTAG.find(' ');
        const auto igual = aTAG.find('=', branco == std::string::npos ? 0 : branco);
        const auto aspas = aTAG.find('"');
        const auto fimAspas = aTAG.find('"', aspas + 1);
        if (branco != std::string::npos && igual != std::string::npos && fimAspas != std::string::npos)
            gtCampo(aTAG.substr(branco + 1, igual - branco - 1), aTAG.substr(aspas + 1, fimAspas - aspas - 1));
    }

    AtualizarTagNivel(aTAG);

    const bool fechamento = aTAG.front() == '/';
    // A closing tag steps back before it is written and an opening one steps forward only
    // afterwards, so both stand in the same column with the content one level deeper.
    if (Identar && fechamento) --Opcoes.FNivelIdentacao;
    // Applies whatever Identar says, and nothing in this call gives the level back.
    if (CasaComLista(FIgnorarTagIdentacao, aTAG)) --Opcoes.FNivelIdentacao;
    FElemento.assign(1, '<').append(aTAG).append(1, '>');
    EscreverElemento(FElemento);
    if (Identar && !fechamento) ++Opcoes.FNivelIdentacao;
}

void TGerador::wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF, bool obrigatorio,
                             bool PreencheZeros) {
    std::string digitos = OnlyNumber(Trim(CNPJCPF));
    auto tamanho = digitos.size();
    const int ocorrencia = obrigatorio ? 1 : 0;

    // The number of digits picks the element. No digits at all goes to the CNPJ branch, so a
    // missing mandatory document appears as an empty CNPJ when zeros are not filled in.
    if (tamanho >= 1 && tamanho <= 11) {
        if (PreencheZeros && tamanho != 11) {
            digitos = PadLeft(digitos, 11, '0');
            tamanho = 11;
        }
        // The minimum of 0 keeps wCampo from raising its empty and too-short alerts; the digit
        // check and the length check at the end take their place.
        wCampo(TpcnTipoCampo::tcStr, ID2, "CPF", 0, 11, ocorrencia, digitos, "");
        if (!auxiliar::ValidarCPF(digitos)) wAlerta(ID2, "CPF", "CPF", ERR_MSG_INVALIDO);
    } else {
        // An optional number without digits is not filled, otherwise it would turn into 14 zeros
        // and be written.
        if (PreencheZeros && (obrigatorio || tamanho > 0) && tamanho < 14) {
            digitos = PadLeft(digitos, 14, '0');
            tamanho = 14;
        }
        wCampo(TpcnTipoCampo::tcStr, ID1, "CNPJ", 0, 14, ocorrencia, digitos, "");
        if (tamanho > 0 && !auxiliar::ValidarCNPJ(digitos)) wAlerta(ID1, "CNPJ", "CNPJ", ERR_MSG_INVALIDO);
    }
    // Looks at the length after filling: 9 digits pass when they were filled to 11 and are
    // reported here when they were not. More than 14 digits are reported too.
    if (tamanho != 0 && tamanho != 11 && tamanho != 14)
        wAlerta(std::string(ID1) + "-" + std::string(ID2), "CNPJ-CPF", "CNPJ/CPF", ERR_MSG_INVALIDO);
}

void TGerador::wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int cPais, bool obrigatorio) {
    if (cPais != 1058) {
        // Limits of 0 with one occurrence write the empty element without an alert, even if the
        // field is not mandatory.
        wCampo(TpcnTipoCampo::tcStr, ID, "CNPJ", 0, 0, 1, "");
        return;
    }
    const std::string digitos = OnlyNumber(Trim(CNPJ));
    // Equal limits demand exactly 14 digits. tcEsp does not fill with zeros, so a shorter number
    // is reported rather than completed.
    wCampo(TpcnTipoCampo::tcEsp, ID, "CNPJ", 14, 14, obrigatorio ? 1 : 0, digitos, "CNPJ(MF)");
    if (!auxiliar::ValidarCNPJ(digitos)) wAlerta(ID, "CNPJ", "CNPJ(MF)", ERR_MSG_INVALIDO);
}

void TGerador::wCampoCPF(std::string_view ID, std::string_view CPF, int cPais, bool obrigatorio) {
    if (cPais != 1058) {
        wCampo(TpcnTipoCampo::tcStr, ID, "CPF", 0, 0, 1, "");
        return;
    }
    const std::string digitos = OnlyNumber(Trim(CPF));
    // Same scheme as wCampoCNPJ, with exactly 11 digits.
    wCampo(TpcnTipoCampo::tcEsp, ID, "CPF", 11, 11, obrigatorio ? 1 : 0, digitos, "CPF");
    if (!auxiliar::ValidarCPF(digitos)) wAlerta(ID, "CPF", "CPF", ERR_MSG_INVALIDO);
}

void TGerador::gtNivel(std::string_view ID) {
    IDNivel = UpperCase(ID);
    // With an empty ID no start is recorded, so later gtCampo calls find no group and do nothing
    // until IDNivel names an opened one again. That is the state after a closing tag given without
    // an ID.
    if (LayoutArquivoTXT.empty() || ID.empty()) return;
    const std::string marcador = "<" + IDNivel + ">";
    // Taken before the lines are copied, so it marks the first of them. Opening the same ID again
    // overwrites it, which shuts earlier occurrences out of later fills.
    FInicioDoGrupoNoTXT[IDNivel] = ArquivoFormatoTXT.size();
    for (const auto& linha : LayoutArquivoTXT)
        if (ContainsText(linha, marcador)) ArquivoFormatoTXT.append(linha).append(cFimDeLinhaTXT);
}

// Only the lines the group's last opening copied take the field: an earlier opening's line
// that still holds the placeholder belongs to another occurrence (an earlier item). Those
// lines and the ones its sub-groups copied since are the end of the text, and only that end
// is walked and changed, so a field costs what its group holds, not what the document does.
void TGerador::gtCampo(std::string_view Tag, std::string_view ConteudoProcessado) {
    if (LayoutArquivoTXT.empty()) return;
    const auto grupo = FInicioDoGrupoNoTXT.find(IDNivel);
    if (grupo == FInicioDoGrupoNoTXT.end()) return;
    const std::string marcadorGrupo = "<" + IDNivel + ">";
    // Built in upper case and searched for exactly, so the template has to spell its placeholders
    // in upper case.
    const std::string marcador = "|" + UpperCase(Trim(Tag)) + std::string(cFimDeMarcador);
    const std::string campo = ValorGuardado(ConteudoProcessado);
    std::size_t inicio = grupo->second;
    while (inicio < ArquivoFormatoTXT.size()) {
        std::size_t fim = std::min(ArquivoFormatoTXT.find(cFimDeLinhaTXT, inicio), ArquivoFormatoTXT.size());
        // This view is invalid once the replace below has changed the string; after that, only
        // offsets are used.
        const std::string_view linha = std::string_view(ArquivoFormatoTXT).substr(inicio, fim - inicio);
        const auto posicao = linha.find(marcadorGrupo) == std::string_view::npos ? linha.npos : linha.find(marcador);
        if (posicao != std::string_view::npos) {
            ArquivoFormatoTXT.replace(inicio + posicao, marcador.size(), campo);
            // Moves the line end by the change in length: with the end at 140, an 8-byte
            // placeholder and a 5-byte field, it becomes 137. Otherwise the next line would be
            // read from the wrong place.
            fim = fim - marcador.size() + campo.size();
        }
        inicio = fim + cFimDeLinhaTXT.size();
    }
}

// Turns the copied template lines into final records: drops unused lines, sets the ID, empties
// leftover placeholders, strips the group marker and restores the values, in that order. It
// rebuilds the text, so the recorded group starts no longer fit it, and fields must not be filled
// afterwards.
void TGerador::gtAjustarRegistros(std::string_view ID) {
    if (LayoutArquivoTXT.empty()) return;
    const std::unordered_set<std::string_view> modelos(LayoutArquivoTXT.begin(), LayoutArquivoTXT.end());
    std::unordered_set<std::string_view> marcadores;  // every placeholder of the template
    for (const std::string_view modelo : LayoutArquivoTXT) {
        std::size_t inicio = modelo.find('|');
        while (inicio != std::string::npos) {
            const auto fim = modelo.find(cFimDeMarcador, inicio);
            if (fim == std::string::npos) break;
            marcadores.insert(modelo.substr(inicio, fim + cFimDeMarcador.size() - inicio));
            inicio = modelo.find('|', fim);
        }
    }

    std::string texto;
    texto.reserve(ArquivoFormatoTXT.size());
    for (auto& linha : Linhas(ArquivoFormatoTXT)) {
        // A line still identical to a template line that has placeholders never received a field,
        // so its record is left out. One field filled with an empty value is enough to keep it.
        const bool semCampo = linha.find(cFimDeMarcador) != std::string::npos && modelos.contains(linha);
        if (semCampo) continue;
        const auto posicaoId = linha.find(cMarcaDoId);
        // Any "^" in a value is guarded at this point, so the mark found here is the template's
        // own.
        if (posicaoId != std::string::npos && posicaoId >= 1) linha.replace(posicaoId, cMarcaDoId.size(), ID);
        EsvaziarMarcadores(linha, marcadores);
        const auto fimGrupo = linha.find('>');
        if (fimGrupo != std::string::npos) {
            linha = Trim(std::string_view(linha).substr(fimGrupo + 1));
            // The record name opens the line; one that ends in a letter gets it back in lower
            // case (C02A is C02a).
            const std::size_t tamanhoNome = std::min(linha.find('|'), linha.size());
            const std::string_view nome = std::string_view(linha).substr(0, tamanhoNome);
            const char ultimo = nome.empty() ? '0' : nome.back();
            if (CodePointCount(nome) > 2 && !SameText(nome, "NOTA FISCAL") && !(ultimo >= '0' && ultimo <= '9'))
                linha[tamanhoNome - 1] = LowerCase(std::string_view(&ultimo, 1)).front();
        }
        // Must stay last: once a value has its "¨" and "^" back, the steps above could take it for
        // part of the template.
        RestaurarValores(linha);
        texto.append(linha).append(cFimDeLinhaTXT);
    }
    ArquivoFormatoTXT = std::move(texto);
}

bool TGerador::SalvarArquivo(const std::string& CaminhoArquivo, TpcnFormatoGravacao FormatoGravacao) const {
    const std::string& texto = FormatoGravacao == TpcnFormatoGravacao::fgXML ? ArquivoFormatoXML : ArquivoFormatoTXT;
    try {
        WriteFileAtomically(CaminhoArquivo, texto + '\n');
    } catch (const EAtomicFileError&) {
        // Callers need to handle only EZORiException for a failed write; other exceptions pass
        // through unchanged. Failure is reported only this way, as the function returns nothing
        // but true.
        throw EZORiException("Não foi possível gravar o arquivo: " + CaminhoArquivo);
    }
    return true;
}

}  // namespace zori
