#pragma once
// The program's utility class: the log file and pause of ClassAlgemeenCore, with the
// error report, the development notice, the user check and usage log, and the window
// operations.
#include "util/ClassAlgemeenCore.h"

class ClassAlgemeen : public ClassAlgemeenCore {
public:
    using ClassAlgemeenCore::ClassAlgemeenCore;
};
