/*
 * Holds a parameter's value as a kind tag plus one of three holders: text, integer or real. A
 * setter that stores a value writes only its own holder, so readers go by the kind first; Clear
 * resets all three.
 */
#include "platform/database/TParam.h"

namespace zori::db {

void TParam::SetString(std::string_view utf8) {
    if (utf8.empty()) {
        Clear();
        return;
    }
    kind_ = TKind::Text;
    text_.assign(utf8);
}

void TParam::SetLargeInt(std::int64_t value) {
    kind_ = TKind::Integer;
    integer_ = value;
}

void TParam::SetCurrency(zori::Currency value) {
    kind_ = TKind::Decimal;
    // An amount of 1.5 is held as 15000.
    integer_ = value.Scaled();
}

void TParam::SetFloat(double value) {
    kind_ = TKind::Float;
    real_ = value;
}

void TParam::SetDateTime(zori::TDateTime value) {
    if (value.IsEmpty()) {
        Clear();
        return;
    }
    kind_ = TKind::DateTime;
    real_ = value.Value();
}

void TParam::SetBytes(std::string_view bytes) {
    if (bytes.empty()) {
        Clear();
        return;
    }
    kind_ = TKind::Bytes;
    text_.assign(bytes);
}

void TParam::Clear() {
    kind_ = TKind::Null;
    text_.clear();
    integer_ = 0;
    real_ = 0.0;
}

}  // namespace zori::db
