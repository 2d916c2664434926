#!/usr/bin/env bash
# The one entry point for building, testing and running the project.
#   ./dev.sh deps    install the Debian packages the project needs (once)
#   ./dev.sh build   configure and build the normal tree (build/)
#   ./dev.sh test    deps, then build and test the normal and the sanitizer tree
#   ./dev.sh demo    build and play the demo chapter
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang clang-format clang-tidy
  libclang-rt-14-dev
  rapidjson-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libcurl4-openssl-dev libssl-dev openssl
  libminizip-dev zlib1g-dev
  libsqlite3-dev
  libfontconfig-dev fonts-ipafont-gothic
  libpng-dev
  libcpp-httplib-dev libboost-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  openjdk-17-jdk-headless
  lame xvfb xauth
  libwebkit2gtk-4.1-dev bubblewrap
  curl
)

JOBS=${JOBS:-$(nproc)}

deps() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "dev.sh: installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

configure() { # dir, extra cmake args...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" >/dev/null
}

build() {
  configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMONT_WERROR=ON
  cmake --build build -j "$JOBS"
  ln -sf build/compile_commands.json compile_commands.json
}

build_sanitized() {
  configure build-asan -DCMAKE_BUILD_TYPE=Debug -DVELMONT_WERROR=ON -DVELMONT_SANITIZE=ON
  cmake --build build-asan -j "$JOBS"
}

run_tests() { # dir
  local dir=$1
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  (cd "$dir" && ctest --output-on-failure -j "$JOBS" --timeout 600)
}

cmd=${1:-help}
case "$cmd" in
  deps) deps ;;
  build) deps; build ;;
  test)
    deps
    build
    run_tests build
    build_sanitized
    run_tests build-asan
    ;;
  demo)
    deps
    build
    if [ -x tools/demo.sh ]; then
      exec tools/demo.sh "${@:2}"
    fi
    echo "dev.sh: the demo is not built yet" >&2
    exit 1
    ;;
  *)
    sed -n '2,7p' "$0"
    exit 2
    ;;
esac
