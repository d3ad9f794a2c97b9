/*
 * Reads a binary state file back all or nothing: a file that cannot be opened, carries another
 * magic or version, or breaks off early gives std::nullopt. The fields must be read in the order
 * below, and the basis values, held in a map of their own, are merged into the problems last.
 */
#include "site/SiteSearchStandFile.h"

#include <QDataStream>
#include <QFile>

namespace {

constexpr quint32 kStateMagic = 0x51454e5a;  // "QENZ"
constexpr quint32 kStateVersion = 2;

}  // namespace

std::optional<StandFileState> ReadStandFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QDataStream in(&file);
    // Fixes the layout of the streamed strings and maps, whichever newer Qt reads them.
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint32 version = 0;
    in >> magic >> version;
    if (magic != kStateMagic || version != kStateVersion)
        return std::nullopt;
    StandFileState state;
    QMap<int, quint64> base;
    quint32 placedCount = 0;
    quint32 problemCount = 0;
    in >> state.target >> state.keys >> base >> placedCount;
    // The status test ends the loop at the first failed read, however large a damaged count is.
    for (quint32 i = 0; i < placedCount && in.status() == QDataStream::Ok; ++i) {
        QString name;
        kb::SiteSearchFile placed;
        in >> name >> placed.digest >> placed.size;
        state.placed.insert(name, placed);
    }
    in >> problemCount;
    for (quint32 i = 0; i < problemCount && in.status() == QDataStream::Ok; ++i) {
        qint32 id = 0;
        quint64 digest = 0;
        QString title;
        qint32 applicatieId = 0;
        kb::SiteSearchProblem problem;
        in >> id >> digest >> problem.words >> problem.titleWords >> title >> applicatieId;
        problem.stand = digest;
        problem.hasWords = true;
        state.problems[id] = std::move(problem);
    }
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    // An id without a record above gets an entry here too.
    for (auto it = base.cbegin(); it != base.cend(); ++it)
        state.problems[it.key()].basis = it.value();
    return state;
}
