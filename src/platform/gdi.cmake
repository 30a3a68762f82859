# Drawing surfaces: pens, brushes, bitmaps, memory surfaces and the span rasteriser.
target_sources(kelvane_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/types.h
  ${CMAKE_CURRENT_LIST_DIR}/gdi.h
  ${CMAKE_CURRENT_LIST_DIR}/gdi_p.h
  ${CMAKE_CURRENT_LIST_DIR}/gdi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gdi_bands.h
  ${CMAKE_CURRENT_LIST_DIR}/gdi_bands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gdi_batch.h
  ${CMAKE_CURRENT_LIST_DIR}/gdi_batch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gdi_sink.h
  ${CMAKE_CURRENT_LIST_DIR}/gdi_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gdi_raster.h
  ${CMAKE_CURRENT_LIST_DIR}/gdi_seams.h
  ${CMAKE_CURRENT_LIST_DIR}/gdi_raster.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gdi_shade.cpp)
