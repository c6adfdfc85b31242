#pragma once
// TTextoObservado: a text that callers read and assign as a std::string, and that tells its
// owner when it changed. Every change gives it a new version, a number no other change of any
// text of the process ever gets, so what its owner derived from it is kept with the version it
// was derived from and known stale by a comparison of two numbers, never of two texts. It hands
// out no reference through which the text could change without a new version.
#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace zori {

class TTextoObservado {
public:
    TTextoObservado() = default;
    // A copy is the same text at the same version.
    TTextoObservado(const TTextoObservado&) = default;
    TTextoObservado& operator=(const TTextoObservado&) = default;
    // A text moved from is empty, at a version of its own.
    TTextoObservado(TTextoObservado&& outro) noexcept : FTexto(std::move(outro.FTexto)), FVersao(outro.FVersao) {
        outro.Esvaziado();
    }
    TTextoObservado& operator=(TTextoObservado&& outro) noexcept {
        if (this != &outro) {
            FTexto = std::move(outro.FTexto);
            FVersao = outro.FVersao;
            outro.Esvaziado();
        }
        return *this;
    }

    TTextoObservado& operator=(const std::string& texto) { return assign(texto); }
    TTextoObservado& operator=(std::string&& texto) {
        FTexto = std::move(texto);
        Mudou();
        return *this;
    }
    TTextoObservado& operator=(std::string_view texto) { return assign(texto); }
    TTextoObservado& operator=(const char* texto) { return assign(std::string_view(texto)); }

    // The std::string changes callers make in place, each a new version.
    TTextoObservado& assign(std::string_view texto) {
        FTexto.assign(texto);
        Mudou();
        return *this;
    }
    TTextoObservado& append(std::string_view texto) {
        FTexto.append(texto);
        Mudou();
        return *this;
    }
    TTextoObservado& replace(std::size_t posicao, std::size_t quantos, std::string_view texto) {
        FTexto.replace(posicao, quantos, texto);
        Mudou();
        return *this;
    }
    void clear() {
        FTexto.clear();
        Mudou();
    }

    // Reading, as a std::string.
    operator const std::string&() const& { return FTexto; }
    operator std::string_view() const { return FTexto; }
    // Moving the text out leaves it empty, at a new version.
    operator std::string() && {
        std::string texto = std::move(FTexto);
        Esvaziado();
        return texto;
    }
    const std::string& str() const { return FTexto; }
    const char* c_str() const { return FTexto.c_str(); }
    const char* data() const { return FTexto.data(); }
    std::size_t size() const { return FTexto.size(); }
    std::size_t length() const { return FTexto.size(); }
    bool empty() const { return FTexto.empty(); }
    char operator[](std::size_t posicao) const { return FTexto[posicao]; }
    std::string::const_iterator begin() const { return FTexto.begin(); }
    std::string::const_iterator end() const { return FTexto.end(); }
    std::size_t find(std::string_view parte, std::size_t de = 0) const { return FTexto.find(parte, de); }
    std::size_t find(char c, std::size_t de = 0) const { return FTexto.find(c, de); }
    std::size_t rfind(std::string_view parte, std::size_t ate = std::string::npos) const {
        return FTexto.rfind(parte, ate);
    }
    std::string substr(std::size_t de = 0, std::size_t quantos = std::string::npos) const {
        return FTexto.substr(de, quantos);
    }
    bool starts_with(std::string_view parte) const { return FTexto.starts_with(parte); }
    bool ends_with(std::string_view parte) const { return FTexto.ends_with(parte); }

    // Differs after every change of the text; never 0, which owners keep for "nothing derived".
    std::uint64_t Versao() const { return FVersao; }

    friend bool operator==(const TTextoObservado& a, const TTextoObservado& b) { return a.FTexto == b.FTexto; }
    friend bool operator==(const TTextoObservado& a, std::string_view b) { return a.FTexto == b; }
    friend bool operator==(const TTextoObservado& a, const std::string& b) { return a.FTexto == b; }
    friend bool operator==(const TTextoObservado& a, const char* b) { return a.FTexto == b; }
    friend std::string operator+(const TTextoObservado& a, std::string_view b) {
        return std::string(a.FTexto).append(b);
    }
    friend std::string operator+(std::string_view a, const TTextoObservado& b) {
        return std::string(a).append(b.FTexto);
    }
    friend std::ostream& operator<<(std::ostream& saida, const TTextoObservado& texto) { return saida << texto.FTexto; }

private:
    static std::uint64_t NovaVersao() {
        static std::atomic<std::uint64_t> ultima{0};
        return ultima.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    void Mudou() { FVersao = NovaVersao(); }
    void Esvaziado() {
        FTexto.clear();
        Mudou();
    }

    std::string FTexto;
    std::uint64_t FVersao = NovaVersao();
};

}  // namespace zori
