/*
 * Hands the message to AppError and keeps contention and fault here.
 */
#include "platform/dao/DaoError.h"

namespace dao {

DaoError::DaoError(const QString &message, bool contention, ServerFault fault)
    : AppError(message), contention_(contention), fault_(fault)
{
}

}  // namespace dao
