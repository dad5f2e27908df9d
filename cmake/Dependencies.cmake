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

add_library(velmoran_deps INTERFACE)
target_link_libraries(velmoran_deps INTERFACE
  Threads::Threads nlohmann_json::nlohmann_json ICU::uc ICU::i18n ICU::data
  CURL::libcurl OpenSSL::SSL OpenSSL::Crypto SQLite::SQLite3 PkgConfig::SNDFILE
  ${CLD2_LIBRARY} ZLIB::ZLIB)
