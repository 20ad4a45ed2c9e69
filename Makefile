# Two entry points: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
# .ci/run asks for the lighter Check build (changing the type rebuilds everything).
BUILD_TYPE ?= RelWithDebInfo

.PHONY: all deps configure build run test check-asan bench format clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/kestrel

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

# The suite built without optimisation under AddressSanitizer and UndefinedBehaviorSanitizer, in a
# folder of its own (never part of CI: it takes several times as long). Leaks are not looked for: Qt
# and the Firebird engine keep memory to the end of the process on purpose. Faults inside system
# libraries are suppressed one by one in tests/asan-suppressions.txt, with the reason.
ASAN_BUILD ?= build-asan
check-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Asan >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
		ASAN_OPTIONS=detect_leaks=0:suppressions=$(CURDIR)/tests/asan-suppressions.txt \
		UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 1800

# Benchmarks (never part of test or CI): the database files they fill are kept in $(BUILD)/bench-data.
# The start-up is timed on a virtual display of its own (no window manager), on all cores and on two.
bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	$(BUILD)/bench/kestrel_db_bench --data $(BUILD)/bench-data
	$(BUILD)/bench/kestrel_db_bench --data $(BUILD)/bench-data --engine-default-cache 1000000
	$(BUILD)/bench/kestrel_sale_bench --data $(BUILD)/bench-data
	$(BUILD)/bench/kestrel_send_result_bench --data $(BUILD)/bench-data --plans
	$(BUILD)/bench/kestrel_backup_bench --data $(BUILD)/bench-data
	$(BUILD)/bench/pantrix_import_bench
	$(BUILD)/bench/pantrix_search_bench --data $(BUILD)/bench-data --plans
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/kestrel_zone_bench 240
	xvfb-run -a -s "-screen 0 1366x768x24" $(BUILD)/bench/kestrel_startup_bench 15
	taskset -c 0,1 xvfb-run -a -s "-screen 0 1366x768x24" $(BUILD)/bench/kestrel_startup_bench 15

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
