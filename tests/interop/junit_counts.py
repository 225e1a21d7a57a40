#!/usr/bin/env python3
"""Reads a junit.xml as a CI would and prints per suite: name tests failures skipped,
then every failure as: classname name | message | text."""
import sys

from junitparser import Failure, JUnitXml, Skipped

for suite in JUnitXml.fromfile(sys.argv[1]):
    print(suite.name, suite.tests, suite.failures, suite.skipped)
    for case in suite:
        for result in case.result:
            if isinstance(result, Failure):
                print(f"{case.classname} {case.name} | {result.message} | {result.text}")
            elif isinstance(result, Skipped):
                print(f"{case.classname} {case.name} | skipped: {result.message}")
