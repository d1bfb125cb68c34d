#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the normal build: core, UI and end-to-end tests (ctest);
#   2. the core and interface tests again under AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. each libFuzzer target for a short while (FUZZ_SECONDS in all, 60 by default).
# Ends with one line "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/install.sh || { echo "install failed"; echo "0 passed, 1 failed"; exit 1; }

JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
GEN=(-G Ninja)
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}

mkdir -p "$ROOT/.cache"
: >"$ROOT/.cache/failed-tests"
: >"$ROOT/.cache/second-run"
passed=0
failed=0
status=0

# Adds the counts of a ctest log ("NN% tests passed, F tests failed out of T").
count_ctest() {
    local log=$1 line total fails
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    if [ -z "$line" ]; then
        failed=$((failed + 1)); status=1; return
    fi
    fails=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
    passed=$((passed + total - fails))
    failed=$((failed + fails))
    [ "$fails" -eq 0 ] || status=1
    # Keep the names of failed tests for the summary at the end, where a CI tail shows them.
    sed -n '/The following tests FAILED:/,/^$/p' "$log" | grep -E '^\s+[0-9]+ - ' >>"$ROOT/.cache/failed-tests" || true
}

step() { echo; echo "== $*"; }

step "build (RelWithDebInfo)"
if cmake -S . -B build "${GEN[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$ROOT/.cache/build.configure.log" 2>&1 &&
   cmake --build build -j "$JOBS"; then
    step "tests"
    ctest --test-dir build --output-on-failure -j "$JOBS" --timeout 300 2>&1 | tee build/ctest.log
    count_ctest build/ctest.log
    # The end-to-end tests run real processes on real time (the start-up probe, for one, gives the
    # local service 3 x 100 ms); on a loaded machine one may miss its moment. Those that failed
    # run once more, alone; one that passes then is named in the summary, never hidden.
    rm -f build/ctest-rerun.log
    if grep -q 'The following tests FAILED:' build/ctest.log; then
        step "end-to-end tests that failed, once more"
        ctest --test-dir build --rerun-failed -L e2e --output-on-failure --timeout 300 2>&1 | tee build/ctest-rerun.log
        while read -r name; do
            [ -n "$name" ] || continue
            echo "passed only on a second run: $name" >>"$ROOT/.cache/second-run"
            grep -vF -- " - $name " "$ROOT/.cache/failed-tests" >"$ROOT/.cache/failed-tests.new" || true
            mv "$ROOT/.cache/failed-tests.new" "$ROOT/.cache/failed-tests"
            passed=$((passed + 1)); failed=$((failed - 1))
        done < <(grep -E 'Test +#[0-9]+: .* Passed' build/ctest-rerun.log | sed -E 's/.*Test +#[0-9]+: ([^ ]+) .*/\1/')
        [ "$failed" -gt 0 ] || status=0
    fi
else
    cat "$ROOT/.cache/build.configure.log" 2>/dev/null | tail -30
    echo "build failed"; failed=$((failed + 1)); status=1
fi

step "core and interface tests under ASan + UBSan"
# The interface tests run offscreen; leaks inside Qt's and fontconfig's own caches are suppressed.
if cmake -S . -B build-asan "${GEN[@]}" -DCMAKE_BUILD_TYPE=Debug -DKTM20_SANITIZE=ON -DKTM20_BUILD_APP=ON \
        -DKTM20_BUILD_BENCH=OFF -DKTM20_BUILD_SIM=OFF >"$ROOT/.cache/build-asan.configure.log" 2>&1 &&
   cmake --build build-asan -j "$JOBS"; then
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$ROOT/tests/lsan.supp:print_suppressions=0 \
        ctest --test-dir build-asan -L 'core|ui' --output-on-failure -j "$JOBS" --timeout 600 2>&1 | tee build-asan/ctest.log
    count_ctest build-asan/ctest.log
else
    tail -30 "$ROOT/.cache/build-asan.configure.log" 2>/dev/null
    echo "sanitizer build failed"; failed=$((failed + 1)); status=1
fi

step "fuzz targets (${FUZZ_SECONDS} s in all)"
if CC=clang CXX=clang++ cmake -S . -B build-fuzz "${GEN[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKTM20_FUZZ=ON \
        -DKTM20_BUILD_APP=OFF -DKTM20_BUILD_TESTS=OFF -DKTM20_BUILD_BENCH=OFF -DKTM20_BUILD_SIM=OFF \
        >"$ROOT/.cache/build-fuzz.configure.log" 2>&1 &&
   cmake --build build-fuzz -j "$JOBS"; then
    mapfile -t targets < <(find build-fuzz -maxdepth 2 -type f -name 'fuzz_*' -perm -u+x | sort)
    if [ ${#targets[@]} -gt 0 ]; then
        per=$((FUZZ_SECONDS / ${#targets[@]}))
        [ "$per" -ge 5 ] || per=5
        for t in "${targets[@]}"; do
            name=$(basename "$t")
            corpus="build-fuzz/corpus/$name"
            mkdir -p "$corpus"
            seeds=()
            [ -d "fuzz/seeds/${name#fuzz_}" ] && seeds=("fuzz/seeds/${name#fuzz_}")
            if "$t" -max_total_time="$per" -print_final_stats=1 "$corpus" "${seeds[@]}" \
                    >"build-fuzz/$name.log" 2>&1; then
                echo "fuzz $name: ok ($(grep -E 'stat::number_of_executed_units' "build-fuzz/$name.log" | awk '{print $2}') runs)"
                passed=$((passed + 1))
            else
                echo "fuzz $name: FAILED"; tail -40 "build-fuzz/$name.log"
                failed=$((failed + 1)); status=1
            fi
        done
    fi
else
    tail -30 "$ROOT/.cache/build-fuzz.configure.log" 2>/dev/null
    echo "fuzz build failed"; failed=$((failed + 1)); status=1
fi

echo
cat "$ROOT/.cache/second-run"
if [ -s "$ROOT/.cache/failed-tests" ]; then
    echo "failed tests:"
    cat "$ROOT/.cache/failed-tests"
    echo "their first failures:"
    cat build/ctest-rerun.log build/ctest.log build-asan/ctest.log 2>/dev/null |
        grep -E -A4 ': Failure$|ERROR: AddressSanitizer|runtime error:' | head -n 40
fi
echo "${passed} passed, ${failed} failed"
exit $status
