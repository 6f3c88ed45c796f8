# `cmake --install <build> --prefix P` lays the program out as:
#   P/lib/voxmira/voxmira, P/lib/voxmira/Languages/, P/lib/voxmira/license.txt
#       the program keeps its own folder, so the files it looks for beside itself are there;
#   P/bin/voxmira
#       a relative symbolic link to it, for the PATH (the program resolves its real path, so it
#       finds its folder through the link, and the prefix can be moved or staged with DESTDIR);
#   P/share/applications/<id>.desktop, P/share/icons/hicolor/scalable/apps/<id>.svg,
#   P/share/metainfo/<id>.metainfo.xml
#       the desktop's menu entry, icon and software-centre description.
include(GNUInstallDirs)

set(VOXMIRA_APP_ID "com.mirtane.Voxmira" CACHE STRING "Reverse-DNS identifier of the desktop entry and metadata")
set(VOXMIRA_INSTALL_APPDIR "lib/voxmira" CACHE STRING "Folder, relative to the prefix, of the executable and its files")

set(_packaging ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/resources/linux/voxmira.desktop.in
               ${_packaging}/${VOXMIRA_APP_ID}.desktop @ONLY)
# The metadata is XML: the site must not be able to break it.
string(REPLACE "&" "&amp;" VOXMIRA_SITE_XML "${MAKER_SITE}")
string(REPLACE "<" "&lt;" VOXMIRA_SITE_XML "${VOXMIRA_SITE_XML}")
configure_file(${CMAKE_SOURCE_DIR}/resources/linux/voxmira.metainfo.xml.in
               ${_packaging}/${VOXMIRA_APP_ID}.metainfo.xml @ONLY)

install(TARGETS voxmira RUNTIME DESTINATION ${VOXMIRA_INSTALL_APPDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/languages/ DESTINATION ${VOXMIRA_INSTALL_APPDIR}/Languages)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${VOXMIRA_INSTALL_APPDIR} RENAME license.txt)

cmake_path(RELATIVE_PATH VOXMIRA_INSTALL_APPDIR BASE_DIRECTORY ${CMAKE_INSTALL_BINDIR} OUTPUT_VARIABLE _appdir_from_bin)
install(CODE "
  set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${_bin}\")
  file(REMOVE \"\${_bin}/voxmira\")
  message(STATUS \"Installing: \${_bin}/voxmira -> ${_appdir_from_bin}/voxmira\")
  file(CREATE_LINK \"${_appdir_from_bin}/voxmira\" \"\${_bin}/voxmira\" SYMBOLIC)
")

install(FILES ${_packaging}/${VOXMIRA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/voxmira.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${VOXMIRA_APP_ID}.svg)
install(FILES ${_packaging}/${VOXMIRA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
