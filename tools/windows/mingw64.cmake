# CMake toolchain for the 64-bit Windows cross build with Debian's MinGW-w64 (posix threads, for
# std::thread and std::mutex).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MUXSMITH_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MUXSMITH_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MUXSMITH_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${MUXSMITH_MINGW_HOST}-windres)
set(CMAKE_AR ${MUXSMITH_MINGW_HOST}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${MUXSMITH_MINGW_HOST}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and packages come only from the MinGW sysroot and the prefixes the build script passes in
# CMAKE_PREFIX_PATH; programs (code generators) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${MUXSMITH_MINGW_HOST} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
