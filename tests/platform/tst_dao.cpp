// The engine layer over a real SQLite file: what callers rely on.
#include "kb/Schema.h"
#include "platform/clock/DateForms.h"
#include "platform/dao/DaoError.h"
#include "platform/dao/Database.h"
#include "platform/dao/SqlDialect.h"
#include "tests/support/TempProgramDir.h"

#include <QFile>
#include <QSqlQuery>
#include <QtTest>

using dao::DaoError;

// These tests fix what callers may expect from dao::Database and its recordsets, using a new
// SQLite file for each test. Most write through AddNew(), SetValue() and Update(), then move or
// seek to a row and read its fields. Where the stored form matters, a plain QSqlQuery reads the
// same file around the recordset layer. Errors are expected as DaoError. Several tests rely on the
// counter of a new file starting at 1.
class TestDao : public QObject {
    Q_OBJECT
private slots:
    void init();
    void emptyResultsAreAtBothEnds();
    void addNewAssignsCounterAndKeepsCurrentRow();
    void fieldsByPositionAndNameInAnyCase();
    void missingValuesReadAsNull();
    void writesConvertToTheColumnKind_data();
    void writesConvertToTheColumnKind();
    void refusedWriteStoresNothing();
    void seekIgnoresLetterCaseAndReportsNoMatch();
    void editWithoutCurrentRowFails();
    void moveLastIsTheRowAddedLast();
    void textParameterIsBoundNeverPasted();
    void dateLiteralsAreTranslated_data();
    void dateLiteralsAreTranslated();
    void dateComparisonInStatement();
    void counterStopsAt32767();
    void rollbackUndoesEverything();
    void openingFailsClearly();

private:
    // Declared before the database so that it is destroyed after it, and the connection closes
    // while its directory still exists.
    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<dao::Database> db_;
    int AddApplication(const QString &name, const QVariant &date = QVariant());
};

void TestDao::init()
{
    // Dates are read from and shown as text in the Dutch form, such as 22-12-2026, so the locale
    // is fixed and not taken from the machine.
    DateForms::SetLocaleForTesting(QLocale(QStringLiteral("nl_NL")));
    // There is no cleanup(), so the database of the previous test is still open here. It must be
    // closed before its directory is replaced on the next line.
    db_.reset();
    dir_ = std::make_unique<TempProgramDir>();
    db_ = dir_->Open();
}

// Field 0 is the counter and is left for the engine to fill. Without a valid date, field 2 is not
// written at all. The key comes from LastAddedKey() because Update() does not move to the new row,
// and it fits an int since the counter stops at 32767.
int TestDao::AddApplication(const QString &name, const QVariant &date)
{
    auto rs = db_->OpenRecordset(QStringLiteral("Applicatie"));
    rs->AddNew();
    rs->Fields(1).SetValue(name);
    if (date.isValid())
        rs->Fields(2).SetValue(date);
    rs->Update();
    return int(rs->LastAddedKey());
}

void TestDao::emptyResultsAreAtBothEnds()
{
    auto table = db_->OpenRecordset(QStringLiteral("Instellingen"));
    QVERIFY(table->Eof());
    QVERIFY(table->Bof());
    // Positions count from 0, so the eleven fields are 0 to 10. Position 6 is the date field that
    // the conversion tests below write to.
    QCOMPARE(table->FieldCount(), 11);
    QCOMPARE(table->FieldName(6), QStringLiteral("Verwerking"));
    auto statement = db_->OpenRecordset(QStringLiteral("SELECT * FROM Probleem"));
    QVERIFY(statement->Eof());
    // Opening an empty result succeeds. Only reading a field fails, since there is no current row,
    // and it throws rather than returning null.
    QVERIFY_THROWS_EXCEPTION(DaoError, statement->Fields(0).Value());
}

void TestDao::addNewAssignsCounterAndKeepsCurrentRow()
{
    // The table name is written in lower case on purpose: it is found regardless of case, as field
    // names are.
    auto rs = db_->OpenRecordset(QStringLiteral("applicatie"));
    rs->AddNew();
    rs->Fields(QStringLiteral("ApplicatieNaam")).SetValue(QStringLiteral("Word"));
    rs->Update();
    QCOMPARE(rs->LastAddedKey(), 1);
    // The table was empty, so after the insert there is still no current row.
    QVERIFY_THROWS_EXCEPTION(DaoError, rs->Fields(1).Value());
    // The recordset sees the row it has just added without being opened again, but only moving
    // makes that row current.
    rs->MoveFirst();
    QCOMPARE(rs->Fields(1).Text(), QStringLiteral("Word"));
    rs->AddNew();
    rs->Fields(1).SetValue(QStringLiteral("Excel"));
    rs->Update();
    QCOMPARE(rs->LastAddedKey(), 2);
    QCOMPARE(rs->Fields(1).Text(), QStringLiteral("Word"));  // still the row current before
}

void TestDao::fieldsByPositionAndNameInAnyCase()
{
    AddApplication(QStringLiteral("Outlook"));
    // Positions follow the SELECT list and not the table, so here the name is field 0 and the key
    // field 1, the reverse of the table.
    auto rs = db_->OpenRecordset(QStringLiteral("SELECT Applicatie.ApplicatieNaam, Applicatie.ApplicatieID From Applicatie"));
    QCOMPARE(rs->FieldCount(), 2);
    QCOMPARE(rs->Fields(QStringLiteral("APPLICATIENAAM")).Text(), QStringLiteral("Outlook"));
    QCOMPARE(rs->Fields(QStringLiteral("applicatieid")).Value().toInt(), 1);
    QCOMPARE(rs->Fields(0).Name(), QStringLiteral("ApplicatieNaam"));
    QVERIFY_THROWS_EXCEPTION(DaoError, rs->Fields(QStringLiteral("Nergens")));
    // Two fields have positions 0 and 1, so 2 is the first one out of range. Fields() itself
    // throws, before any value is read.
    QVERIFY_THROWS_EXCEPTION(DaoError, rs->Fields(2));
}

void TestDao::missingValuesReadAsNull()
{
    const int id = AddApplication(QStringLiteral("Access"));
    auto rs = db_->OpenRecordset(QStringLiteral("Probleem"));
    rs->AddNew();
    rs->Fields(1).SetValue(id);
    rs->Fields(2).SetValue(QStringLiteral("Titel"));
    rs->Update();
    rs->MoveFirst();
    QVERIFY(rs->Fields(QStringLiteral("Uitwerking")).IsNull());
    // Null reads as empty text. Text() alone therefore cannot tell null from an empty string,
    // which is what IsNull() is for.
    QCOMPARE(rs->Fields(QStringLiteral("Uitwerking")).Text(), QString());
    QVERIFY(rs->Fields(QStringLiteral("Datum")).IsNull());
}

// Each row writes one field of Instellingen: position 2 holds a yes/no value, 3 a short text, 6 a
// date and 7 a long text. The value read back has the type of the column, whatever type was
// written.
void TestDao::writesConvertToTheColumnKind_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QVariant>("read");
    QTest::addColumn<QString>("stored");  // as the sqlite3 shell shows it
    QTest::newRow("short date text") << 6 << QVariant(QStringLiteral("22-12-2026")) << QVariant(QDate(2026, 12, 22)) << "2026-12-22";
    QTest::newRow("general date drops the time") << 6 << QVariant(QStringLiteral("22-12-2026 10:11:12")) << QVariant(QDate(2026, 12, 22)) << "2026-12-22";
    QTest::newRow("QDate") << 6 << QVariant(QDate(2031, 1, 5)) << QVariant(QDate(2031, 1, 5)) << "2031-01-05";
    QTest::newRow("True") << 2 << QVariant(QStringLiteral("True")) << QVariant(true) << "1";
    QTest::newRow("false any case") << 2 << QVariant(QStringLiteral("fALSE")) << QVariant(false) << "0";
    QTest::newRow("zero") << 2 << QVariant(QStringLiteral("0")) << QVariant(false) << "0";
    // Any number other than zero counts as true and is stored as 1, so "-1" does not keep its own
    // value.
    QTest::newRow("other number") << 2 << QVariant(QStringLiteral("-1")) << QVariant(true) << "1";
    QTest::newRow("bool") << 2 << QVariant(true) << QVariant(true) << "1";
    QTest::newRow("text") << 3 << QVariant(QStringLiteral("ftp.example.org")) << QVariant(QStringLiteral("ftp.example.org")) << "ftp.example.org";
    // 255 is the longest text this column takes. refusedWriteStoresNothing() tries 256.
    QTest::newRow("255 characters fit") << 3 << QVariant(QString(255, QLatin1Char('x'))) << QVariant(QString(255, QLatin1Char('x'))) << QString(255, QLatin1Char('x'));
    QTest::newRow("long text has no limit") << 7 << QVariant(QString(5000, QLatin1Char('y'))) << QVariant(QString(5000, QLatin1Char('y'))) << QString(5000, QLatin1Char('y'));
}

void TestDao::writesConvertToTheColumnKind()
{
    QFETCH(int, position);
    QFETCH(QVariant, written);
    auto rs = db_->OpenRecordset(QStringLiteral("Instellingen"));
    rs->AddNew();
    rs->Fields(position).SetValue(written);
    rs->Update();
    rs->MoveFirst();
    QFETCH(QVariant, read);
    QCOMPARE(rs->Fields(position).Value(), read);
    // This query bypasses the recordset layer. Without it, a wrong conversion on writing could be
    // hidden by the matching one on reading.
    QSqlQuery raw(db_->Connection());
    QVERIFY(raw.exec(QStringLiteral("SELECT * FROM Instellingen")));
    QVERIFY(raw.next());
    QFETCH(QString, stored);
    QCOMPARE(raw.value(position).toString(), stored);
}

void TestDao::refusedWriteStoresNothing()
{
    // The cases are a day that does not exist, a word instead of a date, a word and an empty text
    // for a yes/no field, and a text one character too long. The last member is the field name
    // that the error message must mention.
    const struct {
        int position;
        QString value;
        QString named;
    } cases[] = {
        {6, QStringLiteral("31-02-2026"), QStringLiteral("Verwerking")},
        {6, QStringLiteral("gisteren"), QStringLiteral("Verwerking")},
        {2, QStringLiteral("misschien"), QStringLiteral("ftp")},
        {2, QString(), QStringLiteral("ftp")},
        {3, QString(256, QLatin1Char('x')), QStringLiteral("host")},
    };
    for (const auto &c : cases) {
        auto rs = db_->OpenRecordset(QStringLiteral("Instellingen"));
        rs->AddNew();
        try {
            // The refusal has to come from SetValue() and not wait for Update(), so reaching the
            // next line is a failure.
            rs->Fields(c.position).SetValue(c.value);
            QFAIL(qPrintable(QStringLiteral("accepted '%1'").arg(c.value.left(20))));
        } catch (const DaoError &e) {
            QVERIFY2(e.Message().contains(c.named), qPrintable(e.Message()));
        }
        rs->CancelUpdate();
        // A newly opened recordset is used, so this looks at what the table holds and not at the
        // state of the cancelled one.
        QVERIFY(db_->OpenRecordset(QStringLiteral("Instellingen"))->Eof());
    }
}

void TestDao::seekIgnoresLetterCaseAndReportsNoMatch()
{
    AddApplication(QStringLiteral("Outlook"));
    AddApplication(QStringLiteral("Word"));
    auto rs = db_->OpenRecordset(QStringLiteral("Applicatie"));
    // Seek() searches the index chosen here. "outlook" finds "Outlook" with key 1, while "Excel"
    // matches nothing and sets NoMatch().
    rs->SetIndex(QStringLiteral("ApplicatieNaam"));
    rs->Seek(QStringLiteral("="), QStringLiteral("outlook"));
    QVERIFY(!rs->NoMatch());
    QCOMPARE(rs->Fields(0).Value().toInt(), 1);
    rs->Seek(QStringLiteral("="), QStringLiteral("Excel"));
    QVERIFY(rs->NoMatch());
    // Changing the index changes what the next Seek() compares: from here on it is the numeric
    // key, and 2 is Word.
    rs->SetIndex(QStringLiteral("ApplicatieID"));
    rs->Seek(QStringLiteral("="), 2);
    QVERIFY(!rs->NoMatch());
    QCOMPARE(rs->Fields(1).Text(), QStringLiteral("Word"));
    QVERIFY_THROWS_EXCEPTION(DaoError, rs->SetIndex(QStringLiteral("GeenIndex")));
}

void TestDao::editWithoutCurrentRowFails()
{
    auto rs = db_->OpenRecordset(QStringLiteral("Applicatie"));
    rs->SetIndex(QStringLiteral("ApplicatieID"));
    // The table is empty, so no key matches and no row becomes current. Edit() must then throw
    // instead of changing some other row.
    rs->Seek(QStringLiteral("="), 7);
    QVERIFY(rs->NoMatch());
    QVERIFY_THROWS_EXCEPTION(DaoError, rs->Edit());
}

void TestDao::moveLastIsTheRowAddedLast()
{
    // The names are added against the alphabet, so finding "Alfa" last shows that the order is
    // that of adding and not of name.
    AddApplication(QStringLiteral("Zeta"));
    AddApplication(QStringLiteral("Alfa"));
    auto rs = db_->OpenRecordset(QStringLiteral("Applicatie"));
    rs->MoveLast();
    QCOMPARE(rs->Fields(1).Text(), QStringLiteral("Alfa"));
    rs->MoveFirst();
    QCOMPARE(rs->Fields(1).Text(), QStringLiteral("Zeta"));
    rs->MoveNext();
    // The first step goes from Zeta to Alfa and this one goes past the last row, where Eof()
    // becomes true.
    rs->MoveNext();
    QVERIFY(rs->Eof());
}

void TestDao::textParameterIsBoundNeverPasted()
{
    // Pasted into a statement, the quote would end the text and the rest would run as SQL. Finding
    // the row again shows that the text was stored and compared unchanged.
    const QString nasty = QStringLiteral("O'Brien'); DROP TABLE Probleem; --");
    AddApplication(nasty);
    auto rs = db_->OpenRecordset(QStringLiteral("SELECT ApplicatieID FROM Applicatie WHERE (ApplicatieNaam = ?)"), {nasty});
    QVERIFY(!rs->Eof());
    QVERIFY(db_->Table(QStringLiteral("Probleem")));
}

// Literals between # signs are month, day, year and become quoted year-month-day text, whose
// alphabetical order is also date order. So #12/21/2031# becomes '2031-12-21'. Of the two-digit
// years, 29 is read as 2029 and 30 as 1930.
void TestDao::dateLiteralsAreTranslated_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected");
    QTest::newRow("four-digit year") << "SELECT 1 Where (((Datum) > #12/21/2031#))" << "SELECT 1 Where (((Datum) > '2031-12-21'))";
    QTest::newRow("two-digit year, this century") << "x > #01/05/29#" << "x > '2029-01-05'";
    QTest::newRow("two-digit year 30 is 1930") << "x > #01/05/30#" << "x > '1930-01-05'";
    QTest::newRow("closing semicolon") << "SELECT * FROM Applicatie ORDER BY ApplicatieNaam;" << "SELECT * FROM Applicatie ORDER BY ApplicatieNaam";
}

void TestDao::dateLiteralsAreTranslated()
{
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    QCOMPARE(dao::TranslateStatement(statement), expected);
}

void TestDao::dateComparisonInStatement()
{
    // The three dates lie before, on and after the limit of December 21. The comparison is strict,
    // so only the row of the 22nd is returned.
    AddApplication(QStringLiteral("Oud"), QDate(2026, 12, 20));
    AddApplication(QStringLiteral("Op de dag"), QDate(2026, 12, 21));
    AddApplication(QStringLiteral("Nieuw"), QDate(2026, 12, 22));
    auto rs = db_->OpenRecordset(QStringLiteral("SELECT ApplicatieNaam, ApplicatieDatum FROM Applicatie Where (((ApplicatieDatum) > #12/21/2026#))"));
    QVERIFY(!rs->Eof());
    QCOMPARE(rs->Fields(0).Text(), QStringLiteral("Nieuw"));
    // A date field keeps its type in the result of a statement too: Value() gives a QDate, and
    // Text() gives the Dutch form.
    QCOMPARE(rs->Fields(1).Value(), QVariant(QDate(2026, 12, 22)));
    QCOMPARE(rs->Fields(1).Text(), QStringLiteral("22-12-2026"));
    rs->MoveNext();
    QVERIFY(rs->Eof());
    QVERIFY_THROWS_EXCEPTION(DaoError, db_->OpenRecordset(QStringLiteral("SELECT 1 WHERE x > #02/31/2026#")));
}

void TestDao::counterStopsAt32767()
{
    // SQLite adds a table's line to sqlite_sequence at its first insert, so without this row the
    // UPDATE below would change nothing.
    AddApplication(QStringLiteral("Eerste"));
    db_->Execute(QStringLiteral("UPDATE sqlite_sequence SET seq = 32766 WHERE name = 'Applicatie'"));
    // With the counter set to 32766, the next key is 32767, the last one allowed. The row after
    // that would need 32768 and is refused, leaving two rows in the table.
    QCOMPARE(AddApplication(QStringLiteral("Laatste")), 32767);
    QVERIFY_THROWS_EXCEPTION(DaoError, AddApplication(QStringLiteral("Te veel")));
    auto rs = db_->OpenRecordset(QStringLiteral("SELECT count(*) AS n FROM Applicatie"));
    QCOMPARE(rs->Fields(0).Value().toInt(), 2);
}

void TestDao::rollbackUndoesEverything()
{
    db_->BeginTrans();
    // The row is written through a recordset inside AddApplication(), yet the rollback on the
    // database undoes it. The second half shows that a new transaction can follow a rollback and
    // that a commit keeps its row.
    AddApplication(QStringLiteral("Weg"));
    db_->Rollback();
    QVERIFY(db_->OpenRecordset(QStringLiteral("Applicatie"))->Eof());
    db_->BeginTrans();
    AddApplication(QStringLiteral("Blijft"));
    db_->CommitTrans();
    QVERIFY(!db_->OpenRecordset(QStringLiteral("Applicatie"))->Eof());
}

void TestDao::openingFailsClearly()
{
    // With false the directory is made without a knowledge base in it.
    const TempProgramDir empty(false);
    const QString missing = empty.FilePath(QStringLiteral("dezizor.mdb"));
    try {
        // SQLite by default creates a file that does not exist, so the error and the absence of a
        // new file are both checked.
        dao::Database::OpenDatabase(missing);
        QFAIL("opened a missing file");
    } catch (const DaoError &e) {
        QVERIFY2(e.Message().contains(missing), qPrintable(e.Message()));
    }
    QVERIFY(!QFile::exists(missing));  // nothing was made in its place
    QFile junk(missing);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // The file needs contents, because SQLite takes a file of zero bytes for a new, empty
    // database. SQLite also looks at the header only on first use, so an error already from
    // OpenDatabase() means that the file was read while opening.
    junk.write("This is not a database at all, just some text that is long enough.");
    junk.close();
    QVERIFY_THROWS_EXCEPTION(DaoError, dao::Database::OpenDatabase(missing));
}

// No widgets are used here, so the tests run with a QCoreApplication and need no display.
QTEST_GUILESS_MAIN(TestDao)
#include "tst_dao.moc"
