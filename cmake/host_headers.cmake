# For a cross-build: the build machine's header-only libraries (CLI11, nlohmann-json, xxHash), seen
# through a folder of their own, as the rest of its /usr/include would shadow the target's.
set(O3_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${O3_HOST_HEADERS})
foreach(library CLI11::CLI11:CLI nlohmann_json::nlohmann_json:nlohmann)
  string(REGEX MATCH "[^:]+$" folder ${library})
  string(REGEX REPLACE ":[^:]+$" "" target ${library})
  file(CREATE_LINK /usr/include/${folder} ${O3_HOST_HEADERS}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE ${O3_HOST_HEADERS})
endforeach()
# xxHash is one header, inlined where it is included (XXH_INLINE_ALL).
file(CREATE_LINK /usr/include/xxhash.h ${O3_HOST_HEADERS}/xxhash.h SYMBOLIC)
add_library(xxHash::inline INTERFACE IMPORTED GLOBAL)
target_include_directories(xxHash::inline SYSTEM INTERFACE ${O3_HOST_HEADERS})
