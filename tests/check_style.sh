#!/usr/bin/env bash
# Formatting as .clang-format says, and a build without a single warning under g++ and clang++ with the
# stricter warnings on (-Wshadow -Wconversion as errors). Run from anywhere; leaves nothing behind.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files '*.cpp' '*.hpp')
if ! clang-format --dry-run --Werror "${sources[@]}"; then
  echo "check_style: the files above are not formatted; run: clang-format -i \$(git ls-files '*.cpp' '*.hpp')" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for compiler in g++ clang++; do
  cmake -S . -B "$work/$compiler" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_CXX_FLAGS="-Wshadow -Wconversion -Werror" >/dev/null
  cmake --build "$work/$compiler"
done
echo "check_style: formatting and warnings clean with g++ and clang++"
