/*
 * Maps each cookie error to the fixed text that reports it, with empty text for no error.
 */
#include "objects/cookie_store.h"

#include "objects/pelo_object.h"

namespace pelo {

std::string_view CookieErrorText(CookieError error) {
  switch (error) {
    case CookieError::kNone: return {};
    case CookieError::kBadCookies: return "Bad Cookies";
    case CookieError::kNotEnoughMemory: return kNotEnoughMemory;
    case CookieError::kFileBusy: return "Cookie file busy";
    case CookieError::kFileUnreadable: return "Cookie file unreadable";
    case CookieError::kFileUnwritable: return "Cookie file not written";
  }
  // Reached only by a value that is none of the enumerators.
  return {};
}

}  // namespace pelo
