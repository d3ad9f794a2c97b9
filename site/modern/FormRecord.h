#pragma once
// Which form the pages on disk were written in, kept in the Website row (geschreven). Problem
// pages are written only when their problem changed; a change of form, title, header,
// footer or (in the modern form, which shows a search box on every page) of zoeken must
// reach every page, so the run writes them all once.
#include "platform/dao/Database.h"
#include "settings/WebsiteSettings.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

namespace modern {

// What the pages of website look like, in one text: "klassiek" for the classic form
// (whatever else is set), the modern form with a digest of what every page shows.
QString FormKey(const WebsiteSettings &website);

// True when the pages were written in another form than website's. No record counts as
// the classic form, so a knowledge base that never chose a form runs as it always did.
// Throws dao::DaoError.
bool FormChanged(dao::Database &db, const WebsiteSettings &website);

// Records website's form as the one the pages are written in; writes only on a change.
// Throws dao::DaoError.
void RememberForm(dao::Database &db, const WebsiteSettings &website);

// The problems saved after cutOff: those a run writes pages for when the form stays.
// Throws dao::DaoError.
QSet<int> ProblemsChangedSince(dao::Database &db, const QDate &cutOff);

// The date of every problem's last change, for the modern pages. Throws dao::DaoError.
QHash<int, QDate> ProblemDates(dao::Database &db);

}  // namespace modern
