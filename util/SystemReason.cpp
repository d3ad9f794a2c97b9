/*
 * Translates the error number of a failed file operation into a Dutch phrase through one switch,
 * without keeping state. Codes that come to the same thing for a user share a phrase, such as
 * EACCES and EPERM. The phrases have no capital or full stop, so they fit inside a longer
 * sentence.
 */
#include "util/SystemReason.h"

#include <cerrno>
#include <cstring>

QString SystemReason(int errnoValue)
{
    switch (errnoValue) {
    case ENOSPC: return QStringLiteral("er is geen ruimte meer op de schijf");
    // Unlike with ENOSPC, the disk itself may still have room; only this user's quota is used up.
    case EDQUOT: return QStringLiteral("de schijfruimte die voor deze gebruiker is toegestaan is op");
    case EFBIG: return QStringLiteral("het bestand wordt groter dan het systeem toestaat");
    case EACCES:
    case EPERM: return QStringLiteral("geen toestemming");
    case EROFS: return QStringLiteral("de schijf is alleen te lezen");
    case ENOENT: return QStringLiteral("de map of het bestand bestaat niet");
    case ENOTDIR: return QStringLiteral("een deel van het pad is geen map");
    case EISDIR: return QStringLiteral("er staat een map met die naam");
    case EEXIST: return QStringLiteral("er staat al een bestand met die naam");
    case ENAMETOOLONG: return QStringLiteral("de naam is te lang");
    case EIO: return QStringLiteral("de schijf geeft een lees- of schrijffout");
    case EMFILE:
    case ENFILE: return QStringLiteral("er zijn te veel bestanden tegelijk open");
    case EBUSY:
    // ETXTBSY comes up when writing to a program file that is being run.
    case ETXTBSY: return QStringLiteral("het bestand is in gebruik");
    case ELOOP: return QStringLiteral("het pad verwijst in een kring naar zichzelf");
    case ENOMEM: return QStringLiteral("er is niet genoeg geheugen");
    default:
        // Rare enough to leave to the system's own text, with its number for whoever helps.
        return QStringLiteral("systeemfout %1 (%2)").arg(errnoValue).arg(QString::fromLocal8Bit(std::strerror(errnoValue)));
    }
}
