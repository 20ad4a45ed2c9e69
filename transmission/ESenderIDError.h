#pragma once

#include "shared/AppError.h"

// The stored record's sender id is not the configured one: the record is not sent.
class ESenderIDError : public AppError {
public:
    using AppError::AppError;
};
