#pragma once
// A fresh store database per test and one connection to it set up like the data module's:
// a read-only transaction for reads, a read-write one for posts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/database/Database.h"
#include "tests/support/TestDatabase.h"

namespace zori::db {

class StoreDatabaseFixture : public ::testing::Test {
protected:
    explicit StoreDatabaseFixture(const std::string& extraScript = {}) : database(extraScript) {
        database.Configure(connection);
        connection.Open();
    }

    std::unique_ptr<TFDQuery> Query(const std::string& sql) {
        auto query = std::make_unique<TFDQuery>(connection, readTransaction, writeTransaction);
        query->SQL = sql;
        return query;
    }

    // A value read through a connection of its own, as another till would see it.
    std::string ReadElsewhere(const std::string& sql) {
        TFDConnection other;
        database.Configure(other);
        other.Open();
        TFDTransaction read(other, true);
        TFDQuery query(other, read, read);
        query.SQL = sql;
        query.Open();
        return query.Fields(0).AsString();
    }

    void ExecuteElsewhere(const std::string& script) { database.Execute(script); }

    quiravel::test::TestDatabase database;
    TFDConnection connection;
    TFDTransaction readTransaction{connection, true};
    TFDTransaction writeTransaction{connection, false};
};

}  // namespace zori::db
