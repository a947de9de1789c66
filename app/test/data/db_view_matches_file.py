#!/usr/bin/env python3
# Checks, with Python's own sqlite3 module, that the results view of an
# analysis in a results database holds what the same run wrote to a
# blank-separated results file: the same variants in the same order (with
# their alternative identifiers), the same columns and the same values.
# Numbers agree within the 6 significant digits that the file holds; "NA" in
# the file is NULL in the database; texts agree exactly.
# Usage: db_view_matches_file.py <database> (<analysis name> <results file>)...
# Prints every difference and exits 1 when there is one.
import math
import sqlite3
import sys

database = sys.argv[1]
pairs = list(zip(sys.argv[2::2], sys.argv[3::2]))
db = sqlite3.connect(database)
fixed = ["alternate_ids", "rsid", "chromosome", "position", "alleleA", "alleleB"]


def same(in_file, in_db):
    if in_file == "NA":
        return in_db is None or (isinstance(in_db, str) and in_db == "")
    if isinstance(in_db, (int, float)):
        try:
            expected = float(in_file)
        except ValueError:
            return False
        if math.isinf(expected) or math.isinf(in_db):
            return expected == in_db
        return abs(in_db - expected) <= 1e-5 * abs(expected) + 1e-9
    return in_file == str(in_db)


def check(analysis, results_file):
    problems = []
    with open(results_file) as f:
        lines = [line.split() for line in f if not line.startswith("#")]
    header, file_rows = lines[0], lines[1:]
    assert header[:6] == fixed, header
    variables = header[6:]
    (view,) = db.execute("SELECT \"table\" FROM AnalysisView WHERE name == ?", (analysis,)).fetchone()
    cursor = db.execute("SELECT * FROM \"%s\" T INNER JOIN VariantView V ON V.id = T.variant_id ORDER BY T.rowid"
                        % view.replace('"', '""'))
    names = [d[0] for d in cursor.description]
    db_rows = cursor.fetchall()
    view_variables = names[names.index("variant_id") + 1:names.index("id")]
    if view_variables != variables:
        problems.append("columns: %s in the view, %s in the file" % (view_variables, variables))
    if len(db_rows) != len(file_rows):
        problems.append("%d rows in the view, %d in the file" % (len(db_rows), len(file_rows)))
    for number, (file_row, db_row) in enumerate(zip(file_rows, db_rows)):
        row = dict(zip(names, db_row))
        # The first columns of the view are the variant's; the last are VariantView's.
        got = [row["alternate_identifier"], db_row[2], db_row[0], db_row[1], db_row[3], db_row[4]]
        got += [row[v] for v in view_variables]
        if len(file_row) != len(got):
            problems.append("row %d: %d fields in the file, %d in the view" % (number, len(file_row), len(got)))
            continue
        for name, in_file, in_db in zip(fixed + variables, file_row, got):
            if not same(in_file, in_db):
                problems.append("row %d, %s: %r in the file, %r in the view" % (number, name, in_file, in_db))
    return ["%s: %s" % (analysis, p) for p in problems]


problems = []
for analysis, results_file in pairs:
    problems += check(analysis, results_file)

for p in problems[:20]:
    print(p)
sys.exit(1 if problems else 0)
