#pragma once
// The per-cycle configuration of the fiscal component: at the start of every send cycle the
// component's settings are written from "Veldrix.ini" (as the data module read it when it
// connected), the store's row (PADRAO) and the till's row (MSAUT), the save folders
// (PastasDeGravacao.h) are made beside the program, the certificate store is the folder "certstore" beside the
// program, and the back ends and TLS version are chosen by the names stored in the till's row.
#include <filesystem>
#include <string_view>

#include "component/ZORiNFe.h"

namespace quiravel {

class TDM;
class TFrmQuiravel;

// The bundle of the authorities' roots beside the program, which the HTTPS senders trust.
inline constexpr std::string_view kArquivoDeConfianca = "ICPBrasil.pem";

// The certificate store's folder beside the program.
std::filesystem::path PastaDoRepositorioDoPrograma(const std::filesystem::path& Programa);

// The settings the data module gives its component once, before the first cycle; the
// cycle writes the rest.
void AplicarConfiguracaoInicialNFCE(zori::TZORiNFe& NFCE);

// Configures NFCE for this cycle. Expects DM.TBPadrao and DM.TBMsAut open on the store's
// and the till's rows (DM.ConectarBanco). A failure of the data layer (a missing column,
// a lost connection) reaches the caller; nothing else fails: an unknown back-end name keeps
// the previous choice, a folder that cannot be created shows when saving into it, and a
// services table or trust file beside the program that the monitor may not trust
// (RecusaDoArquivoConfiado) is not used: the built-in table, the system's roots alone
// (TDM::RecusarArquivo says so). An empty CSC is told to the data module
// (TDM::RegistrarCscVazio), and so is a till whose default back end meets the store's PFX.
void ConfiguraNFCE(TDM& DM, TFrmQuiravel& Frm, zori::TZORiNFe& NFCE);

// The back ends and TLS version by the names in the till's row (re-read first); an empty
// name gives the till's default back end, an empty TLS name the first other till's. The
// default cryptographic back end cannot load the store's certificate held as PFX bytes: a till
// with no row, or with an empty CRYPTLIB_NFCE, is then named to the data module
// (TDM::RegistrarBackEndPadraoComPFX).
void ConfiguraSSLNFE(TDM& DM, TFrmQuiravel& Frm, zori::TZORiNFe& NFCE);

}  // namespace quiravel
