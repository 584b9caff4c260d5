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

# -L /: the ARM dynamic loader of the :arm64 C library (libc6:arm64, /lib/ld-linux-aarch64.so.1),
# the same build as the libc.so.6 it loads from /lib/aarch64-linux-gnu. The cross toolchain's
# own loader under /usr/aarch64-linux-gnu is another point release of glibc: it would load that
# same libc.so.6 too, and with a loader and a C library that do not match, the first
# pthread_create never returns.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
