// Whether the installed product will show its own notice about an old .NET Framework: the
// version its "NetFrameCheck.db" asks for against the one the registry records. Then the
// product is started without the launch-hint window. Reads files and the registry only; any
// thread (the finish button asks on the window thread).
#pragma once

#include <string>
#include <string_view>

// The NetFrameworkVersion of the file's [Settings] section; empty when the file or the key
// is missing.
std::string requiredNetFrameVersion(const std::string& installDir);

// -1, 0 or 1 as `a` is older, equal or newer than `b`: four dotted parts at most, each read
// as atol reads it, missing parts 0.
int compareVersions(std::string_view a, std::string_view b);

bool WillShowNetFrameCheck(const std::string& installDir);
