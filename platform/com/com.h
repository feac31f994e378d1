// The component layer in one include: interfaces and ComPtr (unknown.h),
// module exports (server.h), Variant, SafeArray and strings (variant.h),
// dates (date.h), the task allocator (taskmem.h) and creation through the
// class registry (classregistry.h).
#pragma once

#include "platform/com/classregistry.h"
#include "platform/com/date.h"
#include "platform/com/guid.h"
#include "platform/com/taskmem.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
