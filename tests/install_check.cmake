# Installs the build into a scratch prefix and checks that the program, its
# desktop entry and its icons land where desktops look for them.
# cmake -DBUILD=<build dir> -DPREFIX=<scratch dir> -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
foreach(path
    bin/kelvane
    share/applications/kelvane.desktop
    share/icons/hicolor/32x32/apps/kelvane.png
    share/icons/hicolor/48x48/apps/kelvane.png
    share/icons/hicolor/256x256/apps/kelvane.png
    share/icons/hicolor/scalable/apps/kelvane.svg)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(READ ${PREFIX}/share/icons/hicolor/scalable/apps/kelvane.svg svg)
if(NOT svg MATCHES "<svg[^>]*viewBox=\"0 0 256 256\"")
  message(FATAL_ERROR "kelvane.svg is no square SVG")
endif()
