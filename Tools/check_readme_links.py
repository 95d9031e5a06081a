#!/usr/bin/env python3
"""Checks every relative link in the tree's READMEs: the file it names exists, and a #section of a
Markdown file names one of its headings. Exits 1 and lists the broken links otherwise.
    Tools/check_readme_links.py [root]
"""
import os
import re
import subprocess
import sys

LINK = re.compile(r"(?<!!)\[[^\]]*\]\(([^)\s]+)\)")
FENCE = re.compile(r"^\s*```")


def readmes(root):
    listed = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard"],
                            capture_output=True, text=True, check=True).stdout.split("\n")
    return sorted(p for p in listed if os.path.basename(p) == "README.md" and os.path.isfile(os.path.join(root, p)))


def slug(heading):
    text = re.sub(r"[`*_]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    found = set()
    in_fence = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if FENCE.match(line):
                in_fence = not in_fence
            elif not in_fence and line.startswith("#"):
                found.add(slug(line.lstrip("#")))
    return found


def links(path):
    in_fence = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if FENCE.match(line):
                in_fence = not in_fence
                continue
            if in_fence:
                continue
            # Inline code spans are not links.
            for target in LINK.findall(re.sub(r"`[^`]*`", "", line)):
                yield number, target


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    broken = []
    files = readmes(root)
    for readme in files:
        for number, target in links(os.path.join(root, readme)):
            if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                continue  # an address, not a file of the tree
            file_part, _, section = target.partition("#")
            resolved = os.path.normpath(os.path.join(root, os.path.dirname(readme), file_part)) if file_part \
                else os.path.join(root, readme)
            if not resolved.startswith(root) or not os.path.exists(resolved):
                broken.append(f"{readme}:{number}: {target}: no such file")
            elif section and resolved.endswith(".md") and slug(section) not in anchors(resolved):
                broken.append(f"{readme}:{number}: {target}: no such section")
    for line in broken:
        print(line)
    print(f"readme links: {len(files)} READMEs, {len(broken)} broken links")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
