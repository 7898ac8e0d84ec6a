#!/usr/bin/env bash
# Builds the Release benchmarks, runs every one of them, prints each figure beside its
# target, then the README's benchmark table (markdown) for the frames measured here.
# Exits 1 when a figure misses its target. Not part of CI: timings need a quiet machine.
#
#   bash scripts/bench.sh [FILTER]   FILTER: a regular expression of benchmark names
#   BENCH_REPORT_ONLY=1 bash scripts/bench.sh   reports the results of the last run again
set -euo pipefail

cd "$(dirname "$0")/.."
JOBS="${JOBS:-6}"
FILTER="${1:-.}"
BUILD=build/release
OUT="${BENCH_OUT:-$BUILD/bench-results}"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
if [ -z "${BENCH_REPORT_ONLY:-}" ]; then
cmake --preset release >/dev/null
cmake --build --preset release -j"$JOBS" >/dev/null
rm -rf "$OUT"
mkdir -p "$OUT"
for bin in "$BUILD"/bench/bench_*; do
    [ -x "$bin" ] || continue
    name=$(basename "$bin")
    echo "running $name" >&2
    # The windowed session needs a display: a virtual one when there is none.
    run=()
    if [ "$name" = bench_long_session_bench ] && [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
        run=(xvfb-run -a -s "-screen 0 1280x1024x24")
    fi
    # The server's load is measured on PostgreSQL too: a throwaway one for this run alone.
    if [ "$name" = bench_server_load_bench ]; then
        run=(bash scripts/postgres.sh run)
    fi
    # A benchmark that fails to run is a miss, reported with the rest.
    if ! "${run[@]}" "$bin" --benchmark_filter="$FILTER" --benchmark_format=json \
        --benchmark_out="$OUT/$name.json" --benchmark_out_format=json >/dev/null 2>"$OUT/$name.log"; then
        echo "{\"failed\": \"$name\"}" >"$OUT/$name.failed.json"
    fi
done
fi

python3 - "$OUT" <<'EOF'
import glob, json, os, re, sys

out = sys.argv[1]
rows, table, missed = [], {}, []

STATES = {
    "MenuRain": "menu, its money notes raining and its jewel pulsing",
    "MenuAtRest": "menu left alone past the rest time (30 s without input)",
    "QuestionIdle": "question idle",
    "RingTimer": "ring timer ticking",
    "PollOpen": "poll open, its bars climbing",
    "LadderStepping": "ladder open, its marker stepping up a rung",
    "LadderFading": "ladder fading in, stepping and fading out",
    "ResultFireworks": "result: money notes and fireworks",
    "LevelUpConfetti": "level-up window with confetti",
}

def ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return b["real_time"] * scale

# The targets of the figures that are not scene frames: (goal text, met) or (None, None).
def target_of(b):
    name = b["name"]
    if b.get("run_type") == "aggregate":
        return None, None
    if name.startswith("BM_PickStoredCounters100k") and "target_us" in b:
        return f"<= {b['target_us']:g} us", ms(b) * 1e3 <= b["target_us"]
    if name.startswith("BM_ConsoleClassicGame"):
        return "<= 50 ms", ms(b) <= 50
    if name.startswith("BM_StartupToFirstMenuFrame"):
        return "<= 150 ms", ms(b) <= 150
    if "load_per_raw" in b:
        return "<= 15x every repetition", b["load_per_raw"] <= 15
    if "peak_MB" in b:
        return f"<= {b.get('target_MB', 150):g} MB", b["peak_MB"] <= b.get("target_MB", 150)
    if "target_p99_ms" in b:
        return (f"p99 <= {b['target_p99_ms']:g} ms, >= {b['target_share']:g}x empty",
                b["p99_ms"] <= b["target_p99_ms"] and b["share"] >= b["target_share"])
    if name.startswith("BM_IdleQuestionOverMenu/"):
        return "0 redraws, < 1% of a core", b.get("redraws", 1) == 0 and b.get("core", 1) < 0.01
    return None, None

def time_text(b):
    unit = b.get("time_unit", "ns")
    return f"{b['real_time']:.4g} {unit}"

for path in sorted(glob.glob(os.path.join(out, "*.failed.json"))):
    name = json.load(open(path))["failed"]
    missed.append(f"{name} did not run (see {name}.log)")

for path in sorted(glob.glob(os.path.join(out, "bench_*.json"))):
    if path.endswith(".failed.json"):
        continue
    try:
        data = json.load(open(path))
    except ValueError:
        missed.append(f"{os.path.basename(path)}: no results")
        continue
    for b in data.get("benchmarks", []):
        name = b["name"]
        if b.get("error_occurred"):
            rows.append((name, "error: " + b.get("error_message", ""), "-", "MISS"))
            missed.append(name)
            continue
        m = re.match(r"BM_Scene/(\w+)/(\d+x\d+)", name)
        if not m:
            # The game-screen frames report their mean over a background copy too.
            extra = "".join(f", {k} {b[k]:.3g}" for k in ("x_copy", "drawn") if k in b)
            goal, ok = target_of(b)
            if goal is None:
                rows.append((name, time_text(b) + extra, "-", ""))
                continue
            figure = time_text(b) + extra
            if "load_per_raw" in b:
                figure = f"{b['load_per_raw']:.3g}x a raw read ({b.get('load_us', 0):.0f} us)"
            elif "peak_MB" in b:
                figure = f"peak {b['peak_MB']:.0f} MB"
            elif "p99_ms" in b:
                figure = (f"{b['rps']:.0f} req/s, p99 {b['p99_ms']:.1f} ms; empty handler "
                          f"{b['empty_rps']:.0f} req/s, p99 {b['empty_p99_ms']:.1f} ms ({b['share']:.2f}x)")
            elif "core" in b:
                figure = f"{b.get('redraws', 0):.3g} redraws, {100 * b['core']:.2g}% of a core"
            rows.append((name, figure, goal, "ok" if ok else "MISS"))
            if not ok:
                missed.append(name)
            continue
        state, size = m.groups()
        med, worst = b.get("median_x", 0), b.get("worst_x", 0)
        redraws = b.get("redraws_per_s", 0)
        if "target_redraws_per_s" in b:
            target = b["target_redraws_per_s"]
            ok = redraws <= target
            figure = f"{redraws:.3g} redraws/s (drawn frames {med:.2f}x, worst {worst:.2f}x)"
            goal = f"{target:g} redraws/s"
        else:
            target = b.get("target_x", 3)
            ok = med <= target
            figure = f"median {med:.2f}x, worst {worst:.2f}x ({b.get('median_us', 0):.0f} us)"
            goal = f"median <= {target:g}x"
        rows.append((f"{state} {size}", figure, goal, "ok" if ok else "MISS"))
        if not ok:
            missed.append(f"{state} {size}")
        table.setdefault(state, {})[size] = (b, ok)

width = max((len(r[0]) for r in rows), default=10)
for name, figure, goal, verdict in rows:
    print(f"{name:<{width}}  {figure:<58}  {goal:<22}  {verdict}")

print()
print("| game scene frame, software, over a background copy of the same size | 1080x1920 | 540x960 | target |")
print("|---|---|---|---|")
for state, what in STATES.items():
    if state not in table:
        continue
    cells, goal = [], ""
    for size in ("1080x1920", "540x960"):
        if size not in table[state]:
            cells.append("-")
            continue
        b, ok = table[state][size]
        if "target_redraws_per_s" in b:
            cells.append(f"{b['redraws_per_s']:.3g} redraws/s" + ("" if ok else " (misses)"))
            goal = "0 redraws"
        else:
            w = b["worst_x"]
            cells.append(f"{b['median_x']:.1f}x, {b['median_us']:.0f} µs (worst {w:.{1 if w < 10 else 0}f}x)"
                         + ("" if ok else " (misses)"))
            goal = f"{b.get('target_x', 3):g}x (median)"
    print(f"| {what} | {cells[0]} | {cells[1]} | {goal} |")

if missed:
    print("\nmissed: " + ", ".join(missed), file=sys.stderr)
    sys.exit(1)
EOF
