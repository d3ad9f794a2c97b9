#pragma once
// A program directory with a knowledge base and an html directory for one generation test,
// and the pages as a run must write them, built here byte by byte.
#include "platform/dao/Database.h"
#include "site/RunValues.h"
#include "tests/support/RecordingFeedback.h"
#include "tests/support/TempProgramDir.h"

#include <QByteArray>
#include <QDate>
#include <QVariantMap>
#include <memory>

class SiteFixture {
public:
    SiteFixture();

    // Settings row: defaults (ftp no, html directory, Verwerking long ago, short header and
    // footer texts) overridden by values; a value of QVariant() leaves the field without one.
    void AddSettings(const QVariantMap &values = {});
    int AddApplication(const QString &name, const QVariant &date = QDate(2001, 2, 3));
    int AddProblem(int applicatieId, const QString &title, const QVariant &uitwerking, const QVariant &oplossing,
                   const QVariant &datum = QDate::currentDate());
    QVariant Setting(const QString &field) const;
    QVariant ApplicationDate(int applicatieId) const;

    // One run through GenerateWebSite without publisher.
    bool Run(class SitePublisher *publisher = nullptr);
    QString HtmlDir() const { return htmlDir_; }
    QString PagePath(const QString &name) const { return htmlDir_ + QLatin1Char('/') + name; }
    // The page's bytes with the credit footer's date and time replaced by "STAMP"; the
    // stamp itself must be the general date form of a moment during this fixture's runs (a
    // page that a run found unchanged keeps the time of the run that wrote it).
    QByteArray Page(const QString &name) const;

    TempProgramDir dir;
    std::unique_ptr<dao::Database> db;
    RunValues runValues;
    RecordingFeedback feedback;
    QDateTime firstRunStart;
    QDateTime runStart;
    QDateTime runEnd;

private:
    QString htmlDir_;
};

// The items of a page: each followed by CR LF.
QByteArray Items(std::initializer_list<QByteArray> items);
// The credit footer with "STAMP" for its date and time.
QByteArray CreditFooter();
// Header and footer texts the default settings hold.
extern const QByteArray kPaginaHeader;
extern const QByteArray kPaginaFooter;
extern const QByteArray kIndexHeader;
extern const QByteArray kIndexFooter;
