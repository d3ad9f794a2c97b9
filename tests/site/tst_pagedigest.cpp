// Two versions of a page are the same page when only the time of their credit line differs.
#include "site/CreditFooter.h"
#include "site/PageDigest.h"

#include <QtTest>

namespace {

// Builds a page as body plus credit footer, with the time given by the caller so that a row can
// vary it alone.
QByteArray Page(const QString &body, const QString &time)
{
    QByteArray bytes;
    PageWriter writer(bytes);
    writer.WriteItem(body);
    WriteCreditFooter(writer, time);
    return bytes;
}

}  // namespace

class TestPageDigest : public QObject {
    Q_OBJECT
private slots:
    // The flag is the expected answer for SamePage and for the equality of the hashes, so the two
    // can never disagree on a row.
    void samePage_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("only the time differs") << Page("<p>x</p>", "1-2-2026 10:00:00") << Page("<p>x</p>", "3-4-2027 11:12:13") << true;
        QTest::newRow("the body differs") << Page("<p>x</p>", "1-2-2026 10:00:00") << Page("<p>y</p>", "1-2-2026 10:00:00") << false;
        // Bytes without a credit line have nothing to leave out and are compared whole.
        QTest::newRow("no credit line, equal") << QByteArray("\x89PNG\r\n") << QByteArray("\x89PNG\r\n") << true;
        QTest::newRow("no credit line, different") << QByteArray("abc") << QByteArray("abd") << false;
        // Only the time is ignored. The credit line itself counts, so a page with it differs from
        // one without.
        QTest::newRow("credit line on one side only") << Page("<p>x</p>", "t") << QByteArray("<p>x</p>\r\n") << false;
        // The credit words typed in a solution are not the footer: the last one counts.
        QTest::newRow("credit words in the text")
            << Page("Automatisch gegenereerd door mij\r\nregel A", "t1") << Page("Automatisch gegenereerd door mij\r\nregel B", "t1") << false;
    }
    void samePage()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, same);
        QCOMPARE(PageDigest::SamePage(a, b), same);
        QCOMPARE(PageDigest::Sha256Hex(a) == PageDigest::Sha256Hex(b), same);
    }
    void hashIsOfTheBytesWithoutTheTimeLine()
    {
        const QByteArray page = Page("<p>x</p>", "1-2-2026 10:00:00");
        QVERIFY(!PageDigest::WithoutCreditTime(page).contains("10:00:00"));
        // The credit line must survive when its time is removed.
        QVERIFY(PageDigest::WithoutCreditTime(page).contains("ZORVAT"));
        QCOMPARE(PageDigest::Sha256Hex(page),
                 QString::fromLatin1(QCryptographicHash::hash(PageDigest::WithoutCreditTime(page), QCryptographicHash::Sha256).toHex()));
        // Empty input is hashed like any other and does not give an empty string.
        QCOMPARE(PageDigest::Sha256Hex(QByteArray()), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    }
};

// Everything here happens on bytes in memory, so no application object is needed.
QTEST_APPLESS_MAIN(TestPageDigest)
#include "tst_pagedigest.moc"
