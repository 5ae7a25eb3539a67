"""Dask over the JSON Lines mode: a LocalCluster of two worker processes maps 20 MB of
records through contrib/dask/mendwise_dask.py, and the answers must equal one process's.

    dask_test.py BIN_DIR SOURCE_DIR DATA_DIR   (DATA_DIR made by scale_records.sh)
"""
import json
import os
import sys
import tempfile


def main(bin_dir, source_dir, data):
    sys.path.insert(0, os.path.join(source_dir, "contrib", "dask"))
    import dask.bag as db
    from dask.distributed import Client, LocalCluster, get_task_stream

    import mendwise_dask

    mendwise = os.path.join(os.path.abspath(bin_dir), "mendwise")
    with open(os.path.join(data, "single.jsonl"), "rb") as f:
        single = f.read()
    records_path = os.path.join(data, "records.jsonl")

    cluster = LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None
    )
    with cluster, Client(cluster) as client, tempfile.TemporaryDirectory() as out:
        assert len(client.scheduler_info()["workers"]) == 2

        # The module's command line against the cluster's scheduler, as on a real cluster:
        # 4 MB partitions, so that both workers take several; the parts in order make the
        # output of one process.
        with get_task_stream(client) as tasks:
            mendwise_dask.main(["--scheduler", cluster.scheduler_address, "--mendwise",
                                mendwise, "--blocksize", "4MB", records_path, out])
        parts = sorted(os.listdir(out), key=lambda name: int(name[5:-6]))
        assert len(parts) >= 4, parts
        joined = b""
        for name in parts:
            with open(os.path.join(out, name), "rb") as f:
                joined += f.read()
        if joined != single:
            at = next(i for i, (a, b) in enumerate(zip(joined, single)) if a != b)
            raise AssertionError(f"parts differ from one process's output at byte {at}")
        workers = {t["worker"] for t in tasks.data if "run_partition" in t["key"]}
        assert len(workers) == 2, workers

        # Records as dicts, with options: the same answers as one process with them.
        with open(records_path, encoding="utf-8") as f:
            lines = [next(f) for _ in range(1200)]
        records = [json.loads(line) for line in lines]
        options = ["--severity", "suggestion", "--careful"]
        bag = db.from_sequence(records, npartitions=6)
        got = mendwise_dask.correct_records(bag, mendwise=mendwise, options=options).compute()
        want = [json.loads(line) for line in mendwise_dask.run_partition(lines, mendwise, options)]
        assert got == want
        assert got[999]["error"] == "no field 'text'" and got[999]["id"] == "no text here"
        assert all("corrected" in r for i, r in enumerate(got) if i != 999)

        # A run that fails (an unknown option) raises instead of losing records.
        bag = db.from_sequence(lines[:10], npartitions=1)
        try:
            mendwise_dask.correct_lines(bag, mendwise=mendwise, options=["--no-such"]).compute()
        except RuntimeError as e:
            assert "ended with status 2 after 0 of 10 records" in str(e), e
        else:
            raise AssertionError("a failed run passed")
    print(f"dask: {len(single)} bytes equal, parts {len(parts)}, workers {len(workers)}")
    return 0


if __name__ == "__main__":
    try:
        import dask.distributed  # noqa: F401
    except ImportError:
        # Skipped (status 77), with the reason, where Dask is not installed.
        print("Dask (python3-distributed) is not installed")
        sys.exit(77)
    sys.exit(main(*sys.argv[1:]))
