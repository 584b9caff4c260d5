# Cross build for 64-bit ARM (the phone's processor) with Debian's multiarch packages:
# g++-aarch64-linux-gnu and the :arm64 development packages (scripts/cross-arm64 installs them).
#   cmake -G Ninja -B build/arm64 --toolchain cmake/aarch64-linux-gnu.cmake -DVD_BENCH=OFF
# Programs built here run under qemu-user: the content tool at build time, the tests under ctest.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Libraries and package files come from /usr/lib/aarch64-linux-gnu; headers are shared with the
# host (multiarch), and the header-only packages (glm, nlohmann-json, stb, CLI11) serve both.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Only the arm64 .pc files, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# -L: the ARM dynamic loader and C library of the cross toolchain.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
