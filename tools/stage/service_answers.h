// The answers of each service the stage plays, from the catalog and the request: the
// update server, the download host, the collectors, the log server and geolocation.
// Called on a connection's worker thread; reads the thread-safe state only.
#pragma once

#include <httplib.h>

#include "stage/reply.h"
#include "stage/stage_state.h"

namespace stage {

Reply serviceReply(const StageState& state, const ListenerInfo& listener, Service service,
                   const httplib::Request& request);

// The answer of the download host: a redirect, a download page or a file.
Reply downloadHostReply(const StageState& state, const ListenerInfo& listener, const httplib::Request& request);

}  // namespace stage
