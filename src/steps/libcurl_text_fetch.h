// The background queries' GET on the download engine's CLibcurlTool: one tool for every
// call of the returned fetch (as one thread run uses one tool), released with the fetch.
#pragma once

#include "steps/text_fetch.h"

// `logErrors` writes the text of a failed transfer to the log.
TextFetch libcurlTextFetch(bool logErrors);
