# Language level, warnings and the sanitizer switch shared by every target of ours.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

# ZIP_WERROR: warnings fail the build. Our own scripts (tests, CI, cross-builds)
# switch it on; a user's or a packager's build keeps warnings as warnings, as a
# newer compiler's new warning must not stop it.
option(ZIP_WERROR "Treat warnings in our own code as errors" OFF)

# ZIP_SANITIZE: "address,undefined" or "thread" instruments every target of ours.
set(ZIP_SANITIZE "" CACHE STRING "Sanitizers to build with (e.g. address,undefined or thread)")

# quillon_options(target): warnings (as errors with ZIP_WERROR) and sanitizers for
# our own code only.
function(quillon_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ZIP_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(ZIP_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${ZIP_SANITIZE} -fno-omit-frame-pointer
                                              -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=${ZIP_SANITIZE})
  endif()
endfunction()
