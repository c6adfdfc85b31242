#include "component/config/RespTecConf.h"

#include "component/config/ConfIni.h"
#include "component/config/Configuracoes.h"

namespace zori {

void TRespTecConf::Assign(const TRespTecConf& Source) {
    IdCSRT = Source.IdCSRT;
    CSRT = Source.CSRT;
}

void TRespTecConf::GravarIni(TMemIniFile& AIni) const {
    const std::string& secao = FConfiguracoes.SessaoIni;
    if (secao.empty()) return;
    confini::WriteInteger(AIni, secao, "IdCSRT", IdCSRT);
    AIni.WriteString(secao, "CSRT", CSRT);
}

void TRespTecConf::LerIni(const TMemIniFile& AIni) {
    const std::string& secao = FConfiguracoes.SessaoIni;
    if (secao.empty()) return;
    IdCSRT = static_cast<int>(confini::ReadInteger(AIni, secao, "IdCSRT", IdCSRT));
    CSRT = AIni.ReadString(secao, "CSRT", CSRT);
}

}  // namespace zori
