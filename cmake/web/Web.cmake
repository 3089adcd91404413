# The browser build (emscripten): what the native build finds on the system comes here from the
# libraries scripts/build-web built with emscripten from Debian's source packages
# (DRIVESIM_WEB_DEPS/prefix), and from the header-only libraries Debian installs, linked into
# DRIVESIM_WEB_DEPS/prefix/host-include one folder at a time (never all of /usr/include, whose C
# headers are the machine's, not emscripten's).
if(NOT DRIVESIM_WEB_DEPS)
  set(DRIVESIM_WEB_DEPS "$ENV{DRIVESIM_WEB_DEPS}")
endif()
if(NOT DRIVESIM_WEB_DEPS)
  set(DRIVESIM_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps")
endif()
set(DRIVESIM_WEB_PREFIX "${DRIVESIM_WEB_DEPS}/prefix")
if(NOT EXISTS "${DRIVESIM_WEB_PREFIX}/lib/libSDL2.a" OR NOT EXISTS "${DRIVESIM_WEB_PREFIX}/lib/libBulletDynamics.a")
  message(FATAL_ERROR "the web libraries are not in ${DRIVESIM_WEB_PREFIX}: run scripts/build-web --deps")
endif()

# Threads: the stores' writer, the loading and the object store's workers run on Web Workers.
add_compile_options(-pthread)
add_link_options(-pthread)
set(THREADS_PREFER_PTHREAD_FLAG ON)
if(NOT TARGET Threads::Threads)
  add_library(Threads::Threads INTERFACE IMPORTED)
endif()

set(host_include "${DRIVESIM_WEB_PREFIX}/host-include")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${host_include}")
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE "${host_include}")
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE "${host_include}")

add_library(SDL2::SDL2 STATIC IMPORTED)
set_target_properties(SDL2::SDL2 PROPERTIES IMPORTED_LOCATION "${DRIVESIM_WEB_PREFIX}/lib/libSDL2.a")
target_include_directories(SDL2::SDL2 SYSTEM INTERFACE "${DRIVESIM_WEB_PREFIX}/include/SDL2")

# The variables Debian's Bullet config gives the physics package.
set(BULLET_ROOT_DIR "${DRIVESIM_WEB_PREFIX}")
set(BULLET_INCLUDE_DIR "include/bullet")
set(BULLET_LIBRARY_DIRS "lib")
set(BULLET_DEFINITIONS "")

add_library(drivesim_web_mbedcrypto STATIC IMPORTED)
set_target_properties(drivesim_web_mbedcrypto PROPERTIES IMPORTED_LOCATION "${DRIVESIM_WEB_PREFIX}/lib/libmbedcrypto.a")
target_include_directories(drivesim_web_mbedcrypto SYSTEM INTERFACE "${DRIVESIM_WEB_PREFIX}/include")

# stb: Debian ships it compiled for the machine; the browser build compiles its own copy.
add_library(drivesim_web_stb STATIC "${CMAKE_SOURCE_DIR}/cmake/web/stb.c")
target_include_directories(drivesim_web_stb SYSTEM PUBLIC "${host_include}")
set(DRIVESIM_STB_LIBRARY drivesim_web_stb)
set(DRIVESIM_STB_IMAGE_LIBRARY drivesim_web_stb)

# The content and the fonts are packed into one file the page downloads at start-up, at the
# paths the native build reads them from.
set(DRIVESIM_CONTENT_DIR "/content")
set(BULLET_INCLUDE_DIRS "include/bullet")
set(BULLET_LIBRARIES BulletDynamics BulletCollision LinearMath)
link_directories("${DRIVESIM_WEB_PREFIX}/lib")

# The game throws and catches (the JSON reader, the stores): exceptions are on in every object.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
add_compile_definitions(DRIVESIM_GLES)
# The C++20 library headers this emscripten's libc++ lacks (cmake/web/include/).
include_directories(SYSTEM "${CMAKE_SOURCE_DIR}/cmake/web/include")
add_compile_options(-Wno-deprecated-experimental-coroutine)
# Coroutines hand over to the next one with a tail call (symmetric transfer): WebAssembly's
# tail calls, in Chromium since 112, Firefox since 121, Safari since 18.2.
add_compile_options(-mtail-call)
add_link_options(-mtail-call)
