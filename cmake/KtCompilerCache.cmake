# Compiler output is cached with ccache when it is installed, shared by every
# build folder and work tree of this machine: paths below the source folder are
# hashed relative to it, and the build folder is left out of the hash.
option(KT_CCACHE "Cache compiler output with ccache when it is installed" ON)
find_program(KT_CCACHE_PROGRAM ccache)
if(KT_CCACHE AND KT_CCACHE_PROGRAM)
  foreach(lang C CXX)
    if(NOT CMAKE_${lang}_COMPILER_LAUNCHER)
      set(CMAKE_${lang}_COMPILER_LAUNCHER
        env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=true "${KT_CCACHE_PROGRAM}")
    endif()
  endforeach()
endif()
