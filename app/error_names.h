#pragma once
#include "platform/result.h"

// The symbolic name of a result code for the log, or "Unknown".
const char* result_name(hresult result);
