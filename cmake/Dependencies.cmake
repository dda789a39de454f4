# The Debian packages every target links against, in two forms:
# qv_deps_dynamic for libraries and tests (fast links), and the static form
# used by the shipped executables when QV_STATIC_DEPS is on (a CGI process
# starts per request, and dynamic loading of these libraries dominates start-up).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

# Compile-time view only: libraries see the headers, the final link chooses
# the static or the shared form.
add_library(qv_deps_headers INTERFACE)
target_include_directories(qv_deps_headers INTERFACE
  ${SQLITE3_INCLUDE_DIRS} ${ICU_INCLUDE_DIRS} ${LIBXML2_INCLUDE_DIRS} ${MINIZIP_INCLUDE_DIRS}
  ${OPENSSL_INCLUDE_DIR} ${ZLIB_INCLUDE_DIRS})

add_library(qv_deps_dynamic INTERFACE)
target_link_libraries(qv_deps_dynamic INTERFACE
  PkgConfig::SQLITE3 PkgConfig::ICU PkgConfig::LIBXML2 PkgConfig::MINIZIP
  OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})

function(qv_static_library out name)
  find_library(_path NAMES lib${name}.a NO_CACHE)
  if(NOT _path)
    message(FATAL_ERROR "static library lib${name}.a not found")
  endif()
  set(${out} ${_path} PARENT_SCOPE)
endfunction()

if(QV_STATIC_DEPS)
  set(_static "")
  foreach(name minizip xml2 sqlite3 icui18n icuuc icudata ssl crypto z lzma)
    qv_static_library(_lib ${name})
    list(APPEND _static ${_lib})
  endforeach()
  add_library(qv_deps_static INTERFACE)
  target_include_directories(qv_deps_static INTERFACE ${ICU_INCLUDE_DIRS} ${LIBXML2_INCLUDE_DIRS})
  target_link_libraries(qv_deps_static INTERFACE
    -Wl,--start-group ${_static} -Wl,--end-group Threads::Threads m ${CMAKE_DL_LIBS})
endif()
