#!/usr/bin/env python3
"""Every command the README and the docs/ pages show still runs.

    doc_commands_test.py SOURCE_DIR BIN_DIR

A command is a line of a page's indented code block whose first word (after sudo, variable
settings and a cd) is one of the kit's programs, by name or as build/bin/NAME, or one of the
tree's scripts. For each:
  - the program or script exists (scripts: and may be executed, and name every --option
    they are given);
  - every --option it is given is one its --help lists (for zarvo-virtual-printer and zarvo,
    the help of the face or subcommand given), and so for the program it runs after "--";
  - a command that needs no root and no device of this machine (a tool on the serial or usb
    face of the virtual printer) is run, with standard input at its end, in the data folder
    (where the installed kit's pages "cd" to), and must end with status 0 or still be running
    after a few seconds (a window): a refused command line ends at once with status 2.
Lines of output in the same blocks are left alone. Exit status 1 lists what failed.
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

KIT_PROGRAMS = {"sercon", "parcon", "usbcon", "sertester1", "sertester2", "usbtester", "zarvo",
                "zarvo-virtual-printer"}
WITH_SUBCOMMAND = {"zarvo-virtual-printer", "zarvo"}
RUNNABLE_FACES = {"serial", "usb"}
# Options that need a second command beside this one (a FIFO another shell writes, a link a
# tool opens) or a file the page's reader brings: the command is checked, not run.
NEEDS_COMPANY = {"--replay", "--link", "--control"}
RUN_SECONDS = 8


def code_lines(page):
    """The lines of the page's indented code blocks, continuations joined."""
    lines, block, previous = [], False, ""
    for line in page.read_text(encoding="utf-8").splitlines():
        if line.startswith("    ") and (block or previous.strip() == ""):
            block = True
            text = line[4:]
            if lines and lines[-1].endswith("\\"):
                lines[-1] = lines[-1][:-1] + " " + text.strip()
            else:
                lines.append(text)
        elif line.strip() != "" or not block:
            block = False
        previous = line
    return lines


def segments(line):
    """The simple commands of a line: split at &&, ||, ;, | and &, without ( )."""
    try:
        words = shlex.split(line, comments=True)
    except ValueError:
        return None
    parts, current = [], []
    for word in words:
        if word in ("&&", "||", ";", "|", "&"):
            parts.append(current)
            current = []
        else:
            current.append(word.strip("()") if word.startswith("(") or word.endswith(")")
                           else word)
    parts.append(current)
    return [p for p in parts if p]


def program_name(word):
    if word.startswith(("build/bin/", "../build/bin/")):
        return word.rsplit("/", 1)[1]
    return word


class Checker:
    def __init__(self, source, bins):
        self.source, self.bins = source, bins
        self.failures, self.ran, self.checked = [], 0, 0
        self.ranFromReadme = False
        self.helps = {}
        self.environment = dict(os.environ)
        self.environment["PATH"] = str(bins) + os.pathsep + self.environment.get("PATH", "")

    def help_of(self, program, sub):
        key = (program, sub)
        if key not in self.helps:
            argv = [str(self.bins / program)] + ([sub] if sub else []) + ["--help"]
            done = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True,
                                  text=True, env=self.environment, timeout=60)
            self.helps[key] = done.stdout if done.returncode == 0 else None
        return self.helps[key]

    def check_program(self, where, words):
        """Checks a kit program's words; returns the words after "--", if any."""
        name = program_name(words[0])
        if not (self.bins / name).is_file():
            self.failures.append(f"{where}: no program {name} in {self.bins}")
            return None
        rest = words[1:]
        sub = None
        if name in WITH_SUBCOMMAND and rest and not rest[0].startswith("-"):
            sub, rest = rest[0], rest[1:]
        after = None
        if "--" in rest:
            cut = rest.index("--")
            rest, after = rest[:cut], rest[cut + 1:]
        help_text = self.help_of(name, sub)
        if help_text is None:
            self.failures.append(f"{where}: {name} {sub or ''} --help fails")
            return after
        for word in rest:
            if word.startswith("--"):
                option = word.split("=", 1)[0]
                if not re.search(re.escape(option) + r"\b", help_text):
                    self.failures.append(f"{where}: {name} {sub or ''}: no option {option}")
        return after

    def run(self, where, words, folder):
        with tempfile.TemporaryDirectory() as scratch:
            argv = [str(self.bins / program_name(w)) if w.startswith(("build/", "../build/"))
                    else w.replace("/tmp/", scratch + "/") for w in words]
            process = subprocess.Popen(argv, cwd=folder, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                       env=self.environment, start_new_session=True)
            try:
                output, _ = process.communicate(timeout=RUN_SECONDS)
                status = process.returncode
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, 15)
                output, _ = process.communicate(timeout=60)
                status = None  # still running: it took its command line
        self.ran += 1
        if status not in (0, None):
            tail = output.decode(errors="replace").strip().splitlines()[-3:]
            self.failures.append(f"{where}: exit status {status}: " + " | ".join(tail))

    def check_line(self, page, line):
        where = f"{page.relative_to(self.source)}: {line.strip()}"
        parts = segments(line)
        if parts is None:
            return
        needs_root = False
        folder = self.source
        for words in parts:
            while words and (words[0] == "sudo" or re.match(r"^[A-Z_][A-Z0-9_]*=", words[0])):
                needs_root = needs_root or words[0] == "sudo"
                words = words[1:]
            if not words:
                continue
            if words[0] == "cd" and len(words) == 2:
                target = words[1]
                folder = (self.source / "data" if target.endswith("share/zarvo-kit")
                          else (folder / target))
                continue
            first = words[0]
            if first.startswith(("./", "tests/")) and first.endswith(".sh"):
                script = self.source / first
                self.checked += 1
                if not (script.is_file() and os.access(script, os.X_OK)):
                    self.failures.append(f"{where}: no script {first}")
                    continue
                text = script.read_text(encoding="utf-8", errors="replace")
                for word in words[1:]:
                    if word == "--":
                        break
                    option = word.split("=", 1)[0]
                    if option.startswith("--") and not re.search(re.escape(option) + r"\b", text):
                        self.failures.append(f"{where}: {first} takes no option {option}")
                continue
            if program_name(first) not in KIT_PROGRAMS or any(w.endswith(":") for w in words[:2]):
                continue  # another program, or a line of output ("zarvo-virtual-printer: ...")
            self.checked += 1
            after = self.check_program(where, words)
            if after and program_name(after[0]) in KIT_PROGRAMS:
                self.check_program(where, after)
            face = words[1] if len(words) > 1 else ""
            runnable = (program_name(first) == "zarvo-virtual-printer" and
                        face in RUNNABLE_FACES and not needs_root and after and
                        program_name(after[0]) in KIT_PROGRAMS and
                        not NEEDS_COMPANY.intersection(w.split("=")[0] for w in words))
            if runnable and folder.is_dir():
                self.run(where, words, folder)
                self.ranFromReadme = self.ranFromReadme or page.name == "README.md"


def main():
    source, bins = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    checker = Checker(source, bins)
    pages = [source / "README.md"] + sorted((source / "docs").glob("*.md"))
    for page in pages:
        for line in code_lines(page):
            checker.check_line(page, line)
    print(f"{checker.checked} commands checked, {checker.ran} of them run")
    for failure in checker.failures:
        print("FAIL: " + failure)
    if not checker.ranFromReadme:
        print("FAIL: the README's quick start was not found among its commands")
    return 1 if checker.failures or not checker.ranFromReadme else 0


if __name__ == "__main__":
    sys.exit(main())
