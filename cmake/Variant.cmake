# The values that make one variant of the installer: they are written into the packed
# configure.xml (skin/configure/configure.xml.in). Defaults are the Wayloft installer's own;
# `make dist DOWNLOADER_ID=512 SITE_ID=401 ...` builds another variant into its own folders.
set(WAYLOFT_DOWNLOADER_ID "327" CACHE STRING "Downloader id: the update server's SoftWareID for this installer")
set(WAYLOFT_SOFTWARE_ID "0" CACHE STRING "Software id of the product (the update server's answer replaces it)")
set(WAYLOFT_SITE_ID "336" CACHE STRING "Site id: where the installer is offered; picks the update server and the analytics site")
set(WAYLOFT_LANGUAGE_ID "1033" CACHE STRING "Language id the installer starts in when the system's is not offered")
set(WAYLOFT_PRODUCT_SIZE "" CACHE STRING "Space the product needs, as the settings page shows it (e.g. 320 MB)")
set(WAYLOFT_PRODUCT_URL "" CACHE STRING "Product page the launch opens in every language without a page of its own")

foreach(id IN ITEMS WAYLOFT_DOWNLOADER_ID WAYLOFT_SOFTWARE_ID WAYLOFT_SITE_ID WAYLOFT_LANGUAGE_ID)
  if(NOT "${${id}}" MATCHES "^[0-9]+$")
    message(FATAL_ERROR "${id} must be a decimal number, not '${${id}}'")
  endif()
endforeach()
# Both are written into XML attributes: nothing that would end one or start markup.
if(NOT "${WAYLOFT_PRODUCT_SIZE}" MATCHES "^[^\"<>&]*$")
  message(FATAL_ERROR "WAYLOFT_PRODUCT_SIZE must not hold quotes, <, > or &")
endif()
if(NOT "${WAYLOFT_PRODUCT_URL}" STREQUAL "" AND NOT "${WAYLOFT_PRODUCT_URL}" MATCHES "^https?://[^\"<>&' ]+$")
  message(FATAL_ERROR "WAYLOFT_PRODUCT_URL must be an http(s) URL without quotes, <, > or &")
endif()
