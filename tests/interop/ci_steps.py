#!/usr/bin/env python3
"""Runs the script steps of a CI example as that CI would, all but the build, in the folder
given: GitHub runs each `run:` step as `bash -e` and stops at the first that fails; GitLab
runs the job's script lines in one shell with `set -e`. Prints each run's exit status, then
each path the CI keeps (the test results and the artifacts) and whether it is there, with
the condition the CI keeps it on.
usage: ci_steps.py github|gitlab EXAMPLE.yml FOLDER"""
import os
import subprocess
import sys

import yaml

kind, example, folder = sys.argv[1:4]
with open(example) as file:
    document = yaml.safe_load(file)


def builds(script):
    return "install-deps" in script or "cmake" in script


if kind == "github":
    (job,) = document["jobs"].values()
    scripts = [step["run"] for step in job["steps"] if "run" in step]
    kept = []
    for step in job["steps"]:
        given = step.get("with", {})
        for key in ("report_paths", "path"):
            if key in given:
                kept.append((given[key], step.get("if", "on success")))
else:
    (job,) = [value for value in document.values() if isinstance(value, dict) and "script" in value]
    scripts = ["\n".join(line for line in job["script"] if not builds(line))]
    artifacts = job["artifacts"]
    when = "when: " + artifacts.get("when", "on_success")
    kept = [(path, when) for path in artifacts["paths"]] + [(artifacts["reports"]["junit"], when)]

for script in scripts:
    if builds(script):
        continue
    status = subprocess.run(["bash", "-e", "-c", script], cwd=folder).returncode
    print("exit", status)
    if status != 0:
        break
for path, condition in kept:
    there = "kept" if os.path.exists(os.path.join(folder, path)) else "missing"
    print(there, path, "|", condition)
