#!/usr/bin/env python3
"""The release's archives and texts, the same bytes from the same inputs whoever makes them, whenever and
under whatever umask: every entry has the time SOURCE_DATE_EPOCH, mode 0755 or 0644 (0755 where the file
is executable), no owner, and its place in the order of the names.

  archive.py zip OUT.zip TOP EPOCH NAME=PATH...
      a zip whose entries lie in the folder TOP: the file PATH as TOP/NAME, or every file below the
      folder PATH under TOP/NAME ("." for TOP itself)
  archive.py crlf IN OUT          the text IN with CR LF line ends, as Windows' programs show it
  archive.py manual PAGE OUT      the manual page PAGE as plain text (groff), with CR LF line ends
  archive.py sums OUT FILE...     SHA256SUMS over the files, in the form `sha256sum -c` reads
"""

import hashlib
import os
import stat
import subprocess
import sys
import time
import zipfile


def entries(name, path):
    """(name in the archive, file) for the file at `path`, or for every file below the folder `path`."""
    if not os.path.isdir(path):
        return [(name, path)]
    found = []
    for folder, _, files in os.walk(path):
        for file in files:
            full = os.path.join(folder, file)
            found.append((os.path.normpath(os.path.join(name, os.path.relpath(full, path))), full))
    return found


def write_zip(out, top, epoch, members):
    stamp = time.gmtime(max(int(epoch), 315532800))[:6]  # a zip's times start in 1980
    files = []
    for member in members:
        name, _, path = member.partition("=")
        files += entries(name, path)
    files = sorted((f"{top}/{name}", path) for name, path in files)
    folders = sorted({name[:i + 1] for name, _ in files for i, c in enumerate(name) if c == "/"})
    with zipfile.ZipFile(out + ".part", "w") as archive:
        for folder in folders:
            info = zipfile.ZipInfo(folder, stamp)
            info.external_attr = (stat.S_IFDIR | 0o755) << 16 | 0x10  # 0x10: a folder, for Windows
            archive.writestr(info, b"")
        for name, path in files:
            info = zipfile.ZipInfo(name, stamp)
            executable = os.stat(path).st_mode & 0o111
            info.external_attr = (stat.S_IFREG | (0o755 if executable else 0o644)) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                archive.writestr(info, f.read(), compresslevel=9)
    os.replace(out + ".part", out)


def crlf(text: bytes) -> bytes:
    return text.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def write(out, data: bytes):
    with open(out + ".part", "wb") as f:
        f.write(data)
    os.replace(out + ".part", out)


def main(command, *arguments):
    if command == "zip":
        out, top, epoch, *members = arguments
        write_zip(out, top, epoch, members)
    elif command == "crlf":
        source, out = arguments
        with open(source, "rb") as f:
            write(out, crlf(f.read()))
    elif command == "manual":
        page, out = arguments
        # Plain ASCII at 80 columns: no overstriking, no escape sequences for bold or underline.
        text = subprocess.run(["groff", "-man", "-Tascii", "-P-cbou", page], check=True, capture_output=True,
                              env=dict(os.environ, LC_ALL="C")).stdout
        write(out, crlf(text))
    elif command == "sums":
        out, *files = arguments
        lines = []
        for path in sorted(files, key=os.path.basename):
            with open(path, "rb") as f:
                lines.append(f"{hashlib.sha256(f.read()).hexdigest()}  {os.path.basename(path)}\n")
        write(out, "".join(lines).encode())
    else:
        sys.exit(f"archive.py: unknown command {command!r} (see the top of {__file__})")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(*sys.argv[1:])
