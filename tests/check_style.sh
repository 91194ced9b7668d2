#!/usr/bin/env bash
# Formatting as .clang-format says, and a build of everything without a single warning under g++ and
# clang++ with the stricter warnings on (-Wshadow -Wconversion, all as errors), optimised as the builds
# that ship are: -O2 with the assertions on, and -O3 -DNDEBUG (Release; for g++ with dpkg-buildflags' flags
# too, as the Debian package is built), since the optimiser finds what the front end does not.
# Without debug information (-g0), which changes no warning and takes a third of the time.
# Run from anywhere; leaves nothing behind. JOBS sets the parallel jobs of each build (default: all CPUs).
set -euo pipefail
cd "$(dirname "$0")/.."

# Read in full before it is used: a failing git must not leave clang-format an empty list (it would
# read standard input and find nothing wrong).
listing=$(git ls-files '*.cpp' '*.hpp') || { echo "check_style: git cannot list the sources" >&2; exit 1; }
mapfile -t sources <<<"$listing"
((${#sources[@]} > 1)) || { echo "check_style: no sources found" >&2; exit 1; }
if ! clang-format --dry-run --Werror "${sources[@]}"; then
  echo "check_style: the files above are not formatted; run: clang-format -i \$(git ls-files '*.cpp' '*.hpp')" >&2
  exit 1
fi

debian_flags=OFF
command -v dpkg-buildflags >/dev/null && debian_flags=ON
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
strict="-Wshadow -Wconversion -Werror"
# name, compiler, build type, extra flags, dpkg-buildflags
configurations=(
  "g++-O2 g++ None -O2 OFF"
  "g++-O3 g++ Release _ $debian_flags"
  "clang++-O2 clang++ None -O2 OFF"
  "clang++-O3 clang++ Release _ OFF"
)
for configuration in "${configurations[@]}"; do
  read -r name compiler type flags debian <<<"$configuration"
  [[ $flags == _ ]] && flags=
  start=$SECONDS
  cmake -S . -B "$work/$name" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_CXX_FLAGS="$flags $strict" -DCMAKE_CXX_FLAGS_RELEASE="-O3 -DNDEBUG -g0" \
    -DNEWEXP_DPKG_BUILDFLAGS="$debian" >/dev/null
  cmake --build "$work/$name" ${JOBS:+-j "$JOBS"} >"$work/$name.log" 2>&1 ||
    { cat "$work/$name.log"; echo "check_style: the $name build has warnings (above)" >&2; exit 1; }
  echo "check_style: $name clean in $((SECONDS - start)) s"
  rm -rf "${work:?}/$name"
done
echo "check_style: formatting and warnings clean with g++ and clang++ at -O2 and -O3"
