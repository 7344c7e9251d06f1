# What the two MinGW-w64 toolchain files share; each sets CMAKE_SYSTEM_PROCESSOR and
# MINGW_TRIPLE, then includes this file. The posix thread flavour of the compiler
# provides std::thread; everything is linked statically so that the .exe files need
# no MinGW DLLs.
set(CMAKE_SYSTEM_NAME Windows)

foreach(lang C CXX)
  if(lang STREQUAL "C")
    set(tool gcc)
  else()
    set(tool g++)
  endif()
  find_program(MINGW_${lang}_COMPILER NAMES ${MINGW_TRIPLE}-${tool}-posix ${MINGW_TRIPLE}-${tool} REQUIRED)
  set(CMAKE_${lang}_COMPILER ${MINGW_${lang}_COMPILER})
endforeach()
find_program(CMAKE_RC_COMPILER NAMES ${MINGW_TRIPLE}-windres REQUIRED)

# ZIP_WINDOWS_LIBS: a prefix of static Windows builds of the compression libraries
# (tools/windows-libs.sh), searched like MinGW's own root.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} ${ZIP_WINDOWS_LIBS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC 12 reports false -Wrestrict overlaps inside std::string's inlined copies when
# targeting MinGW at -O2 (GCC bug 105651); the warning says nothing about our code.
set(CMAKE_C_FLAGS_INIT "-Wno-restrict")
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
