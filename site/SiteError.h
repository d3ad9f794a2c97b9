#pragma once
// Why a generation run stopped: the text says what failed and where (a setting's name, a
// page's path with the system's reason, a row of the knowledge base).
#include "platform/AppError.h"

class SiteError : public AppError {
public:
    using AppError::AppError;
};
