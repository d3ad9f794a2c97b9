#pragma once
// The problems the application pages of a run listed, with their titles as typed and the
// names of their applications: what the search index's title files are made from.
#include "site/SearchIndexParts.h"

#include <QMap>
#include <QString>
#include <QVector>
#include <vector>

class ListedProblems {
public:
    // Every problem id lies within 0 .. kIdRange - 1: the tables hold it as a 16-bit value.
    static constexpr int kIdRange = 32768;

    void Add(int ApplicatieID, const QString &applicatieNaam, int ProbleemID, const QString &title);
    bool Contains(int id) const { return id >= 0 && size_t(id) < problems_.size() && problems_[size_t(id)].listed; }
    // The ids listed, ascending.
    QVector<int> Sorted() const;
    // The names of the applications as the reader sees them.
    const QMap<int, QString> &Applications() const { return applications_; }

    // A digest of what the title file of ids[start, end) (one block) is made from, so that an
    // unchanged file is known without making it; the same on every computer.
    quint64 BlockSource(const QVector<int> &ids, qsizetype start, qsizetype end) const;
    // The entry of a title file for a listed problem: its title as the reader sees it.
    IndexedProblem TitleEntry(int id) const;

private:
    struct Listed {
        QString title;  // as typed
        int ApplicatieID = 0;
        bool listed = false;
    };
    std::vector<Listed> problems_;  // by id
    QVector<int> order_;
    QMap<int, QString> applications_;
};
