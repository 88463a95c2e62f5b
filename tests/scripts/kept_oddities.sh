#!/bin/bash
# Every oddity of the DOS program that the code keeps is marked with the one
# word Original and the title of its entry in docs/not-bugs.md
# (`// Original, "TITLE": ...`), and that entry is there; a mark that names none fails.
# Usage: kept_oddities.sh BUILD_DIR SOURCE_DIR.
set -u
cd "$2" || exit 1
command -v python3 >/dev/null || { echo "python3 is not installed"; exit 77; }
python3 - <<'PY'
import pathlib, sys
titles = {line[4:].strip() for line in open("docs/not-bugs.md") if line.startswith("### ")}
failed = False
count = 0
for path in sorted(pathlib.Path(".").glob("**/*")):
    if path.suffix not in (".cpp", ".h") or path.parts[0].startswith("build") or path.parts[0] == "tests":
        continue
    lines = path.read_text(errors="replace").splitlines()
    for i, line in enumerate(lines):
        if 'Original, "' not in line:
            continue
        # The comment's text from here on, its lines joined.
        text = line.split("//", 1)[1].strip()
        for more in lines[i + 1:i + 4]:
            more = more.strip()
            if not more.startswith("//"):
                break
            text += " " + more[2:].strip()
        # Original, "TITLE": or Original, "TITLE" and "TITLE": the title
        # ends at the quote that a colon or ' and "' follows.
        rest = text.split("Original, ", 1)[1]
        found = []
        while rest.startswith('"'):
            end = next((j for j in range(1, len(rest)) if rest[j] == '"' and
                        (rest[j + 1:j + 2] == ":" or rest[j + 1:j + 7] == ' and "')), None)
            if end is None:
                break
            found.append(rest[1:end])
            rest = rest[end + 1:]
            rest = rest[5:] if rest.startswith(' and "') else ""
        if not found:
            print(f"{path}:{i + 1}: the mark names no entry of docs/not-bugs.md")
            failed = True
        for title in found:
            count += 1
            if title not in titles:
                print(f"{path}:{i + 1}: no entry \"{title}\" in docs/not-bugs.md")
                failed = True
print("every kept oddity has its entry" if not failed else "", end="")
print(f" ({count} marks)" if not failed else "")
sys.exit(1 if failed else 0)
PY
