# Splash pictures: the header check every backend shares, and on Windows the loader that turns a
# BMP or JPEG file into a bitmap.
add_library(ssi_picture_format STATIC ${CMAKE_CURRENT_LIST_DIR}/picture_format.cpp)
target_include_directories(ssi_picture_format PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)

if(WIN32)
  include(${PROJECT_SOURCE_DIR}/cmake/libjpeg-windows.cmake)
  add_library(ssi_picture_file STATIC ${CMAKE_CURRENT_LIST_DIR}/win32/picture_file.cpp)
  target_link_libraries(ssi_picture_file PUBLIC ssi_picture_format ssi_jpeg gdi32 user32 kernel32)
endif()
