# The portable Linux program needs glibc 2.17 or later (docs/portable.md).
# Built against Debian 11's glibc 2.31, these functions alone would ask for
# a newer one, whoever calls them, the static libraries included: the link
# sends every call of them to util/glibc_floor.cpp, which calls the
# versions every glibc since 2.17 has. tests/portable_binary_test.sh finds
# any other that a new library version brings.
if(DITWELL_PORTABLE_LIBS AND NOT WIN32)
  set(newer_glibc_functions exp exp2 log log2 pow expf exp2f logf log2f powf memfd_create
    pthread_cond_clockwait fcntl)
  target_sources(ditwell PRIVATE ${PROJECT_SOURCE_DIR}/util/glibc_floor.cpp)
  list(TRANSFORM newer_glibc_functions PREPEND "--wrap=" OUTPUT_VARIABLE wraps)
  list(JOIN wraps "," wraps)
  target_link_options(ditwell PRIVATE "LINKER:${wraps}")
endif()
