#include "platform/dao/DaoError.h"

namespace dao {

DaoError::DaoError(const QString &message, bool contention)
    : AppError(message), contention_(contention)
{
}

}  // namespace dao
