#!/usr/bin/python3
"""Records per second of the JSON Lines mode: one process, GNU parallel with N jobs and Dask
with N local worker processes, on records made by scripts/make-records; and the plain run's
speed on the same prose beside the record mode's.

    bench/jsonl_scale.py [--size 20M] [--jobs 2] [--repeat 3] [--mendwise build/mendwise]

Wall-clock times, best of --repeat; every way's output is checked against one process's.
The Dask time is the computation on a running cluster (its start is shown apart).
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def best(repeat, run):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def cpu_of(cmd, **kw):
    """User + system CPU seconds of one command (its children included)."""
    before = os.times()
    subprocess.run(cmd, check=False, **kw)
    after = os.times()
    return (after.children_user - before.children_user) + (
        after.children_system - before.children_system
    )


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--size", default="20M")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--mendwise", default=os.path.join(ROOT, "build", "mendwise"))
    args = parser.parse_args(argv)
    mendwise = os.path.abspath(args.mendwise)
    sys.path.insert(0, os.path.join(ROOT, "contrib", "dask"))
    import mendwise_dask

    with tempfile.TemporaryDirectory() as tmp:
        records = os.path.join(tmp, "records.jsonl")
        prose = os.path.join(tmp, "prose.txt")
        subprocess.run([os.path.join(ROOT, "scripts", "make-records"), args.size, records, prose],
                       check=True)
        with open(records, "rb") as f:
            count = sum(1 for _ in f)
        size = os.path.getsize(records)
        single = os.path.join(tmp, "single.jsonl")

        def one():
            with open(single, "wb") as out:
                subprocess.run([mendwise, "--jsonl", records], stdout=out, check=False)

        def gnu_parallel():
            with open(records, "rb") as inp, open(os.path.join(tmp, "par.jsonl"), "wb") as out:
                subprocess.run(["parallel", "--pipe", "--keep-order", "--block", "8M", "-j",
                                str(args.jobs), mendwise, "--jsonl"], stdin=inp, stdout=out,
                               check=False)

        rows = []
        t_one = best(args.repeat, one)
        rows.append(("1 process", t_one))
        t_par = best(args.repeat, gnu_parallel)
        with open(single, "rb") as a, open(os.path.join(tmp, "par.jsonl"), "rb") as b:
            assert a.read() == b.read(), "GNU parallel's output differs"
        rows.append((f"GNU parallel, {args.jobs} jobs", t_par))

        import dask.bag as db
        from dask.distributed import Client, LocalCluster

        start = time.perf_counter()
        cluster = LocalCluster(n_workers=args.jobs, threads_per_worker=1, processes=True,
                               dashboard_address=None)
        client = Client(cluster)
        t_start = time.perf_counter() - start
        parts = os.path.join(tmp, "parts")

        def dask_run():
            lines = db.read_text(records, blocksize="4MB")
            mendwise_dask.correct_lines(lines, mendwise).map(lambda l: l[:-1]).to_textfiles(
                parts + "/part-*.jsonl", encoding="utf-8", last_endline=True)

        t_dask = best(args.repeat, dask_run)
        client.close()
        cluster.close()
        names = sorted(os.listdir(parts), key=lambda n: int(n[5:-6]))
        joined = b"".join(open(os.path.join(parts, n), "rb").read() for n in names)
        with open(single, "rb") as a:
            assert a.read() == joined, "Dask's output differs"
        rows.append((f"Dask, {args.jobs} workers", t_dask))

        print(f"{count} records, {size / 1e6:.1f} MB, best of {args.repeat}, "
              f"{os.cpu_count()} CPUs, load {os.getloadavg()[0]:.1f}")
        print(f"{'way':<24} {'seconds':>8} {'records/s':>10} {'MB/s':>6}")
        for name, t in rows:
            print(f"{name:<24} {t:8.2f} {count / t:10.0f} {size / 1e6 / t:6.1f}")
        print(f"(Dask cluster start: {t_start:.1f} s, not counted)")

        # The record mode beside the plain run on the same prose, in CPU seconds (steadier
        # than wall time on a shared machine).
        cpu_plain = min(cpu_of([mendwise, "--format", "json", prose], stdout=subprocess.DEVNULL)
                        for _ in range(args.repeat))
        cpu_jsonl = min(cpu_of([mendwise, "--jsonl", records], stdout=subprocess.DEVNULL)
                        for _ in range(args.repeat))
        prose_mb = os.path.getsize(prose) / 1e6
        print(f"prose {prose_mb:.1f} MB: plain run (--format json) {cpu_plain:.2f} s CPU, "
              f"record mode {cpu_jsonl:.2f} s CPU: {100 * cpu_plain / cpu_jsonl:.0f} % "
              "of the plain run's throughput")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
