/*
 * Gathers the version macros into one value for callers.
 */
#include "pelo/version.h"

namespace pelo {

LibraryVersion Version() { return {PELO_VERSION_MAJOR, PELO_VERSION_MINOR, PELO_VERSION_PATCH, PELO_VERSION_STRING}; }

}  // namespace pelo
