#pragma once

#include "shared/AppError.h"

// A database call failed while a record was read for sending or an answer was stored.
class PurchaseRecordDbError : public AppError {
public:
    using AppError::AppError;
};
