#!/usr/bin/env python3
"""Checks the folders' include rules over the project's sources:

- console/ includes nothing of the project outside itself;
- app/ and vt/ include only console/ and themselves;
- a platform folder (platform/NAME/) includes console/, app/, vt/ and itself, never another platform;
- only a platform folder includes operating-system headers: outside platform/, every <...> include is a
  header of the C++ standard library.

Usage: check_includes.py [ROOT]   (the project's root by default). Prints each broken rule as
FILE:LINE: what, and exits 1 when there is one.
"""
import pathlib
import re
import sys

# The headers of the C++20 standard library, the C library's <c...> forms included.
STANDARD_HEADERS = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono cinttypes
climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal cstdarg
cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution expected
filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream
istream iterator latch limits list locale map memory memory_resource mutex new numbers numeric optional
ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span
sstream stack stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
""".split())

PROJECT_FOLDERS = ("console", "app", "vt", "platform")
SOURCE_SUFFIXES = {".cpp", ".hpp", ".in"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(relative: pathlib.PurePosixPath) -> str:
    """console, app, vt or platform/NAME: the folder whose rules a file follows."""
    parts = relative.parts
    if parts[0] == "platform" and len(parts) > 2:
        return f"platform/{parts[1]}"
    return parts[0]


def allowed_folders(folder: str) -> set:
    if folder == "console":
        return {"console"}
    if folder in ("app", "vt"):
        return {"console", folder}
    return {"console", "app", "vt", folder}


def project_folder_of_include(path: str):
    parts = pathlib.PurePosixPath(path).parts
    if not parts or parts[0] not in PROJECT_FOLDERS:
        return None
    if parts[0] == "platform":
        return f"platform/{parts[1]}" if len(parts) > 2 else "platform"
    return parts[0]


def problems(root: pathlib.Path):
    for top in PROJECT_FOLDERS:
        for source in sorted((root / top).rglob("*")):
            if source.suffix not in SOURCE_SUFFIXES or not source.is_file():
                continue
            relative = pathlib.PurePosixPath(source.relative_to(root).as_posix())
            folder = folder_of(relative)
            allowed = allowed_folders(folder)
            for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, path = match.groups()
                where = f"{relative}:{number}"
                if kind == '"':
                    included = project_folder_of_include(path)
                    if included is not None and included not in allowed:
                        yield f"{where}: {folder}/ may not include {path} (it may use {', '.join(sorted(allowed))})"
                elif not folder.startswith("platform/") and path not in STANDARD_HEADERS:
                    yield f"{where}: <{path}> is not a C++ standard header; only a platform folder includes system headers"


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
    found = list(problems(root))
    for problem in found:
        print(problem)
    if found:
        print(f"check_includes: {len(found)} include(s) break the folders' rules")
        return 1
    print("check_includes: every include keeps the folders' rules")
    return 0


if __name__ == "__main__":
    sys.exit(main())
