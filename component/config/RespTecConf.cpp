/*
 * Copies, writes and reads the group through one field table, so a row added there takes part in
 * all three.
 */
#include "component/config/RespTecConf.h"

#include "component/config/CamposConf.h"

#include <array>

namespace zori {

namespace {

using confini::TSecaoConf;

// The section Documento also holds general and web-service keys, so a new key must differ from
// theirs.
constexpr std::array kCamposRespTec{
    confini::Inteiro<&TRespTecConf::IdCSRT>(TSecaoConf::Documento, "IdCSRT"),
    confini::Texto<&TRespTecConf::CSRT>(TSecaoConf::Documento, "CSRT"),
};

}  // namespace

void TRespTecConf::Assign(const TRespTecConf& Source) { confini::CopiarCampos(*this, Source, kCamposRespTec); }

void TRespTecConf::GravarIni(TMemIniFile& AIni) const {
    confini::EscreverCampos(AIni, FConfiguracoes, *this, kCamposRespTec);
}

void TRespTecConf::LerIni(const TMemIniFile& AIni) { confini::LerCampos(AIni, FConfiguracoes, *this, kCamposRespTec); }

}  // namespace zori
