# The README's examples, run as a reader would paste them: every ```sh and ```python block, in
# order, in one scratch folder with the build's programs on PATH and its module on PYTHONPATH.
# A block whose first line is "# syntax only: WHY" (it needs a display, the network, root or
# minutes) is only parsed. The pictures the README shows from docs/ must be the ones its
# commands make there, and its links must lead somewhere.
#
# usage: /usr/bin/python3 tests/docs/readme_examples.py README BUILD_DIR SCRATCH_DIR
# Prints "ok ..." / "FAILED ..." lines and a last line "readme: P passed, F failed".
# SPDX-License-Identifier: MIT
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from check_lines import Checks

RUN = {"sh", "python"}
SHOWN = {"text", "sql", "cpp", "cmake"}  # shown, not run: output, queries, code others compile
SYNTAX_ONLY = re.compile(r"# syntax only: \S")
BLOCK_SECONDS = 120

check = Checks("readme")


def blocks(text):
    """(line number, language, code) of every fenced block."""
    found, lines, i = [], text.split("\n"), 0
    while i < len(lines):
        m = re.match(r"^```(\S*)\s*$", lines[i])
        if m:
            start, language = i + 1, m.group(1)
            i += 1
            while i < len(lines) and lines[i] != "```":
                i += 1
            found.append((start, language, "\n".join(lines[start:i]) + "\n"))
        i += 1
    return found


def anchor(heading):
    """GitHub's anchor of a heading: lower case, punctuation but - and _ dropped, spaces as -."""
    text = re.sub(r"`", "", heading.strip().lower())
    return re.sub(r"[^\w\- ]", "", text).replace(" ", "-")


def environment(build, scratch):
    env = {key: value for key, value in os.environ.items() if not key.startswith(("PYTHON", "VIRTUAL_ENV"))}
    home = scratch / "home"
    for folder in ("home", "tmp", "config", "cache", "data", "runtime"):
        (scratch / folder).mkdir(parents=True, exist_ok=True)
    (scratch / "runtime").chmod(0o700)
    # Debian's python3 first: the one that sees Debian's numpy, as the README asks.
    env.update(PATH=f"{build}:/usr/bin:/bin:{env.get('PATH', '')}", PYTHONPATH=str(build / "python"),
               HOME=str(home), TMPDIR=str(scratch / "tmp"), XDG_CONFIG_HOME=str(scratch / "config"),
               XDG_CACHE_HOME=str(scratch / "cache"), XDG_DATA_HOME=str(scratch / "data"),
               XDG_RUNTIME_DIR=str(scratch / "runtime"), MPLBACKEND="Agg", MPLCONFIGDIR=str(scratch / "config"),
               PYTHONDONTWRITEBYTECODE="1", DASK_TEMPORARY_DIRECTORY=str(scratch / "tmp"))
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def run_block(number, line, language, code, work, scripts, env):
    name = f"README line {line} ({language})"
    syntax_only = bool(SYNTAX_ONLY.match(code.lstrip("\n").split("\n", 1)[0]))
    script = scripts / f"block-{number:02d}.{'sh' if language == 'sh' else 'py'}"
    script.write_text(code if language == "python" else "set -e -o pipefail\n" + code)
    if syntax_only:
        if language == "sh":
            result = subprocess.run(["bash", "-n", str(script)], capture_output=True, text=True)
            check(name + ", syntax only", result.returncode == 0, result.stderr.strip())
        else:
            try:
                compile(code, str(script), "exec")
                check(name + ", syntax only", True)
            except SyntaxError as error:
                check(name + ", syntax only", False, str(error))
        return
    command = ["bash", str(script)] if language == "sh" else ["/usr/bin/python3", str(script)]
    try:
        result = subprocess.run(command, cwd=work, env=env, capture_output=True, text=True,
                                timeout=BLOCK_SECONDS, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        check(name, False, f"still running after {BLOCK_SECONDS} s: mark it '# syntax only: ...' or make it quicker")
        return
    tail = "\n".join((result.stdout + result.stderr).strip().split("\n")[-15:])
    check(name, result.returncode == 0, f"exit {result.returncode}\n{tail}")


def main():
    readme, build, scratch = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve(), Path(sys.argv[3]).resolve()
    root = readme.parent
    text = readme.read_text()
    if scratch.exists():
        shutil.rmtree(scratch)
    work, scripts = scratch / "work", scratch / "blocks"
    (work / "docs").mkdir(parents=True)  # the README's pictures are written to docs/
    scripts.mkdir()
    env = environment(build, scratch)

    found = blocks(text)
    strays = [f"line {line}: ```{language}" for line, language, _ in found if language not in RUN | SHOWN]
    check("every block of the README is labelled " + ", ".join(sorted(RUN | SHOWN)), not strays, "; ".join(strays))
    for number, (line, language, code) in enumerate(found):
        if language in RUN:
            run_block(number, line, language, code, work, scripts, env)

    # The pictures shown are the ones the commands above make.
    for picture in sorted(set(re.findall(r"!\[[^\]]*\]\((docs/[^)]+)\)", text))):
        made, kept = work / picture, root / picture
        same = made.is_file() and kept.is_file() and made.read_bytes() == kept.read_bytes()
        check(f"{picture} is what the README's command makes", same,
              "not made by any block" if not made.is_file() else
              f"it differs: run that command from the source folder to remake {picture}")

    # Every heading is in the table of contents, and every link leads to a heading or a file.
    headings = [m.group(2) for m in re.finditer(r"^(##+) (.+)$", text, re.M)]
    anchors = {anchor(h) for h in headings}
    contents = text[text.index("## Contents"):] if "## Contents" in text else ""
    contents = contents[:contents.find("\n## ", 3)] if contents else ""
    listed = set(re.findall(r"\]\(#([^)]+)\)", contents))
    missing = [h for h in re.findall(r"^## (.+)$", text, re.M) if h != "Contents" and anchor(h) not in listed]
    check("the table of contents lists every section", bool(contents) and not missing, ", ".join(missing))
    broken = [a for a in re.findall(r"\]\(#([^)]+)\)", text) if a not in anchors]
    broken += [f for f in re.findall(r"\]\((?!#|https?:)([^)#]+)", text) if not (root / f).exists()]
    check("every link of the README leads to a heading or a file", not broken, ", ".join(broken))

    check.finish()


if __name__ == "__main__":
    main()
