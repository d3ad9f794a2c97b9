#pragma once
// The problems saved after the cut-off date, in the order of kb::SqlProblemsChangedSince,
// read in two steps: the ordered ids first, then the texts of a batch of them at a time.
// One statement would have the engine sort every text with its keys; this way it sorts
// the keys alone, and no more than one batch of texts is in memory.
#include "platform/dao/Database.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVector>
#include <functional>

struct ChangedProblem {
    int ProbleemID = 0;
    int ApplicatieID = 0;
    QString title;
    QString uitwerking;
    QString oplossing;
    QDate Datum;
    // Read by ChangedProblems made with decode false, on SQLite: the three texts as the
    // engine's UTF-8 bytes, the QStrings above empty until Decode(). Decoding is much of
    // a run's work; this way the thread that makes the page does it.
    QByteArray titleUtf8;
    QByteArray uitwerkingUtf8;
    QByteArray oplossingUtf8;
    bool undecoded = false;
    void Decode();
    // A decoded copy; this one keeps its bytes.
    ChangedProblem Decoded() const;
};

class ChangedProblems {
public:
    // Which of the rows to read: by ProbleemID and Datum, before any text is read.
    using Wanted = std::function<bool(int ProbleemID, const QDate &Datum)>;

    // Runs the statement of the ids at once; only the rows wanted (every row when null) are
    // read further. Throws dao::DaoError.
    ChangedProblems(dao::Database &db, const QDate &cutOff, int batch = 256, const Wanted &wanted = nullptr,
                    bool decode = true);

    // The next problem; false after the last. Throws dao::DaoError.
    bool Next(ChangedProblem &problem);

private:
    void ReadBatch();

    dao::Database &db_;
    const int batch_;
    const bool decode_;
    QVector<int> ids_;
    qsizetype next_ = 0;      // in ids_
    qsizetype batchEnd_ = 0;  // ids_ up to here have their texts in texts_
    QHash<int, ChangedProblem> texts_;
};
