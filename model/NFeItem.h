#pragma once
// One invoice line (det): its product, its taxes, returned goods and item notes.
#include "model/NFeImposto.h"
#include "model/NFeProduto.h"

namespace zori {

// An item observation, for the taxpayer (obsCont) or for the tax office (obsFisco).
struct TobsItem : TGrupoNFe<TobsItem> {
    std::string xCampo;
    std::string xTexto;
};

struct TDetCollectionItem : TGrupoNFe<TDetCollectionItem> {
    TProd Prod;
    TImposto Imposto;
    Currency pDevol;     // percentage of goods returned
    Currency vIPIDevol;  // IPI returned
    std::string infAdProd;
    TobsItem obsCont;
    TobsItem obsFisco;
};
using TDetCollection = TZORiObjectList<TDetCollectionItem>;

}  // namespace zori
