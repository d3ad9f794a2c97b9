#pragma once
// A knowledge base with a settings row written directly, and the row read back as stored.
#include "platform/dao/Database.h"
#include "tests/support/TempProgramDir.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

struct SettingsFixture {
    SettingsFixture();
    ~SettingsFixture();

    // A typical stored row; its password is stored in the clear.
    static QVariantList TypicalRow();
    void InsertRow(const QVariantList &values);
    // The first row exactly as stored (Null stays Null); empty when there is none.
    QVariantList StoredRow() const;
    int RowCount() const;

    TempProgramDir dir;
    QTemporaryDir keyDir;
    std::unique_ptr<dao::Database> db;
};
