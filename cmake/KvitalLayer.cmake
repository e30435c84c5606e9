# kvital_layer(TARGET NAME): makes <NAME/...> reach src/NAME for the target and for whatever links
# it, and nothing else of src/: each layer's include path is a folder of its own in the build
# tree holding one link, NAME -> src/NAME. A layer thus sees exactly the layers it links (the
# PUBLIC links pass their folders on), and an include of a layer it does not link does not
# compile. tests/layers checks the includes against the table of allowed arrows.
function(kvital_layer target name)
  set(dir ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${name} ${dir}/${name} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${dir})
endfunction()
