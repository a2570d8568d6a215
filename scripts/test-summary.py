#!/usr/bin/env python3
"""Sums up the test runs of scripts/test.sh from CTest's JUnit files.

    scripts/test-summary.py [--counts NAME PASSED FAILED] NAME=RESULTS.xml ...

For each build it prints its passed, failed and skipped tests and, for every skipped
test, the reason it gave; the last line sums them up: "N passed, N failed, N skipped".
A skipped test must say why (a GoogleTest skip's message, a "[  SKIPPED ] reason" line,
or the output of a test that exits with CTest's skip code); one that does not is listed
as unexplained, and the exit status is 1 when any test failed or any skip is
unexplained. --counts adds a run counted elsewhere (the fuzz targets).
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

GTEST_SKIP_LINE = re.compile(r":\d+: Skipped$")
# GoogleTest's own lines: "[  SKIPPED ] Suite.Name (3 ms)", "[  SKIPPED ] 1 test, listed
# below:" and the list's "[  SKIPPED ] Suite.Name" (a parameterised name holds slashes).
GTEST_SKIP_SUMMARY = re.compile(
    r"^\[  SKIPPED \] ([\w/]+\.[\w/]+( \(\d+ ms\))?|\d+ tests?, listed below:)$")


def skip_reason(output, by_return_code):
    """The reason a skipped test gave in its output, or None."""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if GTEST_SKIP_LINE.search(line):
            following = lines[i + 1].strip() if i + 1 < len(lines) else ""
            if following and not following.startswith("["):
                return following
        elif line.startswith("[  SKIPPED ] ") and not GTEST_SKIP_SUMMARY.match(line):
            return line[len("[  SKIPPED ] "):].strip()
    if by_return_code:
        said = [line.strip() for line in lines if line.strip()]
        if said:
            return said[-1]
    return None


def read_results(path):
    """(passed, failed, [(name, reason or None)]) of one CTest JUnit file."""
    passed, failed, skipped = 0, 0, []
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        status = case.get("status")
        output = case.findtext("system-out") or ""
        skip = case.find("skipped")
        if status == "run":
            passed += 1
        elif status in ("notrun", "disabled") and skip is not None:
            by_code = (skip.get("message") or "").startswith("SKIP_RETURN_CODE")
            skipped.append((case.get("name"), skip_reason(output, by_code)))
        else:
            failed += 1
    return passed, failed, skipped


def main(argv):
    runs = []
    args = list(argv)
    while args:
        arg = args.pop(0)
        if arg == "--counts":
            name, passed, failed = args[0], int(args[1]), int(args[2])
            del args[:3]
            runs.append((name, passed, failed, []))
        else:
            name, _, path = arg.partition("=")
            try:
                runs.append((name,) + read_results(path))
            except (OSError, ElementTree.ParseError) as error:
                print(f"{name}: no test results ({error})")
                runs.append((name, 0, 1, []))
    total_passed = total_failed = total_skipped = 0
    unexplained = []
    print("== summary")
    for name, passed, failed, skipped in runs:
        print(f"{name}: {passed} passed, {failed} failed, {len(skipped)} skipped")
        reasons = {}
        for test, reason in skipped:
            if reason is None:
                unexplained.append(f"{name}: {test}")
            else:
                reasons.setdefault(reason, []).append(test)
        for reason, tests in sorted(reasons.items()):
            print(f"  skipped ({len(tests)}): {reason}  [{tests[0]}{', ...' if len(tests) > 1 else ''}]")
        total_passed += passed
        total_failed += failed
        total_skipped += len(skipped)
    for test in unexplained:
        print(f"  skipped without a reason: {test}")
    if unexplained:
        print(f"{len(unexplained)} skipped without saying why; a test that cannot run must say why")
    print(f"{total_passed} passed, {total_failed} failed, {total_skipped} skipped")
    return 1 if total_failed or unexplained else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
