# Third-party libraries. On the desktop all come from Debian packages (scripts/setup installs
# them). The phone build (ANDROID, docs/android.md) finds the header-only ones the same way and
# the compiled ones (SDL2, OpenAL Soft, Bullet, Recast/Detour, fmt) built for its ABI under
# VD_ANDROID_PREFIX; either way the code links the same target names.
find_package(glm REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(Threads REQUIRED)

if(ANDROID)
  set(VD_ANDROID_PREFIX "" CACHE PATH "The libraries built for the phone's ABI: PREFIX/lib, PREFIX/include")
  if(NOT IS_DIRECTORY "${VD_ANDROID_PREFIX}/lib")
    message(FATAL_ERROR "the phone build needs VD_ANDROID_PREFIX (docs/android.md)")
  endif()
  list(PREPEND CMAKE_FIND_ROOT_PATH ${VD_ANDROID_PREFIX})
  find_package(fmt REQUIRED)
  # One imported library under the name the desktop's pkg-config gives it.
  function(vd_prebuilt target include_suffix)
    set(libraries)
    foreach(name ${ARGN})
      find_library(VD_${name}_LIBRARY ${name} PATHS ${VD_ANDROID_PREFIX}/lib NO_DEFAULT_PATH REQUIRED)
      list(APPEND libraries ${VD_${name}_LIBRARY})
    endforeach()
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${libraries}"
                          INTERFACE_INCLUDE_DIRECTORIES "${VD_ANDROID_PREFIX}/include/${include_suffix}")
  endfunction()
  vd_prebuilt(PkgConfig::SDL2 SDL2 SDL2)
  add_library(SDL2::SDL2 ALIAS PkgConfig::SDL2)
  vd_prebuilt(PkgConfig::OPENAL "" openal)  # <AL/al.h>
  vd_prebuilt(PkgConfig::BULLET bullet BulletDynamics BulletCollision LinearMath)
  # The NDK's own: GL ES 3 and its display, the log, the native window.
  add_library(PkgConfig::GLESV2 INTERFACE IMPORTED GLOBAL)
  set_target_properties(PkgConfig::GLESV2 PROPERTIES INTERFACE_LINK_LIBRARIES "GLESv3;EGL;android;log")
  set(RECAST_PATHS PATHS ${VD_ANDROID_PREFIX}/include ${VD_ANDROID_PREFIX}/lib NO_DEFAULT_PATH)
else()
  find_package(PkgConfig REQUIRED)
  find_package(fmt REQUIRED)
  find_package(CLI11 REQUIRED)
  find_package(SDL2 REQUIRED)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
  pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET GLOBAL openal)
  pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET GLOBAL bullet)
  pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET GLOBAL glesv2)
  set(RECAST_PATHS)
endif()

# Recast/Detour ships no package file: find the headers and the four libraries by hand.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation ${RECAST_PATHS} REQUIRED)
foreach(lib Recast Detour DetourCrowd DetourTileCache)
  find_library(RECAST_${lib}_LIBRARY ${lib} ${RECAST_PATHS} REQUIRED)
endforeach()
add_library(recast INTERFACE)
target_include_directories(recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(recast INTERFACE ${RECAST_Recast_LIBRARY} ${RECAST_Detour_LIBRARY}
                                       ${RECAST_DetourCrowd_LIBRARY} ${RECAST_DetourTileCache_LIBRARY})

find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
add_library(stb INTERFACE)
target_include_directories(stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})

if(VD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VD_BENCH)
  find_package(benchmark REQUIRED)
endif()
