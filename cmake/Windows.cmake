# The Windows build: no toolkit, only the system's own libraries, linked statically so that the
# programs need no DLL beside them.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
add_link_options(-static -static-libgcc -static-libstdc++)
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# Every program and test runs under wine here, in the build's own wine prefix.
if(CMAKE_CROSSCOMPILING)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${PROJECT_SOURCE_DIR}/tests/support/wine/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
endif()

add_subdirectory(src)
# The installer and the zip of both programs.
add_subdirectory(data/windows)

include(CTest)
if(BUILD_TESTING)
    add_subdirectory(tests)
endif()
