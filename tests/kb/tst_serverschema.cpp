// A knowledge base on a PostgreSQL server: an empty database gets the tables and every
// addition at the first connection, also when several copies connect at that moment;
// one made by an older version gets the additions it lacks; a database that holds only
// part of a knowledge base is refused.
#include "kb/KnowledgeBase.h"
#include "platform/dao/DaoError.h"
#include "tests/support/PostgresServer.h"

#include <QDateTime>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

// Opens knowledge bases on a PostgreSQL server, alters some of them, and checks what the next
// opening does. Each test asks the server for a database of its own, so a table dropped in one
// does not disturb another. The tests rely on server_, which initTestCase fills; Qt Test runs that
// first and skips the rest if it fails.
class TestServerSchema : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void emptyDatabaseGetsEverything();
    void missingAdditionIsAdded();
    void partOfAKnowledgeBaseIsRefused();
    void copiesConnectingFirstAtOnceAllSucceed();

private:
    // Points at the shared server; this class does not delete it.
    PostgresServer *server_ = nullptr;
};

void TestServerSchema::initTestCase()
{
    server_ = &PostgresServer::Shared();
    QVERIFY2(server_->IsRunning(), qPrintable(server_->Error()));
}

void TestServerSchema::emptyDatabaseGetsEverything()
{
    const QString url = server_->CreateDatabase();
    auto db = kb::OpenKnowledgeBase(QString(), url);
    for (const char *table : {"Applicatie", "Probleem", "Instellingen", "Verbinding", "Website"})
        QVERIFY2(db->Table(QString::fromLatin1(table)), table);
    // The columns in their order, names as the program spells them.
    QStringList columns;
    for (const dao::ColumnInfo &column : db->Table(QStringLiteral("Probleem"))->columns)
        columns << column.name;
    // PostgreSQL folds unquoted names to lower case, so this exact comparison also fails when a
    // name comes back as probleemid.
    QCOMPARE(columns, (QStringList{"ProbleemID", "ApplicatieID", "Probleem", "Uitwerking", "Oplossing", "Datum"}));
    QCOMPARE(db->Table(QStringLiteral("Instellingen"))->columns.at(6).name, QStringLiteral("Verwerking"));
}

void TestServerSchema::missingAdditionIsAdded()
{
    const QString url = server_->CreateDatabase();
    // The returned handle is a temporary, gone at the end of this statement, so the next opening
    // starts with a handle of its own.
    kb::OpenKnowledgeBase(QString(), url)->Execute(QStringLiteral("DROP TABLE Website"));
    auto db = kb::OpenKnowledgeBase(QString(), url);
    QVERIFY(db->Table(QStringLiteral("Website")));
}

void TestServerSchema::partOfAKnowledgeBaseIsRefused()
{
    const QString url = server_->CreateDatabase();
    // Unlike Website, this table is not added when it is absent: without it the database counts as
    // only part of a knowledge base.
    kb::OpenKnowledgeBase(QString(), url)->Execute(QStringLiteral("DROP TABLE Instellingen"));
    try {
        kb::OpenKnowledgeBase(QString(), url);
        // Without this line an opening that succeeds would pass the test.
        QFAIL("opened a database without Instellingen");
    } catch (const dao::DaoError &error) {
        QVERIFY2(error.Message().contains(QStringLiteral("geen kennisbank")), qPrintable(error.Message()));
        QVERIFY2(error.Message().contains(QStringLiteral("Instellingen")), qPrintable(error.Message()));
    }
}

void TestServerSchema::copiesConnectingFirstAtOnceAllSucceed()
{
    // The test itself must not open this database before the copies do, or the tables would
    // already exist and there would be no first connection to compete for.
    const QString url = server_->CreateDatabase();
    const QString saver = QCoreApplication::applicationDirPath() + QStringLiteral("/kb_saver");
    // All six copies get the same moment, half a second ahead, because they are launched one after
    // another.
    const qint64 start = QDateTime::currentMSecsSinceEpoch() + 500;
    std::vector<std::unique_ptr<QProcess>> copies;
    for (int c = 0; c < 6; ++c) {
        auto process = std::make_unique<QProcess>();
        process->start(saver, {url, QStringLiteral("3"), QStringLiteral("e%1").arg(c), QString::number(start)});
        copies.push_back(std::move(process));
    }
    for (auto &process : copies) {
        QVERIFY(process->waitForFinished(60000));
        QVERIFY2(process->exitCode() == 0, process->readAllStandardError().constData());
    }
    auto db = kb::OpenKnowledgeBase(QString(), url);
    auto rs = db->OpenRecordset(QStringLiteral("SELECT count(*) FROM Probleem"));
    // Six copies times the 3 passed to each make 18 rows.
    QCOMPARE(rs->Fields(0).Value().toInt(), 18);
}

QTEST_GUILESS_MAIN(TestServerSchema)
#include "tst_serverschema.moc"
