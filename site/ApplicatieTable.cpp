#include "site/ApplicatieTable.h"

#include "site/SiteError.h"

ApplicatieTable::ApplicatieTable(dao::Database &dbHelp)
    : rsApplicatie_(dbHelp.OpenRecordset(QStringLiteral("Applicatie")))
{
    rsApplicatie_->SetIndex(QStringLiteral("ApplicatieID"));
    naamPosition_ = rsApplicatie_->FieldPosition(QStringLiteral("ApplicatieNaam"));
    datumPosition_ = rsApplicatie_->FieldPosition(QStringLiteral("ApplicatieDatum"));
}

void ApplicatieTable::Position(qint16 ApplicatieID)
{
    if (currentId_ != 0 && currentId_ == ApplicatieID)
        return;
    currentId_ = 0;
    rsApplicatie_->Seek(QStringLiteral("="), ApplicatieID);
    if (rsApplicatie_->NoMatch())
        throw SiteError(QStringLiteral("Er is geen applicatie met ApplicatieID %1.").arg(ApplicatieID));
    currentId_ = ApplicatieID;
}

QString ApplicatieTable::GetApplicationName(qint16 ApplicatieID)
{
    Position(ApplicatieID);
    return rsApplicatie_->Fields(naamPosition_).Text();
}

void ApplicatieTable::StampApplicatieDatum(qint16 ApplicatieID, const QDate &date)
{
    Position(ApplicatieID);
    // The problems of one application come one after the other: after the first stamp
    // the row holds the date already, and writing it again would change nothing.
    if (rsApplicatie_->Value(datumPosition_) == QVariant(date))
        return;
    rsApplicatie_->Edit();
    rsApplicatie_->Fields(datumPosition_).SetValue(date);
    rsApplicatie_->Update();
}
