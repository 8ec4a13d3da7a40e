# The web page, built with Debian's emscripten: the same plain C++ core as the desktop programs,
# the browser view and Web MIDI. One thread (threads would need cross-origin isolation from the
# server); exceptions carry the core's failures, as everywhere.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# The unit tests run under node, which loads emscripten's output only without its own fetch.
set(CMAKE_CROSSCOMPILING_EMULATOR node --no-experimental-fetch)

add_subdirectory(src)

include(CTest)
if(BUILD_TESTING)
    add_subdirectory(tests)
endif()
