#!/usr/bin/env python3
"""Tests of scripts/test-summary.py: which skips state a reason, and the counts and exit
status it gives for a CTest JUnit file."""
import importlib.util
import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

summary_module = importlib.util.spec_from_file_location(
    "test_summary", os.path.join(os.path.dirname(os.path.abspath(__file__)), "test-summary.py"))
summary = importlib.util.module_from_spec(summary_module)
summary_module.loader.exec_module(summary)

GTEST_HEAD = "[ RUN      ] Suite.Name\n"


class SkipReason(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (output, skipped by return code, reason)
            (GTEST_HEAD + "x.cpp:12: Skipped\nneeds root\n[  SKIPPED ] Suite.Name (0 ms)\n", False, "needs root"),
            (GTEST_HEAD + "x.cpp:12: Skipped\n\n[  SKIPPED ] Suite.Name (0 ms)\n"
             "[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] Suite.Name\n", False, None),
            (GTEST_HEAD + "x.cpp:9: Skipped\n[  SKIPPED ] P/Suite.Name/0 (1 ms)\n", False, None),
            ("[  SKIPPED ] the installer under test is not built\n", False, "the installer under test is not built"),
            ("[  SKIPPED ] because\n", False, "because"),
            ("build-unixodbc: autoreconf is missing\n", True, "build-unixodbc: autoreconf is missing"),
            ("", True, None),
            ("\n  \n", True, None),
            ("some output\n", False, None),  # a skip by pattern must say why in the skip line
        ]
        for output, by_code, reason in cases:
            with self.subTest(output=output):
                self.assertEqual(summary.skip_reason(output, by_code), reason)


JUNIT = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite tests="4">
  <testcase name="ok" status="run"><system-out>fine</system-out></testcase>
  <testcase name="broken" status="fail"><failure message=""/><system-out/></testcase>
  <testcase name="said" status="notrun"><skipped message="SKIP_RETURN_CODE=77"/>
    <system-out>no tarball</system-out></testcase>
  <testcase name="silent" status="notrun"><skipped message="SKIP_RETURN_CODE=77"/><system-out/></testcase>
</testsuite>
"""


class Summary(unittest.TestCase):
    def run_main(self, xml, extra=()):
        with tempfile.NamedTemporaryFile("w", suffix=".xml", delete=False) as f:
            f.write(xml)
        out = io.StringIO()
        try:
            with redirect_stdout(out):
                status = summary.main(list(extra) + ["one=" + f.name])
        finally:
            os.unlink(f.name)
        return status, out.getvalue().splitlines()

    def test_counts_reasons_and_status(self):
        status, lines = self.run_main(JUNIT, ["--counts", "fuzz", "3", "0"])
        self.assertEqual(status, 1)
        self.assertIn("one: 1 passed, 1 failed, 2 skipped", lines)
        self.assertIn("fuzz: 3 passed, 0 failed, 0 skipped", lines)
        self.assertIn("  skipped (1): no tarball  [said]", lines)
        self.assertIn("  skipped without a reason: one: silent", lines)
        self.assertEqual(lines[-1], "4 passed, 1 failed, 2 skipped")

    def test_a_clean_run_passes(self):
        clean = JUNIT.replace('status="fail"><failure message=""/>', 'status="run">').replace(
            '<system-out/></testcase>\n</testsuite>', '<system-out>gone</system-out></testcase>\n</testsuite>')
        status, lines = self.run_main(clean)
        self.assertEqual(status, 0)
        self.assertEqual(lines[-1], "2 passed, 0 failed, 2 skipped")

    def test_missing_results_count_as_a_failure(self):
        out = io.StringIO()
        with redirect_stdout(out):
            status = summary.main(["gone=/nonexistent/results.xml"])
        self.assertEqual(status, 1)
        self.assertEqual(out.getvalue().splitlines()[-1], "0 passed, 1 failed, 0 skipped")


if __name__ == "__main__":
    unittest.main()
