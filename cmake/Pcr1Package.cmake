# Installation and the Debian packages (CPack):
#   pcr1                    the plug-in, the host shell and the plant's tools, /etc/pcr1/pcr1.ini
#   pcr1-ferramentas-teste  the stand-ins a plant does not need (fake service, fake printer, reader)
# A tool joins with one line in its own CMakeLists.txt:
#   pcr1_install_tool(<target>)          or   pcr1_install_tool(<target> TEST)
# which installs it in /usr/bin and its man page, made from its --help, in /usr/share/man/man1.

# The architecture's library folder (Debian: lib/x86_64-linux-gnu), where pcr1-host looks too.
if(CMAKE_LIBRARY_ARCHITECTURE)
    set(PCR1_PLUGIN_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/pcr1)
else()
    set(PCR1_PLUGIN_DIR lib/pcr1)
endif()
set(PCR1_MAN_DIR ${CMAKE_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${PCR1_MAN_DIR})
add_custom_target(pcr1_man_pages ALL)
# What the packages hold, without the tests and benchmarks that `package` (all) also builds:
# scripts/package builds this and runs cpack.
add_custom_target(pcr1_package_contents)
add_dependencies(pcr1_package_contents pcr1_man_pages)

function(pcr1_install_tool target)
    cmake_parse_arguments(T "TEST" "" "" ${ARGN})
    set(component estacao)
    if(T_TEST)
        set(component teste)
    endif()
    target_link_libraries(${target} PRIVATE pcr1_version)
    install(TARGETS ${target} RUNTIME DESTINATION bin COMPONENT ${component})
    add_dependencies(pcr1_package_contents ${target})
    set(page ${PCR1_MAN_DIR}/${target}.1.gz)
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:${target}> -DNAME=${target}
                -DVERSION=${PROJECT_VERSION} -DOUT=${page} -P ${CMAKE_SOURCE_DIR}/cmake/Pcr1ManPage.cmake
        DEPENDS ${target} ${CMAKE_SOURCE_DIR}/cmake/Pcr1ManPage.cmake
        COMMENT "man page of ${target}" VERBATIM)
    add_custom_target(${target}_man DEPENDS ${page})
    add_dependencies(pcr1_man_pages ${target}_man)
    install(FILES ${page} DESTINATION share/man/man1 COMPONENT ${component})
endfunction()

function(pcr1_install_package_files)
    install(TARGETS pcr1 LIBRARY DESTINATION ${PCR1_PLUGIN_DIR} COMPONENT estacao NAMELINK_SKIP)
    add_dependencies(pcr1_package_contents pcr1)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/pcr1.ini DESTINATION /etc/pcr1 COMPONENT estacao)
    # Each package's own copyright and Debian change log; the plant's documentation with the
    # README's pictures where its links expect them.
    foreach(pkg pcr1 pcr1-ferramentas-teste)
        set(component estacao)
        if(pkg STREQUAL pcr1-ferramentas-teste)
            set(component teste)
        endif()
        set(changelog ${CMAKE_BINARY_DIR}/packaging/${pkg}/changelog)
        string(TIMESTAMP when "%a, %d %b %Y %H:%M:%S +0000" UTC)
        if(DEFINED ENV{SOURCE_DATE_EPOCH})
            set(when "Thu, 01 Jan 1970 00:00:00 +0000")
        endif()
        file(WRITE ${changelog}
            "${pkg} (${PROJECT_VERSION}) stable; urgency=medium\n\n"
            "  * Versão ${PROJECT_VERSION}; as mudanças estão em /usr/share/doc/pcr1/CHANGELOG.md.\n\n"
            " -- ${PCR1_MAINTAINER}  ${when}\n")
        add_custom_command(OUTPUT ${changelog}.gz
            COMMAND gzip -9nkf ${changelog} DEPENDS ${CMAKE_SOURCE_DIR}/CMakeLists.txt VERBATIM)
        add_custom_target(${pkg}_changelog ALL DEPENDS ${changelog}.gz)
        add_dependencies(pcr1_package_contents ${pkg}_changelog)
        install(FILES ${changelog}.gz ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/${pkg}
            COMPONENT ${component})
    endforeach()
    install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/CHANGELOG.md
        DESTINATION share/doc/pcr1 COMPONENT estacao)
    install(FILES ${CMAKE_SOURCE_DIR}/docs/first-run.txt ${CMAKE_SOURCE_DIR}/docs/scripted-mode.md
        ${CMAKE_SOURCE_DIR}/docs/station.png DESTINATION share/doc/pcr1/docs COMPONENT estacao)
    install(FILES ${CMAKE_SOURCE_DIR}/tests/labels/golden/demo-modelo-300dpi.png
        DESTINATION share/doc/pcr1/tests/labels/golden COMPONENT estacao)
endfunction()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pcr1)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "${PCR1_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL estacao teste)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_ESTACAO_PACKAGE_NAME pcr1)
set(CPACK_DEBIAN_TESTE_PACKAGE_NAME pcr1-ferramentas-teste)
set(CPACK_DEBIAN_ESTACAO_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_TESTE_PACKAGE_SECTION misc)
# Loaded at run time, so shlibdeps cannot see them: the Qt SQL drivers, Qt's Portuguese
# translations, the CUPS client for the printer queues.
set(CPACK_DEBIAN_ESTACAO_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, qt6-translations-l10n, cups-client, libqt6network6, ca-certificates")
set(CPACK_DEBIAN_ESTACAO_PACKAGE_RECOMMENDS "libqt6sql6-psql")
set(CPACK_DEBIAN_ESTACAO_PACKAGE_SUGGESTS "alsa-utils, cups")
set(CPACK_DEBIAN_TESTE_PACKAGE_DEPENDS "pcr1 (= ${PROJECT_VERSION})")
# One string each: the first line is the synopsis.
set(CPACK_COMPONENT_ESTACAO_DESCRIPTION "estação do ponto de controle da rastreabilidade #1
O plug-in libpcr1.so que o sistema da planta carrega no primeiro ponto
de controle da rastreabilidade da linha de abate de bovinos, a janela
de teste pcr1-host, as ferramentas pcr1-sql, pcr1-demo-db,
pcr1-label-preview e pcr1-diagnostico, e um pcr1.ini de exemplo.")
set(CPACK_COMPONENT_TESTE_DESCRIPTION "substitutos de teste da estação do ponto de controle #1
O serviço EcoTrace de teste (pcr1-fake-ecotrace), a impressora ZPL de
teste (pcr1-fake-printer) e o simulador de leitor serial
(pcr1-reader-sim), para ensaios e demonstrações; uma estação da planta
não precisa deles.")
set(CPACK_DEBIAN_ESTACAO_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_ESTACAO_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
