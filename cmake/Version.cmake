# The program version, stated once in project() at the top, reaches the programs that print it
# through one generated header. Only what links lb_version is rebuilt when it changes.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/generated/lb_version.h
  @ONLY)
add_library(lb_version INTERFACE)
target_include_directories(lb_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
