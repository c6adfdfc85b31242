#pragma once
// The store-database layer in one include: connection, transactions, queries with their
// fields and parameters, script runner and database files.
#include "platform/database/DatabaseFile.h"
#include "platform/database/DatabaseScript.h"
#include "platform/database/EFDException.h"
#include "platform/database/TFDConnection.h"
#include "platform/database/TFDQuery.h"
#include "platform/database/TFDTransaction.h"
