#include "platform/database/BlobsWithRow.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/Charset.h"
#include "platform/database/FirebirdValues.h"

namespace zori::db {
namespace {

constexpr std::size_t kFirstBytes = 8 * 1024;

bool IsTextOrBinaryBlob(const XSQLVAR& var) {
    return (var.sqltype & ~1) == SQL_BLOB && IsTextOrBinaryBlobSubType(var.sqlsubtype);
}

}  // namespace

void TBlobsWithRow::Describe(TSqlDescriptor& output, const TConnectionCharset& charset, bool mayRunAgain) {
    columns_.clear();
    for (int i = 0; i < output.Count(); ++i) {
        const XSQLVAR& var = output[i];
        if (!IsTextOrBinaryBlob(var)) continue;
        // A text BLOB comes in the connection's character set, which the server converts it to
        // as it does for one read by id; a binary one byte for byte.
        const bool text = var.sqlsubtype == kTextBlobSubType;
        columns_.push_back({.index = i,
                            .subType = var.sqlsubtype,
                            .scale = var.sqlscale,
                            .textCharset = text ? charset.Id() : kOctetsCharset,
                            .bytesPerCharacter = text ? static_cast<std::size_t>(charset.MaxBytesPerChar()) : 1});
    }
    withRow_ = mayRunAgain && !columns_.empty();
    bytes_ = kFirstBytes;
    describedBytes_ = 0;
    output.AllocateOutputBuffers();
    DescribeFor(output, withRow_);
}

void TBlobsWithRow::DescribeFor(TSqlDescriptor& output, bool withRow) {
    const std::size_t bytes = withRow ? bytes_ : 0;
    if (bytes == describedBytes_) return;
    for (const TColumn& column : columns_) {
        XSQLVAR& var = output[column.index];
        if (withRow) {
            var.sqltype = SQL_VARYING | 1;
            var.sqllen = static_cast<ISC_SHORT>(bytes);
            var.sqlsubtype = column.textCharset;
            var.sqlscale = 0;
        } else {
            var.sqltype = SQL_BLOB | 1;
            var.sqllen = sizeof(ISC_QUAD);
            var.sqlsubtype = column.subType;
            var.sqlscale = column.scale;
        }
    }
    output.AllocateOutputBuffers();
    describedBytes_ = bytes;
}

bool TBlobsWithRow::DidNotFit(const TStatusVector& status) {
    // Longer than any text the server makes of a BLOB.
    if (StatusError(status, isc_blob_truncation)) {
        withRow_ = false;
        return true;
    }
    // The server reads as many bytes of the BLOB as the text takes: in a character set of
    // several bytes a character, a longer value may end there inside a character.
    if (StatusError(status, isc_malformed_string)) {
        bool cut = false;
        for (const TColumn& column : columns_) {
            if (column.bytesPerCharacter == 1) continue;
            MakeRoomFor(column, Holds(column, describedBytes_));
            cut = true;
        }
        return cut;
    }
    if (!StatusError(status, isc_string_truncation)) return false;
    // The server names the length it was given and the value's (at least that): the column
    // whose text has the first is the BLOB that did not fit. It counts in the text's characters,
    // or in bytes when the value's bytes ran out first (a text of four-byte characters in
    // UTF-8). A truncation of any other column is the statement's own error. Without the
    // lengths, every column's text doubles.
    const auto lengths = StatusError(status, isc_trunc_limits);
    if (!lengths || lengths->size() != 2) {
        for (const TColumn& column : columns_) MakeRoomFor(column, Holds(column, describedBytes_));
        return true;
    }
    const auto given = static_cast<std::size_t>((*lengths)[0]);
    const auto actual = static_cast<std::size_t>((*lengths)[1]);
    bool found = false;
    for (const TColumn& column : columns_) {
        const std::size_t holds = Holds(column, describedBytes_);
        if (holds == given) {
            MakeRoomFor(column, actual);
        } else if (describedBytes_ == given) {
            MakeRoomFor(column, std::max(holds, Holds(column, actual)));
        } else {
            continue;
        }
        found = true;
    }
    return found;
}

bool TBlobsWithRow::CameWhole(const TSqlDescriptor& output) {
    bool whole = true;
    for (const TColumn& column : columns_) {
        if (output.IsNull(column.index)) continue;
        const char* data = output[column.index].sqldata;
        ISC_SHORT length = 0;
        std::memcpy(&length, data, sizeof length);
        const std::string_view text(data + sizeof length, static_cast<std::size_t>(length));
        const std::size_t characters = column.bytesPerCharacter == 1 ? text.size() : CodePointCount(text);
        const std::size_t holds = Holds(column, describedBytes_);
        if (characters < holds) continue;
        MakeRoomFor(column, holds);
        whole = false;
    }
    return whole;
}

void TBlobsWithRow::MakeRoomFor(const TColumn& column, std::size_t characters) {
    std::size_t bytes = std::max(bytes_, describedBytes_);
    while (Holds(column, bytes) <= characters && bytes < kMaxInlineTextBytes) {
        bytes = std::min(2 * bytes, kMaxInlineTextBytes);
    }
    if (Holds(column, bytes) <= characters) {
        withRow_ = false;
    } else {
        bytes_ = bytes;
    }
}

}  // namespace zori::db
