#!/usr/bin/env python3
"""How the first seconds of a match feel, over seeded headless matches played by the autopilot.

    tools/feel/feel.py [--whirl BIN] [--seeds N] [--first S] [--jobs J] [--arena FILE] [--keep DIR]
    tools/feel/feel.py --logs DIR        # read event logs already written (one match each)

Each seed is one match with fresh progress:
`whirl --headless --seed S --prefs <temp> --events <temp>`. From its event log:

- first hit: game time from `match_started` to the first sword `hit` with the hero as attacker
  and a rival as victim ("never" when the match ends without one);
- match length: `match_started` to `outcome`;
- the hero's win rate, and how the hero fell in the matches it lost.

The autopilot is the measuring instrument here: the figures compare arenas, not players.
"""

import argparse
import concurrent.futures
import json
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_WHIRL = os.path.join(ROOT, "build", "dev", "src", "app", "whirl")


def read_match(path):
    """The figures of the first match in one event log."""
    started = first_hit = length = None
    won = None
    fell_to = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            e = json.loads(line)
            ev = e["ev"]
            if ev == "match_started" and started is None:
                started = e["t"]
            elif started is None:
                continue
            elif ev == "hit" and first_hit is None:
                if (e.get("source") == "sword" and e["attacker"]["kind"] == "hero"
                        and e["victim"]["kind"] == "rival"):
                    first_hit = e["t"] - started
            elif ev == "death" and e["who"]["kind"] == "hero" and fell_to is None:
                fell_to = e.get("cause")
            elif ev == "outcome":
                length = e["t"] - started
                won = e["result"] == "win"
                break
    if started is None or length is None:
        raise ValueError(f"{path}: no match_started or outcome line")
    return {"first_hit": first_hit, "length": length, "won": won, "fell_to": fell_to}


def play(whirl, seed, arena, workdir, keep):
    events = os.path.join(keep or workdir, f"seed{seed}.jsonl")
    args = [whirl, "--headless", "--seed", str(seed), "--prefs", os.path.join(workdir, f"p{seed}.sqlite3"),
            "--events", events]
    if arena:
        args += ["--arena", arena]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return read_match(events)


def quartiles(values):
    if len(values) < 2:
        return (values[0], values[0]) if values else (float("nan"), float("nan"))
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], q[2]


def report(matches):
    n = len(matches)
    hits = sorted(m["first_hit"] for m in matches if m["first_hit"] is not None)
    never = n - len(hits)
    lengths = sorted(m["length"] for m in matches)
    wins = sum(1 for m in matches if m["won"])
    lo, hi = quartiles(hits)
    llo, lhi = quartiles(lengths)
    print(f"matches: {n}")
    if hits:
        print(f"hero's first hit on a rival: {statistics.median(hits):.1f} s median "
              f"(IQR {lo:.1f}-{hi:.1f} s; never in {never} of {n})")
    else:
        print(f"hero's first hit on a rival: never in {n} of {n}")
    print(f"match length: {statistics.median(lengths):.1f} s median (IQR {llo:.1f}-{lhi:.1f} s)")
    print(f"hero's win rate: {100.0 * wins / n:.1f} % ({wins} of {n})")
    causes = {}
    for m in matches:
        if m["fell_to"]:
            causes[m["fell_to"]] = causes.get(m["fell_to"], 0) + 1
    if causes:
        print("hero fell to: " + ", ".join(f"{k} {v}" for k, v in sorted(causes.items())))


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--whirl", default=DEFAULT_WHIRL)
    p.add_argument("--seeds", type=int, default=500, help="how many seeds (default 500)")
    p.add_argument("--first", type=int, default=1, help="first seed (default 1)")
    p.add_argument("--jobs", type=int, default=5)
    p.add_argument("--arena")
    p.add_argument("--keep", help="folder to keep the event logs in")
    p.add_argument("--logs", help="read the event logs in this folder instead of playing")
    a = p.parse_args()

    if a.logs:
        files = sorted(f for f in os.listdir(a.logs) if f.endswith(".jsonl"))
        report([read_match(os.path.join(a.logs, f)) for f in files])
        return 0

    if a.keep:
        os.makedirs(a.keep, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="whirl-feel-") as workdir:
        seeds = range(a.first, a.first + a.seeds)
        with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
            matches = list(pool.map(lambda s: play(a.whirl, s, a.arena, workdir, a.keep), seeds))
    report(matches)
    return 0


if __name__ == "__main__":
    sys.exit(main())
