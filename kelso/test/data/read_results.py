#!/usr/bin/env python3
# Reads a results table with Python's own csv module (and the system's gzip
# for .gz files) and prints its records for the tests to compare: records are
# separated by 0x1E, fields by 0x1F; the first field is C (a comment line,
# printed whole), H (the column names) or R (a row).
# Usage: read_results.py <file> <delimiter: comma|tab|space>
import csv
import io
import subprocess
import sys

filename, delimiter_name = sys.argv[1], sys.argv[2]
delimiter = {"comma": ",", "tab": "\t", "space": " "}[delimiter_name]

if filename.endswith(".gz"):
    data = subprocess.run(["gzip", "-dc", filename], check=True, stdout=subprocess.PIPE).stdout
else:
    with open(filename, "rb") as f:
        data = f.read()
text = data.decode("utf-8")

records = []
lines = text.split("\n")
if lines and lines[-1] == "":
    lines.pop()
else:
    records.append(["E", "file does not end in a newline"])

# Comment lines lead the file and may end it; the table lies between.
start, end = 0, len(lines)
while start < end and lines[start].startswith("#"):
    start += 1
while end > start and lines[end - 1].startswith("#"):
    end -= 1
records += [["C", line] for line in lines[:start]]
table = "".join(line + "\n" for line in lines[start:end])
if table:
    if delimiter == ",":
        reader = csv.reader(io.StringIO(table, newline=""), delimiter=",", quotechar='"', strict=True)
    else:
        reader = csv.reader(io.StringIO(table, newline=""), delimiter=delimiter, quoting=csv.QUOTE_NONE, strict=True)
    for i, row in enumerate(reader):
        records.append(["H" if i == 0 else "R"] + row)
records += [["C", line] for line in lines[end:]]

sys.stdout.write("\x1e".join("\x1f".join(r) for r in records))
