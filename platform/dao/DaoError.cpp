#include "platform/dao/DaoError.h"

namespace dao {

DaoError::DaoError(const QString &message, bool contention)
    : std::runtime_error(message.toStdString()), message_(message), contention_(contention)
{
}

}  // namespace dao
