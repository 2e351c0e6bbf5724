// An empty trust store for the fuzz targets: chains never hold, but every step before them
// (signature, countersignatures, chain building) runs on the fuzzed input. One thread.
#pragma once

#include "platform/trust/trust_store.h"

const platform::trust::TrustStore& emptyTrustStore();
