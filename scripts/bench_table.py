"""Prints a Google Benchmark JSON report as a side-by-side table.

Benchmarks are named <case>/<implementation>; "cartaris" is ours, every other
implementation of the same case is a peer. Medians of the repetitions are used.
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
        case, _, impl = name.partition("/")
        cases.setdefault(case, {})[impl] = (b["real_time"], b["time_unit"])
    print(f"{'case':<24}{'cartaris':>14}  {'peer':<18}{'peer time':>14}{'peer/ours':>11}")
    for case, impls in cases.items():
        ours = impls.get("cartaris")
        for impl, (t, unit) in impls.items():
            if impl == "cartaris":
                continue
            ours_txt = f"{ours[0]:.3f} {ours[1]}" if ours else "-"
            ratio = f"{t / ours[0]:.2f}" if ours and ours[1] == unit and ours[0] > 0 else "-"
            print(f"{case:<24}{ours_txt:>14}  {impl:<18}{f'{t:.3f} {unit}':>14}{ratio:>11}")


if __name__ == "__main__":
    main(sys.argv[1])
