#pragma once
// The Applicatie table as a run holds it open: looked up by ApplicatieID for the name on
// a problem page and for stamping ApplicatieDatum. Consecutive problems of one
// application (the problem rows come ordered by application) need no second lookup.
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"

#include <QDate>
#include <QString>
#include <memory>

class ApplicatieTable {
public:
    explicit ApplicatieTable(dao::Database &dbHelp);

    // The application's name. Throws SiteError when no application has that id.
    QString GetApplicationName(qint16 ApplicatieID);
    // Sets the application's ApplicatieDatum to date and stores the row.
    void StampApplicatieDatum(qint16 ApplicatieID, const QDate &date);

private:
    void Position(qint16 ApplicatieID);

    std::unique_ptr<dao::Recordset> rsApplicatie_;
    int datumPosition_ = 0;
    int naamPosition_ = 0;
    qint16 currentId_ = 0;  // 0: not on a row
};
