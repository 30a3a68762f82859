# Fails when a file under src/ includes a header of a layer above its own.
# cmake -DSOURCE=<src dir> -DLAYERS="base;model;...;app" -P layer_includes.cmake
# LAYERS lists the folders from the bottom up; an include names its folder first
# ("model/molecule.h"), and only a lower or the same folder may be named.
set(faults "")
list(LENGTH LAYERS count)
foreach(layer IN LISTS LAYERS)
  list(FIND LAYERS ${layer} level)
  file(GLOB files ${SOURCE}/${layer}/*.h ${SOURCE}/${layer}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/.*$" "\\1" folder "${line}")
      list(FIND LAYERS ${folder} included)
      if(included GREATER level)
        file(RELATIVE_PATH name ${SOURCE} ${file})
        string(APPEND faults "\n  ${name} (${layer}) includes ${folder}/: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes up the layers (${LAYERS}):${faults}")
endif()
