# Third-party libraries, all from Debian packages (see docs/dependencies.md).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(benchmark QUIET)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)

# Header-only libraries; SYSTEM so their warnings are not ours.
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
add_library(velmont_rapidjson INTERFACE)
target_include_directories(velmont_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIR})
target_compile_definitions(velmont_rapidjson INTERFACE RAPIDJSON_HAS_STDSTRING=1)

find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
add_library(velmont_httplib INTERFACE)
target_include_directories(velmont_httplib SYSTEM INTERFACE ${HTTPLIB_INCLUDE_DIR})
target_compile_definitions(velmont_httplib INTERFACE CPPHTTPLIB_OPENSSL_SUPPORT)
# Debian builds cpp-httplib's definitions into a shared library beside the header.
find_library(HTTPLIB_LIBRARY NAMES cpp-httplib REQUIRED)
target_link_libraries(velmont_httplib INTERFACE ${HTTPLIB_LIBRARY} OpenSSL::SSL OpenSSL::Crypto Threads::Threads)

# Boost.Beast and Boost.Asio (header-only, libboost-dev): the reference
# server's HTTP front (docs/server.md).
find_path(BOOST_BEAST_INCLUDE_DIR boost/beast/http.hpp REQUIRED)
add_library(velmont_beast INTERFACE)
target_include_directories(velmont_beast SYSTEM INTERFACE ${BOOST_BEAST_INCLUDE_DIR})
target_compile_definitions(velmont_beast INTERFACE BOOST_ASIO_NO_DEPRECATED BOOST_BEAST_NO_DEPRECATED)
target_link_libraries(velmont_beast INTERFACE Threads::Threads)
