#pragma once
// The red banner: the kinds of cause it names, which of the causes a cycle met it shows, and
// what stands from one cycle to the next. Nothing here touches the window or the database:
// the data module tells it what each cycle meets and shows what it names.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiravel {

// What the red banner names: a cause that kept this cycle from sending, or from sending
// everything, or the authority's last verdict. When a cycle meets several, the first of this
// list is shown:
//   Impedimento         the installation: a folder it saves into that it cannot write, a file
//                       it needs that cannot be read or trusted, another copy holding the lock
//   SemBanco            the store's database could not be reached, or its file opened
//   SemConfCaixa        no /ConfCaixa.ini: the till is 0, without its settings or its coupons
//   Certificado         the certificate could not be loaded (also because the till's default
//                       back end cannot load the store's PFX), is not A1 or has expired
//   Falha               another failure that ended the cycle
//   SemCsc              the till's CSC is empty: nothing is sent, the rest is worked
//   EnviosRecusados     the authority refused a send for a cause that is not the sale's (its
//                       throttle, the store's certificate, the till's CSC): no further sale is
//                       sent this cycle, the rest is worked
//   RelogioDoComputador the authority refused again a date this computer made anew on the
//                       authority's clock (a document's emission, an event's date): no further
//                       sale is sent this cycle, the rest is worked
//   ArquivoRecusado     a file the monitor trusts was refused and is not used
//   SefazNaoVerificada  the authority's server certificate could not be verified
//   SemSefaz            the authority could not be reached, or answered a transient fault
//   OutroAmbiente       coupons whose document is of the other environment were left alone, with
//                       their count: a monitor in homologation on the store's live database
//                       sends none of its sales. Late: a till in production whose store still
//                       holds a test sale the till once wrote for homologation is told every
//                       cause of its own first
//   EmHomologacao       the monitor works in homologation, whatever rows it finds: no sale goes
//                       to the authority's production. Last, so that it never hides a cause the
//                       technician must mend, and so that a till set to homologation with
//                       nothing to skip never looks healthy
// Across cycles: a cycle shows what it met itself, and nothing when it met nothing, with one
// exception: the authority's two kinds are the verdict of the last send (the till's
// contingency flag), which stands through cycles that sent nothing until a send decides
// again. Whatever the banner says, the counters under it are the store's as the cycle
// counted them, and "?" when it could not count them.
enum class TCausaDaFaixa {
    Impedimento,
    SemBanco,
    SemConfCaixa,
    Certificado,
    Falha,
    SemCsc,
    EnviosRecusados,
    RelogioDoComputador,
    ArquivoRecusado,
    SefazNaoVerificada,
    SemSefaz,
    OutroAmbiente,
    EmHomologacao,
};
inline constexpr std::size_t kCausasDaFaixa = static_cast<std::size_t>(TCausaDaFaixa::EmHomologacao) + 1;

// A cause with the banner's words for it.
struct TCausaMostrada {
    TCausaDaFaixa Causa;
    std::string Texto;
    bool operator==(const TCausaMostrada&) const = default;
};

// What the banner does when the cycle meets a cause while it names another.
enum class TAoEncontrar { Manter, Substituir };

// The precedence of the list above, by the cause the banner names (row) and the cause met
// (column): the cause met takes the place of the one named when the list puts it first. A cause
// never takes the place of one of its own kind: the first met keeps its words.
inline constexpr std::array<std::array<TAoEncontrar, kCausasDaFaixa>, kCausasDaFaixa> kPrecedenciaDaFaixa = [] {
    std::array<std::array<TAoEncontrar, kCausasDaFaixa>, kCausasDaFaixa> precedencia{};
    for (std::size_t nomeada = 0; nomeada < kCausasDaFaixa; ++nomeada)
        for (std::size_t encontrada = 0; encontrada < kCausasDaFaixa; ++encontrada)
            precedencia[nomeada][encontrada] = encontrada < nomeada ? TAoEncontrar::Substituir : TAoEncontrar::Manter;
    return precedencia;
}();

// The banner's state from cycle to cycle: what this cycle met and the authority's verdict.
class TFaixaDoCiclo {
public:
    // A new cycle (or the start-up check) begins: what the last one met is forgotten; the
    // authority's verdict stands.
    void IniciarCiclo() { encontradas_.clear(); }
    // Records a cause this cycle met, with the banner's words for it.
    void Encontrar(TCausaDaFaixa Causa, std::string Texto);
    // A send of this cycle decided the authority's verdict: SemSefaz or SefazNaoVerificada with
    // its words, or none when the authority was reached. A cycle that sends nothing does not
    // call it, and the last send's verdict stands.
    void JulgarSefaz(std::optional<TCausaMostrada> Veredito);
    // What the banner names: of the causes this cycle met, and of the authority's verdict when
    // `ComVereditoDaSefaz`, the one kPrecedenciaDaFaixa keeps, taken in the order they were met
    // with the verdict last; none when there is none (the banner is hidden).
    std::optional<TCausaMostrada> Mostrada(bool ComVereditoDaSefaz = true) const;

private:
    std::vector<TCausaMostrada> encontradas_;
    std::optional<TCausaMostrada> veredito_;
};

// The banner's words for a certificate the security layer could not load, by what its reason
// says (the layer's own texts; the log keeps the whole reason); a reason none of them knows is
// named by its first line.
std::string FaixaDaFalhaDoCertificado(std::string_view Motivo);

// The banner's words for a date the authority refused again (RelogioDoComputador): this
// computer's clock with the gap measured (Diferenca: the authority's clock less this one's, in
// seconds) when it is a minute or more, else the code of the refusal.
std::string FaixaDoRelogio(int CStat, std::optional<std::int64_t> Diferenca);

// The banner's words for the coupons of the other environment a cycle left alone: how many,
// of which environment their documents are, and which the monitor works in.
std::string FaixaDosCuponsDeOutroAmbiente(int Quantos, bool MonitorEmHomologacao);

}  // namespace quiravel
