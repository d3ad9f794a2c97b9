#include "site/SiteSearchIndex.h"

#include "kb/Statements.h"
#include "site/IndexText.h"
#include "site/VisibleText.h"
#include "site/SiteError.h"
#include "site/SiteRun.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr quint32 kStateMagic = 0x51454e5a;  // "QENZ"
constexpr quint32 kStateVersion = 2;
// Above this many problems without known words, one pass over all texts beats one query each.
constexpr int kFetchOneByOne = 200;

quint64 Digest(const QByteArray &content)
{
    const QByteArray hash = QCryptographicHash::hash(content, QCryptographicHash::Sha1);
    quint64 digest = 0;
    for (int i = 0; i < 8; ++i)
        digest = (digest << 8) | quint8(hash.at(i));
    return digest;
}

void SetProblemWords(IndexedProblem &problem, const QString &title, const QString &uitwerking, const QString &oplossing)
{
    thread_local FoldedWordSet inTitle;
    thread_local FoldedWordSet inAll;
    inTitle.Clear();
    inAll.Clear();
    inTitle.Add(title);
    inAll.Add(title);
    inAll.Add(uitwerking);
    inAll.Add(oplossing);
    problem.SetWords(inAll.Sorted(), inTitle.Sorted());
}

}  // namespace

SiteSearchIndex::SiteSearchIndex(const QString &htmlDir, const QString &target) : htmlDir_(htmlDir), target_(target) {}

void SiteSearchIndex::ProblemPageWritten(int ProbleemID, int, const QString &title, const QString &uitwerking,
                                         const QString &oplossing)
{
    IndexedProblem &problem = current_[ProbleemID];
    SetProblemWords(problem, title, uitwerking, oplossing);
    written_.insert(ProbleemID);
}

void SiteSearchIndex::ProblemListed(int ApplicatieID, const QString &applicatieNaam, int ProbleemID, const QString &title)
{
    IndexedProblem &problem = current_[ProbleemID];
    problem.ApplicatieID = ApplicatieID;
    problem.title = VisibleText(title).simplified();
    if (!applications_.contains(ApplicatieID))
        applications_.insert(ApplicatieID, VisibleText(applicatieNaam).simplified());
}

void SiteSearchIndex::WriteIndex(SiteRun &run)
{
    const bool stateKnown = LoadState();
    if (state_.target != target_)
        state_.placed.clear();

    // Problems written by this run but listed on no application page have no page the
    // index could point to.
    for (auto it = current_.begin(); it != current_.end();) {
        if (it->second.title.isNull() && it->second.ApplicatieID == 0)
            it = current_.erase(it);
        else
            ++it;
    }
    QVector<int> missing;
    for (auto &[id, problem] : current_) {
        if (written_.contains(id))
            continue;
        const auto cached = state_.problems.find(id);
        if (cached == state_.problems.end()) {
            missing.append(id);
            continue;
        }
        problem.words = cached->second.words;
        problem.titleWords = cached->second.titleWords;
        problem.digest = cached->second.digest;
    }
    FetchMissingWords(run, missing);

    // The problems the word parts have wrong.
    QVector<int> replaced;
    for (const auto &[id, problem] : current_) {
        const auto base = state_.base.constFind(id);
        if (base == state_.base.constEnd() || base.value() != problem.digest)
            replaced.append(id);
    }
    for (auto it = state_.base.constBegin(); it != state_.base.constEnd(); ++it)
        if (current_.find(it.key()) == current_.end())
            replaced.append(it.key());

    IndexFiles files;
    const IndexFiles oldWordFiles = SearchIndexParts::WordFiles({}, state_.keys);
    bool wordPartsInPlace = stateKnown && !state_.keys.isEmpty();
    for (const auto &[name, content] : oldWordFiles) {
        (void)content;
        if (name == QLatin1String("delen.js"))
            continue;
        const auto placed = state_.placed.constFind(name);
        if (placed == state_.placed.constEnd() || !InPlace(name, placed->digest, placed->size)) {
            wordPartsInPlace = false;
            break;
        }
    }
    const auto delen = state_.placed.constFind(QStringLiteral("delen.js"));
    if (delen == state_.placed.constEnd() || !InPlace(QStringLiteral("delen.js"), delen->digest, delen->size))
        wordPartsInPlace = false;

    rebuilt_ = !wordPartsInPlace || replaced.size() > std::max<qsizetype>(20, qsizetype(current_.size()) / 50);
    if (rebuilt_) {
        state_.keys = SearchIndexParts::PartKeys(current_);
        state_.base.clear();
        for (const auto &[id, problem] : current_)
            state_.base.insert(id, problem.digest);
        replaced.clear();
        files = SearchIndexParts::WordFiles(current_, state_.keys);
    }
    IndexedProblems changed;
    for (int id : replaced) {
        const auto found = current_.find(id);
        if (found != current_.end())
            changed.insert(*found);
    }
    files.merge(SearchIndexParts::ChangeFiles(replaced, changed, state_.keys));
    // Title files: those whose problems' titles or applications changed, and those not in place.
    QSet<int> titleBlocks;
    for (const auto &[id, problem] : current_) {
        const auto before = state_.problems.find(id);
        if (before == state_.problems.end() || before->second.title != problem.title
            || before->second.ApplicatieID != problem.ApplicatieID)
            titleBlocks.insert(id / SearchIndexParts::kTitleBlock);
    }
    for (const auto &[id, problem] : state_.problems)
        if (current_.find(id) == current_.end())
            titleBlocks.insert(id / SearchIndexParts::kTitleBlock);
    QSet<int> blocksNow;
    for (const auto &[id, problem] : current_)
        blocksNow.insert(id / SearchIndexParts::kTitleBlock);
    for (int block : blocksNow) {
        const QString name = QStringLiteral("t-%1.js").arg(block);
        const auto placed = state_.placed.constFind(name);
        if (placed == state_.placed.constEnd() || !InPlace(name, placed->digest, placed->size))
            titleBlocks.insert(block);
    }
    files.merge(SearchIndexParts::TitleFiles(current_, applications_, stateKnown ? &titleBlocks : nullptr));
    files_.clear();
    if (!rebuilt_)
        for (const auto &file : oldWordFiles)
            files_.insert(Folder() + file.first);
    for (const auto &file : files)
        files_.insert(Folder() + file.first);
    for (int block : blocksNow)
        files_.insert(Folder() + QStringLiteral("t-%1.js").arg(block));

    QDir().mkpath(htmlDir_ + Folder());
    filesWritten_ = 0;
    bytesWritten_ = 0;
    indexBytes_ = 0;
    pending_.clear();
    for (const auto &[name, content] : files) {
        indexBytes_ += content.size();
        const quint64 digest = Digest(content);
        const auto placed = state_.placed.constFind(name);
        if (placed != state_.placed.constEnd() && placed->digest == digest && InPlace(name, digest, content.size()))
            continue;
        const QString path = htmlDir_ + Folder() + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            throw SiteError(QStringLiteral("Het bestand '%1' van de zoekindex kan niet worden geschreven: %2.")
                                .arg(path, file.errorString()));
        file.close();
        run.runValues.astrUploadFiles.append(Folder() + name);
        pending_.insert(name, Placed{digest, content.size()});
        ++filesWritten_;
        bytesWritten_ += content.size();
    }
}

void SiteSearchIndex::Commit()
{
    for (auto it = pending_.constBegin(); it != pending_.constEnd(); ++it)
        state_.placed.insert(it.key(), it.value());
    // A part of an older index leaves the server; should it be part of the index again, it
    // must be sent again.
    for (auto it = state_.placed.begin(); it != state_.placed.end();)
        it = files_.contains(Folder() + it.key()) ? std::next(it) : state_.placed.erase(it);
    pending_.clear();
    state_.target = target_;
    state_.problems = current_;
    SaveState();
}

bool SiteSearchIndex::InPlace(const QString &name, quint64, qint64 size) const
{
    if (!target_.isEmpty())
        return true;  // published: the server keeps it, the local copy went
    const QFileInfo info(htmlDir_ + Folder() + name);
    return info.exists() && info.size() == size;
}

void SiteSearchIndex::FetchMissingWords(SiteRun &run, const QVector<int> &missing)
{
    if (missing.isEmpty())
        return;
    const QSet<int> wanted(missing.begin(), missing.end());
    auto take = [&](dao::Recordset &rs) {
        const int id = rs.Value(0).toInt();
        const auto found = current_.find(id);
        if (found != current_.end() && wanted.contains(id))
            SetProblemWords(found->second, rs.Value(1).toString(), rs.Value(2).toString(), rs.Value(3).toString());
    };
    if (missing.size() > kFetchOneByOne) {
        auto rs = run.dbHelp.OpenRecordset(kb::kSqlProblemTexts);
        for (; !rs->Eof(); rs->MoveNext())
            take(*rs);
        rs->Close();
        return;
    }
    for (int id : missing) {
        auto rs = run.dbHelp.OpenRecordset(kb::kSqlOneProblemTexts, {id});
        if (!rs->Eof())
            take(*rs);
        rs->Close();
    }
}

bool SiteSearchIndex::LoadState()
{
    state_ = State();
    QFile file(htmlDir_ + Folder() + StateFileName());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint32 version = 0;
    in >> magic >> version;
    if (magic != kStateMagic || version != kStateVersion)
        return false;
    State state;
    quint32 placedCount = 0;
    quint32 problemCount = 0;
    in >> state.target >> state.keys >> state.base >> placedCount;
    for (quint32 i = 0; i < placedCount && in.status() == QDataStream::Ok; ++i) {
        QString name;
        Placed placed;
        in >> name >> placed.digest >> placed.size;
        state.placed.insert(name, placed);
    }
    in >> problemCount;
    for (quint32 i = 0; i < problemCount && in.status() == QDataStream::Ok; ++i) {
        qint32 id = 0;
        IndexedProblem problem;
        qint32 applicatieId = 0;
        in >> id >> problem.digest >> problem.words >> problem.titleWords >> problem.title >> applicatieId;
        problem.ApplicatieID = applicatieId;
        state.problems.emplace(id, std::move(problem));
    }
    if (in.status() != QDataStream::Ok)
        return false;
    state_ = std::move(state);
    return true;
}

void SiteSearchIndex::SaveState() const
{
    QSaveFile file(htmlDir_ + Folder() + StateFileName());
    if (!file.open(QIODevice::WriteOnly))
        throw SiteError(QStringLiteral("Het bestand '%1' kan niet worden geschreven: %2.")
                            .arg(file.fileName(), file.errorString()));
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_4);
    out << kStateMagic << kStateVersion << state_.target << state_.keys << state_.base
        << quint32(state_.placed.size());
    for (auto it = state_.placed.constBegin(); it != state_.placed.constEnd(); ++it)
        out << it.key() << it.value().digest << it.value().size;
    out << quint32(state_.problems.size());
    for (const auto &[id, problem] : state_.problems)
        out << qint32(id) << problem.digest << problem.words << problem.titleWords << problem.title
            << qint32(problem.ApplicatieID);
    if (!file.commit())
        throw SiteError(QStringLiteral("Het bestand '%1' kan niet worden geschreven: %2.")
                            .arg(file.fileName(), file.errorString()));
}
