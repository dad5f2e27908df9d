# Third-party libraries. None is linked globally: each library of ours links
# the ones it uses (see CMakeLists.txt), so the build shows who needs what.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(SQLite3 REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
find_library(CLD2_LIBRARY cld2 REQUIRED)
find_package(ZLIB REQUIRED)
# Header-only: Beast and Asio for the speech relay's web socket.
find_package(Boost 1.74 REQUIRED)
if(NOT TARGET CLD2::cld2)
  add_library(CLD2::cld2 UNKNOWN IMPORTED)
  set_target_properties(CLD2::cld2 PROPERTIES IMPORTED_LOCATION ${CLD2_LIBRARY})
endif()
