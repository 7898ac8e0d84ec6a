#pragma once
// Reaches the client's private feedback read, which no game code calls.

#include "online/MainAnalytics.h"

struct MainAnalyticsProbe {
    static void GetData(MainAnalytics& analytics) { analytics.GetData(); }
};
