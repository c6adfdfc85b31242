#pragma once
// Conventions shared by every group of the document model.
//
// A group is a plain struct whose public fields carry the layout's element names. It owns
// its child groups and lists by value, so no child is ever absent, and copying a group
// copies the whole subtree (lists copy their items deeply): after a copy the two trees
// share nothing. Field types: text std::string (UTF-8), integer int, decimal Currency
// (four fixed places: money, quantities, rates), float double (more places), date-time
// TDateTime (0 = no date), and the layout's enumerations. Nothing in the model validates or
// raises: checks belong to the writer.
#include <string>

#include "platform/Currency.h"
#include "platform/DateTime.h"
#include "platform/ObjectList.h"

namespace zori {

// Gives a group its Assign, a deep copy from another group of the same class.
template <class Grupo>
struct TGrupoNFe {
    void Assign(const Grupo& Source) { static_cast<Grupo&>(*this) = Source; }
};

}  // namespace zori
