#pragma once
// The technical contact's security code (CSRT) and its id, which document generation hands
// to the XML writer.
#include "platform/IniFile.h"

#include <string>

namespace zori {

class TConfiguracoes;

class TRespTecConf {
public:
    explicit TRespTecConf(TConfiguracoes& AOwner) : FConfiguracoes(AOwner) {}
    virtual ~TRespTecConf() = default;
    TRespTecConf(const TRespTecConf&) = delete;
    TRespTecConf& operator=(const TRespTecConf&) = delete;

    int IdCSRT = 0;
    std::string CSRT;

    virtual void Assign(const TRespTecConf& Source);
    virtual void GravarIni(TMemIniFile& AIni) const;
    virtual void LerIni(const TMemIniFile& AIni);

private:
    TConfiguracoes& FConfiguracoes;
};

}  // namespace zori
