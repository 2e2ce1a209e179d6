#!/usr/bin/env python3
"""Checks that a data folder is well formed and self-consistent.

    python3 examples/check_folder.py FOLDER

Prints every problem found (up to a limit per kind) and a summary line;
exit status 0 when the folder is clean, 1 otherwise.  Standard library only.
"""
import collections
import datetime
import re
import sys

FILES = {
    "measure_types.txt": ["measure_type_id", "measure_number", "measure_type_name"],
    "instrument_categories.txt": ["measure_type_id", "instrument_category_id", "instrument_category_name"],
    "instruments.txt": ["instrument_category_id", "instrument_id", "instrument_name", "instrument_model",
                        "check_period", "precision_class", "low_range", "high_range", "unit"],
    "maintenance_types.txt": ["maintenance_type_id", "maintenance_type_name"],
    "service_places.txt": ["service_place_id", "service_place_name"],
    "si_categories.txt": ["si_category_id", "si_category_name"],
    "clients_branchs.txt": ["client_branch_id", "client_branch_name"],
    "services.txt": ["service_name", "service_id"],
    "schedule.txt": ["maintenance_type_id", "service_place_id", "client_branch_id", "instrument_id",
                     "schedule_month", "schedule_year", "count_perfect", "count_defective", "si_category_id",
                     "service_id", "mt_id", "verification_last_date", "notes", "vendor_numbers",
                     "CustomInstrumentModel", "CustomPrecisionClass", "CustomLowRange", "CustomHighRange"],
    "vendor_numbers.txt": ["client_branch_id", "maintenance_type_id", "service_place_id", "instrument_id",
                           "schedule_month", "service_id", "si_category_id", "vendor_number", "notes"],
    "verifications.txt": ["client_branch_id", "maintenance_type_id", "service_place_id", "instrument_id",
                          "schedule_month", "service_id", "si_category_id", "vendor_number", "verification_date",
                          "certificate_number", "valid_until", "result", "notes"],
}
# Files a folder may lack: the units' verification records, written once there are some.
OPTIONAL = {"verifications.txt"}
RESULTS = {"годен", "не годен", "изъят"}
# Longest allowed text per column.
LIMITS = {
    "measure_type_name": 50, "instrument_category_name": 70, "instrument_name": 255, "instrument_model": 255,
    "precision_class": 20, "low_range": 20, "high_range": 20, "unit": 10, "maintenance_type_name": 70,
    "service_place_name": 30, "si_category_name": 30, "client_branch_name": 255, "service_name": 30,
    "vendor_number": 20, "certificate_number": 60,
}
VENDOR_NOTE_LIMIT = 128
GUID = re.compile(r"\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}\Z")
INT = re.compile(r"(0|-?[1-9][0-9]*)\Z")
DATE = re.compile(r"([0-9]{2})\.([0-9]{2})\.([0-9]{4})\Z")
KEY = ["client_branch_id", "instrument_id", "schedule_month", "maintenance_type_id", "si_category_id",
       "service_id", "service_place_id"]
CUSTOM = [("CustomInstrumentModel", "instrument_model"), ("CustomPrecisionClass", "precision_class"),
          ("CustomLowRange", "low_range"), ("CustomHighRange", "high_range")]


class Report:
    def __init__(self):
        self.counts = collections.Counter()

    def __call__(self, kind, message):
        self.counts[kind] += 1
        if self.counts[kind] <= 10:
            print("%s: %s" % (kind, message))
        elif self.counts[kind] == 11:
            print("%s: ... (more of the same not shown)" % kind)

    @property
    def total(self):
        return sum(self.counts.values())


def read_table(folder, name, bad):
    """Returns the rows of one file as dicts (in file order), after the byte-level checks."""
    path = "%s/%s" % (folder, name)
    try:
        data = open(path, "rb").read()
    except FileNotFoundError as e:
        if name not in OPTIONAL:
            bad("missing", "%s: %s" % (name, e))
        return []
    except OSError as e:
        bad("missing", "%s: %s" % (name, e))
        return []
    if data.startswith(b"\xef\xbb\xbf"):
        bad("bom", name)
    if b"\r" in data:
        bad("cr", "%s: carriage return at byte %d" % (name, data.index(b"\r")))
    if not data.endswith(b"\n"):
        bad("trailing-lf", "%s does not end with LF" % name)
    if b"\n\n" in data:
        bad("empty-line", "%s: empty line at byte %d" % (name, data.index(b"\n\n")))
    try:
        text = data.decode("cp1251")
    except UnicodeDecodeError as e:
        bad("encoding", "%s: %s" % (name, e))
        text = data.decode("cp1251", errors="replace")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    header = FILES[name]
    if not lines or lines[0] != "".join(h + "|" for h in header):
        bad("header", "%s: %r" % (name, lines[0] if lines else ""))
        return []
    rows = []
    for n, line in enumerate(lines[1:], 2):
        if not line.endswith("|"):
            bad("delimiter", "%s:%d: line does not end with |" % (name, n))
            continue
        values = line[:-1].split("|")
        if len(values) != len(header):
            bad("columns", "%s:%d: %d values, want %d" % (name, n, len(values), len(header)))
            continue
        row = dict(zip(header, values))
        row["_where"] = "%s:%d" % (name, n)
        for col, v in zip(header, values):
            if any(ord(c) < 0x20 for c in v):
                bad("control", "%s %s: control character in %r" % (row["_where"], col, v))
            if v != v.strip():
                bad("spaces", "%s %s: %r" % (row["_where"], col, v))
            if col in LIMITS and len(v) > LIMITS[col]:
                bad("length", "%s %s: %d > %d" % (row["_where"], col, len(v), LIMITS[col]))
            if col.endswith("_id") or col == "mt_id":
                if v and not GUID.match(v):
                    bad("guid", "%s %s: %r" % (row["_where"], col, v))
        rows.append(row)
    return rows


def check_int(bad, row, col, lo, hi, empty_ok=False):
    v = row[col]
    if v == "" and empty_ok:
        return None
    if not INT.match(v) or not lo <= int(v) <= hi:
        bad("integer", "%s %s: %r (want %d..%d%s)" % (row["_where"], col, v, lo, hi, " or empty" if empty_ok else ""))
        return None
    return int(v)


def catalogue(bad, rows, id_col, name_col):
    ids = {}
    for r in rows:
        if not r[id_col]:
            bad("missing-id", "%s %s empty" % (r["_where"], id_col))
        elif r[id_col] in ids:
            bad("duplicate-id", "%s %s %s" % (r["_where"], id_col, r[id_col]))
        ids[r[id_col]] = r
        if not r[name_col]:
            bad("empty-name", "%s %s" % (r["_where"], name_col))
    return ids


def check_config(folder, bad):
    try:
        text = open("%s/config.ini" % folder, "rb").read().decode("cp1251")
    except (OSError, UnicodeDecodeError) as e:
        bad("config", str(e))
        return None
    section, values = None, {}
    for line in text.replace("\r\n", "\n").split("\n"):
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1]
        elif "=" in line and section == "info":
            k, v = line.split("=", 1)
            values[k] = v
    if not values.get("client"):
        bad("config", "client missing in [info]")
    if not INT.match(values.get("year", "")) or not 1900 <= int(values["year"]) <= 9999:
        bad("config", "year missing or invalid in [info]: %r" % values.get("year"))
        return None
    return int(values["year"])


def main():
    if len(sys.argv) != 2:
        print("usage: check_folder.py FOLDER", file=sys.stderr)
        return 2
    folder = sys.argv[1]
    bad = Report()
    year = check_config(folder, bad)
    t = {name: read_table(folder, name, bad) for name in FILES}

    kinds = catalogue(bad, t["measure_types.txt"], "measure_type_id", "measure_type_name")
    numbers = [check_int(bad, r, "measure_number", 1, 2**31 - 1) for r in t["measure_types.txt"]]
    if numbers != sorted(numbers, key=lambda x: (x is None, x)) or len(set(numbers)) != len(numbers):
        bad("order", "measure_types.txt: measure_number not strictly ascending")
    if numbers and numbers != list(range(1, len(numbers) + 1)):
        bad("order", "measure_types.txt: measure_number is not 1..%d" % len(numbers))

    groups = catalogue(bad, t["instrument_categories.txt"], "instrument_category_id", "instrument_category_name")
    for r in t["instrument_categories.txt"]:
        if r["measure_type_id"] not in kinds:
            bad("reference", "%s: unknown measure_type_id %s" % (r["_where"], r["measure_type_id"]))

    instruments = catalogue(bad, t["instruments.txt"], "instrument_id", "instrument_name")
    for r in t["instruments.txt"]:
        if r["instrument_category_id"] not in groups:
            bad("reference", "%s: unknown instrument_category_id %s" % (r["_where"], r["instrument_category_id"]))
        check_int(bad, r, "check_period", 0, 65535)

    spheres = catalogue(bad, t["maintenance_types.txt"], "maintenance_type_id", "maintenance_type_name")
    places = catalogue(bad, t["service_places.txt"], "service_place_id", "service_place_name")
    sicats = catalogue(bad, t["si_categories.txt"], "si_category_id", "si_category_name")
    branches = catalogue(bad, t["clients_branchs.txt"], "client_branch_id", "client_branch_name")
    services = catalogue(bad, t["services.txt"], "service_id", "service_name")

    today = datetime.date.today()
    keys = {}
    previous_mt = None
    for r in t["schedule.txt"]:
        w = r["_where"]
        for col, cat, may_be_empty in (("maintenance_type_id", spheres, False), ("service_place_id", places, False),
                                       ("client_branch_id", branches, True), ("instrument_id", instruments, False),
                                       ("si_category_id", sicats, False), ("service_id", services, False)):
            if r[col] == "" and may_be_empty:
                continue
            if r[col] not in cat:
                bad("reference", "%s: %s %r not in its catalogue" % (w, col, r[col]))
        check_int(bad, r, "schedule_month", 0, 12)
        y = check_int(bad, r, "schedule_year", 1900, 9999)
        if y is not None and year is not None and y < year:
            bad("year", "%s: schedule_year %d before the folder year %d" % (w, y, year))
        check_int(bad, r, "count_perfect", 0, 2**31 - 1, empty_ok=True)
        check_int(bad, r, "count_defective", 0, 2**31 - 1, empty_ok=True)
        if r["verification_last_date"]:
            m = DATE.match(r["verification_last_date"])
            try:
                d = datetime.date(int(m.group(3)), int(m.group(2)), int(m.group(1))) if m else None
            except ValueError:
                d = None
            if d is None:
                bad("date", "%s: verification_last_date %r" % (w, r["verification_last_date"]))
            elif d > today:
                bad("date", "%s: verification_last_date %s is in the future" % (w, r["verification_last_date"]))
        if r["vendor_numbers"]:
            bad("vendor-column", "%s: vendor_numbers column is not empty" % w)

        inst = instruments.get(r["instrument_id"])
        if inst is not None:
            group = groups.get(inst["instrument_category_id"])
            want = group["measure_type_id"] if group else None
            if r["mt_id"] != want:
                bad("mt_id", "%s: mt_id %s, instrument's kind is %s" % (w, r["mt_id"], want))
            for custom, base in CUSTOM:
                if bool(r[custom]) != bool(inst[base]):
                    bad("custom", "%s: %s=%r but catalogue %s=%r" % (w, custom, r[custom], base, inst[base]))
        if previous_mt is not None and r["mt_id"].encode("cp1251", "replace") < previous_mt:
            bad("order", "%s: schedule not sorted by mt_id" % w)
        previous_mt = r["mt_id"].encode("cp1251", "replace")

        key = tuple(r[k] for k in KEY)
        if key in keys:
            bad("duplicate-key", "%s repeats the key of %s" % (w, keys[key]["_where"]))
        else:
            keys[key] = r

    serials = collections.defaultdict(list)
    for r in t["vendor_numbers.txt"]:
        w = r["_where"]
        key = tuple(r[k] for k in KEY)
        if key not in keys:
            bad("orphan-serial", "%s: no schedule row with this key" % w)
            continue
        if not r["vendor_number"]:
            bad("serial", "%s: empty vendor_number" % w)
        if r["vendor_number"] in serials[key]:
            bad("serial", "%s: vendor_number %r repeats within its schedule row" % (w, r["vendor_number"]))
        serials[key].append(r["vendor_number"])
        if len(r["notes"]) > VENDOR_NOTE_LIMIT:
            bad("length", "%s notes: %d > %d" % (w, len(r["notes"]), VENDOR_NOTE_LIMIT))
    for key, numbers in serials.items():
        row = keys[key]
        count = int(row["count_perfect"]) if INT.match(row["count_perfect"]) else 0
        if len(numbers) > count:
            bad("serial-limit", "%s: %d serial numbers, count_perfect %s" % (row["_where"], len(numbers),
                                                                           row["count_perfect"] or "empty"))

    def date_of(row, col):
        m = DATE.match(row[col])
        try:
            return datetime.date(int(m.group(3)), int(m.group(2)), int(m.group(1))) if m else None
        except ValueError:
            return None

    records = set()
    for r in t["verifications.txt"]:
        w = r["_where"]
        key = tuple(r[k] for k in KEY)
        if r["vendor_number"] not in serials.get(key, []):
            bad("orphan-record", "%s: no serial number %r under this key" % (w, r["vendor_number"]))
        day = date_of(r, "verification_date")
        if day is None:
            bad("date", "%s: verification_date %r" % (w, r["verification_date"]))
        until = date_of(r, "valid_until") if r["valid_until"] else None
        if r["valid_until"] and until is None:
            bad("date", "%s: valid_until %r" % (w, r["valid_until"]))
        elif day and until and until < day:
            bad("date", "%s: valid_until %s before verification_date %s" % (w, r["valid_until"], r["verification_date"]))
        if r["result"] not in RESULTS:
            bad("result", "%s: result %r (want one of %s)" % (w, r["result"], ", ".join(sorted(RESULTS))))
        if len(r["notes"]) > VENDOR_NOTE_LIMIT:
            bad("length", "%s notes: %d > %d" % (w, len(r["notes"]), VENDOR_NOTE_LIMIT))
        record = key + (r["vendor_number"], r["verification_date"], r["certificate_number"])
        if record in records:
            bad("duplicate-record", "%s: the same unit, date and certificate again" % w)
        records.add(record)

    sizes = ", ".join("%s %d" % (n.split(".")[0], len(t[n])) for n in FILES)
    if bad.total:
        print("FAIL %s: %d problem(s) (%s); rows: %s" % (folder, bad.total, dict(bad.counts), sizes))
        return 1
    print("OK %s: %s" % (folder, sizes))
    return 0


if __name__ == "__main__":
    sys.exit(main())
