#pragma once
// The problems the application pages of a run listed, with their titles as typed and the
// names of their applications: what the search index's title files are made from.
#include "site/SearchIndexParts.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>
#include <vector>

namespace dao {
class Database;
}

class ListedProblems {
public:
    // Every problem id lies within 0 .. kIdRange - 1: the tables hold it as a 16-bit value.
    static constexpr int kIdRange = 32768;

    void Add(int ApplicatieID, const QString &applicatieNaam, int ProbleemID, const QString &title);
    // A problem listed on a page that this run did not make: its title is read only when a
    // title file that holds it must be made. Nothing changes for a problem already listed.
    void AddUntitled(int ApplicatieID, int ProbleemID);
    void NameApplication(int ApplicatieID, const QString &applicatieNaam);
    bool Titled(int id) const { return Contains(id) && problems_[size_t(id)].titled; }
    void SetTitle(int id, const QString &title);
    // Lists, untitled, every problem with an application that is not listed yet, and names
    // their applications: the problems of the pages a run did not make.
    void ListTheRest(dao::Database &db);
    // Reads the titles of the listed problems ids that have none yet.
    void FetchTitles(dao::Database &db, const QVector<int> &ids);
    bool Contains(int id) const { return id >= 0 && size_t(id) < problems_.size() && problems_[size_t(id)].listed; }
    // The ids listed, ascending.
    QVector<int> Sorted() const;
    // The names of the applications as the reader sees them.
    const QMap<int, QString> &Applications() const { return applications_; }

    // A digest of what the title file (every problem in it titled) of ids[start, end) (one block) is made from, so that an
    // unchanged file is known without making it; the same on every computer.
    quint64 BlockSource(const QVector<int> &ids, qsizetype start, qsizetype end) const;
    // The entry of a title file for a listed problem: its title as the reader sees it.
    IndexedProblem TitleEntry(int id) const;

private:
    struct Listed {
        QString title;  // as typed
        int ApplicatieID = 0;
        bool listed = false;
        bool titled = false;
    };
    std::vector<Listed> problems_;  // by id
    QVector<int> order_;
    QMap<int, QString> applications_;
};
