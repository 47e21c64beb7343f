# Third-party libraries, found once for every folder.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(EXPAT REQUIRED)
find_package(Boost REQUIRED COMPONENTS regex)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(LibXml2 REQUIRED)

pkg_check_modules(ACE REQUIRED IMPORTED_TARGET ACE)
pkg_check_modules(ACE_SSL REQUIRED IMPORTED_TARGET ACE_SSL)
pkg_check_modules(STROPHE REQUIRED IMPORTED_TARGET libstrophe)

include(GoogleTest)
