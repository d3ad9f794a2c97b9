#pragma once
// Reading and saving the problems of the knowledge base, as the main window needs them.
#include "kb/PendingImages.h"
#include "platform/dao/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace kb {

// The highest counter an application or problem can get: ids are held as 16-bit values.
inline constexpr int kHighestId = 32767;

// ---- browsing ----

// Every application name, by name; a missing name is an empty text.
QStringList ApplicationNames(dao::Database &db);

struct ProblemEntry {
    int id = 0;
    QString title;
};
// The problems of the named application, by title. The name is bound, never pasted.
QVector<ProblemEntry> ProblemsOfApplication(dao::Database &db, const QString &applicationName);

// The list entry of a problem: "title [id]".
QString ProblemEntryText(const QString &title, int id);
// The id of a list entry: the number after its last "[". 0 when there is none.
int ParseProblemID(const QString &entry);

struct ShownProblem {
    QString applicationName;
    QString title;
    QString elaboration;  // Uitwerking; empty when missing
    QString solution;     // Oplossing; empty when missing
};
// One problem by id; std::nullopt when it is not stored (or its application is missing).
std::optional<ShownProblem> ReadProblem(dao::Database &db, int id);

// ---- saving ----

struct ProblemTexts {
    QString applicationName;
    QString title;
    QString elaboration;
    QString solution;
};

// The texts of a shown problem as they were stored when it was shown. Someone else may
// save the same problem in the meantime; a save that is handed these finds out.
struct LoadedProblem {
    int id = 0;
    QString title;
    QString elaboration;
    QString solution;
};
LoadedProblem LoadedFrom(int id, const ShownProblem &shown);

// What a conflict says to the user.
extern const QString kChangedMeanwhile;
extern const QString kRemovedMeanwhile;

enum class SaveConflict {
    None,
    ChangedMeanwhile,  // the stored texts are no longer those that were loaded
    RemovedMeanwhile,  // the problem is no longer stored
};

struct SaveOutcome {
    bool stored = false;
    QString label2;   // the current problem after the save
    QString message;  // to show the user, when not empty
    bool warning = false;  // show the message with the warning icon
    SaveConflict conflict = SaveConflict::None;  // nothing was stored when not None
    int problemId = 0;  // the problem stored (new or changed) when stored
    // The texts as stored: an image's number in a tag may have changed (PendingImages).
    QString elaboration;
    QString solution;
};

struct SaveRequest {
    ProblemTexts texts;
    QString label2;
    const LoadedProblem *loaded = nullptr;
    // Writes the title too when the problem in label2 is changed (a rename).
    bool renameTitle = false;
    // The waiting images the texts show are stored in the same transaction.
    PendingImages *images = nullptr;
};

// Stores the texts: under the named application (made when new), as a change of the
// problem in label2 or as a new problem when label2 is empty or the application is new.
// Everything is stored in one transaction, or nothing; the outcome says which and why.
// With loaded (the problem in label2 as it was shown), a change of a problem that
// someone else changed or removed since is not stored but reported as a conflict; the
// caller may then save again without loaded to overwrite. A save that meets another
// connection's save of the same moment (a new application both made) is done again.
// With images, the waiting images the texts show are stored in the same transaction.
SaveOutcome SaveProblem(dao::Database &db, const ProblemTexts &texts, const QString &label2,
                        const QDate &today = QDate::currentDate(), const LoadedProblem *loaded = nullptr,
                        PendingImages *images = nullptr);
SaveOutcome SaveProblem(dao::Database &db, const SaveRequest &request, const QDate &today = QDate::currentDate());

}  // namespace kb
