"""Prints a Google Benchmark JSON report as a side-by-side table.

Benchmarks are named <case>/<implementation>[/...]; "cartaris" is ours, every
other implementation of the same case is a peer (a "memcpy" peer is the
bytes-touched bound of the case). Medians of the repetitions are used. Both
ratios are printed: peer/ours above 1 means we are faster; ours/peer is the
multiple of a bound.
"""
import json
import sys


def main(path):
    with open(path) as f:
        report = json.load(f)
    cases = {}
    for b in report["benchmarks"]:
        if b.get("aggregate_name", "median") != "median":
            continue
        name = b.get("run_name", b["name"])
        case, impl = (name.split("/") + [""])[:2]
        cases.setdefault(case, {})[impl] = (b["real_time"], b["time_unit"])
    print(f"{'case':<36}{'cartaris':>14}  {'peer':<16}{'peer time':>14}{'peer/ours':>11}"
          f"{'ours/peer':>11}")
    for case, impls in cases.items():
        ours = impls.get("cartaris")
        if ours and len(impls) == 1:  # no peer: the figure alone
            print(f"{case:<36}{f'{ours[0]:.3f} {ours[1]}':>14}  {'-':<16}")
        for impl, (t, unit) in impls.items():
            if impl == "cartaris":
                continue
            ours_txt = f"{ours[0]:.3f} {ours[1]}" if ours else "-"
            same = ours and ours[1] == unit and ours[0] > 0 and t > 0
            ratio = f"{t / ours[0]:.2f}" if same else "-"
            inverse = f"{ours[0] / t:.2f}" if same else "-"
            print(f"{case:<36}{ours_txt:>14}  {impl:<16}{f'{t:.3f} {unit}':>14}{ratio:>11}"
                  f"{inverse:>11}")


if __name__ == "__main__":
    main(sys.argv[1])
