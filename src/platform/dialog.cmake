# Dialogs from templates, controls, message boxes, the file dialog, the
# clipboard and the help viewer with its built-in help document.
target_sources(kelvane_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/clipboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard.h
  ${CMAKE_CURRENT_LIST_DIR}/controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls.h
  ${CMAKE_CURRENT_LIST_DIR}/dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/dialog_p.h
  ${CMAKE_CURRENT_LIST_DIR}/dialog_seams.h
  ${CMAKE_CURRENT_LIST_DIR}/filedlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filedlg.h
  ${CMAKE_CURRENT_LIST_DIR}/filedlg_p.h
  ${CMAKE_CURRENT_LIST_DIR}/filedlg_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help.h
  ${CMAKE_CURRENT_LIST_DIR}/msgbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/msgbox.h
  ${CMAKE_CURRENT_LIST_DIR}/testhooks.h)

# resources/kelvane.hlp (UTF-8) becomes a NUL-terminated array in a generated
# source (a plain array needs no resource initialisation in a static
# library). Configuring runs again when the document changes.
set(KELVANE_HELP_DOCUMENT ${PROJECT_SOURCE_DIR}/resources/kelvane.hlp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KELVANE_HELP_DOCUMENT})
file(READ ${KELVANE_HELP_DOCUMENT} kelvane_help_hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," kelvane_help_bytes "${kelvane_help_hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n"
  kelvane_help_bytes "${kelvane_help_bytes}")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/kelvane_help_document.cpp
  CONTENT "// Generated from resources/kelvane.hlp; do not edit.\nnamespace {\nconst unsigned char bytes[] = {\n@kelvane_help_bytes@0x00};\n}\nextern const char* const kelvane_help_document;\nconst char* const kelvane_help_document = reinterpret_cast<const char*>(bytes);\n"
  @ONLY)
target_sources(kelvane_platform PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/kelvane_help_document.cpp)
