# Compiles every fuzz target into fuzz_tests with the normal compiler. Each target's
# LLVMFuzzerTestOneInput is renamed <target>_TestOneInput, and fuzz_targets.inc lists the
# targets (FUZZ_TARGET(name) per line), so a new target's corpus is replayed without edits here.
file(GLOB fuzz_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*.cpp)
set(fuzz_list "")
foreach(source ${fuzz_sources})
  get_filename_component(name ${source} NAME_WE)
  target_sources(fuzz_tests PRIVATE ${source})
  set_source_files_properties(${source} PROPERTIES
    COMPILE_DEFINITIONS "LLVMFuzzerTestOneInput=${name}_TestOneInput")
  string(APPEND fuzz_list "FUZZ_TARGET(${name})\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/fuzz_targets/fuzz_targets.inc
  CONTENT "${fuzz_list}")
target_include_directories(fuzz_tests PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/fuzz_targets)
target_compile_definitions(fuzz_tests PRIVATE LB_FUZZ_CORPUS_DIR="${PROJECT_SOURCE_DIR}/fuzz/corpus")
