#pragma once
// The daily challenge's day number: the day of the year (1 to 366) of the UTC clock
// shifted back 7 hours, so every device turns to the next challenge at 07:00 UTC.

#include "host/clock.h"

int DayNoFromUtc(host::TimePoint utcNow);
