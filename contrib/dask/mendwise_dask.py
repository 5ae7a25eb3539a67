"""Corrects a Dask bag of JSON Lines records with mendwise, one process per partition.

Each partition goes through one `mendwise --jsonl` process on the worker that holds it, so
the program must be installed on every worker (on PATH, or name it with `mendwise=`). The
output keeps the bag's order: partition by partition, line by line.

    import dask.bag as db
    from dask.distributed import Client
    import mendwise_dask

    client = Client("tcp://scheduler.example.org:8786")   # or Client(LocalCluster())
    lines = db.read_text("/shared/records-*.jsonl", blocksize="8MB")
    mendwise_dask.correct_lines(lines).to_textfiles("/shared/out/*.jsonl")

From the command line (input and output must be reachable from every worker):

    python3 mendwise_dask.py --scheduler tcp://scheduler.example.org:8786 IN.jsonl OUT_DIR
    python3 mendwise_dask.py --local 2 IN.jsonl OUT_DIR
"""
import argparse
import json
import subprocess
import sys
import tempfile


def run_partition(lines, mendwise="mendwise", options=()):
    """The output lines (each with its line feed) of `mendwise --jsonl` over these lines.

    A record that the program cannot correct comes back with an "error" member, as the
    program writes it; a failed run (a missing program, a bad option) raises RuntimeError.
    """
    lines = list(lines)
    data = "".join(line if line.endswith("\n") else line + "\n" for line in lines)
    # The input goes through a file: subprocess feeds a pipe 512 bytes at a time.
    with tempfile.TemporaryFile() as records:
        records.write(data.encode("utf-8"))
        records.seek(0)
        done = subprocess.run(
            [mendwise, "--jsonl", *options],
            stdin=records,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            check=False,
        )
    out = done.stdout.decode("utf-8").splitlines(keepends=True)
    # Status 1 only says that some record failed; the count tells a failed run.
    if len(out) != len(lines):
        raise RuntimeError(
            f"mendwise --jsonl ended with status {done.returncode} after {len(out)} of "
            f"{len(lines)} records: {done.stderr.decode('utf-8', 'replace').strip()}"
        )
    return out


def correct_lines(bag, mendwise="mendwise", options=()):
    """A bag of JSON Lines text (as dask.bag.read_text gives) to a bag of output lines."""
    return bag.map_partitions(run_partition, mendwise=mendwise, options=tuple(options))


def _correct_records(records, mendwise, options, field):
    lines = [json.dumps(r, ensure_ascii=False, separators=(",", ":")) + "\n" for r in records]
    if field != "text":
        options = (*options, "--jsonl-field", field)
    return [json.loads(line) for line in run_partition(lines, mendwise, options)]


def correct_records(bag, mendwise="mendwise", options=(), field="text"):
    """A bag of dicts holding the text in `field` to a bag of dicts with "corrected" and
    "changes" added (or "error")."""
    return bag.map_partitions(
        _correct_records, mendwise=mendwise, options=tuple(options), field=field
    )


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--scheduler", help="address of a running scheduler, tcp://host:8786")
    where.add_argument("--local", type=int, metavar="N", help="start N local worker processes")
    parser.add_argument("--mendwise", default="mendwise", help="the program on the workers")
    parser.add_argument("--blocksize", default="8MB", help="input bytes per partition")
    parser.add_argument("input", help="JSON Lines file(s), a path or a glob")
    parser.add_argument("output", help="folder for the output parts")
    parser.add_argument("options", nargs="*", help="mendwise options, after --")
    args = parser.parse_args(argv)

    import dask.bag as db
    from dask.distributed import Client, LocalCluster

    if args.scheduler:
        client = Client(args.scheduler)
    else:
        cluster = LocalCluster(
            n_workers=args.local, threads_per_worker=1, processes=True, dashboard_address=None
        )
        client = Client(cluster)
    with client:
        lines = db.read_text(args.input, blocksize=args.blocksize)
        out = correct_lines(lines, args.mendwise, args.options)
        # Each element already ends with its line feed.
        out.map(lambda line: line[:-1]).to_textfiles(
            args.output + "/part-*.jsonl", encoding="utf-8", last_endline=True
        )
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
