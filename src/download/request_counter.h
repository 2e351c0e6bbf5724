// The "RequestTooMuchTimes" counter of the registry: how often a CDN needed too many
// requests. Kept under the product's uninstall key in the 32-bit machine view. Any thread;
// the raise is atomic across processes.
#pragma once

#include <string>

inline constexpr const char* kRequestTooMuchTimesValue = "RequestTooMuchTimes";

// True when the counter of the product reads 4 or more.
bool isForbidCDN(const std::string& softwareName);
// Raises the counter by one: one character of code 48 + the new value, so the tenth raise
// writes ":", which reads as 0. True when the value was written.
bool addRequestTooMuchTimes(const std::string& softwareName);
