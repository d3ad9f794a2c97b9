#pragma once
// A failure of the utility class's operations, with the number and message that
// Errhandling reports. Operations that pass their failures on throw this.
#include "platform/AppError.h"

#include <QString>
#include <exception>

class AlgemeenError : public AppError {
public:
    // The numbers the class uses; callers may compare with them.
    enum Number : qint32 {
        InvalidCall = 5,       // an argument or state the operation cannot work with
        Overflow = 6,          // a value beyond the range it must fit in
        NoObject = 91,         // no active window, no database, no such window
        DatabaseEngine = 3000, // any failure of the database engine
        NoCurrentRow = 3021,   // the looked-up row is not there
        NoSuchTable = 3078,    // the named table is not a table of the database
        Cancelled = 32755      // the user cancelled a dialog that counts cancelling as a failure
    };

    AlgemeenError(qint32 number, const QString &message);
    qint32 Number() const { return number_; }

    // Any caught exception as the failure Errhandling reports: an AlgemeenError as it is,
    // a database engine error as DatabaseEngine with its message, anything else with its what().
    static AlgemeenError From(const std::exception &error);

private:
    qint32 number_;
};
