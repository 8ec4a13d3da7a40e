# The Windows build: no toolkit, only the system's own libraries, linked statically so that the
# programs need no DLL beside them.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
add_link_options(-static -static-libgcc -static-libstdc++)
# Each function and datum in a section of its own, so that the linker can leave out what is never
# reached (little: its script keeps every function that has unwind entries, see the README);
# with line tables (-g) for the debug files that the package keeps apart from the stripped programs.
add_compile_options(-ffunction-sections -fdata-sections -g)
add_link_options(-Wl,--gc-sections)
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
# The floor program of the Windows benchmarks (bench/windows.sh).
add_subdirectory(bench/win32)

include(CTest)
if(BUILD_TESTING)
    add_subdirectory(tests)
endif()
