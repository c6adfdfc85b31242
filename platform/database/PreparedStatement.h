#pragma once
// A statement prepared on the server, with what the query keeps of it, and the client
// library's calls on it that the query makes. Internal to the database layer.
#include <ibase.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/database/BlobsWithRow.h"
#include "platform/database/DatabaseInternals.h"
#include "platform/database/FirebirdHandles.h"
#include "platform/database/SqlDescriptor.h"
#include "platform/database/TFieldValue.h"

namespace zori::db::detail {

// The type the statement expects for an input, kept so each execution can bind afresh.
struct TDescribedInput {
    short sqltype = 0;
    short subtype = 0;
    short scale = 0;
    short length = 0;
};

struct TPreparedStatement {
    TStatementHandle handle;
    TSqlDescriptor output;
    TSqlDescriptor input;
    std::vector<TDescribedInput> described;
    int type = 0;  // isc_info_sql_stmt_*
    // The columns as the statement describes them, whatever form its BLOBs take on the wire.
    std::vector<TColumnInfo> columns;
    // How its BLOBs come, for a statement that returns rows.
    TBlobsWithRow blobs;
};

// Prepares `sql` (already free of named parameters) in `transaction` and describes its
// columns and inputs. Throws EFDException for a statement the server refuses and for one
// that expects another number of inputs than `expectedInputs`.
void PrepareStatement(TPreparedStatement& prepared, TConnectionState& connection, TTransactionState& transaction,
                      std::string_view sql, std::size_t expectedInputs);

// After the prepare of `sql`: the columns as described, and, for a statement that returns
// rows, the form its BLOBs come in.
void DescribeOutput(TPreparedStatement& prepared, const TConnectionCharset& charset, std::string_view sql);

// Runs the statement with the inputs bound; with `withOutput`, the one row of a statement
// that returns no cursor goes into its output. Throws EFDException.
void Execute(TPreparedStatement& prepared, TTransactionState& transaction, bool withOutput);

// Rows the statement's last execution inserted, updated or deleted.
int RowsChanged(TStatementHandle& statement);

bool ReturnsRows(int statementType);

bool IsBlob(const TDescribedInput& input);

}  // namespace zori::db::detail
