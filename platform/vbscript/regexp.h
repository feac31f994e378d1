// The language's built-in RegExp object (New RegExp): Pattern, Global,
// IgnoreCase, Multiline, Test, Execute and Replace, with the match collection
// Execute returns.
#pragma once

#include "platform/vbscript/value.h"

#include <memory>

namespace qrv::vbs {

std::shared_ptr<Object> makeRegExp();

}  // namespace qrv::vbs
