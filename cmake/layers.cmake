# The installer's logic is split into one static library per layer. A layer's include root holds
# links to its own headers only, so a source can include a header only from itself or from a layer
# it names as a dependency: an include against the direction of the layers does not compile.
# Dependencies are PRIVATE: each library lists exactly the layers it uses.
#
#   ssi_layer(NAME FOLDER folder [SOURCES ...] [DEPENDS ...] [HEADERS ...])
#
# FOLDER is relative to src/; its *.h files are the layer's headers unless HEADERS lists them
# (paths relative to src/).
set(SSI_SOURCE_ROOT ${PROJECT_SOURCE_DIR}/src)

function(ssi_layer name)
  cmake_parse_arguments(L "" "FOLDER" "SOURCES;DEPENDS;HEADERS" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  if(NOT L_HEADERS)
    file(GLOB L_HEADERS CONFIGURE_DEPENDS RELATIVE ${SSI_SOURCE_ROOT} ${SSI_SOURCE_ROOT}/${L_FOLDER}/*.h)
  endif()
  foreach(header IN LISTS L_HEADERS)
    get_filename_component(dir ${root}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${SSI_SOURCE_ROOT}/${header} ${root}/${header} SYMBOLIC)
  endforeach()
  list(TRANSFORM L_SOURCES PREPEND ${SSI_SOURCE_ROOT}/${L_FOLDER}/)
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${root})
  if(SSINST_FUZZ)
    # Fuzz targets steer by the coverage of the logic they drive and check it with the sanitizers;
    # the fakes are checked but not steered by, as their branches say nothing about the input.
    if(name MATCHES "_fake$")
      set(coverage)
    else()
      set(coverage fuzzer-no-link,)
    endif()
    target_compile_options(${name} PRIVATE -fsanitize=${coverage}address,undefined
                                           -fno-sanitize-recover=all -fno-omit-frame-pointer)
  endif()
  if(L_DEPENDS)
    target_link_libraries(${name} PRIVATE ${L_DEPENDS})
  endif()
endfunction()
