/*
 * Recovers a report number from an exception caught as std::exception: the casts test its dynamic
 * type, so a thrown 3021 stays 3021 instead of becoming 5.
 */
#include "util/AlgemeenError.h"

#include "platform/dao/DaoError.h"

AlgemeenError::AlgemeenError(qint32 number, const QString &message)
    : AppError(message), number_(number)
{
}

AlgemeenError AlgemeenError::From(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const AlgemeenError *>(&error))
        return *own;
    if (const auto *engine = dynamic_cast<const dao::DaoError *>(&error))
        return AlgemeenError(DatabaseEngine, engine->Message());
    return AlgemeenError(InvalidCall, QString::fromLocal8Bit(error.what()));
}
