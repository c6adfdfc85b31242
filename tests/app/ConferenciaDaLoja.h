#pragma once
// The monitor's promise, checked both ways between the authority's double and the store's
// database once the work is done: every key the double holds authorised is in exactly one
// coupon row with its protocol and the very document the protocol authorised; no rejection
// is recorded for a number the double holds authorised for no other row; CANCELADO is set
// exactly for the keys the double holds cancelled; each cancelled coupon has exactly one
// cancellation record and each voided number one voiding record, and there is no other.
#include "tests/support/AutoridadeLocal.h"
#include "tests/support/TestDatabase.h"

namespace quiravel::test {

// Adds a test failure for every breach, naming the key or number.
void ConferirPromessa(const TestDatabase& db, const zori::test::TAutoridadeLocal& autoridade);

}  // namespace quiravel::test
