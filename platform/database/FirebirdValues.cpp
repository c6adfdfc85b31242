#include "platform/database/FirebirdValues.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/database/EFDException.h"
#include "platform/database/FirebirdHandles.h"
#include "platform/database/FirebirdStatus.h"

namespace zori::db {
namespace {

// ISC_TIME counts ten-thousandths of a second.
constexpr ISC_TIME kTimeUnitsPerMillisecond = 10;
// Segments written at a time.
constexpr std::size_t kWriteSegment = 32 * 1024;
// Bytes asked for at a time when reading. The client library keeps a buffer of this size
// for each open BLOB and brings that much per round trip. From about 63 KiB up it takes
// the buffer from the system and gives it back at close: a mapping made and unmade per
// BLOB, whose unmapping interrupts every other CPU running one of the process's threads.
// 32 KiB stays in the library's own pool and still brings a coupon's XML in one round
// trip; a segment stored longer than this comes in parts (isc_segment).
constexpr unsigned short kReadSegment = 32 * 1024;

template <typename T>
T Load(const char* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

template <typename T>
std::string_view Bytes(const T& value) {
    return {reinterpret_cast<const char*>(&value), sizeof value};
}

std::string Name(const char* text, short length, const TConnectionCharset& charset) {
    return charset.FromWire(std::string_view(text, static_cast<std::size_t>(length > 0 ? length : 0)));
}

std::string TrimPadding(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    return std::string(text.substr(0, end));
}

TDateTime FromTm(const std::tm& parts, int millisecond) {
    return TDateTime::Encode(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                             parts.tm_sec, millisecond);
}

std::tm ToTm(const TDateParts& parts) {
    std::tm tm{};
    tm.tm_year = parts.year - 1900;
    tm.tm_mon = parts.month - 1;
    tm.tm_mday = parts.day;
    tm.tm_hour = parts.hour;
    tm.tm_min = parts.minute;
    tm.tm_sec = parts.second;
    return tm;
}

TDateTime ReadDate(const char* data) {
    const auto date = Load<ISC_DATE>(data);
    std::tm parts{};
    isc_decode_sql_date(&date, &parts);
    return FromTm(parts, 0);
}

TDateTime ReadTime(const char* data) {
    const auto time = Load<ISC_TIME>(data);
    std::tm parts{};
    isc_decode_sql_time(&time, &parts);
    parts.tm_year = 1899 - 1900;
    parts.tm_mon = 11;
    parts.tm_mday = 30;
    return FromTm(parts, static_cast<int>(time % 10000 / kTimeUnitsPerMillisecond));
}

TDateTime ReadTimestamp(const char* data) {
    const auto stamp = Load<ISC_TIMESTAMP>(data);
    std::tm parts{};
    isc_decode_timestamp(&stamp, &parts);
    return FromTm(parts, static_cast<int>(stamp.timestamp_time % 10000 / kTimeUnitsPerMillisecond));
}

std::string ReadText(const XSQLVAR& var, const TColumnInfo& column, const TConnectionCharset& charset) {
    std::string_view bytes;
    if ((var.sqltype & ~1) == SQL_VARYING) {
        const auto length = Load<ISC_SHORT>(var.sqldata);
        bytes = std::string_view(var.sqldata + sizeof(ISC_SHORT), static_cast<std::size_t>(length));
    } else {
        bytes = std::string_view(var.sqldata, static_cast<std::size_t>(var.sqllen));
    }
    if (column.binaryText) return std::string(bytes);
    return charset.FromWire(column.fixedChar ? TrimPadding(bytes) : std::string(bytes));
}

}  // namespace

TColumnInfo DescribeColumn(const XSQLVAR& var, const TConnectionCharset& charset) {
    TColumnInfo column;
    column.fieldName = Name(var.aliasname, var.aliasname_length, charset);
    column.columnName = Name(var.sqlname, var.sqlname_length, charset);
    column.tableName = Name(var.relname, var.relname_length, charset);
    if (column.fieldName.empty()) column.fieldName = column.columnName;
    switch (var.sqltype & ~1) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            column.type = var.sqlscale < 0 ? TFieldType::ftDecimal : TFieldType::ftInteger;
            column.places = var.sqlscale < 0 ? -var.sqlscale : 0;
            break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT: column.type = TFieldType::ftFloat; break;
        case SQL_BOOLEAN: column.type = TFieldType::ftBoolean; break;
        case SQL_TEXT:
        case SQL_VARYING:
            column.type = TFieldType::ftString;
            column.fixedChar = (var.sqltype & ~1) == SQL_TEXT;
            column.binaryText = (var.sqlsubtype & 0xFF) == kOctetsCharset;
            column.size = column.binaryText ? var.sqllen : var.sqllen / charset.MaxBytesPerChar();
            break;
        case SQL_TYPE_DATE: column.type = TFieldType::ftDate; break;
        case SQL_TYPE_TIME: column.type = TFieldType::ftTime; break;
        case SQL_TIMESTAMP: column.type = TFieldType::ftTimestamp; break;
        case SQL_BLOB:
            column.type = var.sqlsubtype == kTextBlobSubType ? TFieldType::ftMemo : TFieldType::ftBlob;
            break;
        default:
            throw EFDException("Tipo de coluna não suportado em " + column.fieldName + ": " +
                               std::to_string(var.sqltype & ~1));
    }
    return column;
}

TFieldValue ReadColumn(const TSqlDescriptor& row, int index, const TColumnInfo& column, const TWireContext& context) {
    TFieldValue value;
    if (row.IsNull(index)) return value;
    value.null = false;
    const XSQLVAR& var = row[index];
    const char* data = var.sqldata;
    if (column.type == TFieldType::ftMemo || column.type == TFieldType::ftBlob) {
        // By id, or with the row.
        std::string bytes =
            (var.sqltype & ~1) == SQL_BLOB
                ? ReadBlob(context, Load<ISC_QUAD>(data))
                : std::string(data + sizeof(ISC_SHORT), static_cast<std::size_t>(Load<ISC_SHORT>(data)));
        value.text = column.type == TFieldType::ftMemo ? context.charset->FromWire(bytes) : std::move(bytes);
        return value;
    }
    switch (var.sqltype & ~1) {
        case SQL_SHORT: value.integer = Load<ISC_SHORT>(data); break;
        case SQL_LONG: value.integer = Load<ISC_LONG>(data); break;
        case SQL_INT64: value.integer = Load<ISC_INT64>(data); break;
        case SQL_FLOAT: value.real = Load<float>(data); break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT: value.real = Load<double>(data); break;
        case SQL_BOOLEAN: value.integer = Load<FB_BOOLEAN>(data) ? 1 : 0; break;
        case SQL_TEXT:
        case SQL_VARYING: value.text = ReadText(var, column, *context.charset); break;
        case SQL_TYPE_DATE: value.real = ReadDate(data).Value(); break;
        case SQL_TYPE_TIME: value.real = ReadTime(data).Value(); break;
        case SQL_TIMESTAMP: value.real = ReadTimestamp(data).Value(); break;
        default: break;  // BLOBs are read above; DescribeColumn already refused every other type
    }
    return value;
}

void BindInteger(TSqlDescriptor& input, int index, std::int64_t value, int places) {
    const ISC_INT64 wire = value;
    input.Bind(index, SQL_INT64, 0, static_cast<short>(-places), Bytes(wire));
}

void BindDouble(TSqlDescriptor& input, int index, double value) { input.Bind(index, SQL_DOUBLE, 0, 0, Bytes(value)); }

void BindText(TSqlDescriptor& input, int index, std::string_view bytes, short charsetId) {
    if (bytes.size() > kMaxInlineTextBytes) {
        throw EFDException("Texto de " + std::to_string(bytes.size()) +
                           " bytes excede o limite de um valor de texto do Firebird");
    }
    input.Bind(index, SQL_TEXT, charsetId, 0, bytes);
}

void BindDateTime(TSqlDescriptor& input, int index, TFieldType type, TDateTime value) {
    const TDateParts parts = value.Decode();
    std::tm tm = ToTm(parts);
    const auto fraction = static_cast<ISC_TIME>(parts.millisecond) * kTimeUnitsPerMillisecond;
    if (type == TFieldType::ftDate) {
        ISC_DATE date;
        isc_encode_sql_date(&tm, &date);
        input.Bind(index, SQL_TYPE_DATE, 0, 0, Bytes(date));
    } else if (type == TFieldType::ftTime) {
        ISC_TIME time;
        isc_encode_sql_time(&tm, &time);
        time += fraction;
        input.Bind(index, SQL_TYPE_TIME, 0, 0, Bytes(time));
    } else {
        ISC_TIMESTAMP stamp;
        isc_encode_timestamp(&tm, &stamp);
        stamp.timestamp_time += fraction;
        input.Bind(index, SQL_TIMESTAMP, 0, 0, Bytes(stamp));
    }
}

void BindBlob(TSqlDescriptor& input, int index, std::string_view bytes, short subType, const TWireContext& context) {
    // Content that fits one text value travels with the statement and the server makes the
    // BLOB of it: creating, filling and closing a BLOB first would cost two round trips more.
    // Text and binary BLOBs only: a BLOB of any other sub-type is written as it is, so no
    // conversion of the server ever touches it.
    if (bytes.size() <= kMaxInlineTextBytes && IsTextOrBinaryBlobSubType(subType)) {
        BindText(input, index, bytes, subType == kTextBlobSubType ? context.charset->Id() : kOctetsCharset);
        return;
    }
    const ISC_QUAD id = WriteBlob(context, bytes);
    input.Bind(index, SQL_BLOB, subType, 0, Bytes(id));
}

void BindColumnValue(TSqlDescriptor& input, int index, const TColumnInfo& column, const TFieldValue& value,
                     const TWireContext& context) {
    if (value.null) {
        input.BindNull(index);
        return;
    }
    switch (column.type) {
        case TFieldType::ftInteger:
        case TFieldType::ftDecimal: BindInteger(input, index, value.integer, column.places); break;
        case TFieldType::ftBoolean: {
            const FB_BOOLEAN flag = value.integer != 0 ? FB_TRUE : FB_FALSE;
            input.Bind(index, SQL_BOOLEAN, 0, 0, Bytes(flag));
            break;
        }
        case TFieldType::ftFloat: BindDouble(input, index, value.real); break;
        case TFieldType::ftString:
            if (column.binaryText) {
                BindText(input, index, value.text, kOctetsCharset);
            } else {
                BindText(input, index, context.charset->ToWire(value.text), context.charset->Id());
            }
            break;
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftTimestamp: BindDateTime(input, index, column.type, TDateTime(value.real)); break;
        case TFieldType::ftMemo:
            BindBlob(input, index, context.charset->ToWire(value.text), kTextBlobSubType, context);
            break;
        case TFieldType::ftBlob: BindBlob(input, index, value.text, 0, context); break;
    }
}

std::string ReadBlob(const TWireContext& context, const ISC_QUAD& id) {
    TStatusVector status;
    TBlobHandle blob;
    ISC_QUAD blobId = id;
    isc_open_blob2(status.get(), context.attachment, context.transaction, blob.out(), &blobId, 0, nullptr);
    CheckStatus(status);

    // No length is asked first: that is one more round trip to the server per BLOB, and the
    // client library already brings the segments in batches.
    // The segments come into a buffer that is never cleared (nothing is read from it but
    // what the library wrote) and are appended to the content.
    std::string content;
    const std::unique_ptr<char[]> segment(new char[kReadSegment]);
    for (;;) {
        unsigned short received = 0;
        const ISC_STATUS result = isc_get_segment(status.get(), blob.ptr(), &received, kReadSegment, segment.get());
        if (result == isc_segstr_eof) break;
        // isc_segment: the segment went on beyond the buffer; the rest comes next call.
        if (result != 0 && result != isc_segment) CheckStatus(status);
        content.append(segment.get(), received);
    }
    isc_close_blob(status.get(), blob.ptr());
    CheckStatus(status);
    blob.forget();
    return content;
}

ISC_QUAD WriteBlob(const TWireContext& context, std::string_view bytes) {
    TStatusVector status;
    TBlobHandle blob;
    ISC_QUAD id{};
    isc_create_blob2(status.get(), context.attachment, context.transaction, blob.out(), &id, 0, nullptr);
    CheckStatus(status);
    for (std::size_t offset = 0; offset < bytes.size(); offset += kWriteSegment) {
        const std::string_view part = bytes.substr(offset, kWriteSegment);
        isc_put_segment(status.get(), blob.ptr(), static_cast<unsigned short>(part.size()), part.data());
        CheckStatus(status);
    }
    isc_close_blob(status.get(), blob.ptr());
    CheckStatus(status);
    blob.forget();
    return id;
}

}  // namespace zori::db
