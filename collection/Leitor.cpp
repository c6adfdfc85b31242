#include "collection/Leitor.h"

#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/StrUtils.h"
#include "platform/TextFile.h"

namespace zori {

TLeitorLerValorCampo OnLeitorLerValorCampo = nullptr;

namespace {

constexpr std::size_t npos = std::string::npos;

// 1-based position of `parte` in `texto` from 1-based `inicio`, 0 when absent.
std::size_t Pos(std::string_view parte, std::string_view texto, std::size_t inicio = 1) {
    if (inicio == 0) return 0;
    const std::size_t p = FindText(texto, parte, inicio - 1);
    return p == npos ? 0 : p + 1;
}

// The same search, 0-based from `de`, npos when absent.
std::size_t PosicaoDe(std::string_view parte, std::string_view texto, std::size_t de) {
    return FindText(texto, parte, de);
}

// The first of several forms of one tag, by the order of `sufixos` (not by position): the
// 1-based position of the first `prefixo` followed by sufixos[0], else of the first followed
// by sufixos[1], and so on; 0 when none occurs. One pass over the text.
std::size_t PosPrimeiraForma(std::string_view texto, std::string_view prefixo, std::string_view sufixos) {
    std::size_t melhor = 0;
    std::size_t ordemMelhor = sufixos.size();
    for (std::size_t p = Pos(prefixo, texto); p != 0; p = Pos(prefixo, texto, p + 1)) {
        const std::size_t depois = p - 1 + prefixo.size();
        if (depois >= texto.size()) break;
        const std::size_t ordem = sufixos.find(texto[depois]);
        if (ordem == npos || ordem >= ordemMelhor) continue;
        melhor = p;
        ordemMelhor = ordem;
        if (ordem == 0) break;
    }
    return melhor;
}

constexpr std::string_view kInicioComentario = "<!--";
constexpr std::string_view kFimComentario = "-->";

// The text without its XML comments, so that markup kept in a comment is never read. A
// "<!--" inside a CDATA section is text, not a comment. An opener that is never closed is
// left as text: a garbled text loses nothing after it. One pass.
// Whether the text holds "<!--". Found through its "!", which a document seldom holds
// anywhere else, rather than through every "<".
bool TemComentario(std::string_view texto) {
    for (std::size_t p = texto.find('!'); p != npos; p = texto.find('!', p + 1))
        if (p > 0 && texto[p - 1] == '<' && texto.substr(p + 1, 2) == "--") return true;
    return false;
}

char Maiuscula(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A tag's text (prefix, name and suffix joined), on the stack for a name of usual length.
class TMarcacao {
public:
    TMarcacao(std::string_view prefixo, std::string_view nome, std::string_view sufixo = {}) {
        const std::size_t tamanho = prefixo.size() + nome.size() + sufixo.size();
        char* d = FCurto;
        if (tamanho > sizeof FCurto) {
            FLongo.resize(tamanho);
            d = FLongo.data();
        }
        for (const std::string_view parte : {prefixo, nome, sufixo}) {
            if (!parte.empty()) memcpy(d, parte.data(), parte.size());
            d += parte.size();
        }
        d -= tamanho;
        FTexto = std::string_view(d, tamanho);
    }
    TMarcacao(const TMarcacao&) = delete;
    TMarcacao& operator=(const TMarcacao&) = delete;
    std::string_view Texto() const { return FTexto; }

private:
    char FCurto[96];
    std::string FLongo;
    std::string_view FTexto;
};

// The keys a field is looked up by, "<TAG>" and "</TAG>" with ASCII letters upper-cased,
// built side by side in one buffer ("<TAG></TAG>"), on the stack for a name of usual length.
class TChavesDoCampo {
public:
    explicit TChavesDoCampo(std::string_view nome) {
        const std::size_t n = nome.size();
        const std::size_t tamanho = 2 * n + 5;
        char* d = FCurto;
        if (tamanho > sizeof FCurto) {
            FLongo.resize(tamanho);
            d = FLongo.data();
        }
        d[0] = '<';
        for (std::size_t i = 0; i < n; ++i) d[1 + i] = d[n + 4 + i] = Maiuscula(nome[i]);
        d[n + 1] = '>';
        d[n + 2] = '<';
        d[n + 3] = '/';
        d[2 * n + 4] = '>';
        Abertura = std::string_view(d, n + 2);
        Fechamento = std::string_view(d + n + 2, n + 3);
    }
    TChavesDoCampo(const TChavesDoCampo&) = delete;
    TChavesDoCampo& operator=(const TChavesDoCampo&) = delete;

    std::string_view Abertura, Fechamento;
    std::string_view Nome() const { return Abertura.substr(1, Abertura.size() - 2); }

private:
    char FCurto[128];
    std::string FLongo;
};

std::string SemComentarios(std::string_view texto) {
    if (!TemComentario(texto)) return std::string(texto);
    std::string saida;
    saida.reserve(texto.size());
    TProximoFecho fimDeComentario(texto, kFimComentario), fimDeCDATA(texto, kFimCDATA);
    std::size_t i = 0;
    while (i < texto.size()) {
        const std::size_t marca = texto.find("<!", i);
        if (marca == npos) break;
        const std::string_view resto = texto.substr(marca);
        const std::size_t fimComentario =
            resto.starts_with(kInicioComentario) ? fimDeComentario.APartirDe(marca + kInicioComentario.size()) : npos;
        const std::size_t fimCDATA =
            resto.starts_with(kInicioCDATA) ? fimDeCDATA.APartirDe(marca + kInicioCDATA.size()) : npos;
        if (fimComentario != npos) {
            saida.append(texto.substr(i, marca - i));
            i = fimComentario + kFimComentario.size();
        } else if (fimCDATA != npos) {
            saida.append(texto.substr(i, fimCDATA + kFimCDATA.size() - i));
            i = fimCDATA + kFimCDATA.size();
        } else {
            saida.append(texto.substr(i, marca + 2 - i));
            i = marca + 2;
        }
    }
    if (i < texto.size()) saida.append(texto.substr(i));
    return saida;
}

// ---- Loading a file ---------------------------------------------------------------------------

// Whether the bytes already are the text TextFileToUtf8 makes of them: valid UTF-8 without a
// byte-order mark, so nothing is converted.
bool EmUtf8SemMarca(std::string_view bytes) {
    return !bytes.starts_with("\xEF\xBB\xBF") && !bytes.starts_with("\xFF\xFE") && !bytes.starts_with("\xFE\xFF") &&
           IsValidUtf8(bytes);
}

// Lines joined again, each ended by CR LF (the last one included).
std::string LinhasComCRLF(std::string_view texto) {
    std::string saida;
    saida.reserve(texto.size() + 64);
    std::size_t inicio = 0;
    while (inicio < texto.size()) {
        std::size_t fim = texto.find_first_of("\r\n", inicio);
        if (fim == npos) fim = texto.size();
        saida.append(texto.substr(inicio, fim - inicio)).append("\r\n");
        if (fim < texto.size() && texto[fim] == '\r' && fim + 1 < texto.size() && texto[fim + 1] == '\n') ++fim;
        inicio = fim + 1;
    }
    return saida;
}

// The same in the text's own buffer when every line break in it already is CR LF: only the
// last line may lack its own, so a large text is not copied.
void LinhasComCRLFNoLugar(std::string& texto) {
    for (std::size_t p = texto.find_first_of("\r\n"); p != npos; p = texto.find_first_of("\r\n", p + 2)) {
        if (texto[p] != '\r' || p + 1 == texto.size() || texto[p + 1] != '\n') {
            texto = LinhasComCRLF(texto);
            return;
        }
    }
    if (!texto.empty() && !texto.ends_with("\r\n")) texto.append("\r\n");
}

// A field type the reader does not read, or a text it must refuse.
[[noreturn]] void ConteudoInvalido(std::string_view tag, std::string_view conteudo) {
    throw EZORiException("Tag <" + std::string(tag) + "> com conteúdo inválido. " + std::string(conteudo));
}

}  // namespace

// ---- TLeitor ----------------------------------------------------------------------------------

bool TLeitor::CarregarArquivo(const std::string& CaminhoArquivo) {
    std::ifstream arquivo(CaminhoArquivo, std::ios::binary);
    if (!arquivo) throw EZORiException("Não foi possível abrir o arquivo " + CaminhoArquivo);
    // Read into a buffer of the file's size at once, instead of one grown again and again as
    // characters come; whatever a file that grew meanwhile holds past that size follows.
    std::string bytes;
    std::error_code erro;
    const std::uintmax_t tamanho = std::filesystem::file_size(CaminhoArquivo, erro);
    if (!erro) {
        bytes.reserve(static_cast<std::size_t>(tamanho) + 2);  // room for the last line's CR LF
        bytes.resize(static_cast<std::size_t>(tamanho));
        arquivo.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(arquivo.gcount()));
    }
    bytes.append(std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>());
    if (!EmUtf8SemMarca(bytes)) bytes = TextFileToUtf8(bytes);
    LinhasComCRLFNoLugar(bytes);
    Arquivo = std::move(bytes);
    return true;
}

bool TLeitor::CarregarArquivo(std::istream& Stream) {
    std::string bytes((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
    Arquivo = TextFileToUtf8(bytes);
    return true;
}

std::string TLeitor::rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim, int item) {
    VerificarNivel(nivel);
    const std::string_view inicioTag = TrimView(TagInicio);
    std::string_view fimTag = TrimView(TagFim);
    if (fimTag.empty()) fimTag = inicioTag;
    const std::size_t L = fimTag.size();
    const TMarcacao marcaDeFechamento("</", fimTag);  // followed by ">", else by ":"
    const TMarcacao marcaDeAbertura("<", inicioTag);  // followed by ">", else " ", else ":"
    const std::string_view fechamento = marcaDeFechamento.Texto();
    const std::string_view abertura = marcaDeAbertura.Texto();
    fimTag = fechamento.substr(2);  // the caller's text may be a group this call replaces

    // Whatever was found below this level belonged to the group this call replaces. Level 0
    // is the whole text itself.
    LimparNiveisDesde(nivel);
    Grupo.clear();
    if (!NivelAcimaPodeConter(nivel, fimTag)) return {};

    // Level 1 is cut from the whole text; every deeper level from a group already cut, so
    // only the whole text may still hold comments (and is copied only when it does).
    const bool copiar = nivel == 1 && ArquivoTemComentario();
    const std::string semComentarios = copiar ? SemComentarios(Arquivo) : std::string();
    const std::string_view acima = copiar       ? std::string_view(semComentarios)
                                   : nivel == 1 ? std::string_view(Arquivo)
                                                : std::string_view(FNivel[nivel - 1]);
    std::string_view T = acima;
    for (int k = 1; k < item; ++k) {
        const std::size_t p = PosPrimeiraForma(T, fechamento, ">");
        if (p != 0) {
            T = T.substr(p - 1 + fechamento.size() + 1);
            continue;
        }
        // No closing tag is left, so every remaining skip only drops L+2 characters: take
        // them at once rather than searching the same text again for each one.
        const std::size_t restantes = static_cast<std::size_t>(item - k);
        T = T.substr(restantes > T.size() / (L + 2) ? T.size() : restantes * (L + 2));
        break;
    }

    // A group whose closing tag never comes is absent, not a bare opening tag: a walk over
    // the items of a garbled text must end where its groups end.
    std::size_t e = PosPrimeiraForma(T, fechamento, ">:");
    if (e == 0) return {};
    T = T.substr(0, std::min(T.size(), e + L + 3));

    const std::size_t s = PosPrimeiraForma(T, abertura, "> :");
    if (s == 0) return {};
    T = T.substr(s - 1);
    // The closing tag found first is still the first in what follows an opening tag found
    // before it; only an opening tag found past it (a start tag of odd names) asks again.
    e = s <= e ? e - s + 1 : PosPrimeiraForma(T, fechamento, ">:");
    T = TrimView(T.substr(0, std::min(T.size(), e + L + 2)));  // it starts with "<"

    // Into the buffers kept from the last group of this level: T may view the level above,
    // never this one.
    GuardarNivel(nivel, T, static_cast<std::size_t>(T.data() - acima.data()), Arquivo.Versao());
    return Grupo;
}

void TLeitor::GuardarNivel(int nivel, std::string_view texto, std::size_t inicio, std::uint64_t versaoDoArquivo) {
    FNivel[nivel].assign(texto);
    Grupo.assign(texto);
    FCarimbo[nivel] = ++FUltimoCarimbo;
    if (nivel == 1) {
        FOrigemDoNivel1 = {versaoDoArquivo, inicio, texto.size()};
        FInicioNoNivel1[1] = 0;
    } else {
        const std::size_t acima = FInicioNoNivel1[nivel - 1];
        FInicioNoNivel1[nivel] = acima == npos || inicio == npos ? npos : acima + inicio;
    }
    FNivelDoGrupo = nivel;
}

void TLeitor::LimparNiveisDesde(int nivel) {
    for (int n = nivel; n <= kMaxNivel; ++n) {
        FNivel[n].clear();
        FInicioNoNivel1[n] = npos;
        FCarimbo[n] = 0;
    }
    if (nivel <= 1) FOrigemDoNivel1 = {};
    if (FNivelDoGrupo >= nivel) FNivelDoGrupo = 0;
    ++FUltimoCarimbo;
}

bool TLeitor::NivelAcimaPodeConter(int nivel, std::string_view fimTag) {
    // Level 0 is Arquivo, which callers change at will: only the levels cut here are known.
    if (nivel < 1 || std::any_of(fimTag.begin(), fimTag.end(), [](char c) { return c == '<' || c == '>' || c == ':'; }))
        return true;
    if (nivel == 1) return ArquivoPodeConter(fimTag);
    // A level that still lies in level 1 holds no closing tag level 1 lacks: level 1's filter,
    // built once, answers for every level cut inside it.
    const int acima = FInicioNoNivel1[nivel - 1] == npos ? nivel - 1 : 1;
    if (FCarimboDosFechamentos[acima] != FCarimbo[acima]) {
        FFechamentos[acima].Construir(FNivel[acima]);
        FCarimboDosFechamentos[acima] = FCarimbo[acima];
    }
    return FFechamentos[acima].PodeConter(fimTag);
}

bool TLeitor::ArquivoPodeConter(std::string_view fimTag) {
    // The whole text is the caller's to change, so its filter is kept with the version it was
    // built from, and built only once one version is cut a second time: a text cut once (an
    // item) is searched once anyway, and does not replace the filter of the text cut often. A
    // text with comments is left to the search: taking a comment out may join the text around
    // it into a closing tag.
    const std::uint64_t versao = Arquivo.Versao();
    if (FArquivo.versaoDosNomes != versao) {
        if (FArquivo.versaoCortadaUmaVez != versao) {
            FArquivo.versaoCortadaUmaVez = versao;
            return true;
        }
        FArquivo.nomes.Construir(Arquivo);
        FArquivo.versaoDosNomes = versao;
    }
    return ArquivoTemComentario() || FArquivo.nomes.PodeConter(fimTag);
}

bool TLeitor::ArquivoTemComentario() {
    if (FArquivo.versaoDoComentario != Arquivo.Versao()) {
        FArquivo.temComentario = TemComentario(Arquivo);
        FArquivo.versaoDoComentario = Arquivo.Versao();
    }
    return FArquivo.temComentario;
}

void TLeitor::VerificarNivel(int nivel) {
    if (nivel < 1 || nivel > kMaxNivel)
        throw EZORiException("Nível de leitura fora dos limites (" + std::to_string(nivel) + ")");
}

std::size_t TLeitor::PercorrerGrupos(int nivel, std::string_view TagInicio, std::string_view TagFim,
                                     const std::function<bool()>& visitar) {
    VerificarNivel(nivel);
    const std::string_view inicioTag = TrimView(TagInicio);
    std::string_view fimTag = TrimView(TagFim);
    if (fimTag.empty()) fimTag = inicioTag;
    const TMarcacao marcaDeAbertura("<", inicioTag);
    const TMarcacao marcaDeFechamento("</", fimTag, ">");
    const std::string_view abertura = marcaDeAbertura.Texto();
    const std::string_view fechamento = marcaDeFechamento.Texto();
    fimTag = fechamento.substr(2, fimTag.size());  // the caller's text may be a group the walk replaces
    if (!NivelAcimaPodeConter(nivel, fimTag)) {
        LimparNiveisDesde(nivel);
        Grupo.clear();
        return 0;
    }
    // A level without the closing tag has no group: known before it is copied. (At level 1 a
    // comment taken out may join one.)
    const std::string_view acima = nivel == 1 ? std::string_view(Arquivo) : std::string_view(FNivel[nivel - 1]);
    if ((nivel > 1 || !ArquivoTemComentario()) && PosicaoDe(fechamento, acima, 0) == npos) {
        LimparNiveisDesde(nivel);
        Grupo.clear();
        return 0;
    }
    // A copy: the visits may cut the level above again (which its stamp tells).
    const std::string texto = nivel == 1 ? SemComentarios(Arquivo) : FNivel[nivel - 1];
    const std::uint64_t carimboAcima = FCarimbo[nivel - 1];
    const std::uint64_t versaoDoArquivo = Arquivo.Versao();

    std::size_t visitados = 0;
    std::size_t cursor = 0;
    for (;;) {
        const std::size_t fim = PosicaoDe(fechamento, texto, cursor);
        if (fim == npos) break;
        // Its opening tag is the one rExtrai takes before that closing tag (no nesting count):
        // the first followed by ">", else the first followed by a blank, else by ":".
        const std::size_t abertaEm =
            PosPrimeiraForma(std::string_view(texto).substr(cursor, fim - cursor), abertura, "> :");
        if (abertaEm == 0) break;
        const std::size_t inicio = cursor + abertaEm - 1;
        const std::size_t depoisDoFim = fim + fechamento.size();
        LimparNiveisDesde(nivel);
        GuardarNivel(nivel, std::string_view(texto).substr(inicio, depoisDoFim - inicio),
                     FCarimbo[nivel - 1] == carimboAcima ? inicio : npos, versaoDoArquivo);
        // The groups of a walk over the whole text are mostly small and read for a field or
        // two: each is indexed alone, as are the groups cut inside it.
        if (nivel == 1) FInicioNoNivel1[1] = npos;
        ++visitados;
        if (!visitar()) return visitados;
        cursor = depoisDoFim;
    }
    LimparNiveisDesde(nivel);
    Grupo.clear();
    return visitados;
}

TValorLido TLeitor::rCampo(TpcnTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada) {
    AtualizarIndiceDoGrupo();
    // "<TAG>" and "</TAG>" upper-cased, in buffers kept between calls.
    const std::string_view nome = TrimView(TAG);
    const TChavesDoCampo chaves(nome);
    const std::string_view tag = chaves.Nome();
    const std::size_t inicio = PosTag(chaves.Abertura);
    const std::size_t fim = PosTag(chaves.Fechamento);
    const std::string_view nomeParada = TrimView(TAGparada);
    std::size_t p = fim;
    if (!nomeParada.empty()) {
        p = PosTag(TChavesDoCampo(nomeParada).Abertura);
        if (p == 0) p = inicio;
    }

    const std::string_view texto = TextoDoGrupo();
    std::string_view conteudo;
    if (p >= inicio) {
        std::size_t comeco = 1;
        if (inicio > 0) {
            comeco = inicio + tag.size() + 2;
        } else if (p > 0) {
            const std::size_t ultimo = texto.substr(0, p).rfind('>');
            if (ultimo != npos) comeco = ultimo + 2;
        }
        if (fim > 0 && fim >= comeco) conteudo = TrimView(texto.substr(comeco - 1, fim - comeco));
    }

    if (OnLeitorLerValorCampo) {
        TValorLido resultado;
        bool processado = false;
        OnLeitorLerValorCampo(Tipo, std::string(tag), std::string(conteudo), resultado, processado);
        if (processado) return resultado;
    }

    switch (Tipo) {
        case TpcnTipoCampo::tcStr: try { return TValorLido(DecodificarTextoXML(conteudo));
            } catch (const EConversaoLeitor&) {
                ConteudoInvalido(tag, conteudo);
            }
        case TpcnTipoCampo::tcEsp: return TValorLido(std::string(conteudo));
        case TpcnTipoCampo::tcInt:
            return conteudo.empty() ? TValorLido() : TValorLido(LerInteiroDosDigitos(conteudo, true));
        case TpcnTipoCampo::tcInt64:
            return conteudo.empty() ? TValorLido() : TValorLido(LerInteiroDosDigitos(conteudo, false));
        case TpcnTipoCampo::tcDe2:
        case TpcnTipoCampo::tcDe3:
        case TpcnTipoCampo::tcDe4:
        case TpcnTipoCampo::tcDe5:
        case TpcnTipoCampo::tcDe6:
        case TpcnTipoCampo::tcDe7:
        case TpcnTipoCampo::tcDe8:
        case TpcnTipoCampo::tcDe10: return ConverterDecimal(Tipo, conteudo, FloatIsIntString);
        case TpcnTipoCampo::tcDat:
        case TpcnTipoCampo::tcDatHor:
        case TpcnTipoCampo::tcHor:
        case TpcnTipoCampo::tcDatCFe:
        case TpcnTipoCampo::tcHorCFe:
        case TpcnTipoCampo::tcDatVcto:
        case TpcnTipoCampo::tcDatHorCFe:
        case TpcnTipoCampo::tcDatBol: return conteudo.empty() ? TValorLido() : ConverterDataHora(Tipo, conteudo);
        default: ConteudoInvalido(tag, conteudo);
    }
}

void TLeitor::AtualizarIndiceDoGrupo() {
    // What the current group is follows Grupo and the levels, neither of which rCampo and
    // rAtributo change: between two changes, every read asks no more than this comparison.
    TGrupoAtual& atual = FGrupoAtual;
    if (atual.versaoDoGrupo == Grupo.Versao() && atual.carimboDosNiveis == FUltimoCarimbo) return;
    atual.versaoDoGrupo = Grupo.Versao();
    atual.carimboDosNiveis = FUltimoCarimbo;
    // Fields are read many times from one group: its comments are left out once per group,
    // and its tags are indexed on the first fields read (an attribute needs no index). A group
    // cut here (or set again to the text of the level last cut) lost its comments with the
    // text it was cut from: taking them out again would also take out what that removal
    // joined into a comment, which the cut itself kept.
    const bool cortado = FNivelDoGrupo >= 1 && Grupo == FNivel[FNivelDoGrupo];
    if (cortado && GrupoNoIndiceDoNivel1()) return;
    atual.noNivel1 = false;
    // Into the buffers kept from the last group: no allocation once they have grown.
    if (!cortado && TemComentario(Grupo))
        FIndiceDoGrupo.Definir(SemComentarios(Grupo));
    else
        FIndiceDoGrupo.Definir(std::string_view(Grupo));
    atual.inicio = 0;
    atual.fim = FIndiceDoGrupo.Texto().size();
}

bool TLeitor::GrupoNoIndiceDoNivel1() {
    // The level last cut is a range of level 1, whose index (built once per cut of level 1)
    // answers for it. Level 1 holding a comment or a CDATA section is indexed group by group
    // instead, as a section may begin in one group and end past it.
    const std::size_t inicio = FInicioNoNivel1[FNivelDoGrupo];
    if (inicio == npos || Grupo.empty()) return false;
    if (FOrigemDoIndiceDoNivel1 != FOrigemDoNivel1) {
        FIndiceDoNivel1.Definir(FNivel[1]);
        FIndiceDoNivel1Serve = PosicaoDe("<!", FNivel[1], 0) == npos;
        FOrigemDoIndiceDoNivel1 = FOrigemDoNivel1;
    }
    if (!FIndiceDoNivel1Serve || inicio + Grupo.size() > FIndiceDoNivel1.Texto().size()) return false;
    FGrupoAtual.noNivel1 = true;
    FGrupoAtual.inicio = inicio;
    FGrupoAtual.fim = inicio + Grupo.size();
    return true;
}

std::size_t TLeitor::PosTag(std::string_view tag) {
    // A group read for a few fields is searched directly; one read for more is indexed.
    const std::size_t p = IndiceAtual().Procurar(tag, FGrupoAtual.inicio, FGrupoAtual.fim);
    return p == npos ? 0 : p - FGrupoAtual.inicio + 1;
}

std::string TLeitor::rCampoCNPJCPF(std::string_view TAGparada) {
    std::string valor = rCampo(TpcnTipoCampo::tcStr, "CNPJ", TAGparada).Texto();
    if (Trim(valor).empty()) valor = rCampo(TpcnTipoCampo::tcStr, "CPF", TAGparada).Texto();
    return valor;
}

std::string TLeitor::rAtributo(std::string_view Atributo, std::string_view Tag) {
    const std::string atributo = Trim(Atributo);
    if (atributo.empty()) return {};
    const std::string tag = Trim(Tag);
    AtualizarIndiceDoGrupo();
    const std::string_view G = TextoDoGrupo();
    const std::size_t t = tag.empty() ? 0 : Pos(tag, G);

    const auto buscar = [&](std::size_t inicio) -> std::size_t {
        if (atributo.back() == '=') return Pos(atributo, G, inicio);
        if (std::size_t p = Pos(atributo + "=", G, inicio)) return p;
        return Pos(atributo + " ", G, inicio);
    };
    std::size_t a = buscar(1);
    if (t > 0 && t > a) a = buscar(t);
    if (a == 0) return {};

    std::string_view R = TrimView(G.substr(a - 1 + atributo.size()));
    const std::size_t apostrofo = R.find('\'');
    const std::size_t aspas = R.find('"');
    char aspa = 0;
    if (apostrofo != npos && (aspas == npos || apostrofo < aspas))
        aspa = '\'';
    else if (aspas != npos)
        aspa = '"';
    else
        return {};
    R = TrimView(R.substr(R.find(aspa) + 1));
    const std::size_t v = R.find(aspa);
    if (v == npos || v == 0) return {};
    const std::string_view valor = R.substr(0, v);
    try {
        return DecodificarTextoXML(valor);
    } catch (const EConversaoLeitor&) {
        throw EZORiException("Atributo " + atributo + " com conteúdo inválido. " + std::string(valor));
    }
}

std::size_t TLeitor::PosLast(std::string_view SubStr, std::string_view S) {
    std::size_t ultimo = 0;
    for (std::size_t p = Pos(SubStr, S); p != 0; p = Pos(SubStr, S, p + 1)) ultimo = p;
    return ultimo;
}

void TLeitor::GroupStore() { FGroup.push_back(Grupo); }

void TLeitor::GroupRestore(bool ARemoveLast) {
    if (FGroup.empty()) {
        Grupo = Arquivo;
        return;
    }
    Grupo = FGroup.back();
    if (ARemoveLast) FGroup.pop_back();
}

}  // namespace zori
