// The program's message for a failure with its reason on a second line (WithReason, kept with the
// result type it is made for).
#pragma once

#include "core/platform/Result.h"
