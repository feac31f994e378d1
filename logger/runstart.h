// Where a run really entered the oven: the loggers start recording some time
// before the product goes in, so sample times are counted from the sample
// this estimate gives.
#pragma once

#include <cstdint>

class CProfileDocument;

// The estimated oven start, counted from the first recorded sample: for each
// enabled probe that is no air probe, from its rise through 60 degrees: a
// sharp step within the first minute, else the last minute before the rise
// that climbs at most 2 degrees a minute. The smallest estimate wins; with
// none, the profile's oven start as it was. The profile is left as found.
uint32_t FindRunStart(CProfileDocument& profile);
