# The browser build (emcmake): libraries come from the prefix that scripts/build-web fills with
# Debian's source packages compiled by emcc, under the same target names as on the desktop.
set(LODESTONE_WEB_PREFIX "" CACHE PATH "Where scripts/build-web installed the browser libraries")
if(NOT IS_DIRECTORY "${LODESTONE_WEB_PREFIX}/lib")
  message(FATAL_ERROR "LODESTONE_WEB_PREFIX must name the library prefix made by scripts/build-web")
endif()
set(web_inc "${LODESTONE_WEB_PREFIX}/include")
set(web_lib "${LODESTONE_WEB_PREFIX}/lib")

function(lodestone_web_target name)
  cmake_parse_arguments(T "" "" "INCLUDES;LIBS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${T_INCLUDES}"
                                           INTERFACE_LINK_LIBRARIES "${T_LIBS}")
endfunction()

lodestone_web_target(glm::glm INCLUDES ${web_inc})
lodestone_web_target(nlohmann_json::nlohmann_json INCLUDES ${web_inc})
lodestone_web_target(CLI11::CLI11 INCLUDES ${web_inc})
lodestone_web_target(SQLite::SQLite3 INCLUDES ${web_inc} LIBS ${web_lib}/libsqlite3.a)
lodestone_web_target(SDL2::SDL2 INCLUDES ${web_inc}/SDL2 LIBS ${web_lib}/libSDL2.a)
lodestone_web_target(PkgConfig::SDL2_IMAGE INCLUDES ${web_inc}/SDL2 LIBS ${web_lib}/libSDL2_image.a)
lodestone_web_target(PkgConfig::SDL2_MIXER INCLUDES ${web_inc}/SDL2 LIBS ${web_lib}/libSDL2_mixer.a)
lodestone_web_target(PkgConfig::GLES)
lodestone_web_target(Freetype::Freetype INCLUDES ${web_inc}/freetype2 LIBS ${web_lib}/libfreetype.a)
lodestone_web_target(LibXml2::LibXml2 INCLUDES ${web_inc}/libxml2 LIBS ${web_lib}/libxml2.a)
lodestone_web_target(PkgConfig::BULLET INCLUDES ${web_inc}/bullet
  LIBS ${web_lib}/libBulletDynamics.a ${web_lib}/libBulletCollision.a ${web_lib}/libLinearMath.a)
# Downloads use the browser's fetch API there; no libcurl. No feed server thread either: the page
# fetches the bundled feeds from its own origin.
lodestone_web_target(CURL::libcurl)
lodestone_web_target(PkgConfig::HTTPLIB)

# The toolchain's exceptions are off unless asked for at compile and link time. WebAssembly's own
# exceptions (every current browser has them) cost the frames less than emscripten's JavaScript
# ones, which route each call that may throw through JavaScript; -fexceptions is the fallback for
# an older browser. Its clang warns that the only coroutine library its libc++ has is deprecated.
set(LODESTONE_WEB_EXCEPTIONS "-fwasm-exceptions" CACHE STRING
    "How the browser build implements exceptions: -fwasm-exceptions or -fexceptions")
add_compile_options(${LODESTONE_WEB_EXCEPTIONS} -Wno-deprecated-experimental-coroutine)
add_link_options(${LODESTONE_WEB_EXCEPTIONS})

# Turns an executable into the page: lodestone.html, .js, .wasm and .data (fonts).
function(lodestone_web_page target)
  set_target_properties(${target} PROPERTIES SUFFIX ".html")
  set(fonts /usr/share/fonts/truetype/dejavu)
  target_link_options(${target} PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB
    -sMINIFY_HTML=0 -sEXIT_RUNTIME=0 -sFETCH=1 -lidbfs.js
    # SDL's Web Audio code calls these page helpers; emscripten's own SDL port would pull them in.
    # (named in a file: their names start with '$', which the build's shell would expand).
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/src/platform/app/web/page_helpers.json"
    "--shell-file=${CMAKE_SOURCE_DIR}/src/platform/app/web/shell.html"
    "--pre-js=${CMAKE_SOURCE_DIR}/src/platform/app/web/pre.js"
    "--preload-file=${fonts}/DejaVuSans.ttf@${fonts}/DejaVuSans.ttf"
    "--preload-file=${fonts}/DejaVuSans-Bold.ttf@${fonts}/DejaVuSans-Bold.ttf")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    "${CMAKE_SOURCE_DIR}/src/platform/app/web/shell.html;${CMAKE_SOURCE_DIR}/src/platform/app/web/pre.js")
endfunction()
