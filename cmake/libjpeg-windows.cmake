# libjpeg for the Windows builds: the static library scripts/build-libjpeg cross-builds from
# Debian's source package, for this build's architecture, as the imported target ssi_jpeg.
include_guard(GLOBAL)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(_ssi_jpeg_arch x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
  set(_ssi_jpeg_arch i686)
else()
  message(FATAL_ERROR "libjpeg: no build for processor '${CMAKE_SYSTEM_PROCESSOR}'")
endif()

set(SSINST_LIBJPEG_DIR ${PROJECT_SOURCE_DIR}/build/deps/libjpeg-${_ssi_jpeg_arch}
    CACHE PATH "libjpeg built for this Windows target (include/, lib/)")
if(NOT EXISTS ${SSINST_LIBJPEG_DIR}/lib/libjpeg.a OR
   NOT EXISTS ${SSINST_LIBJPEG_DIR}/include/jpeglib.h)
  message(FATAL_ERROR "libjpeg for ${_ssi_jpeg_arch} not found in ${SSINST_LIBJPEG_DIR}: "
                      "run scripts/setup (it builds it from Debian's libjpeg-turbo source)")
endif()

add_library(ssi_jpeg STATIC IMPORTED GLOBAL)
set_target_properties(ssi_jpeg PROPERTIES
  IMPORTED_LOCATION ${SSINST_LIBJPEG_DIR}/lib/libjpeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${SSINST_LIBJPEG_DIR}/include
)
