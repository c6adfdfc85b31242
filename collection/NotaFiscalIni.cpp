// The INI form as the document and the collection offer it.
#include "collection/IniNFeEscrita.h"
#include "collection/IniNFeLeitura.h"
#include "collection/NotaFiscal.h"
#include "collection/NotasFiscais.h"
#include "component/ZORiNFe.h"

namespace zori {

std::string NotaFiscal::GerarNFeIni() const {
    return zori::GerarNFeIni(*FNFe, ModeloDFToPrefixo(Configuracoes().Geral().ModeloDF));
}

bool NotaFiscal::LerArqIni(std::string_view AIniString) {
    const TConfiguracoesNFe& conf = Configuracoes();
    const TPadroesIniNFe padroes{VersaoDFToStr(conf.Geral().VersaoDF),
                                 std::to_string(conf.Geral().FormaEmissaoCodigo()),
                                 TpAmbToStr(conf.WebServices().Ambiente)};
    LerNFeIni(*FNFe, AIniString, padroes);
    GerarXML();
    return true;
}

bool TNotasFiscais::LoadFromIni(std::string_view AIniString) {
    NotaFiscal& nota = Add();
    try {
        nota.LerArqIni(AIniString);
    } catch (...) {
        // A half-read document must not stay behind to be signed and sent.
        FItens.pop_back();
        throw;
    }
    return Count() > 0;
}

std::string TNotasFiscais::GerarIni() const { return FItens.empty() ? std::string() : FItens.front()->GerarNFeIni(); }

}  // namespace zori
