/*
 * The constructor collects the wanted ids in statement order, and Next walks them, calling
 * ReadBatch whenever the loaded stretch is used up. Rows of a batch go into a hash by id, so the
 * order handed out comes from the id list and not from the batch statement. The texts leave either
 * as QStrings or as raw UTF-8 that Decode turns into QStrings later, possibly on another thread.
 */
#include "site/ChangedProblems.h"

#include "kb/Statements.h"
#include "platform/dao/SqlDialect.h"

namespace {

// A text as the statement gave it: UTF-8 bytes, or already text.
QString Text(const QVariant &value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

}  // namespace

ChangedProblem ChangedProblem::Decoded() const
{
    ChangedProblem copy = *this;
    copy.Decode();
    return copy;
}

void ChangedProblem::Decode()
{
    // A second call must stop here: the bytes are emptied below, so decoding again would overwrite
    // the texts with empty ones.
    if (!undecoded)
        return;
    title = QString::fromUtf8(titleUtf8);
    uitwerking = QString::fromUtf8(uitwerkingUtf8);
    oplossing = QString::fromUtf8(oplossingUtf8);
    titleUtf8 = uitwerkingUtf8 = oplossingUtf8 = QByteArray();
    undecoded = false;
}

ChangedProblems::ChangedProblems(dao::Database &db, const QDate &cutOff, int batch, const Wanted &wanted, bool decode)
    : db_(db), batch_(batch), decode_(decode)
{
    auto count = db_.OpenRecordset(kb::SqlCountProblemsNotAfter(cutOff));
    // True when the count of problems not after the cut-off is zero; the key statement is built
    // with that knowledge.
    const bool everyDated = count->Value(0).toLongLong() == 0;
    count->Close();
    auto rs = db_.OpenRecordset(kb::SqlProblemKeysChangedSince(cutOff, everyDated));
    for (; !rs->Eof(); rs->MoveNext()) {
        const int id = rs->Value(0).toInt();
        if (!wanted || wanted(id, rs->Value(1).toDate()))
            ids_.append(id);
    }
    rs->Close();
}

void ChangedProblems::ReadBatch()
{
    texts_.clear();
    // The last batch may be short: 600 ids in batches of 256 end at 256, 512 and 600.
    const qsizetype end = std::min<qsizetype>(ids_.size(), next_ + batch_);
    const bool asBytes = db_.Dialect().Kind() == dao::Engine::Sqlite;
    QVariantList parameters;
    if (asBytes) {
        // SQLite gets the whole batch as one parameter, such as [4,7,9]; other engines get one
        // parameter per id.
        QString array = QStringLiteral("[");
        for (qsizetype i = next_; i < end; ++i) {
            if (i > next_)
                array += QLatin1Char(',');
            array += QString::number(ids_.at(i));
        }
        parameters.append(array + QLatin1Char(']'));
    } else {
        parameters.reserve(end - next_);
        for (qsizetype i = next_; i < end; ++i)
            parameters.append(ids_.at(i));
    }
    auto rs = db_.OpenRecordset(asBytes ? kb::kSqlProblemsInIdArray : kb::SqlProblemsWithIds(int(parameters.size())),
                                parameters);
    for (; !rs->Eof(); rs->MoveNext()) {
        ChangedProblem problem;
        problem.ProbleemID = rs->Value(0).toInt();
        if (asBytes && !decode_) {
            problem.titleUtf8 = rs->Value(1).toByteArray();
            problem.uitwerkingUtf8 = rs->Value(2).toByteArray();
            problem.oplossingUtf8 = rs->Value(3).toByteArray();
            problem.undecoded = true;
        } else {
            problem.title = Text(rs->Value(1));
            problem.uitwerking = Text(rs->Value(2));
            problem.oplossing = Text(rs->Value(3));
        }
        problem.Datum = rs->Value(4).toDate();
        problem.ApplicatieID = rs->Value(5).toInt();
        texts_.insert(problem.ProbleemID, std::move(problem));
    }
    rs->Close();
    batchEnd_ = end;
}

bool ChangedProblems::Next(ChangedProblem &problem)
{
    while (next_ < ids_.size()) {
        // Both start at 0, so the first call loads a batch too.
        if (next_ == batchEnd_)
            ReadBatch();
        // Advances before the lookup, so an id without a row is passed over once and not retried.
        const auto found = texts_.find(ids_.at(next_++));
        if (found == texts_.end())
            continue;  // removed since the ids were read
        problem = std::move(found.value());
        return true;
    }
    return false;
}
