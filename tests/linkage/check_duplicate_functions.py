#!/usr/bin/env python3
"""Fails when two static libraries linked into one program define the same
external function.

The linker takes an archive member only for symbols still undefined, so a
function written twice in two libraries links without a word and the program
runs whichever copy came first. This check reads the link lines of the build
tree (build.ninja, or the link.txt files of a Makefile build), lists the
global text symbols of every static library with `nm`, and names each
function that more than one library of one program defines.

    check_duplicate_functions.py BUILD_DIR
    check_duplicate_functions.py --self-test
"""

import os
import re
import shlex
import subprocess
import sys
import tempfile

# Entry points every program or fuzz target defines for itself.
IGNORED = {"main", "LLVMFuzzerTestOneInput"}


def archives_of(words, base):
    found = []
    for word in words:
        if word.endswith(".a"):
            path = word if os.path.isabs(word) else os.path.join(base, word)
            found.append(os.path.normpath(path))
    return found


def ninja_links(build):
    """(program, [archives]) of every link statement of build.ninja."""
    links = []
    path = os.path.join(build, "build.ninja")
    with open(path, encoding="utf-8", errors="replace") as ninja:
        program = None
        for line in ninja:
            if line.startswith("build "):
                program = None
                head = line[len("build "):]
                # "build <outputs>: <rule> <inputs>"; outputs escape ':' as "$:".
                match = re.match(r"((?:[^:$]|\$.)+):\s*(\S+)", head)
                if match and "_LINKER__" in match.group(2) and "STATIC_LIBRARY" not in match.group(2):
                    program = match.group(1).split()[0].replace("$:", ":").replace("$ ", " ")
            elif program and line.startswith("  LINK_LIBRARIES = "):
                words = shlex.split(line[len("  LINK_LIBRARIES = "):])
                links.append((program, archives_of(words, build)))
                program = None
    return links


def makefile_links(build):
    links = []
    for root, _, files in os.walk(build):
        if "link.txt" in files:
            with open(os.path.join(root, "link.txt"), encoding="utf-8", errors="replace") as text:
                words = shlex.split(text.read())
            # Link lines run from the target's own build folder.
            base = os.path.dirname(os.path.dirname(root))
            program = os.path.relpath(root, build)
            if words and not any(w.endswith("/ar") or w == "ar" or w.endswith("ranlib") for w in words[:2]):
                links.append((program, archives_of(words, base)))
    return links


def text_symbols(archive, cache):
    if archive not in cache:
        symbols = set()
        result = subprocess.run(["nm", "-C", "--defined-only", archive], capture_output=True, text=True)
        if result.returncode != 0:
            raise RuntimeError(f"nm failed on {archive}: {result.stderr.strip()}")
        for line in result.stdout.splitlines():
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[1] == "T" and parts[2] not in IGNORED:
                symbols.add(parts[2])
        cache[archive] = symbols
    return cache[archive]


def duplicates(links):
    """{(symbol, archive a, archive b): first program that links both}."""
    cache = {}
    found = {}
    for program, archives in links:
        owner = {}
        for archive in dict.fromkeys(archives):
            if not os.path.exists(archive):
                continue
            for symbol in text_symbols(archive, cache):
                first = owner.setdefault(symbol, archive)
                if first != archive:
                    found.setdefault((symbol, first, archive), program)
    return found


def check(build):
    if os.path.exists(os.path.join(build, "build.ninja")):
        links = ninja_links(build)
    else:
        links = makefile_links(build)
    if not links:
        print(f"no link lines found under {build}", file=sys.stderr)
        return 2
    found = duplicates(links)
    for (symbol, a, b), program in sorted(found.items()):
        print(f"{symbol}\n    defined in {os.path.relpath(a, build)} and {os.path.relpath(b, build)}"
              f" (both linked into {program})")
    if found:
        print(f"{len(found)} function(s) defined in more than one library of one program", file=sys.stderr)
        return 1
    print(f"{len(links)} programs checked: no function is defined twice")
    return 0


def self_test():
    """Two archives that both define one function must be reported; the
    entry points and inline (weak) functions must not."""
    with tempfile.TemporaryDirectory() as folder:
        sources = {
            "a.cpp": "int twice(int x) { return x; }\ninline int shared() { return 1; }\n"
                     "int useA() { return shared(); }\nint main() { return 0; }\n",
            "b.cpp": "int twice(int x) { return x + 1; }\ninline int shared() { return 1; }\n"
                     "int useB() { return shared(); }\nint main() { return 1; }\n",
        }
        for name, text in sources.items():
            with open(os.path.join(folder, name), "w") as out:
                out.write(text)
            obj = os.path.join(folder, name[0] + ".o")
            subprocess.run(["c++", "-c", "-O0", "-o", obj, os.path.join(folder, name)], check=True)
            subprocess.run(["ar", "rcs", os.path.join(folder, "lib" + name[0] + ".a"), obj], check=True)
        libs = [os.path.join(folder, "liba.a"), os.path.join(folder, "libb.a")]
        found = duplicates([("prog", libs), ("only_a", libs[:1])])
        names = {symbol for symbol, _, _ in found}
        if names != {"twice(int)"}:
            print(f"self-test: expected only twice(int), found {sorted(names)}", file=sys.stderr)
            return 1
    print("self-test passed")
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 2 and sys.argv[1] == "--self-test":
        sys.exit(self_test())
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(check(sys.argv[1]))
