/*
 * Turns what the page phases report into index files and the record of them. The observer calls
 * fill learnt_ with words and listed_ with titles; WriteIndex then loads the earlier state, finds
 * the problems whose words differ from the word parts, and either makes those parts anew or puts
 * the differences in change parts. Files go out only where their digest differs from the one in
 * place. The new state waits in final_ and pending_ until Commit, so a run that ends before it
 * leaves the record as it was.
 */
#include "site/SiteSearchIndex.h"

#include "kb/Statements.h"
#include "platform/dao/DaoError.h"
#include "site/IndexText.h"
#include "site/PageStore.h"
#include "site/SiteError.h"
#include "site/SiteRun.h"
#include "site/SiteSearchStandFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <algorithm>

namespace {

// Above this many problems without known words, one pass over all texts beats one query each.
constexpr int kFetchOneByOne = 200;
constexpr int kIdRange = ListedProblems::kIdRange;

quint64 Digest(const QByteArray &content)
{
    const QByteArray hash = QCryptographicHash::hash(content, QCryptographicHash::Sha1);
    // Takes the first eight bytes of the hash, highest first: bytes 01 02 03 and so on give
    // 0x010203... The quint8 cast keeps a byte of 0x80 or more from being sign-extended over the
    // bytes before it.
    quint64 digest = 0;
    for (int i = 0; i < 8; ++i)
        digest = (digest << 8) | quint8(hash.at(i));
    return digest;
}

void SetProblemWords(IndexedProblem &problem, const QString &title, const QString &uitwerking, const QString &oplossing)
{
    // The two sets are kept per thread and reused from problem to problem, so they must be cleared
    // before anything is added. The title goes into both, since its words count as words of the
    // problem too.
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

bool HasBit(const QByteArray &bitmap, int id)
{
    // Id 19 is bit 3 of byte 2, mask 8. An id past the end counts as absent, so an empty bitmap,
    // as when there is no record, holds no problem.
    return id / 8 < bitmap.size() && (quint8(bitmap.at(id / 8)) & (1 << (id % 8)));
}

}  // namespace

SiteSearchIndex::SiteSearchIndex(const QString &htmlDir, const QString &target)
    : htmlDir_(htmlDir), target_(target),
      doel_(target.isEmpty() ? QStringLiteral("map ") + htmlDir : QStringLiteral("ftp ") + target)
{
}

void SiteSearchIndex::ProblemPageWritten(int ProbleemID, int, const QString &title, const QString &uitwerking,
                                         const QString &oplossing)
{
    // Words learnt here win over those of the record in Now and WordsNow.
    SetProblemWords(learnt_[ProbleemID], title, uitwerking, oplossing);
}

void SiteSearchIndex::ProblemListed(int ApplicatieID, const QString &applicatieNaam, int ProbleemID, const QString &title)
{
    listed_.Add(ApplicatieID, applicatieNaam, ProbleemID, title);
}

bool SiteSearchIndex::IsListed(int id) const
{
    return listed_.Contains(id);
}

void SiteSearchIndex::WriteIndex(SiteRun &run)
{
    // Must come first: the comparisons below need header_, rows_, placed_ and onDisk_ as the last
    // run left them.
    LoadState(run);
    // The application pages phase listed only the pages it made: those of the others are
    // the problems the knowledge base lists, and their titles have not changed.
    if (run.applicationPages && !run.everyListing)
        listed_.ListTheRest(run.dbHelp);
    const QVector<int> present = listed_.Sorted();
    // Sized for the full id range, because the loop below sets bits without a bounds check.
    presentBitmap_ = QByteArray(kIdRange / 8, '\0');
    for (int id : present)
        presentBitmap_[id / 8] = char(quint8(presentBitmap_.at(id / 8)) | (1 << (id % 8)));

    // What this run may have changed: the problems it wrote, those new to the index, those
    // gone from it, and those the word parts already had wrong.
    QVector<int> writtenIds, newIds, goneIds;
    // A written problem is never also counted as new, even when the index lacks it: its words are
    // already in learnt_ and need no reading.
    for (int id : present) {
        if (learnt_.count(id))
            writtenIds.append(id);
        else if (!HasBit(header_.problems, id))
            newIds.append(id);
    }
    for (int id = 0; id < int(header_.problems.size()) * 8; ++id)
        if (HasBit(header_.problems, id) && !IsListed(id))
            goneIds.append(id);
    // After a takeover rows_ already came from the stand file, so the record is not asked.
    if (recordUsable_ && !takenOver_) {
        kb::SiteSearchRecord record(*db_);
        record.ReadChanged(rows_);
        record.ReadProblems(writtenIds, false, rows_);
        record.ReadProblems(newIds, true, rows_);
        record.ReadProblems(goneIds, false, rows_);
    }
    // A row serves only when it has both a digest and words; the other new problems are learnt
    // from their texts.
    QVector<int> missing;
    for (int id : newIds) {
        const auto row = rows_.find(id);
        if (row == rows_.end() || !row->second.stand || !row->second.hasWords)
            missing.append(id);
    }
    FetchMissingWords(run, missing);

    // Every problem whose row may need writing. One id can come from two sources: written 7 with
    // rows 7 and 9 gives 7, 7, 9, and sorting first lets unique reduce that to 7, 9.
    candidates_.clear();
    candidates_ << writtenIds << newIds << goneIds;
    for (const auto &[id, row] : rows_)
        candidates_.append(id);
    std::sort(candidates_.begin(), candidates_.end());
    candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());

    // The problems the word parts have wrong.
    QVector<int> replaced;
    // basis is the digest the word parts were made with. A problem counts as wrong when it is
    // listed without a basis, has a basis but is no longer listed, or has another digest now. A
    // text changed and later changed back matches its basis again and drops out of the change
    // parts.
    for (int id : candidates_) {
        const auto row = rows_.find(id);
        const bool inWordParts = row != rows_.end() && row->second.basis;
        const std::optional<quint64> now = Now(id);
        if (now.has_value() != inWordParts || (inWordParts && *now != *row->second.basis))
            replaced.append(id);
    }

    // One missing word part is enough to make them all anew, since the change parts only correct a
    // complete set.
    bool wordPartsInPlace = headerKnown_ && !header_.keys.isEmpty() && InPlace(QStringLiteral("delen.js"));
    for (qsizetype i = 0; wordPartsInPlace && i < header_.keys.size(); ++i)
        wordPartsInPlace = InPlace(QStringLiteral("w-%1.js").arg(SearchIndexParts::KeyFileName(header_.keys.at(i))));
    // The floor of 20 spares a small site constant rebuilding: with 500 problems a fiftieth is 10,
    // so it takes 21 changes; with 3000 it takes 61.
    rebuilt_ = !wordPartsInPlace || replaced.size() > std::max<qsizetype>(20, present.size() / 50);

    IndexFiles files;
    if (rebuilt_) {
        IndexedProblems all = WordsOf(run, present);
        files = SearchIndexParts::WordParts(all, header_.keys);
        // The new word parts hold the words as they are now, so nothing is left for the change
        // parts to correct.
        replaced.clear();
    }
    // An id in replaced without an entry in changed is a problem that is gone.
    IndexedProblems changed;
    for (int id : replaced)
        if (IsListed(id))
            changed.emplace(id, WordsNow(id));
    files.merge(SearchIndexParts::ChangeFiles(replaced, changed, header_.keys));
    files.merge(TitleFiles(run, present));
    files_.clear();
    // Word parts that stay were not made, so they are missing from files and must be named here.
    // Otherwise Commit would take them for parts of an older index.
    if (!rebuilt_) {
        files_.insert(Folder() + QStringLiteral("delen.js"));
        for (const QString &key : header_.keys)
            files_.insert(Folder() + QStringLiteral("w-%1.js").arg(SearchIndexParts::KeyFileName(key)));
    }
    for (const auto &file : files)
        files_.insert(Folder() + file.first);
    // Title files left as they are were not made either, but titleSources_ names every block.
    for (auto it = titleSources_.cbegin(); it != titleSources_.cend(); ++it)
        files_.insert(Folder() + it.key());
    // WriteFiles needs the sources that TitleFiles set, and FinalRows needs rebuilt_.
    WriteFiles(run, files);
    final_ = FinalRows();
}

std::optional<quint64> SiteSearchIndex::Now(int id) const
{
    if (!IsListed(id))
        return std::nullopt;
    const auto learnt = learnt_.find(id);
    if (learnt != learnt_.end())
        return learnt->second.digest;
    const auto row = rows_.find(id);
    return row == rows_.end() ? std::nullopt : row->second.stand;
}

IndexedProblem SiteSearchIndex::WordsNow(int id) const
{
    const auto learnt = learnt_.find(id);
    if (learnt != learnt_.end())
        return learnt->second;
    // A problem found in neither place gets no words and digest 0.
    IndexedProblem problem;
    const auto row = rows_.find(id);
    if (row != rows_.end()) {
        problem.words = row->second.words;
        problem.titleWords = row->second.titleWords;
        problem.digest = row->second.stand.value_or(0);
    }
    return problem;
}

IndexedProblems SiteSearchIndex::WordsOf(SiteRun &run, const QVector<int> &present)
{
    // Used twice: to find what to ask the record for, and afterwards to keep only what the record
    // could not supply, which then comes from the texts.
    auto known = [&](int id) {
        if (learnt_.count(id))
            return true;
        const auto row = rows_.find(id);
        return row != rows_.end() && row->second.stand && row->second.hasWords;
    };
    QVector<int> missing;
    for (int id : present)
        if (!known(id))
            missing.append(id);
    if (recordUsable_ && !takenOver_ && !missing.isEmpty()) {
        kb::SiteSearchRecord(*db_).ReadProblems(missing, true, rows_);
        missing.erase(std::remove_if(missing.begin(), missing.end(), known), missing.end());
    }
    FetchMissingWords(run, missing);
    IndexedProblems all;
    for (int id : present)
        all.emplace(id, WordsNow(id));
    return all;
}

// The row changes for Commit, for the candidates only: a value is a row to write, no value a row
// to drop, and an id left out keeps the row it has.
SiteSearchIndex::Rows SiteSearchIndex::FinalRows() const
{
    Rows rows;
    for (int id : candidates_) {
        const auto found = rows_.find(id);
        const kb::SiteSearchProblem *row = found == rows_.end() ? nullptr : &found->second;
        if (IsListed(id)) {
            const IndexedProblem now = WordsNow(id);
            kb::SiteSearchProblem next;
            next.stand = now.digest;
            // Without a rebuild the old basis stays, because the word parts still hold the old
            // words. With basis A and digest B the next run finds the same difference and puts it
            // in the change parts again.
            next.basis = rebuilt_ ? next.stand : (row ? row->basis : std::nullopt);
            next.hasWords = true;
            next.words = now.words;
            next.titleWords = now.titleWords;
            if (takenOver_ || !row || row->stand != next.stand || row->basis != next.basis)
                rows[id] = std::move(next);
        } else if (row && (rebuilt_ || !row->basis)) {
            // The word parts do not hold this problem, so nothing needs to remember it.
            rows[id] = std::nullopt;
        } else if (row && (takenOver_ || row->stand)) {
            // The word parts still hold the problem's words, so its basis is kept without a
            // digest. That tells later runs to go on correcting it until a rebuild. A row already
            // in this state is not written again.
            kb::SiteSearchProblem gone;
            gone.basis = row->basis;
            rows[id] = std::move(gone);
        }
    }
    return rows;
}

IndexFiles SiteSearchIndex::TitleFiles(SiteRun &run, const QVector<int> &present)
{
    titleSources_.clear();
    struct Block {
        int number;
        qsizetype start, end;
    };
    std::vector<Block> blocks;  // those whose source is made from their titles
    QVector<int> untitled;
    // present is sorted, so the problems of one block stand together, and each round takes one
    // whole block.
    for (qsizetype start = 0; start < present.size();) {
        const int number = present.at(start) / SearchIndexParts::kTitleBlock;
        qsizetype end = start;
        while (end < present.size() && present.at(end) / SearchIndexParts::kTitleBlock == number)
            ++end;
        if (KeptTitleBlock(number, present, start, end)) {
            const QString name = QStringLiteral("t-%1.js").arg(number);
            // The old source is carried over, so that the file stays listed and keeps its entry
            // without its titles being read.
            titleSources_.insert(name, placed_.value(name).source);
        } else {
            blocks.push_back(Block{number, start, end});
            for (qsizetype i = start; i < end; ++i)
                if (!listed_.Titled(present.at(i)))
                    untitled.append(present.at(i));
        }
        start = end;
    }
    // Titles are collected over all blocks and fetched in one call, before BlockSource needs them.
    listed_.FetchTitles(run.dbHelp, untitled);

    IndexedProblems wanted;
    for (const Block &block : blocks) {
        const quint64 source = listed_.BlockSource(present, block.start, block.end);
        const QString name = QStringLiteral("t-%1.js").arg(block.number);
        titleSources_.insert(name, source);
        const auto placed = placed_.constFind(name);
        // A block with the same source and its file in place is not made again.
        if (placed == placed_.cend() || placed->source != source || !InPlace(name))
            for (qsizetype i = block.start; i < block.end; ++i)
                wanted.emplace(present.at(i), listed_.TitleEntry(present.at(i)));
    }
    return SearchIndexParts::TitleFiles(wanted, listed_.Applications());
}

bool SiteSearchIndex::KeptTitleBlock(int number, const QVector<int> &present, qsizetype start, qsizetype end) const
{
    const QString name = QStringLiteral("t-%1.js").arg(number);
    const auto placed = placed_.constFind(name);
    // Source 0 is what WriteFiles stores for a file without a known source, so it cannot vouch for
    // a title file.
    if (takenOver_ || placed == placed_.cend() || !placed->source || !InPlace(name))
        return false;
    for (qsizetype i = start; i < end; ++i)
        if (listed_.Titled(present.at(i)))
            return false;
    // A problem deleted, or moved to another application, is on a page made this run; but
    // a deleted one leaves no trace there, so the block's problems are compared as well.
    for (int id = number * SearchIndexParts::kTitleBlock; id < (number + 1) * SearchIndexParts::kTitleBlock; ++id)
        if (HasBit(header_.problems, id) != IsListed(id))
            return false;
    return true;
}

bool SiteSearchIndex::InPlace(const QString &name) const
{
    // A file the record does not know never counts, even when it is on the disk: its content is
    // unknown.
    if (!placed_.contains(name))
        return false;
    // Published: the server keeps it (unless its listing says otherwise), the local copy went.
    if (!target_.isEmpty())
        return !onServer_ || onServer_->contains(name);
    return onDisk_.contains(name);
}

void SiteSearchIndex::WriteFiles(SiteRun &run, const IndexFiles &files)
{
    filesWritten_ = 0;
    bytesWritten_ = 0;
    indexBytes_ = 0;
    pending_.clear();
    const QString folder = htmlDir_ + Folder();
    for (const auto &[name, content] : files) {
        // Counts the files made this run, whether written or not; kept files do not come through
        // here.
        indexBytes_ += content.size();
        const kb::SiteSearchFile file{Digest(content), content.size(), titleSources_.value(name, 0)};
        const auto placed = placed_.constFind(name);
        if (placed != placed_.cend() && placed->digest == file.digest && InPlace(name)) {
            // Same content from another source: the file stays, but its entry is renewed so that
            // the next run can skip making it.
            if (placed->source != file.source)
                pending_.insert(name, file);
            continue;
        }
        // The mark must be on the disk before the first index file changes. Should the run stop
        // before Commit, LoadState finds the mark and forgets what was in place.
        if (!busyMarked_) {
            QDir().mkpath(folder);
            QFile busy(folder + BusyFileName());
            if (!busy.open(QIODevice::WriteOnly))
                throw SiteError(QStringLiteral("Het bestand '%1' van de zoekindex kan niet worden geschreven: %2.")
                                    .arg(busy.fileName(), busy.errorString()));
            busyMarked_ = true;
        }
        run.writes.Write(folder + name, content, onDisk_.contains(name));
        run.runValues.astrUploadFiles.append(Folder() + name);
        pending_.insert(name, file);
        ++filesWritten_;
        bytesWritten_ += content.size();
    }
}

void SiteSearchIndex::Commit()
{
    // Without a WriteIndex there is nothing to remember.
    if (!db_)
        return;
    const QString folder = htmlDir_ + Folder();
    if (recordUsable_) {
        header_.doel = doel_;
        header_.problems = presentBitmap_;
        QMap<QString, std::optional<kb::SiteSearchFile>> files;
        // A part of an older index leaves the server; should it be part of the index again,
        // it must be sent again.
        for (auto it = placed_.cbegin(); it != placed_.cend(); ++it) {
            if (!files_.contains(Folder() + it.key()))
                files.insert(it.key(), std::nullopt);
            else if (replaceFiles_)
                files.insert(it.key(), it.value());
        }
        // Comes after the loop above, so that the entry of a file just written replaces its old
        // one.
        for (auto it = pending_.cbegin(); it != pending_.cend(); ++it)
            files.insert(it.key(), it.value());
        try {
            kb::SiteSearchRecord(*db_).Write(header_, final_, files, takenOver_, replaceFiles_);
        } catch (const dao::DaoError &) {
            return;  // the mark stays: the next run trusts no file in place
        }
        // Goes only after the record has taken over its contents; if the write failed, the next
        // run can take it over again.
        if (takenOver_)
            QFile::remove(folder + StateFileName());
    }
    for (auto it = pending_.cbegin(); it != pending_.cend(); ++it)
        placed_.insert(it.key(), it.value());
    // Last of all, and also for a mark that an earlier run left behind.
    if (busyMarked_ || onDisk_.contains(BusyFileName()))
        QFile::remove(folder + BusyFileName());
}

void SiteSearchIndex::LoadState(SiteRun &run)
{
    db_ = &run.dbHelp;
    kb::SiteSearchRecord record(*db_);
    recordUsable_ = record.Prepare();
    onDisk_.clear();
    PageStore::TidyFolder(htmlDir_ + Folder(), &onDisk_);
    trusted_ = !onDisk_.contains(BusyFileName());
    headerKnown_ = false;
    std::optional<StandFileState> stand;
    if (onDisk_.contains(StateFileName()))
        stand = ReadStandFile(htmlDir_ + Folder() + StateFileName());
    if (stand && recordUsable_) {
        // Kept by an earlier version beside the index: taken over once.
        takenOver_ = true;
        header_.doel = stand->target.isEmpty() ? QStringLiteral("map ") + htmlDir_ : QStringLiteral("ftp ") + stand->target;
        header_.keys = stand->keys;
        header_.problems = QByteArray(kIdRange / 8, '\0');
        // A row without a digest is a problem already gone, known only because the word parts hold
        // it, so it gets no bit.
        for (const auto &[id, problem] : stand->problems)
            if (problem.stand && id >= 0 && id < kIdRange)
                header_.problems[id / 8] = char(quint8(header_.problems.at(id / 8)) | (1 << (id % 8)));
        placed_ = stand->placed;
        rows_ = std::move(stand->problems);
        headerKnown_ = header_.doel == doel_;
    } else if (recordUsable_) {
        if (std::optional<kb::SiteSearchHeader> header = record.ReadHeader()) {
            header_ = std::move(*header);
            headerKnown_ = header_.doel == doel_;
            if (headerKnown_)
                placed_ = record.ReadFiles();
        }
    }
    onServer_.reset();
    bool listedThere = false;  // the publisher lists the folders its record has files in
    for (const QString &name : run.recordedFiles)
        listedThere = listedThere || name.startsWith(Folder());
    // Without a listing of this folder onServer_ stays unset, and InPlace goes by the record
    // alone; an empty set would instead mean that every file is missing.
    if (!target_.isEmpty() && run.serverPages && listedThere) {
        onServer_.emplace();
        for (const QString &name : *run.serverPages)
            if (name.startsWith(Folder()))
                onServer_->insert(name.mid(Folder().size()));
    }
    replaceFiles_ = takenOver_ || !headerKnown_ || !trusted_;
    // With placed_ empty InPlace is false for every name, so the whole index is made and written
    // again. The rows stay, since a problem's words do not depend on where the files go.
    if (!headerKnown_ || !trusted_)
        placed_.clear();
}

void SiteSearchIndex::FetchMissingWords(SiteRun &run, const QVector<int> &missing)
{
    if (missing.isEmpty())
        return;
    const QSet<int> wanted(missing.begin(), missing.end());
    auto take = [&](dao::Recordset &rs) {
        const int id = rs.Value(0).toInt();
        if (wanted.contains(id))
            SetProblemWords(learnt_[id], rs.Value(1).toString(), rs.Value(2).toString(), rs.Value(3).toString());
    };
    // 200 problems take 200 small queries, 201 one pass in which take skips the problems not
    // wanted.
    if (missing.size() > kFetchOneByOne) {
        auto rs = run.dbHelp.OpenRecordset(kb::kSqlProblemTexts);
        for (; !rs->Eof(); rs->MoveNext())
            take(*rs);
        rs->Close();
        return;
    }
    for (int id : missing) {
        auto rs = run.dbHelp.OpenRecordset(kb::kSqlOneProblemTexts, {id});
        // A problem without texts gets no entry in learnt_, so WordsNow falls back on its row, if
        // there is one.
        if (!rs->Eof())
            take(*rs);
        rs->Close();
    }
}
