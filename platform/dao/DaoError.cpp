#include "platform/dao/DaoError.h"

namespace dao {

DaoError::DaoError(const QString &message)
    : std::runtime_error(message.toStdString()), message_(message)
{
}

}  // namespace dao
