#!/usr/bin/env python3
"""Checks every line of a JSON Lines file against a JSON Schema (draft 2020-12).

check_json_lines.py SCHEMA LINES: prints each fault as "line N: ..." and
exits 1 when there is one.
"""
import json
import sys

import jsonschema

schema = json.load(open(sys.argv[1], encoding="utf-8"))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
faults = 0
with open(sys.argv[2], encoding="utf-8") as lines:
    for number, line in enumerate(lines, 1):
        for error in validator.iter_errors(json.loads(line)):
            print(f"line {number}: {error.message} at {list(error.absolute_path)}")
            faults += 1
sys.exit(1 if faults else 0)
