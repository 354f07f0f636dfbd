#!/usr/bin/env python3
"""The -j listing against its schema, its promises and Python's zipfile.

The program runs with -j on the archive of every end-to-end case (built
with the fixture builder; -j, with -r when the run asks for it, the archive
name and filespecs of each of the case's runs, in the case's environment)
and on an archive that does not exist; with --corpus, on every file of
<repository>/../shared/corpus instead. For each run:
  - standard output is JSON Lines and nothing else: every line is one
    object in the writer's compact form (no spaces, no duplicate keys,
    controls, DEL and C1 controls escaped), the stream ends with a line
    feed, and every line is valid under docs/arcsift-json.schema.json;
  - keys come in the schema's order; a *_hex key stands beside its text
    only for bytes that are not UTF-8, and the text is then their code
    page 437 decoding;
  - records come in order: diagnostics, the archive record, members and
    diagnostics, then not_found records and the totals record when the
    walk reaches the end of the directory; the totals add up the members;
  - standard error and the exit code equal those of the same run with -l;
    with both streams on one terminal (where standard output goes out line
    by line), each diagnostic record stands right behind its message on
    standard error, and nothing else is on standard error; the exit code is
    the largest of the diagnostics', or 1 behind a not_found record;
  - -h and -t change nothing;
  - with -c too (-c -j against -c -l), the same holds for the stream, its
    order, standard error and the exit code;
  - the run ends with one of the program's exit codes and no sanitizer
    report.
The schema's kinds are exactly those that the sources hand to diagnose()
and diagnose_quietly().

Where Python's zipfile reads the archive, its ZIP64 records leave no doubt
(as tests/py/test_corpus.py decides) and it counts as many members as the
archive record's "entries", each member record is cross-checked with
zipfile's fields: name bytes, sizes, CRC, DOS date and time, method, flags,
versions, attributes, local-header offset, comment, extra-field blocks,
and the hazards that the schema defines.

With --corpus and no corpus, the test exits with 77 (skipped); the
end-to-end part never depends on it. Without the jsonschema module it
fails.

usage: test_json.py --program PATH [--corpus] [--verbose]
"""

import argparse
import collections
import concurrent.futures
import datetime
import glob
import json
import os
import pty
import re
import select
import subprocess
import sys
import tempfile
import tty
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "fixture"))
sys.path.insert(0, HERE)
import test_corpus  # noqa: E402
import zipfixture  # noqa: E402

try:
    import jsonschema
except ImportError:
    jsonschema = None

SCHEMA_PATH = os.path.join(ROOT, "docs", "arcsift-json.schema.json")
SOURCE_DIRS = ("archive", "cli", "report", "report/json", "match", "platform")
RECORD_TYPES = ("archive", "member", "local_member", "diagnostic", "not_found", "totals")
TIMEOUT_SECONDS = 60
SKIPPED = 77
ENCRYPTION_HEADER = 12
# Each variant must print exactly what -j alone prints.
HEADER_TOTALS_VARIANTS = (["-h", "-t", "-j"], ["-j-h-t"])
PRE_RUN_KINDS = {"archive_not_found", "no_memory"}  # no archive record follows
# Besides the fatal ones, the diagnostics after which the walk never starts.
WALK_NEVER_STARTS = {"no_end_record", "end_record_inside_member", "empty_archive"}
BIDI_CONTROLS = "\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069"
UNESCAPED = re.compile("[\x00-\x1f\x7f-\x9f" + BIDI_CONTROLS + "]")

schema = None
validators = {}


def load_schema():
    with open(SCHEMA_PATH, encoding="utf-8") as f:
        return json.load(f)


def prepare_validators():
    """One validator per record type: the whole schema with its oneOf
    narrowed to that type's branch. The branches exclude each other by
    their required "type" constant (checked in schema_problems), so a line
    is valid under the schema exactly when it is valid under its type's."""
    global schema
    schema = load_schema()
    for name in RECORD_TYPES:
        narrowed = dict(schema, oneOf=[{"$ref": "#/definitions/" + name}])
        validators[name] = jsonschema.Draft7Validator(narrowed)
    validators[None] = jsonschema.Draft7Validator(schema)


def source_kinds():
    """The kinds the sources give diagnose() and diagnose_quietly()."""
    loud, quiet = set(), set()
    call = re.compile(r'\bdiagnose(_quietly)?\(\s*"(\w+)"')
    for folder in SOURCE_DIRS:
        for path in glob.glob(os.path.join(ROOT, folder, "*.cpp")):
            with open(path, encoding="utf-8") as f:
                for quietly, kind in call.findall(f.read()):
                    (quiet if quietly else loud).add(kind)
    return loud, quiet


def schema_problems(loud, quiet):
    problems = []
    jsonschema.Draft7Validator.check_schema(schema)
    definitions = schema["definitions"]
    if [branch["$ref"] for branch in schema["oneOf"]] != [
            "#/definitions/" + name for name in RECORD_TYPES]:
        problems.append("schema: oneOf does not list the six record types in order")
    for name in RECORD_TYPES:
        record = definitions[name]
        if record["properties"]["type"].get("const") != name or "type" not in record["required"]:
            problems.append("schema: %s records are not told by a required type constant" % name)
    diagnostic = definitions["diagnostic"]
    enum = diagnostic["properties"]["kind"]["enum"]
    branches = [branch["properties"]["kind"]["const"] for branch in diagnostic["oneOf"]]
    if sorted(enum) != sorted(branches) or len(set(enum)) != len(enum):
        problems.append("schema: the kind enum %s and the kinds' branches %s differ" % (
            enum, branches))
    if set(enum) != loud | quiet:
        problems.append("schema: kinds %s are in the sources only, %s in the schema only" % (
            sorted((loud | quiet) - set(enum)), sorted(set(enum) - loud - quiet)))
    return problems


def keys_in_order(value, subschema, where, problems):
    """The keys of every object come in the order of its properties."""
    while "$ref" in subschema or "oneOf" in subschema and "properties" not in subschema:
        if "$ref" in subschema:
            subschema = schema["definitions"][subschema["$ref"].split("/")[-1]]
        else:
            subschema = next(s for s in subschema["oneOf"] if s.get("type") != "null")
    if isinstance(value, dict) and "properties" in subschema:
        order = list(subschema["properties"])
        listed = [key for key in value if key in order]
        if listed != sorted(listed, key=order.index):
            problems.append("%s: keys %s out of the schema's order" % (where, list(value)))
        for key in listed:
            keys_in_order(value[key], subschema["properties"][key], where + "." + key, problems)
    elif isinstance(value, list) and "items" in subschema:
        for index, item in enumerate(value):
            keys_in_order(item, subschema["items"], "%s[%d]" % (where, index), problems)


def text_bytes(obj, key):
    """The exact bytes of archive text obj[key]."""
    if key + "_hex" in obj:
        return bytes.fromhex(obj[key + "_hex"])
    return obj[key].encode("utf-8")


def text_rule_problems(obj, where):
    problems = []
    for key in obj:
        if isinstance(obj[key], dict):
            problems.extend(text_rule_problems(obj[key], where + "." + key))
        if not key.endswith("_hex") or key[:-4] not in obj or key == "data_hex":
            continue
        raw = bytes.fromhex(obj[key])
        try:
            raw.decode("utf-8")
            problems.append("%s.%s: given for bytes that are valid UTF-8" % (where, key))
        except UnicodeDecodeError:
            pass
        if obj[key[:-4]] != raw.decode("cp437"):
            problems.append("%s.%s: %r is not the code page 437 text of %s" % (
                where, key[:-4], obj[key[:-4]], obj[key]))
    return problems


def parse_stream(out, where, problems):
    """The records of a -j standard output, each line checked alone."""
    if not out.endswith(b"\n"):
        problems.append("%s: standard output %s" % (
            where, "is empty" if not out else "does not end with a line feed"))
        return []
    records = []
    for number, line in enumerate(out[:-1].split(b"\n"), 1):
        label = "%s line %d" % (where, number)
        try:
            record = json.loads(line.decode("utf-8"))
        except ValueError as error:
            problems.append("%s: not one JSON text (%s): %r" % (label, error, line[:120]))
            continue
        if not isinstance(record, dict):
            problems.append("%s: not an object: %r" % (label, line[:120]))
            continue
        # Re-serialized compactly it must give the line back: no spaces, no
        # duplicate keys, every escape where the writer puts one.
        compact = json.dumps(record, ensure_ascii=False, separators=(",", ":"))
        compact = UNESCAPED.sub(lambda m: "\\u%04x" % ord(m.group()), compact)
        if compact.encode("utf-8") != line:
            problems.append("%s: not in the compact form %r: %r" % (
                label, compact[:120], line[:120]))
        validator = validators.get(record.get("type"), validators[None])
        errors = list(validator.iter_errors(record))
        if errors:
            error = jsonschema.exceptions.best_match(errors)
            problems.append("%s: invalid at %s: %s" % (
                label, "/".join(map(str, error.absolute_path)) or "top", error.message[:200]))
        keys_in_order(record, schema["definitions"].get(record.get("type"), {}), label, problems)
        problems.extend(text_rule_problems(record, label))
        records.append((line + b"\n", record))
    return records


def wrapped(value, bits):
    value &= (1 << bits) - 1
    return value - (1 << bits) if value >> (bits - 1) else value


def order_problems(records, run, where):
    problems = []
    letters = "".join({"archive": "A", "member": "M", "local_member": "L", "diagnostic": "D",
                       "not_found": "N", "totals": "T"}.get(r["type"], "?") for _, r in records)
    diagnostics = [r for _, r in records if r["type"] == "diagnostic"]
    if "A" not in letters:
        if letters != "D" or diagnostics[0]["kind"] not in PRE_RUN_KINDS:
            problems.append("%s: no archive record in %s" % (where, letters))
        return problems
    if not re.fullmatch("D*A[DM]*(N*T)?" if not run["recover"] else "D*A[DML]*(N*T)?",
                        letters):
        problems.append("%s: records in the order %s" % (where, letters))
    indexes = [r["index"] for _, r in records if r["type"] == "member"]
    if indexes != sorted(set(indexes)):
        problems.append("%s: member indexes %s not increasing" % (where, indexes[:20]))
    archive = next(r for _, r in records if r["type"] == "archive")
    if text_bytes(archive, "name") not in (run["archive"], run["archive"] + b".zip"):
        problems.append("%s: archive name %r for %r" % (where, archive["name"], run["archive"]))
    elif archive["size"] != os.path.getsize(
            os.path.join(os.fsencode(run["cwd"]), text_bytes(archive, "name"))):
        problems.append("%s: archive size %d is not the file's" % (where, archive["size"]))
    located = archive["zip64_end_record"] or archive["end_record"]
    # Offsets wrap at 32 bits in an archive smaller than 2 GiB, as the text
    # formats show them, and at 64 bits in a larger one.
    bits = 64 if archive["size"] > 0x7FFFFFFF else 32
    if located and archive["compensation"] != wrapped(
            located["offset"] - located["expected_offset"], bits):
        problems.append("%s: compensation %d is not where the record is less where it should be"
                        % (where, archive["compensation"]))
    # Under -r a missing end record starts the scan of the local headers.
    recovered = {"no_end_record", "end_record_inside_member"} if run["recover"] else set()
    never_starts = WALK_NEVER_STARTS - recovered
    ends = [d["kind"] for d in diagnostics
            if d["severity"] == "fatal" or d["kind"] in never_starts]
    if ("T" in letters) == bool(ends):
        problems.append("%s: totals record %s, diagnostics %s" % (
            where, "written" if "T" in letters else "missing", ends))
    if "T" not in letters:
        return problems
    # A member found from its local header adds what is known of it.
    members = [r for _, r in records if r["type"] in ("member", "local_member")]
    totals = records[-1][1]
    known = [m for m in members if m["compressed_size"] is not None]
    sums = (len(members), sum(m["uncompressed_size"] for m in known),
            sum(m["compressed_size"] - (ENCRYPTION_HEADER if m["encrypted"] else 0)
                for m in known))
    if (totals["files"], totals["uncompressed"], totals["compressed"]) != sums:
        problems.append("%s: totals %r for members adding up to %r" % (where, totals, sums))
    # Every filespec when nothing was selected; otherwise those that selected
    # nothing, which the e2e goldens pin down: here, in command-line order.
    given = [text_bytes(r, "filespec") for _, r in records if r["type"] == "not_found"]
    if not members and given != run["filespecs"]:
        problems.append("%s: not_found records for %r, expected %r" % (
            where, given, run["filespecs"]))
    if members and not is_subsequence(given, run["filespecs"]):
        problems.append("%s: not_found records for %r, not some of %r in order" % (
            where, given, run["filespecs"]))
    if run["filespecs"] and len(given) == len(run["filespecs"]) and members:
        problems.append("%s: every filespec not found, yet members listed" % where)
    return problems


def is_subsequence(items, sequence):
    rest = iter(sequence)
    return all(any(item == candidate for candidate in rest) for item in items)


def mirror_problems(records, shown, quiet, where):
    """With both streams on one terminal, each diagnostic's message comes
    right in front of its record, the records are those written into a
    pipe, and nothing else is there."""
    problems = []
    at = 0
    gaps = []
    for line, _ in records:
        found = shown.find(line, at)
        if found < 0:
            problems.append("%s: on a terminal, the line %r is missing" % (where, line[:80]))
            return problems
        gaps.append(shown[at:found])
        at = found + len(line)
    tail = shown[at:]
    for gap, (_, record) in zip(gaps, records):
        loud = record["type"] == "diagnostic" and record["kind"] not in quiet
        if not loud:
            if gap:
                problems.append("%s: standard error carries %r that no diagnostic record does, "
                                "in front of a %s record" % (where, gap[:200], record["type"]))
            continue
        message = gap.strip(b"\n ")
        try:
            text = message.decode("utf-8")
        except UnicodeDecodeError:
            text = message.decode("cp437")
        if text != record["message"]:
            problems.append("%s: the %s record's message %r, standard error in front of it %r"
                            % (where, record["kind"], record["message"][:200], gap[:200]))
    if tail:
        problems.append("%s: standard error ends with %r, behind every record" % (
            where, tail[:200]))
    return problems


def dos_date_time(member):
    date, time = member["dos_date"], member["dos_time"]
    return ((date >> 9) + 1980, (date >> 5) & 0x0F, date & 0x1F,
            time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2)


def extra_blocks(extra):
    """(ID, size, malformed) of each block, walked as the program walks."""
    blocks = []
    at = 0
    while len(extra) - at >= 4:
        block_id = int.from_bytes(extra[at:at + 2], "little")
        size = int.from_bytes(extra[at + 2:at + 4], "little")
        malformed = size > len(extra) - at - 4
        blocks.append((block_id, size, malformed))
        if malformed:
            return blocks
        at += 4 + size
    if at < len(extra):  # too few bytes left for a block header
        blocks.append((None, None, True))
    return blocks


def expected_hazards(name, info):
    hazards = []
    components = re.split(rb"[/\\]", name)
    try:
        text = name.decode("utf-8")
    except UnicodeDecodeError:
        text = ""  # in a code page 437 name, 0x80 to 0x9F are letters
    checks = (("absolute", name[:1] in (b"/", b"\\") or re.match(rb"[A-Za-z]:", name)),
              ("parent", b".." in components),
              ("backslash", b"\\" in name),
              ("control", re.search(rb"[\x00-\x1f\x7f]", name) or re.search("[\x80-\x9f]", text)),
              ("bidi", re.search("[" + BIDI_CONTROLS + "]", text)))
    hazards.extend(word for word, found in checks if found)
    mode = info.external_attr >> 16
    if info.create_system not in (0, 2, 6):  # FAT, VMS and HPFS hold no Unix mode
        kind = mode & 0xF000
        hazards.extend(word for word, found in (
            ("symlink", kind == 0xA000), ("device", kind in (0x1000, 0x2000, 0x6000, 0xC000)),
            ("setuid", mode & 0x800), ("setgid", mode & 0x400)) if found)
    if info.flag_bits & 1:
        hazards.append("encrypted")
    return hazards


def reference_infos(path, archive):
    """zipfile's members where they can stand for the archive's, else None
    and why: zipfile reads it, its ZIP64 records leave no doubt, and it
    counts the archive record's entries."""
    try:
        with zipfile.ZipFile(path) as opened:
            infos = opened.infolist()
    except Exception as error:  # any refusal means zipfile cannot be the reference
        return None, "zipfile cannot read it (%s)" % type(error).__name__
    with open(path, "rb") as f:
        data = f.read()
    at = data.rfind(test_corpus.END_SIGNATURE)
    if at < 0 or len(data) - at < 22:
        return None, "end record cut short"
    if test_corpus.held_in_comment(data, at):
        return None, "an end record inside the archive comment"
    values, _, reason = test_corpus.end_values(data, at)
    if values is None:
        return None, reason
    if len(infos) != archive["entries"]:
        return None, "zipfile counts other members than the archive record's entries"
    for info in infos:
        if not test_corpus.has_zip64_extra(info.extra) and test_corpus.SIZE_SENTINEL in (
                info.file_size, info.compress_size, info.header_offset):
            return None, "a sentinel in a central header without a ZIP64 block"
    return infos, None


def member_problems(member, info, compensation, last):
    """The member record's fields against zipfile's."""
    name = test_corpus.raw_name(info)
    try:
        modified = "%04d-%02d-%02dT%02d:%02d:%02d" % (
            datetime.datetime(*info.date_time).timetuple()[:6])
    except ValueError:
        modified = None
    pairs = [
        ("name", text_bytes(member, "name"), name),
        ("compressed_size", member["compressed_size"], info.compress_size),
        ("uncompressed_size", member["uncompressed_size"], info.file_size),
        ("crc", member["crc"], "%08x" % info.CRC),
        ("dos_date and dos_time", dos_date_time(member), info.date_time),
        ("modified", member["modified"], modified),
        ("method", member["method"], info.compress_type),
        ("flags", member["flags"], info.flag_bits),
        ("version_made_by", (member["version_made_by"]["version"],
                             member["version_made_by"]["host"]),
         ("%d.%d" % divmod(info.create_version, 10), info.create_system)),
        ("version_needed", (member["version_needed"]["version"],
                            member["version_needed"]["host"]),
         ("%d.%d" % divmod(info.extract_version, 10), info.reserved)),
        ("internal_attributes", member["internal_attributes"], info.internal_attr),
        ("external_attributes", member["external_attributes"], info.external_attr),
        ("local_offset + compensation", member["local_offset"] + compensation,
         info.header_offset),
        ("extra", [(b["id"], b["size"], b.get("malformed", False)) for b in member["extra"]],
         extra_blocks(info.extra)),
        ("hazards", member["hazards"], expected_hazards(name, info)),
    ]
    if "disk" not in member["zip64_values"]:  # zipfile keeps the disk's sentinel
        pairs.append(("disk", member["disk"], info.volume))
    # zipfile cuts the last member's comment at the directory's recorded end;
    # the program reads it whole.
    comment = text_bytes(member, "comment")
    if comment[:len(info.comment)] != info.comment or not last and comment != info.comment:
        pairs.append(("comment", comment, info.comment))
    return ["member %d: %s %r, zipfile %r" % (member["index"], label, seen, wanted)
            for label, seen, wanted in pairs if seen != wanted]


def cross_check(records, run):
    """Problems, and whether zipfile could stand for the archive."""
    archive = next((r for _, r in records if r["type"] == "archive"), None)
    if archive is None or archive["entries"] is None:
        return [], "no end record read"
    infos, reason = reference_infos(run["path"], archive)
    if infos is None:
        return [], reason
    members = [r for _, r in records if r["type"] == "member"]
    walked = records[-1][1]["type"] == "totals"
    problems = []
    if walked and not run["filespecs"] and len(members) != len(infos):
        problems.append("%d member records for zipfile's %d members" % (len(members), len(infos)))
    for member in members:
        problems.extend(member_problems(member, infos[member["index"]], archive["compensation"],
                                        member["index"] == len(infos) - 1))
    return problems, None


def command(run, options):
    env = {k: v for k, v in os.environ.items() if k != "ARCSIFT"}
    env.setdefault("LC_ALL", "C")
    env.update(run["env"])
    arguments = ([run["program"]] + run["recover_option"] + options + [run["archive"]] +
                 run["filespecs"])
    return {"args": arguments, "cwd": run["cwd"], "env": env, "stdin": subprocess.DEVNULL}


def execute(run, options):
    done = subprocess.run(stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=TIMEOUT_SECONDS, **command(run, options))
    return done.returncode, done.stdout, done.stderr


def execute_on_terminal(run, options):
    """Both streams on one raw pseudo-terminal, where standard output goes
    out line by line: each record lands where it is written."""
    master, slave = pty.openpty()
    tty.setraw(slave)
    process = subprocess.Popen(stdout=slave, stderr=slave, **command(run, options))
    os.close(slave)
    chunks = []
    while select.select([master], [], [], TIMEOUT_SECONDS)[0]:
        try:
            chunk = os.read(master, 1 << 16)
        except OSError:  # the terminal closes with the program
            break
        if not chunk:
            break
        chunks.append(chunk)
    os.close(master)
    if process.poll() is None:
        process.kill()
    return process.wait(), without_search_status(b"".join(chunks))


# A search that outlasts a second, as on a loaded machine, shows its
# status line on a terminal and blanks it again before anything else.
SEARCH_STATUS = re.compile(
    rb"(?:\rarcsift:  searching [^\r\n]* for an end-of-central-directory record: \d+% *)+\r +\r")


def without_search_status(shown):
    return SEARCH_STATUS.sub(b"", shown)


def check_run(run, quiet):
    """Runs one archive every way; returns (problems, lines, kinds, checked,
    reason) where checked tells that zipfile stood for the archive."""
    where = run["label"]
    code, out, err = execute(run, ["-j"])
    crash = test_corpus.smoke_problem(code, err)
    problems = ["%s: %s" % (where, crash)] if crash else []
    records = parse_stream(out, where, problems)
    text_code, _, text_err = execute(run, ["-l"])
    if (code, err) != (text_code, text_err):
        problems.append("%s: -j exits %d with standard error %r; -l exits %d with %r" % (
            where, code, err[:200], text_code, text_err[:200]))
    for variant in HEADER_TOTALS_VARIANTS:
        if execute(run, variant) != (code, out, err):
            problems.append("%s: %s prints other than -j" % (where, " ".join(variant)))
    shown_code, shown = execute_on_terminal(run, ["-j"])
    if shown_code != code:
        problems.append("%s: on a terminal -j exits %d, into a pipe %d" % (
            where, shown_code, code))
    problems.extend(mirror_problems(records, shown, quiet, where))
    problems.extend(order_problems(records, run, where))
    diagnostics = [r for _, r in records if r["type"] == "diagnostic"]
    # A filespec that selected nothing is a warning's exit code.
    highest = max([d["exit_code"] for d in diagnostics] +
                  [1 for _, r in records if r["type"] == "not_found"], default=0)
    if code != highest:
        problems.append("%s: exit code %d, the diagnostics' and not_found records' largest %d"
                        % (where, code, highest))
    problems.extend(checked_run_problems(run, quiet, where + " -c"))
    checked, reason = False, None
    if run["path"] is not None:
        found, reason = cross_check(records, run)
        problems.extend("%s: %s" % (where, p) for p in found)
        checked = reason is None
    return problems, len(records), [d["kind"] for d in diagnostics], checked, reason


def checked_run_problems(run, quiet, where):
    """-c -j: the same promises as -j, its findings among the records."""
    code, out, err = execute(run, ["-c", "-j"])
    crash = test_corpus.smoke_problem(code, err)
    problems = ["%s: %s" % (where, crash)] if crash else []
    records = parse_stream(out, where, problems)
    text_code, _, text_err = execute(run, ["-c", "-l"])
    if (code, err) != (text_code, text_err):
        problems.append("%s: exits %d with standard error %r; -c -l exits %d with %r" % (
            where, code, err[:200], text_code, text_err[:200]))
    shown_code, shown = execute_on_terminal(run, ["-c", "-j"])
    if shown_code != code:
        problems.append("%s: on a terminal exits %d, into a pipe %d" % (where, shown_code, code))
    # On a terminal the names in the messages show control characters as
    # '?', in the records' messages too: all else is as into a pipe.
    shown_records = [(line + b"\n", json.loads(line)) for line in shown.split(b"\n")
                     if line.startswith(b'{"type":')]
    if [dict(r, message=None) for _, r in shown_records] != [
            dict(r, message=None) for _, r in records]:
        problems.append("%s: on a terminal the records differ from those into a pipe" % where)
    problems.extend(mirror_problems(shown_records, shown, quiet, where))
    problems.extend(order_problems(records, run, where))
    highest = max([r["exit_code"] for _, r in records if r["type"] == "diagnostic"] +
                  [1 for _, r in records if r["type"] == "not_found"], default=0)
    if code != highest:
        problems.append("%s: exit code %d, the diagnostics' and not_found records' largest %d"
                        % (where, code, highest))
    return problems


def case_runs(case_path):
    """(case path, run name) of each run of the case that -j lists apart:
    -j replaces the options, so runs alike but for them are listed once."""
    seen = set()
    runs = []
    for name, words in zipfixture.parse_file(case_path).all_runs():
        first = next((i for i, word in enumerate(words) if not word.startswith("-")), None)
        if first is None:
            continue  # a run about the options alone: no archive to list
        if tuple(words[first:]) not in seen:
            seen.add(tuple(words[first:]))
            runs.append((case_path, name))
    return runs


def case_label(case_run_name):
    """e2e/CASE, or e2e/CASE.RUN for one run of a case of several."""
    case_path, run_name = case_run_name
    name = os.path.basename(case_path)[:-len(".case")]
    return "e2e/" + (name if run_name is None else name + "." + run_name)


def case_run(program, case_run_name, scratch):
    """Builds the case's archive in a directory of the run's own; -j
    replaces the run's options."""
    case_path, run_name = case_run_name
    description = zipfixture.parse_file(case_path)
    label = case_label(case_run_name)
    workdir = os.path.join(scratch, label[len("e2e/"):])
    os.makedirs(workdir)
    for directory in description.directories:
        os.makedirs(os.path.join(workdir, directory), exist_ok=True)
    if description.write_file:
        zipfixture.write_archive(description, os.path.join(workdir, description.file_name))
    words = dict(description.all_runs())[run_name]
    first = next(i for i, word in enumerate(words) if not word.startswith("-"))
    path = os.path.join(workdir, words[first])
    # A run about -r keeps it, as ARCSIFT and its options leave it.
    preset = description.env.get("ARCSIFT", "").split()
    recover = recovers(preset + words[:first])
    option = [] if recover == recovers(preset) else ["-r"] if recover else ["--r"]
    return {"label": label, "program": program, "cwd": workdir, "recover": recover,
            "recover_option": option,
            "env": description.env, "archive": words[first].encode(),
            "filespecs": [w.encode() for w in words[first + 1:]],
            "path": path if os.path.isfile(path) else None}


def recovers(words):
    """Whether option words leave -r on: a hyphen negates the next letter."""
    on = False
    for word in words:
        negated = False
        for letter in word[1:]:
            if letter == "-":
                negated = True
                continue
            if letter == "r":
                on = not negated
            negated = False
    return on


def file_run(program, label, path):
    return {"label": label, "program": program, "cwd": os.path.dirname(path), "env": {},
            "recover": False, "recover_option": [],
            "archive": os.path.basename(path).encode(), "filespecs": [],
            "path": path if os.path.isfile(path) else None}


def build_and_check(task, quiet):
    kind, program, argument, scratch = task
    try:
        run = case_run(program, argument, scratch) if kind == "case" else argument
        return check_run(run, quiet)
    except (OSError, ValueError, subprocess.TimeoutExpired, zipfixture.FixtureError) as error:
        label = case_label(argument) if kind == "case" else argument["label"]
        return ["%s: %s: %s" % (label, type(error).__name__, error)], 0, [], False, None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--corpus", action="store_true",
                        help="check the shared corpus instead of the end-to-end cases")
    parser.add_argument("--verbose", action="store_true")
    options = parser.parse_args()
    if jsonschema is None:
        print("FAIL: the Python module jsonschema is missing "
              "(Debian's python3-jsonschema; .ci/run installs it)")
        return 1
    program = os.path.abspath(options.program)
    prepare_validators()
    loud, quiet = source_kinds()
    if options.corpus:
        corpus = test_corpus.corpus_files()
        if not corpus:
            print("SKIP: no corpus at %s" % test_corpus.CORPUS)
            return SKIPPED
    failures = [] if options.corpus else schema_problems(loud, quiet)
    with tempfile.TemporaryDirectory() as scratch:
        if options.corpus:
            tasks = [("file", program, file_run(program, os.path.relpath(
                path, test_corpus.CORPUS), path), scratch) for path in corpus]
        else:
            tasks = [("case", program, run, scratch)
                     for path in sorted(glob.glob(os.path.join(ROOT, "tests", "e2e", "*.case")))
                     for run in case_runs(path)]
            missing = os.path.join(scratch, "absent", "missing.zip")
            os.makedirs(os.path.dirname(missing))
            tasks.append(("file", program, file_run(program, "missing archive", missing),
                          scratch))
        # Validating a large case's records takes some hundreds of MB a
        # worker: a few workers keep the test within memory beside others.
        with concurrent.futures.ProcessPoolExecutor(
                max_workers=min(os.cpu_count() or 2, 8), initializer=prepare_validators) as pool:
            results = list(pool.map(build_and_check, tasks, [quiet] * len(tasks)))
    lines = 0
    checked = 0
    kinds = collections.Counter()
    reasons = collections.Counter()
    for task, (problems, count, seen, was_checked, reason) in zip(tasks, results):
        failures.extend(problems)
        lines += count
        kinds.update(seen)
        checked += was_checked
        if reason is not None:
            reasons[reason.split(" (")[0]] += 1
        if options.verbose:
            label = case_label(task[2]) if task[0] == "case" else task[2]["label"]
            print("%-60s %6d lines%s" % (label, count, ", cross-checked" if was_checked else ""))
    for failure in failures:
        print("FAIL " + failure)
    print("json: %d runs, %d lines validated; %d archives cross-checked with zipfile" % (
        len(tasks), lines, checked))
    for reason, count in sorted(reasons.items()):
        print("  not cross-checked, %s: %d" % (reason, count))
    print("  diagnostic kinds seen: %s" % ", ".join(
        "%s %d" % item for item in sorted(kinds.items())))
    print("FAILED: %d problems" % len(failures) if failures else "PASSED")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
