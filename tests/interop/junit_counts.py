#!/usr/bin/env python3
"""Reads a junit.xml as a CI would and prints the totals of <testsuites>, then per suite:
name tests failures errors skipped, then each case that is not a plain pass as
`classname name | failure|error|skipped: message`, and for each case with output whether it
holds a request and a reply: `classname name | out: request reply`."""
import sys

from junitparser import Error, Failure, JUnitXml, Skipped

xml = JUnitXml.fromfile(sys.argv[1])
print("testsuites", xml.tests, xml.failures, xml.errors, xml.skipped, "timed" if xml.time >= 0 else "untimed")
for suite in xml:
    print(suite.name, suite.tests, suite.failures, suite.errors, suite.skipped)
    for case in suite:
        for result in case.result:
            kind = {Failure: "failure", Error: "error", Skipped: "skipped"}[type(result)]
            print(f"{case.classname} {case.name} | {kind}: {result.message}")
        out = case.system_out or ""
        if out:
            request = "request" if "\nPOST " in out else "no-request"
            reply = "reply" if "\nHTTP/1.1 " in out else "no-reply"
            print(f"{case.classname} {case.name} | out: {request} {reply}")
