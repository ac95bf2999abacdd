# The two ways Brimvale for Windows reaches a player, made by `cpack` in the build folder:
#   Brimvale-<version>-win64.zip        the program, README.txt and LICENSE.txt, to unzip anywhere
#   Brimvale-<version>-win64-setup.exe  the same files installed for the current user, with a
#                                       Start menu shortcut and an entry in Settings > Apps
# Included from the top CMakeLists.txt once the package's name, maker and version are set.

install(TARGETS brimvale RUNTIME DESTINATION .)
# For players: what the program does, where the backups are, how to uninstall it; and its terms
# in plain words.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/README.txt ${CMAKE_CURRENT_LIST_DIR}/LICENSE.txt
        DESTINATION .)

set(CPACK_GENERATOR "ZIP;NSIS")
set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-win64")
# The zip holds the three files themselves, no folder around them.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# The installer's file name ends in -setup (set per generator, when cpack runs).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PerGenerator.cmake)

# The installer: our own NSIS.template.in, made from CMake's for a per-user install.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_NSIS_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_NSIS_DISPLAY_NAME ${PROJECT_NAME})
# %LOCALAPPDATA%\Programs\Brimvale, where installers for one user put programs.
set(CPACK_NSIS_INSTALL_ROOT "$LOCALAPPDATA\\\\Programs")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${PROJECT_NAME})
# The entry's key under HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall: one for every
# version, so that a newer one replaces the older one's.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ${PROJECT_NAME})
set(CPACK_NSIS_INSTALLED_ICON_NAME brimvale.exe)
set(CPACK_NSIS_MUI_ICON ${CMAKE_SOURCE_DIR}/resources/icon.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_SOURCE_DIR}/resources/icon.ico)
# Brimvale comes with no licence to agree to (LICENSE.txt): the installer has no licence page.
set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)
set(CPACK_NSIS_URL_INFO_ABOUT ${BRIMVALE_HOMEPAGE})
set(CPACK_NSIS_CONTACT ${CPACK_PACKAGE_CONTACT})
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# A warning of makensis fails the build.
set(CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS -WX)
# What the installer's version resource says it is.
set(CPACK_NSIS_FILE_DESCRIPTION "${PROJECT_NAME} setup")

include(CPack)
