#include "platform/dssocket/DsSocketError.h"

namespace dssocket {

DsSocketError::DsSocketError(int code, const QString &description)
    : std::runtime_error(description.toStdString()), code_(code), description_(description)
{
}

}  // namespace dssocket
