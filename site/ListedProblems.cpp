#include "site/ListedProblems.h"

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
        quint64 rest = 0;
        std::memcpy(&rest, bytes + i, size_t(size - i));
        Mix(rest ^ (quint64(size) << 56));
    }
    void Add(qint32 number) { Mix(quint64(quint32(number)) | 0x100000000ull); }
    quint64 Value() const { return value_ ? value_ : 1; }  // 0 stands for "none"

private:
    void Mix(quint64 word)
    {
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
    if (problems_.empty())
        problems_.resize(kIdRange);
    Listed &problem = problems_[size_t(ProbleemID)];
    if (!problem.listed)
        order_.append(ProbleemID);
    problem = Listed{title, ApplicatieID, true};
    if (!applications_.contains(ApplicatieID))
        applications_.insert(ApplicatieID, VisibleText(applicatieNaam).simplified());
}

QVector<int> ListedProblems::Sorted() const
{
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
    entry.title = VisibleText(problem.title).simplified();
    return entry;
}
