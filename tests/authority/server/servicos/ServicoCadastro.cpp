// The taxpayer registry (ConsCad) by IE, CNPJ or CPF in a state: 111 with the one
// registration found, 112 with several, none: 261 by IE, 259 by CNPJ, 264 by CPF. The registry is a small fixed one:
// the test company in São Paulo, a company with two registrations there, and a rural
// producer with a CPF in Mato Grosso (whose service takes the message inside a
// consultaCadastro element and answers in consultaCadastroResult).
#include "tests/authority/server/estado/Estados.h"
#include "tests/authority/server/servicos/ServicoAutoridade.h"
#include "tests/authority/server/xml/Xml.h"

namespace zori::autoridade {
namespace {

// Answers a registry query from a table fixed at compile time. Processar reads the state and the
// identifiers from infCons and scans the whole table, InfCad renders each match, and Resposta
// wraps the joined text in retConsCad. A refusal goes through Recusar to the same Resposta with no
// registrations, so both kinds of answer share one frame. Fields an entry leaves out stay empty,
// and the rendering relies on that to choose or drop elements.
struct TInscricao {
    std::string_view uf{}, cnpj{}, cpf{}, ie{};
    std::string_view xNome{}, xFant{}, xRegApur{}, cnae{}, dIniAtiv{};
    std::string_view xLgr{}, nro{}, xBairro{}, cMun{}, xMun{}, cep{};
};

// clang-format off
constexpr TInscricao kCadastro[] = {
    {.uf = "SP", .cnpj = "11222333000181", .ie = "111111110110", .xNome = "FARMÁCIA TESTE LTDA",
     .xFant = "DROGARIA SÃO JOÃO & CIA", .xRegApur = "NORMAL - REGIME PERIÓDICO DE APURAÇÃO", .cnae = "4771701",
     .dIniAtiv = "2010-03-01", .xLgr = "RUA DAS FLORES", .nro = "100", .xBairro = "CENTRO", .cMun = "3550308",
     .xMun = "SAO PAULO", .cep = "01001000"},
    {.uf = "SP", .cnpj = "11444777000161", .ie = "222222222222", .xNome = "DISTRIBUIDORA BOA SAÚDE S.A.",
     .xFant = "BOA SAÚDE", .xRegApur = "NORMAL - REGIME PERIÓDICO DE APURAÇÃO", .cnae = "4644301",
     .dIniAtiv = "2001-07-15", .xLgr = "AVENIDA PAULISTA", .nro = "1000", .xBairro = "BELA VISTA", .cMun = "3550308",
     .xMun = "SAO PAULO", .cep = "01310100"},
    {.uf = "SP", .cnpj = "11444777000161", .ie = "333333333333", .xNome = "DISTRIBUIDORA BOA SAÚDE S.A.",
     .xFant = "BOA SAÚDE - DEPÓSITO", .xRegApur = "NORMAL - REGIME PERIÓDICO DE APURAÇÃO", .cnae = "4644301",
     .dIniAtiv = "2015-02-02", .xLgr = "RODOVIA ANHANGUERA", .nro = "KM 20", .xBairro = "DISTRITO INDUSTRIAL",
     .cMun = "3534401", .xMun = "OSASCO", .cep = "06276000"},
    {.uf = "MT", .cpf = "11144477735", .ie = "131234567", .xNome = "JOSÉ DA SILVA", .xRegApur = "PRODUTOR RURAL",
     .dIniAtiv = "1998-10-01", .xLgr = "ESTRADA DA SERRA", .nro = "S/N", .xBairro = "ZONA RURAL", .cMun = "5103403",
     .xMun = "CUIABA", .cep = "78000000"},
};
// clang-format on

std::string Opcional(std::string_view nome, std::string_view valor) {
    // An empty value leaves the element out altogether instead of writing an empty tag: the rural
    // producer has no xFant or cnae, so neither appears in his answer.
    return valor.empty() ? std::string() : Elemento(nome, valor);
}

std::string InfCad(const TInscricao& i) {
    // An entry is identified by CNPJ or by CPF, and an empty cnpj is what selects the CPF; a new
    // entry must fill one of them.
    return "<infCad>" + Elemento("IE", i.ie) + (i.cnpj.empty() ? Elemento("CPF", i.cpf) : Elemento("CNPJ", i.cnpj)) +
           Elemento("UF", i.uf) + "<cSit>1</cSit><indCredNFe>1</indCredNFe><indCredCTe>4</indCredCTe>" +
           Elemento("xNome", i.xNome) + Opcional("xFant", i.xFant) + Opcional("xRegApur", i.xRegApur) +
           Opcional("CNAE", i.cnae) + Opcional("dIniAtiv", i.dIniAtiv) + "<ender>" + Elemento("xLgr", i.xLgr) +
           Elemento("nro", i.nro) + Elemento("xBairro", i.xBairro) + Elemento("cMun", i.cMun) +
           Elemento("xMun", i.xMun) + Elemento("CEP", i.cep) + "</ender></infCad>";
}

class TServicoCadastro : public TServicoAutoridade {
public:
    using TServicoAutoridade::TServicoAutoridade;

    std::string Processar(TMensagem& m) override {
        const xmlNode* consulta = Filho(m.raiz, "infCons");
        const std::string uf = TextoDoFilho(consulta, "UF");
        const std::string ie = TextoDoFilho(consulta, "IE");
        const std::string cnpj = TextoDoFilho(consulta, "CNPJ");
        const std::string cpf = TextoDoFilho(consulta, "CPF");
        std::string inscricoes;
        int achadas = 0;
        for (const TInscricao& i : kCadastro) {
            // The first identifier present decides alone, in the order IE, CNPJ, CPF: when an IE
            // is given, a CNPJ beside it is not compared.
            const bool mesma = !ie.empty() ? i.ie == ie : !cnpj.empty() ? i.cnpj == cnpj : i.cpf == cpf;
            // The state must match too. In SP, CNPJ 11444777000161 matches two entries and gives
            // 112, while IE 333333333333 matches one and gives 111; IE 131234567 asked in SP finds
            // nothing, as it belongs to MT.
            if (mesma && i.uf == uf) {
                inscricoes += InfCad(i);
                ++achadas;
            }
        }
        // The tests follow the order used in the search, so the code refers to the identifier that
        // was really compared.
        if (achadas == 0) return Recusar(m, !ie.empty() ? 261 : !cnpj.empty() ? 259 : 264, {});
        const int cStat = achadas == 1 ? 111 : 112;
        return Resposta(m, cStat, Motivo(cStat), inscricoes);
    }

    std::string Recusar(const TMensagem& m, int cStat, const std::string& xMotivo) override {
        return Resposta(m, cStat, Motivo(cStat, xMotivo), {});
    }

private:
    // The answer names the state and the identifier asked.
    std::string Resposta(const TMensagem& m, int cStat, const std::string& xMotivo, const std::string& inscricoes) {
        const xmlNode* consulta = Filho(m.raiz, "infCons");
        // Read again from the message because Recusar passes no state. A UF that matches no state
        // falls back to the configured one, and the answer then carries that state's sigla, code
        // and local time.
        const TEstadoFederado* estado = EstadoDaSigla(TextoDoFilho(consulta, "UF"));
        if (estado == nullptr) estado = EstadoDoCodigo(r_.configuracao.cUF);
        // Stands when no usable identifier was sent, so the answer still has one.
        std::string identificador = Elemento("CNPJ", "00000000000000");
        for (const char* nome : {"IE", "CNPJ", "CPF"})
            if (const std::string valor = TextoDoFilho(consulta, nome); !valor.empty() && valor.size() <= 14) {
                // An identifier over 14 characters is passed over and the next one tried: an IE of
                // 15 gives way to the CNPJ.
                identificador = Elemento(nome, valor);
                break;
            }
        return "<retConsCad versao=\"2.00\" xmlns=\"" + std::string(kNamespaceNFe) + "\"><infCons>" +
               Elemento("verAplic", kVerAplic) + Elemento("cStat", std::to_string(cStat)) +
               Elemento("xMotivo", xMotivo) + Elemento("UF", estado->sigla) + identificador +
               Elemento("dhCons", DataHoraDoEstado(m.agora, estado->codigo)) +
               Elemento("cUF", std::to_string(estado->codigo)) + inscricoes + "</infCons></retConsCad>";
    }
};

}  // namespace

// The class is local to this file, so other code obtains it here, through its base type.
std::unique_ptr<TServicoAutoridade> NovoServicoCadastro(TRecursos& recursos) {
    return std::make_unique<TServicoCadastro>(recursos);
}

}  // namespace zori::autoridade
