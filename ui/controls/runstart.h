// Where the oven run of a profile really starts: a datalogger usually starts
// recording some time before the product enters the oven. The estimate is
// taken from the temperature probes' readings and counts from the first
// recorded sample.
#pragma once

#include <cstdint>

class CProfileDocument;

// The earliest sample over the enabled, non-air probes at which the run
// starts; the profile's oven start as it was when no probe gives an
// estimate (no probe layout, no probe rising through 60 °C, ...). The
// profile is left as it was found, its modified mark included.
uint32_t FindRunStart(CProfileDocument& profile);
