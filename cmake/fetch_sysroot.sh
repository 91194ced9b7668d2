#!/usr/bin/env bash
# Downloads Debian packages of another architecture from the machine's own archives, with a package index
# of its own, and unpacks them into a folder: the sysroot of a cross build (the cross stage's and the
# release's). The machine's package state and architectures stay as they are; nothing is installed.
#
# Usage: cmake/fetch_sysroot.sh DEBIAN_ARCH SYSROOT APT_FOLDER PACKAGE...
#   DEBIAN_ARCH  arm64, armhf, i386, s390x...
#   APT_FOLDER   where the package index and the downloads are kept
set -euo pipefail

die() {
  echo "fetch_sysroot.sh: $*" >&2
  exit 1
}

(($# >= 4)) || die "usage: $0 DEBIAN_ARCH SYSROOT APT_FOLDER PACKAGE..."
d=$1 sysroot=$2 apt_dir=$3
shift 3
apt_options=(-o "APT::Architecture=$d" -o "APT::Architectures::=$d" -o "Dir::State=$apt_dir/state"
  -o "Dir::Cache=$apt_dir/cache" -o "Dir::State::status=$apt_dir/state/status" -o "APT::Sandbox::User=root"
  -o "Debug::NoLocking=1" -q)
rm -rf "$apt_dir/debs"
mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/debs" "$sysroot"
: >"$apt_dir/state/status"
apt-get "${apt_options[@]}" update >"$apt_dir/update.log" 2>&1 ||
  { cat "$apt_dir/update.log"; die "$d: the package index of the machine's archives cannot be read for $d"; }
for pkg in "$@"; do
  (cd "$apt_dir/debs" && apt-get "${apt_options[@]}" download "$pkg:$d") >"$apt_dir/download.log" 2>&1 ||
    { cat "$apt_dir/download.log"; die "$d: cannot download $pkg:$d from the machine's archives ($(
      grep -h '^URIs:\|^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list \
        2>/dev/null | head -1))"; }
done
for deb in "$apt_dir"/debs/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
