#pragma once
// TBlobsWithRow: whether a statement's text and binary BLOBs come with its row or by id, and
// at what length. Internal to the database layer.
//
// With the row, a BLOB is described to the server as text, which the server reads from the
// BLOB and sends in the row: the BLOB costs no round trip of its own. The client library
// moves every row at its described length, so the text starts short (8 KiB, a coupon of a few
// items) and grows as the statement's BLOBs ask, up to kMaxInlineTextBytes. A BLOB that does
// not fit cannot be had from that row: the statement runs again with its BLOBs by id before
// any row is handed over. So the form is kept to statements that may run again at no cost
// and that give one row; the others read their BLOBs by id and run once per open.
//
// A value that comes with the row is the stored bytes or is not taken: the server fits a
// longer value by dropping the blanks (text) or NULs (binary data) past the text without an
// error, so a value is known whole only when it is shorter than the text holds.
#include <ibase.h>

#include <cstddef>
#include <vector>

#include "platform/database/ConnectionCharset.h"
#include "platform/database/FirebirdStatus.h"
#include "platform/database/SqlDescriptor.h"

namespace zori::db {

class TBlobsWithRow {
public:
    // After the prepare of a statement that returns rows: the text and binary BLOB columns of
    // `output` on a connection in `charset`. They come with the row when `mayRunAgain` (see
    // RunsWithoutEffects) and by id for good otherwise. `output` gets buffers to match.
    void Describe(TSqlDescriptor& output, const TConnectionCharset& charset, bool mayRunAgain);

    // Whether the statement's next execution brings its BLOBs with the row.
    bool WithRow() const { return withRow_; }
    // Describes the BLOB columns of `output` with the row (at the statement's length now) or by
    // id, with buffers to match. Never while a cursor of the statement is open: a cursor keeps
    // the form of its first fetch.
    void DescribeFor(TSqlDescriptor& output, bool withRow);

    // Answers to the first fetch of an execution with the row. Each that says a BLOB did not
    // come whole also sets the length of the next executions past that BLOB's, or, when the
    // longest text cannot hold it, the BLOBs by id for good.
    //
    // The fetch failed: true when `status` says a BLOB was longer than the text (a string
    // truncation at the text's length in characters or in bytes, a text of several bytes a
    // character cut inside a character, or a BLOB longer than any text), and the statement
    // then runs again by id; false for any other failure, which stands.
    bool DidNotFit(const TStatusVector& status);
    // The fetch gave the row in `output`: whether every BLOB of it is known whole.
    bool CameWhole(const TSqlDescriptor& output);
    // The statement gave more than one row: its BLOBs come by id from now on.
    void GaveMoreRows() { withRow_ = false; }

private:
    struct TColumn {
        int index = 0;
        short subType = 0;
        short scale = 0;
        short textCharset = 0;  // the character set of the text the BLOB comes as
        // The most bytes a character of that text takes: the text holds its bytes over this
        // many characters.
        std::size_t bytesPerCharacter = 1;
    };

    // Characters `column`'s text holds at `bytes` bytes.
    static std::size_t Holds(const TColumn& column, std::size_t bytes) { return bytes / column.bytesPerCharacter; }
    // `column` holds at least `characters` characters: the length of the next executions
    // doubled until it holds more, or the BLOBs by id for good.
    void MakeRoomFor(const TColumn& column, std::size_t characters);

    std::vector<TColumn> columns_;
    bool withRow_ = false;
    std::size_t bytes_ = 0;  // the length of the text at the next execution with the row
    // How `output` is described now: with the row at describedBytes_, or (0) by id.
    std::size_t describedBytes_ = 0;
};

}  // namespace zori::db
