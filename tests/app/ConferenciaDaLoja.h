#pragma once
// The monitor's promise, checked both ways between the authority's double and the store's
// database once the work is done: every key the double holds authorised is in exactly one
// coupon row with its protocol and the very document the protocol authorised; no rejection
// is recorded for a number the double holds authorised for no other row; CANCELADO is set
// exactly for the keys the double holds cancelled; each cancelled coupon has exactly one
// cancellation record, holding the event the double accepted, and each voided number one
// voiding record, holding the acceptance (102) and the protocol the double gave, and there is
// no other. A row the till asked to cancel, or that ends cancelled or voided, leaves no sale of
// its own (the same model, series, number and numeric code, under any key) authorised and not
// cancelled, unless the row records that cancellation's refusal.
// Given the sales the till stored, it also checks that each row's authorised document is that
// row's own sale (the same total, customer and items), so that a row recorded with another
// sale's document cannot pass; that no row the authority holds authorised carries a
// rejection; that each key the authority denied has its denial recorded in a row of its sale;
// that no row records a voided number (206) on a send, nor a denied one (205) before a
// consultation of its sale's keys; and it lets a key of a sale whose row the till deleted be in
// no row (its records are checked all the same).
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/AutoridadeLocal.h"
#include "tests/support/TestDatabase.h"

namespace quiravel::test {

// The XML the till stored in each coupon row (by SEQUENCIAL) before the monitor worked it.
using TVendasDaLoja = std::map<int, std::string>;
// The numbers ("series/number") whose voiding the authority accepted while its answer never
// reached the monitor: the protocol is nowhere on this side, so the store holds no record of
// them (and never one that passes a refusal off as the voiding).
using TInutilizacoesSemResposta = std::set<std::string>;

// Adds a test failure for every breach, naming the key or number. One breach stands on the
// store alone: two records of one act (two cancellation records of a key, two voiding records
// covering a number).
void ConferirPromessa(const TestDatabase& db, const zori::test::TAutoridadeLocal& autoridade,
                      const TVendasDaLoja& vendas = {}, const TInutilizacoesSemResposta& semResposta = {});

// Each voiding acceptance (102) that the monitors of the program folders saved has its record in
// the store, holding its protocol. Adds a test failure naming each saved one that has none.
void ConferirInutilizacoesGuardadas(const TestDatabase& db, const std::vector<std::filesystem::path>& programas);

}  // namespace quiravel::test
