file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/zavezudoz bin/dodoraz share/applications/dodoraz.desktop
             share/icons/hicolor/scalable/apps/dodoraz.svg share/icons/hicolor/48x48/apps/dodoraz.png
             share/metainfo/io.github.dodoraz.dodoraz.metainfo.xml
             share/man/man1/zavezudoz.1.gz share/man/man1/dodoraz.1.gz)
    if(NOT EXISTS "${PREFIX}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
file(READ "${PREFIX}/share/applications/dodoraz.desktop" entry)
if(NOT entry MATCHES "\nExec=zavezudoz\n" OR NOT entry MATCHES "\nIcon=dodoraz\n")
    message(FATAL_ERROR "desktop entry does not start the window program with its icon")
endif()
execute_process(COMMAND "${PREFIX}/bin/dodoraz" show RESULT_VARIABLE result OUTPUT_VARIABLE out)
if(NOT result EQUAL 0 OR NOT out MATCHES "^F0 00 21 7F 12 00 ")
    message(FATAL_ERROR "the installed dodoraz does not run: ${result} ${out}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
