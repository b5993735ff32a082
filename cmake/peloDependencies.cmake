# The libraries the component links, each found with pkg-config as PkgConfig::PELO_<NAME>.
# The build includes this file, and so does the peloConfig.cmake of an installed pelo, so
# that a host finds them as the build did, under the names the library's target links.

# Those whose headers the public headers include, which every host needs.
set(PELO_PUBLIC_DEPENDENCIES PIXMAN)
# Those only the library's own code calls, which a host links only with the static library.
set(PELO_PRIVATE_DEPENDENCIES PCRE2 LIBMD ICU)

set(PELO_MODULES_PIXMAN pixman-1)          # region set operations on 16-bit coordinates, QuickDraw's range
set(PELO_MODULES_PCRE2 libpcre2-8)         # regular expressions
set(PELO_MODULES_LIBMD libmd)              # MD5
set(PELO_MODULES_ICU icu-i18n icu-uc)      # calendars, time zones and the user's date and time conventions

# Finds every dependency in the list named LIST not found yet; the other arguments
# (REQUIRED, QUIET) go to pkg_check_modules. PELO_DEPENDENCY_MISSING names the modules of
# the first one missing.
macro(pelo_find_dependencies list)
  unset(PELO_DEPENDENCY_MISSING)
  foreach(pelo_name IN LISTS ${list})
    if(NOT TARGET PkgConfig::PELO_${pelo_name})
      pkg_check_modules(PELO_${pelo_name} ${ARGN} IMPORTED_TARGET ${PELO_MODULES_${pelo_name}})
      if(NOT PELO_${pelo_name}_FOUND AND NOT DEFINED PELO_DEPENDENCY_MISSING)
        set(PELO_DEPENDENCY_MISSING "${PELO_MODULES_${pelo_name}}")
      endif()
    endif()
  endforeach()
endmacro()
