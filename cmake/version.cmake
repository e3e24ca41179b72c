# The version is written once, in project(); the resource script takes it
# from a generated header that targets get by linking velmora_version.
configure_file(${PROJECT_SOURCE_DIR}/res/velmora_version.h.in
               ${PROJECT_BINARY_DIR}/generated/velmora_version.h @ONLY)
add_library(velmora_version INTERFACE)
target_include_directories(velmora_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
