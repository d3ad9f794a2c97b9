#pragma once
// The system's reason for a failed file operation, in Dutch words a user understands
// ("er is geen ruimte meer op de schijf"), instead of the C library's English or Qt's
// "Unknown error".
#include <QString>

// The reason for the error number errnoValue (errno after the failed call).
QString SystemReason(int errnoValue);
