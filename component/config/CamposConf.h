#pragma once
// The keys of one configuration group, described once for copying, writing and reading.
//
// A group's settings are a table of TCampoConf rows: the section and key of the INI form,
// how the value is written, how it is read back, and how it is copied from another group.
// Assign walks a table with CopiarCampos, GravarIni with EscreverCampos and LerIni with
// LerCampos, so a setting added to a table is copied, written and read alike.
//
// A row reaches its setting through a data member (`&TGeralConf::Salvar`) or through a
// getter and a setter (`&TArquivosConf::SepararPorMes, &TArquivosConf::SetSepararPorMes`):
// the setter is what mirrors a value into the security layer, so reading and copying go
// through it exactly as a caller's change would. Every read takes the current value as its
// default (ConfIni.h), so a key that is absent or unreadable calls the setter with the value
// the group already holds. A value with a form of its own (a scrambled password) is a row
// written out with its own functions.
//
//   constexpr std::array kCamposRespTec{
//       Inteiro<&TRespTecConf::IdCSRT>(TSecaoConf::Documento, "IdCSRT"),
//       Texto<&TRespTecConf::CSRT>(TSecaoConf::Documento, "CSRT")};
#include "component/config/ConfIni.h"
#include "component/config/Configuracoes.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace zori::confini {

// The sections of the configuration's INI form: two shared by every document type, and the
// document type's own (the root's SessaoIni). The rows of the base groups in the document's
// section are neither written nor read by a root without SessaoIni; the NF-e additions are
// written and read under SessaoIni whatever it holds.
enum class TSecaoConf { DFe, Proxy, Documento, DocumentoNFe };

inline std::string_view NomeDaSecao(TSecaoConf Secao, const TConfiguracoes& Raiz) {
    switch (Secao) {
        case TSecaoConf::DFe: return "DFe";
        case TSecaoConf::Proxy: return "Proxy";
        case TSecaoConf::Documento:
        case TSecaoConf::DocumentoNFe: break;
    }
    return Raiz.SessaoIni;
}

// Whether a row's section is written and read by this root.
inline bool SecaoPresente(TSecaoConf Secao, const TConfiguracoes& Raiz) {
    return Secao != TSecaoConf::Documento || !Raiz.SessaoIni.empty();
}

template <class G>
struct TCampoConf {
    TSecaoConf Secao;
    std::string_view Chave;
    // The value's text in the INI form.
    std::string (*Escrever)(const G&, const TConfiguracoes&) = nullptr;
    // Sets the value from the INI form; `Secao` is the section's name.
    void (*Ler)(G&, const TConfiguracoes&, const TMemIniFile&, std::string_view Secao, const TCampoConf&) = nullptr;
    // Copies the value from another group (null: Assign copies it some other way).
    void (*Copiar)(G&, const G&) = nullptr;
    // The last ordinal an enumeration reads; a higher one keeps the current value.
    long long Ultimo = 0;
};

// ---- Reaching a setting ------------------------------------------------------------------

template <class T>
struct TClasseDoMembro;
template <class C, class T>
struct TClasseDoMembro<T C::*> {
    using type = C;
};

// How a row reaches its setting: `Membro` alone is a data member; with `Segundo` a member
// function it is a getter and Segundo its setter; with `Segundo` a data member, the setting
// is that member of the data member `Membro` (`&TArquivosConf::DownloadDFe,
// &TDownloadConf::PathDownload`).
template <auto Membro, auto Segundo>
struct TAcesso {
    using Grupo = typename TClasseDoMembro<decltype(Membro)>::type;

    static decltype(auto) Ler(const Grupo& g) {
        if constexpr (std::is_member_object_pointer_v<decltype(Segundo)>)
            return ((g.*Membro).*Segundo);
        else if constexpr (std::is_member_object_pointer_v<decltype(Membro)>)
            return (g.*Membro);
        else
            return (g.*Membro)();
    }
    using Valor = std::remove_cvref_t<decltype(Ler(std::declval<const Grupo&>()))>;

    static void Gravar(Grupo& g, Valor v) {
        if constexpr (std::is_member_object_pointer_v<decltype(Segundo)>)
            (g.*Membro).*Segundo = std::move(v);
        else if constexpr (std::is_null_pointer_v<decltype(Segundo)>)
            g.*Membro = std::move(v);
        else
            (g.*Segundo)(std::move(v));
    }
    static void Copiar(Grupo& Destino, const Grupo& Origem) { Gravar(Destino, Valor(Ler(Origem))); }
};

// ---- Rows of each kind ---------------------------------------------------------------------

// A text, as it stands.
template <auto Membro, auto Segundo = nullptr, class A = TAcesso<Membro, Segundo>>
constexpr TCampoConf<typename A::Grupo> Texto(TSecaoConf Secao, std::string_view Chave) {
    using G = typename A::Grupo;
    return {Secao, Chave, [](const G& g, const TConfiguracoes&) { return std::string(A::Ler(g)); },
            [](G& g, const TConfiguracoes&, const TMemIniFile& ini, std::string_view secao, const TCampoConf<G>& c) {
                A::Gravar(g, ini.ReadString(secao, c.Chave, A::Ler(g)));
            },
            &A::Copiar};
}

// A Boolean, "1" or "0".
template <auto Membro, auto Segundo = nullptr, class A = TAcesso<Membro, Segundo>>
constexpr TCampoConf<typename A::Grupo> Logico(TSecaoConf Secao, std::string_view Chave) {
    using G = typename A::Grupo;
    return {Secao, Chave, [](const G& g, const TConfiguracoes&) { return BoolText(A::Ler(g)); },
            [](G& g, const TConfiguracoes&, const TMemIniFile& ini, std::string_view secao, const TCampoConf<G>& c) {
                A::Gravar(g, ini.ReadBool(secao, c.Chave, A::Ler(g)));
            },
            &A::Copiar};
}

// An integer in decimal; an unsigned setting reads a negative number as 0.
template <auto Membro, auto Segundo = nullptr, class A = TAcesso<Membro, Segundo>>
constexpr TCampoConf<typename A::Grupo> Inteiro(TSecaoConf Secao, std::string_view Chave) {
    using G = typename A::Grupo;
    using V = typename A::Valor;
    return {Secao, Chave, [](const G& g, const TConfiguracoes&) { return IntegerText(A::Ler(g)); },
            [](G& g, const TConfiguracoes&, const TMemIniFile& ini, std::string_view secao, const TCampoConf<G>& c) {
                long long lido = ReadInteger(ini, secao, c.Chave, static_cast<long long>(A::Ler(g)));
                if constexpr (std::is_unsigned_v<V>) lido = std::max<long long>(lido, 0);
                A::Gravar(g, static_cast<V>(lido));
            },
            &A::Copiar};
}

// An enumeration as its member's ordinal; an ordinal above `Ultimo` keeps the current value.
template <auto Membro, auto Segundo = nullptr, class A = TAcesso<Membro, Segundo>>
constexpr TCampoConf<typename A::Grupo> Enumeracao(TSecaoConf Secao, std::string_view Chave, typename A::Valor Ultimo) {
    using G = typename A::Grupo;
    using E = typename A::Valor;
    return {Secao,
            Chave,
            [](const G& g, const TConfiguracoes&) { return EnumText(A::Ler(g)); },
            [](G& g, const TConfiguracoes&, const TMemIniFile& ini, std::string_view secao, const TCampoConf<G>& c) {
                A::Gravar(g, ReadEnum(ini, secao, c.Chave, A::Ler(g), static_cast<E>(c.Ultimo)));
            },
            &A::Copiar,
            Ordinal(Ultimo)};
}

// ---- Walking a table -------------------------------------------------------------------------

template <class G, std::size_t N>
void CopiarCampos(G& Destino, const std::type_identity_t<G>& Origem, const std::array<TCampoConf<G>, N>& Campos) {
    for (const TCampoConf<G>& campo : Campos)
        if (campo.Copiar) campo.Copiar(Destino, Origem);
}

template <class G, std::size_t N>
void EscreverCampos(TMemIniFile& Ini, const TConfiguracoes& Raiz, const std::type_identity_t<G>& Grupo,
                    const std::array<TCampoConf<G>, N>& Campos) {
    for (const TCampoConf<G>& campo : Campos) {
        if (campo.Escrever && SecaoPresente(campo.Secao, Raiz))
            Ini.WriteString(NomeDaSecao(campo.Secao, Raiz), campo.Chave, campo.Escrever(Grupo, Raiz));
    }
}

template <class G, std::size_t N>
void LerCampos(const TMemIniFile& Ini, const TConfiguracoes& Raiz, std::type_identity_t<G>& Grupo,
               const std::array<TCampoConf<G>, N>& Campos) {
    for (const TCampoConf<G>& campo : Campos) {
        if (campo.Ler && SecaoPresente(campo.Secao, Raiz))
            campo.Ler(Grupo, Raiz, Ini, NomeDaSecao(campo.Secao, Raiz), campo);
    }
}

}  // namespace zori::confini
