#!/usr/bin/env python3
"""Runs one command-line test case of tests/tools/cases and says what differs.

    run_case.py --list CASES_DIR
        prints the name of every case, one a line (CMake registers each as a test)
    run_case.py [--source DIR] --program NAME=PATH... CASES_DIR NAME
        runs the case NAME in a fresh folder, removed afterwards; exits 0 when
        every expectation holds, 1 with a unified diff of the first step that
        fails them, 77 when something the case requires is not there (a skip)

A case file (TOML) holds cases whose test names start with its `prefix`:

    prefix = "cli.db"               # test names are cli.db.<case>
    setup = [{ run = "..." }]       # steps run before each case (optional)

    [show]                          # the case cli.db.show, of one step
    run = "cartaris db show w 5"
    stdout = { re = '\\Aentry +5\\n' }

    [[check_broken.step]]           # a case of several steps, run in order
    run = "cartaris db check w"
    stdout = "consistent: 9 entries\\n"
    [[check_broken.step]]
    sh = "head -c 400 w.nrvgdd > t && mv t w.nrvgdd"

A step runs a program, `run = "PROGRAM ARG..."` (split into words as the
shell does, but run without one; PROGRAM is a name given with --program), or
a list of such commands, each held to the step's expectations; or it runs
`sh = "..."` through /bin/sh. Its keys:

    stdin   text on standard input (default: none)
    stdout  what standard output holds      } expectations (below); a stream
    stderr  what standard error holds       } without one must stay empty
    output  instead of both: the two streams on one pipe, as with 2>&1
    exit    the exit code (default 0)
    files   { "NAME" = expectation, ... }: files of the folder after the
            step; NAME may be a glob

An expectation is a string (the exact text) or a table that may first select
lines, `lines = [2, -1]` (1-based; negative ones count from the end, as
sed -n and tail do) or `grep = 'PATTERN'`, and then holds one of

    text = "..."        the exact text
    re = '...'          a Python regular expression found in the text, as
                        ctest's PASS_REGULAR_EXPRESSION is (\\A, \\Z anchor it)
    count = N           the number of lines
    same_as = "PATH"    the same bytes as that file (relative to the folder)
    any = true          anything at all
    exists = false      (files only) no file matches

`{source}` in commands and paths stands for the source tree. A case may list
the programs and files it `requires`; where one is missing it is skipped.
"""

import argparse
import difflib
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import tomllib

SKIP = 77

STEP_KEYS = {"run", "sh", "stdin", "stdout", "stderr", "output", "exit", "files"}
CASE_KEYS = STEP_KEYS | {"step", "requires"}
SELECT_KEYS = {"lines", "grep"}
CHECK_KEYS = {"text", "re", "count", "same_as", "any", "exists"}


class CaseError(Exception):
    """A case file that does not follow the format."""


def load_cases(cases_dir):
    """Maps each test name to (file, setup steps, case), in file order."""
    cases = {}
    for name in sorted(os.listdir(cases_dir)):
        if not name.endswith(".toml"):
            continue
        path = os.path.join(cases_dir, name)
        with open(path, "rb") as f:
            data = tomllib.load(f)
        prefix = data.pop("prefix", None)
        if not prefix:
            raise CaseError(f"{path}: no prefix")
        setup = data.pop("setup", [])
        for key, case in data.items():
            if not isinstance(case, dict):
                raise CaseError(f"{path}: '{key}' is not a case")
            unknown = set(case) - CASE_KEYS
            if unknown:
                raise CaseError(f"{path}: case '{key}': unknown keys {sorted(unknown)}")
            if "step" in case and set(case) & STEP_KEYS:
                raise CaseError(f"{path}: case '{key}' has steps and the keys of one step")
            test = f"{prefix}.{key}"
            if test in cases:
                raise CaseError(f"{path}: case '{test}' defined twice")
            cases[test] = (path, setup, case)
    return cases


def steps_of(case):
    if "step" in case:
        return case["step"]
    return [{k: v for k, v in case.items() if k in STEP_KEYS}]


def split_lines(text):
    """Lines with their line feeds; a last line without one counts too."""
    parts = text.split("\n")
    lines = [p + "\n" for p in parts[:-1]]
    if parts[-1]:
        lines.append(parts[-1])
    return lines


def as_text(data):
    return data.decode("utf-8", "surrogateescape")


def substitute(text, source):
    return text.replace("{source}", source)


def diff(what, expected, actual, label):
    lines = difflib.unified_diff(split_lines(expected), split_lines(actual), label, "actual")
    # A last line without its line feed would run into the next one.
    body = "".join(l if l.endswith("\n") else l + "\n\\ no line feed at the end\n" for l in lines)
    return f"{what} differs:\n{body}"


def check(what, actual, expect, folder, source):
    """Holds bytes against an expectation; returns what differs, or None."""
    if isinstance(expect, str):
        expect = {"text": expect}
    checks = set(expect) & CHECK_KEYS
    if set(expect) - SELECT_KEYS - CHECK_KEYS or len(checks) != 1:
        raise CaseError(f"{what}: an expectation holds one of {sorted(CHECK_KEYS)}: {expect}")
    (kind,) = checks
    selects = [k for k in ("grep", "lines") if k in expect]
    if kind == "any":
        return None
    if kind == "exists":
        raise CaseError(f"{what}: exists applies to files")
    if kind == "same_as":
        if selects:
            raise CaseError(f"{what}: same_as compares whole files")
        with open(os.path.join(folder, substitute(expect["same_as"], source)), "rb") as f:
            wanted = f.read()
        if actual == wanted:
            return None
        return diff(what, as_text(wanted), as_text(actual), expect["same_as"])

    text = as_text(actual)
    if selects:
        lines = split_lines(text)
        if "grep" in expect:
            lines = [l for l in lines if re.search(expect["grep"], l.rstrip("\n"))]
        if "lines" in expect:
            lines = [lines[n - 1 if n > 0 else n] for n in expect["lines"]
                     if n != 0 and -len(lines) <= n <= len(lines)]
        text = "".join(lines)
        what += " (" + ", ".join(f"{k} {expect[k]}" for k in selects) + ")"
    if kind == "text":
        if text == expect["text"]:
            return None
        return diff(what, expect["text"], text, "expected")
    if kind == "re":
        if re.search(expect["re"], text):
            return None
        return diff(what, expect["re"], text, "expected (pattern)")
    if len(split_lines(text)) == expect["count"]:
        return None
    return f"{what}: {len(split_lines(text))} lines, expected {expect['count']}:\n{text}"


def check_files(files, folder, source):
    failures = []
    for pattern, expect in files.items():
        found = sorted(glob.glob(pattern, root_dir=folder))
        if isinstance(expect, dict) and "exists" in expect:
            if len(expect) != 1:
                raise CaseError(f"file {pattern}: exists stands alone")
            if bool(found) != expect["exists"]:
                failures.append(f"file {pattern}: " + (", ".join(found) if found else "missing"))
        elif len(found) != 1:
            failures.append(f"file {pattern}: {len(found)} files match, expected 1")
        else:
            with open(os.path.join(folder, found[0]), "rb") as f:
                failure = check(f"file {found[0]}", f.read(), expect, folder, source)
            if failure:
                failures.append(failure)
    return failures


def commands_of(step, programs, source):
    """The step's commands as (argv, the line as written)."""
    if ("run" in step) == ("sh" in step):
        raise CaseError("a step has either run or sh")
    if "sh" in step:
        return [(["/bin/sh", "-c", substitute(step["sh"], source)], step["sh"])]
    commands = []
    for line in step["run"] if isinstance(step["run"], list) else [step["run"]]:
        words = shlex.split(substitute(line, source))
        if words[0] not in programs:
            raise CaseError(f"'{words[0]}' is no program given with --program")
        commands.append(([programs[words[0]]] + words[1:], line))
    return commands


def run_step(step, programs, source, folder):
    """Runs one step; returns what differs from its expectations."""
    if set(step) - STEP_KEYS:
        raise CaseError(f"unknown step keys {sorted(set(step) - STEP_KEYS)}")
    merged = "output" in step
    if merged and ("stdout" in step or "stderr" in step):
        raise CaseError("output stands for stdout and stderr together")
    for argv, line in commands_of(step, programs, source):
        proc = subprocess.run(argv, cwd=folder, input=step.get("stdin", "").encode(),
                              stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT if merged else subprocess.PIPE)
        if merged:
            streams = [("output", proc.stdout, step["output"])]
        else:
            streams = [("stdout", proc.stdout, step.get("stdout", "")),
                       ("stderr", proc.stderr, step.get("stderr", ""))]
        results = [(what, actual, check(what, actual, expect, folder, source))
                   for what, actual, expect in streams]
        failures = [failure for _, _, failure in results if failure]
        if proc.returncode != step.get("exit", 0):
            failures.append(f"exit code {proc.returncode}, expected {step.get('exit', 0)}")
            # Show why, unless the error stream's diff does already.
            what, errors, failed = results[-1]
            if errors and not failed:
                failures.append(f"{what}:\n{as_text(errors)}")
        failures += check_files(step.get("files", {}), folder, source)
        if failures:
            return [f"$ {line}"] + failures
    return []


def missing_requirements(case, programs, source):
    return [need for need in (substitute(n, source) for n in case.get("requires", []))
            if not (os.path.exists(need) if "/" in need else need in programs)]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--list", action="store_true", help="print the names of the cases")
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--source", default=os.path.dirname(os.path.dirname(here)),
                    help="the source tree, for {source}")
    ap.add_argument("--program", action="append", default=[], metavar="NAME=PATH",
                    help="a program the cases may run")
    ap.add_argument("cases_dir")
    ap.add_argument("name", nargs="?")
    args = ap.parse_args()

    try:
        cases = load_cases(args.cases_dir)
        if args.list:
            print("\n".join(cases))
            return 0
        if args.name not in cases:
            raise CaseError(f"no case '{args.name}' in {args.cases_dir}")
        path, setup, case = cases[args.name]
        programs = dict(p.split("=", 1) for p in args.program)
        missing = missing_requirements(case, programs, args.source)
        if missing:
            print(f"skipped: {', '.join(missing)} not there")
            return SKIP
        steps = [("setup step", n, s) for n, s in enumerate(setup, 1)]
        steps += [("step", n, s) for n, s in enumerate(steps_of(case), 1)]
        folder = tempfile.mkdtemp(prefix="cartaris-cli-")
        try:
            for where, number, step in steps:
                failures = run_step(step, programs, args.source, folder)
                if failures:
                    print(f"{args.name} ({path}), {where} {number}:", *failures, sep="\n")
                    return 1
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    except (CaseError, tomllib.TOMLDecodeError, OSError, re.error) as e:
        print(f"{args.name or args.cases_dir}: {e}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
