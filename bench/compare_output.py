"""Runs two builds of arcsift on the same command lines and compares what
they write, byte for byte: standard output and standard error apart, and
both into one file and into one pipe, where their order shows. Meant for a
change to how output is written, which must change none of it.

  python3 bench/compare_output.py OLD_PROGRAM NEW_PROGRAM [BENCH_INPUTS]

The command lines: every run of every end-to-end case (tests/e2e), on the
archive its description builds, with the case's environment; generated
archives (seeded) whose warnings fall between members at every distance
from a 4096-byte edge, with names and comments of many lengths, in every
listing format; and, when BENCH_INPUTS (the benchmark's input directory) is
given, its archives in every listing format. Prints one line per difference and a count; exits 1
when anything differs.
"""

import concurrent.futures
import glob
import hashlib
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "fixture"))
import zipfixture  # noqa: E402

sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import run_case  # noqa: E402

FORMATS = ("-1", "-s", "-m", "-l", "-v", "-t", "-j", "-h", "-1t")


def digest_of_pipe(command, env, cwd, combined):
    """Runs command with its streams into pipes (one, when combined): the
    exit code and a digest with the length of each stream."""
    process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT if combined else subprocess.PIPE)
    if combined:
        out = hash_stream(process.stdout)
        err = ""
    else:
        # Standard error is short; read it after standard output.
        out = hash_stream(process.stdout)
        err = hash_stream(process.stderr)
    return process.wait(), out, err


def hash_stream(stream):
    digest = hashlib.sha256()
    length = 0
    while True:
        block = stream.read(1 << 20)
        if not block:
            break
        digest.update(block)
        length += len(block)
    return "%d:%s" % (length, digest.hexdigest())


def hash_file(path):
    with open(path, "rb") as source:
        return hash_stream(source)


def digest_of_files(command, env, cwd, combined):
    """The same with the streams into files (one file, when combined)."""
    with tempfile.TemporaryDirectory() as scratch:
        out_path = os.path.join(scratch, "out")
        err_path = os.path.join(scratch, "err")
        with open(out_path, "wb") as out:
            if combined:
                code = subprocess.call(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                       stdout=out, stderr=out)
            else:
                with open(err_path, "wb") as err:
                    code = subprocess.call(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                           stdout=out, stderr=err)
        return code, hash_file(out_path), hash_file(err_path) if not combined else ""


WAYS = (("files", digest_of_files, False), ("one file", digest_of_files, True),
        ("pipes", digest_of_pipe, False), ("one pipe", digest_of_pipe, True))


def compare_command(old, new, args, env, cwd):
    """The ways in which the two programs differ on one command line."""
    differing = []
    for label, way, combined in WAYS:
        if way(old + args, env, cwd, combined) != way(new + args, env, cwd, combined):
            differing.append(label)
    return differing


def case_commands(old, new):
    """Every run of every end-to-end case, compared in its own directory."""
    for case_path in sorted(glob.glob(os.path.join(HERE, "..", "tests", "e2e", "*.case"))):
        description = zipfixture.parse_file(case_path)
        for name, args in description.all_runs():
            yield os.path.basename(case_path), name, description, args


def compare_case(old, new, case, name, description, args):
    env = run_case.case_environment(description)
    with tempfile.TemporaryDirectory() as workdir:
        run_case.lay_out_case(description, workdir)
        label = case if name is None else "%s %s" % (case, name)
        return label, compare_command([old], [new], args, env, workdir)


def compare_bench(old, new, inputs, archive, option):
    env = {k: v for k, v in os.environ.items() if k != "ARCSIFT"}
    env["LC_ALL"] = "C"
    return ("%s %s" % (option, archive),
            compare_command([old], [new], [option, os.path.join(inputs, archive)], env, inputs))


def generated_description(seed):
    """An archive whose members are warned about here and there: a ZIP64
    block too short, every few members; names of 1 to 300 bytes, comments
    of up to 20,000; the end record may count fewer than there are."""
    chance = random.Random(seed)
    lines = []
    count = chance.randrange(50, 1500)
    for index in range(count):
        name = "%d-%s" % (index, "n" * chance.randrange(0, 300))
        keys = 'name="%s" packed_size=1 local=no' % name
        if chance.random() < 0.15:
            keys += " zip64_unpacked=30 zip64_packed=31 zip64_offset=32 zip64_size=12"
        if chance.random() < 0.05:
            keys += ' comment="%s"' % ("c" * chance.randrange(1, 20000))
        lines.append("member " + keys)
    end = "end"
    if chance.random() < 0.5:
        end += " entries_total=%d" % chance.randrange(1, count)
    if chance.random() < 0.3:
        end += ' comment="%s"' % ("e" * chance.randrange(1, 30000))
    lines.append(end)
    return "\n".join(lines) + "\n"


def compare_generated(old, new, seed, option):
    env = {k: v for k, v in os.environ.items() if k != "ARCSIFT"}
    env["LC_ALL"] = "C"
    with tempfile.TemporaryDirectory() as workdir:
        _, data = zipfixture.build_from_text(generated_description(seed))
        with open(os.path.join(workdir, "test.zip"), "wb") as archive:
            archive.write(data)
        return ("%s generated archive %d" % (option, seed),
                compare_command([old], [new], [option, "test.zip"], env, workdir))


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    old, new = (os.path.abspath(p) for p in sys.argv[1:3])
    jobs = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for case, name, description, args in case_commands(old, new):
            jobs.append(pool.submit(compare_case, old, new, case, name, description, args))
        for seed in range(40):
            for option in FORMATS:
                jobs.append(pool.submit(compare_generated, old, new, seed, option))
        if len(sys.argv) == 4:
            inputs = os.path.abspath(sys.argv[3])
            for archive in ("many.zip", "many64.zip", "one.zip", "comment.zip"):
                for option in FORMATS:
                    jobs.append(pool.submit(compare_bench, old, new, inputs, archive, option))
            jobs.append(pool.submit(compare_bench, old, new, inputs, "noend.bin", "-l"))
        differing = 0
        for job in jobs:
            label, ways = job.result()
            if ways:
                differing += 1
                print("DIFFERS: %s (%s)" % (label, ", ".join(ways)))
    print("%d command lines, each run four ways (streams apart and together, into files "
          "and into pipes), by both programs: %d differ" % (len(jobs), differing))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
