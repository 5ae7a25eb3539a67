#!/usr/bin/env python3
"""Runs the examples of a Markdown guide and compares their output with the guide's text.

Usage: check_examples.py BIN_DIR GUIDE

In a fresh temporary folder (also the HOME of the commands, with no XDG_CONFIG_HOME), going
through the guide from top to bottom:
  - a fenced block whose info string has `file=NAME` is written to NAME;
  - in a fenced block whose info string is `console`, each line beginning with "$ " is a
    command run by bash with BIN_DIR first on PATH, and the lines up to the next command or
    the end of the block are its expected output (standard output and standard error
    together, as a terminal shows them; trailing empty lines are not compared).
Exits 1 when any output differs, printing both versions."""
import os
import re
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(.*)$")


def blocks(text):
    """Yields (info string, body) for every fenced block."""
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        info = m.group(1).strip()
        j = i + 1
        while j < len(lines) and lines[j] != "```":
            j += 1
        yield info, "\n".join(lines[i + 1:j]) + "\n"
        i = j + 1


def commands(body):
    """Yields (command, expected output) for the commands of a console block."""
    command, output = None, []
    for line in body.rstrip("\n").split("\n"):
        if line.startswith("$ "):
            if command is not None:
                yield command, "\n".join(output)
            command, output = line[2:], []
        elif command is not None:
            output.append(line)
    if command is not None:
        yield command, "\n".join(output)


def main():
    bin_dir, guide = os.path.abspath(sys.argv[1]), sys.argv[2]
    with open(guide, encoding="utf-8") as f:
        text = f.read()
    failures = checked = 0
    with tempfile.TemporaryDirectory(prefix="mendwise-guide-") as home:
        env = {k: v for k, v in os.environ.items() if k != "XDG_CONFIG_HOME"}
        env.update(HOME=home, PATH=bin_dir + os.pathsep + env.get("PATH", ""), LC_ALL="C.UTF-8")
        for info, body in blocks(text):
            name = re.search(r"\bfile=(\S+)", info)
            if name:
                with open(os.path.join(home, name.group(1)), "w", encoding="utf-8") as f:
                    f.write(body)
            elif info == "console":
                for command, expected in commands(body):
                    checked += 1
                    got = subprocess.run(["bash", "-c", command], cwd=home, env=env,
                                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                         stdin=subprocess.DEVNULL).stdout.decode("utf-8")
                    if got.rstrip("\n") != expected.rstrip("\n"):
                        failures += 1
                        print(f"FAIL $ {command}\n--- the guide shows:\n{expected}\n"
                              f"--- the program wrote:\n{got}")
    print(f"{checked - failures} of {checked} examples agree with the program")
    if checked == 0:
        print("FAIL: no example found")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
