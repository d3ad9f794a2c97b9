/*
 * Holds, in a table indexed by problem id, the problems a run has listed, each with its
 * application and title. Add brings them in with a title, AddUntitled and ListTheRest without one,
 * and FetchTitles fills the gaps for the ids it is given. BlockSource and TitleEntry read the
 * table without a check, so their ids must be listed ones and their titles must be in place before
 * the call.
 */
#include "site/ListedProblems.h"

#include "kb/Statements.h"
#include "platform/dao/Database.h"
#include "site/VisibleText.h"

#include <algorithm>
#include <cstring>

namespace {

// Eight bytes at a time: the titles of 30,000 problems in well under a millisecond.
class SourceDigest {
public:
    void Add(const void *data, qsizetype size)
    {
        const auto *bytes = static_cast<const unsigned char *>(data);
        qsizetype i = 0;
        for (; i + 8 <= size; i += 8) {
            quint64 word;
            std::memcpy(&word, bytes + i, 8);
            Mix(word);
        }
        // The zero to seven bytes left over are padded with zeros, and the size is mixed in so
        // that padding and real zero bytes differ. Ten bytes make one full word and a rest of two.
        quint64 rest = 0;
        std::memcpy(&rest, bytes + i, size_t(size - i));
        Mix(rest ^ (quint64(size) << 56));
    }
    // The cast through quint32 keeps a negative number from filling the upper half, and the extra
    // bit sets a number 0 apart from a word of zeros.
    void Add(qint32 number) { Mix(quint64(quint32(number)) | 0x100000000ull); }
    quint64 Value() const { return value_ ? value_ : 1; }  // 0 stands for "none"

private:
    void Mix(quint64 word)
    {
        // Each step builds on the previous value, so the order of the calls counts as well as the
        // data.
        value_ = (value_ ^ word) * 0x9e3779b97f4a7c15ull;
        value_ ^= value_ >> 29;
    }
    quint64 value_ = 0xcbf29ce484222325ull;
};

}  // namespace

void ListedProblems::Add(int ApplicatieID, const QString &applicatieNaam, int ProbleemID, const QString &title)
{
    if (ProbleemID < 0 || ProbleemID >= kIdRange)
        return;
    // The table gets its full size at the first listing, and Contains relies on its size to answer
    // for a table still empty.
    if (problems_.empty())
        problems_.resize(kIdRange);
    Listed &problem = problems_[size_t(ProbleemID)];
    // Keeps order_ free of duplicates: adding an id again replaces its title and application but
    // not its place.
    if (!problem.listed)
        order_.append(ProbleemID);
    problem = Listed{title, ApplicatieID, true, true};
    NameApplication(ApplicatieID, applicatieNaam);
}

void ListedProblems::AddUntitled(int ApplicatieID, int ProbleemID)
{
    if (ProbleemID < 0 || ProbleemID >= kIdRange)
        return;
    if (problems_.empty())
        problems_.resize(kIdRange);
    Listed &problem = problems_[size_t(ProbleemID)];
    // A title that Add has already stored must not be replaced by an empty one.
    if (problem.listed)
        return;
    order_.append(ProbleemID);
    problem = Listed{QString(), ApplicatieID, true, false};
}

void ListedProblems::NameApplication(int ApplicatieID, const QString &applicatieNaam)
{
    // The first name given for an application stays; later ones are ignored.
    if (!applications_.contains(ApplicatieID))
        applications_.insert(ApplicatieID, VisibleText(applicatieNaam).simplified());
}

void ListedProblems::SetTitle(int id, const QString &title)
{
    if (!Contains(id))
        return;
    problems_[size_t(id)].title = title;
    problems_[size_t(id)].titled = true;
}

void ListedProblems::ListTheRest(dao::Database &db)
{
    QSet<int> applications;
    auto rs = db.OpenRecordset(kb::kSqlListedProblemIds);
    for (; !rs->Eof(); rs->MoveNext()) {
        // Both loops narrow the id to 16 bits in the same way, so the lookup below matches: 40000
        // becomes -25536 in each.
        const int ApplicatieID = static_cast<qint16>(rs->Value(1).toInt());
        AddUntitled(ApplicatieID, rs->Value(0).toInt());
        applications.insert(ApplicatieID);
    }
    rs->Close();
    auto names = db.OpenRecordset(kb::kSqlApplicationNames);
    for (; !names->Eof(); names->MoveNext()) {
        const int ApplicatieID = static_cast<qint16>(names->Value(0).toInt());
        if (applications.contains(ApplicatieID))
            NameApplication(ApplicatieID, names->Value(1).toString());
    }
    names->Close();
}

void ListedProblems::FetchTitles(dao::Database &db, const QVector<int> &ids)
{
    // Beyond this many, one pass over every title beats statements by id.
    constexpr qsizetype kOnePass = 2000;
    constexpr qsizetype kPerStatement = 500;
    // The pass over all titles may return problems that are not listed, and a title already known
    // is kept.
    auto take = [this](dao::Recordset &rs) {
        const int id = rs.Value(0).toInt();
        if (Contains(id) && !Titled(id))
            SetTitle(id, rs.Value(1).toString());
    };
    // Exactly 2000 ids still go by statements; 2001 take the single pass.
    if (ids.size() > kOnePass) {
        auto rs = db.OpenRecordset(kb::kSqlProblemTitles);
        for (; !rs->Eof(); rs->MoveNext())
            take(*rs);
        rs->Close();
        return;
    }
    // 1200 ids make statements of 500, 500 and 200. An empty list makes none.
    for (qsizetype start = 0; start < ids.size(); start += kPerStatement) {
        QVariantList bound;
        for (qsizetype i = start; i < std::min(ids.size(), start + kPerStatement); ++i)
            bound.append(ids.at(i));
        auto rs = db.OpenRecordset(kb::SqlProblemTitlesWithIds(int(bound.size())), bound);
        for (; !rs->Eof(); rs->MoveNext())
            take(*rs);
        rs->Close();
    }
}

QVector<int> ListedProblems::Sorted() const
{
    // Sorts a copy, so order_ keeps the order of listing.
    QVector<int> ids = order_;
    std::sort(ids.begin(), ids.end());
    return ids;
}

quint64 ListedProblems::BlockSource(const QVector<int> &ids, qsizetype start, qsizetype end) const
{
    SourceDigest source;
    for (qsizetype i = start; i < end; ++i) {
        const Listed &problem = problems_[size_t(ids.at(i))];
        source.Add(ids.at(i));
        source.Add(problem.ApplicatieID);
        // The length goes in before the characters, so the border between two titles counts: "ab"
        // and "c" differ from "a" and "bc".
        source.Add(qint32(problem.title.size()));
        source.Add(problem.title.constData(), problem.title.size() * qsizetype(sizeof(QChar)));
    }
    return source.Value();
}

IndexedProblem ListedProblems::TitleEntry(int id) const
{
    const Listed &problem = problems_[size_t(id)];
    IndexedProblem entry;
    entry.ApplicatieID = problem.ApplicatieID;
    // Tags may have left spaces at the ends or in rows; simplified() trims and joins them.
    entry.title = VisibleText(problem.title).simplified();
    return entry;
}
