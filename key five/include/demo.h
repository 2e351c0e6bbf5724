/* One bare word, with no type, function or macro to use. */
header
