#pragma once
// Moving values between the client library's descriptors and TFieldValue: column
// descriptions, reading a fetched column, binding an input value, BLOBs read and written in
// segments (a BLOB of any size never needs one buffer of its size on the wire; a small one
// is bound as text instead, and read with its row where the statement allows it), and the
// DATE/TIME/TIMESTAMP conversions. Internal to the database layer.
#include <ibase.h>

#include <string>
#include <string_view>

#include "platform/DateTime.h"
#include "platform/database/ConnectionCharset.h"
#include "platform/database/SqlDescriptor.h"
#include "platform/database/TFieldValue.h"

namespace zori::db {

// The attachment and transaction a value is read or written in, and the text encoding.
struct TWireContext {
    isc_db_handle* attachment;
    isc_tr_handle* transaction;
    const TConnectionCharset* charset;
};

// Longest text the client sends as one CHAR/VARCHAR value.
constexpr std::size_t kMaxInlineTextBytes = 32765;
// The BLOB sub-type of text, and the character set of bytes taken as they are.
constexpr short kTextBlobSubType = 1;
constexpr short kOctetsCharset = 1;
// A BLOB of text (sub-type 1) or of bytes (0), the two kinds this layer reads and writes.
inline bool IsTextOrBinaryBlobSubType(short subType) { return subType == kTextBlobSubType || subType == 0; }

// Throws EFDException for a column type this layer does not handle (ARRAY).
TColumnInfo DescribeColumn(const XSQLVAR& var, const TConnectionCharset& charset);

// A BLOB column reads from its id, or from the text it came as with its row (TBlobsWithRow).
TFieldValue ReadColumn(const TSqlDescriptor& row, int index, const TColumnInfo& column, const TWireContext& context);
// Binds `value` of `column` as input variable `index`; a BLOB too large for one text value
// is created in the context's transaction, which must be the one the statement then runs in.
void BindColumnValue(TSqlDescriptor& input, int index, const TColumnInfo& column, const TFieldValue& value,
                     const TWireContext& context);

void BindInteger(TSqlDescriptor& input, int index, std::int64_t value, int places);
void BindDouble(TSqlDescriptor& input, int index, double value);
// Text already in the connection's encoding (or raw bytes with charsetId 1, OCTETS).
void BindText(TSqlDescriptor& input, int index, std::string_view bytes, short charsetId);
void BindDateTime(TSqlDescriptor& input, int index, TFieldType type, TDateTime value);
// Up to kMaxInlineTextBytes the content goes as text and the server makes the BLOB of it;
// beyond, the BLOB is written in segments first.
void BindBlob(TSqlDescriptor& input, int index, std::string_view bytes, short subType, const TWireContext& context);

std::string ReadBlob(const TWireContext& context, const ISC_QUAD& id);
ISC_QUAD WriteBlob(const TWireContext& context, std::string_view bytes);

}  // namespace zori::db
