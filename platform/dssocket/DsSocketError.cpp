/*
 * Keeps the code here and passes the description to AppError.
 */
#include "platform/dssocket/DsSocketError.h"

namespace dssocket {

DsSocketError::DsSocketError(int code, const QString &description)
    : AppError(description), code_(code)
{
}

}  // namespace dssocket
