#pragma once
// A cycle fixture for the coupon work: the coupon rows' helpers are the data module fixture's
// (coupon rows with text columns set by parameter, the row opened as the work opens it).
#include "tests/app/CycleFixture.h"

namespace quiravel::test {

using CupomFixture = CycleFixture;

}  // namespace quiravel::test
