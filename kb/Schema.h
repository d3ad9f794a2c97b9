#pragma once
#include "platform/dao/Database.h"
#include "util/FileNames.h"

#include <QString>

namespace kb {

// The file name of the knowledge base beside the program.
inline constexpr const char *kDatabaseFileName = kKnowledgeBaseFileName;

// Creates an empty knowledge base (the three tables with their indexes, no row) at path.
// Throws dao::DaoError when the file exists already or cannot be made.
void CreateEmptyKnowledgeBase(const QString &path);

// Makes the three tables with their indexes in an empty database (a new database on a
// server). Throws dao::DaoError.
void CreateKnowledgeBaseTables(dao::Database &db);

// What later versions added to the knowledge base, each in tables of its own; the tables
// above never change. Every addition is applied once and idempotently.
enum class Addition {
    Verbinding,  // how to reach the FTP server: mode, security, pinned certificate
    Website,     // the site's search and the check of typed HTML
    Zoeken,      // the full-text index of the problems, kept in step by the program
    Verwijderd,  // pages of removed problems and applications that the site must still lose
    ProbleemPagina,  // an index holding all an application page shows, so its rows are read from it alone
    WebsiteVorm,     // the page form with its title, header and footer, and the form the pages were written in
    ProbleemVersie,  // every earlier state of every problem, kept by triggers (kb/HistorySchema.h)
    Gepubliceerd,    // what the FTP server holds of the site: name, size, digest, when
    Afbeelding,      // the images the texts show, and which of them the site holds
    ZoekSite,        // what the site's search index was made from: its word parts, problems and files
    ApplicatieGewijzigd,  // the applications changed since the last run, kept by triggers (kb/ApplicationChanges.h)
};

// Creates the tables of one addition when they are missing. Throws dao::DaoError.
void EnsureAddition(dao::Database &db, Addition addition);
// Applies the additions that every opened knowledge base must have (those the program
// keeps in step itself); the others wait until their settings are first stored.
void EnsureOpenAdditions(dao::Database &db);
// Every addition, as a new knowledge base gets them.
void EnsureAllAdditions(dao::Database &db);

}  // namespace kb
