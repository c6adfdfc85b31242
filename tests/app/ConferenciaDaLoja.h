#pragma once
// The monitor's promise, checked both ways between the authority's double and the store's
// database once the work is done: every key the double holds authorised is in exactly one
// coupon row with its protocol and the very document the protocol authorised; no rejection
// is recorded for a number the double holds authorised for no other row; CANCELADO is set
// exactly for the keys the double holds cancelled; each cancelled coupon has exactly one
// cancellation record and each voided number one voiding record, and there is no other.
// Given the sales the till stored, it also checks that each row's authorised document is that
// row's own sale (the same total, customer and items), so that a row recorded with another
// sale's document cannot pass; and that no row the authority holds authorised carries a
// rejection.
#include <map>
#include <string>

#include "tests/support/AutoridadeLocal.h"
#include "tests/support/TestDatabase.h"

namespace quiravel::test {

// The XML the till stored in each coupon row (by SEQUENCIAL) before the monitor worked it.
using TVendasDaLoja = std::map<int, std::string>;

// Adds a test failure for every breach, naming the key or number.
void ConferirPromessa(const TestDatabase& db, const zori::test::TAutoridadeLocal& autoridade,
                      const TVendasDaLoja& vendas = {});

}  // namespace quiravel::test
