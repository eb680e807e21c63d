# Quick start: `make run` starts Client against the demo server, `make test` runs every test.
BUILD ?= build
TYPE  ?= Release
JOBS  ?= $(shell nproc)

.PHONY: deps configure build program run test tsan leakcheck fuzz clean

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the program and what it loads (the stand-ins, Bramlin, the application folder).
program: configure
	cmake --build $(BUILD) -j $(JOBS) --target Client

run: program
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display: start it under a virtual X server instead:"; \
	  echo "  cd $(BUILD)/bin && xvfb-run -a -s '-screen 0 1600x900x24' ./Client"; \
	  exit 1; \
	fi
	cd $(BUILD)/bin && ./Client

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) \
	  || { $(CURDIR)/scripts/failed-tests-summary .; exit 1; }

# ThreadSanitizer build of the decoder library tests and of the tests labelled "tsan" (playback
# and downloads on two threads, a playback window's streams, the decoder keep-alive, the device
# configuration worker, the picture and HTTP download workers and the map that loads through
# them, the tour plan scheduler and the monitor plan runner, the task thread, the fisheye render
# thread and the SDK stand-in's own thread); not part of `make test`.
# Qt is not built with the checker: its own allocations are left untracked
# (ignore_noninstrumented_modules), and its mutexes and its hand-overs between threads (queued
# signals and calls, posted events, a thread's end) are announced to it by cmake/tsanqmutex.cpp
# and cmake/tsanqthandover.cpp.
TSAN_TARGETS = decoderlib_tests core_tests tvwall_tests auxwidgets_tests deviceconfig_tests \
               records_tests httplib_tests picturemap_tests tour_tests widgets_tests \
               fisheye_tests corsett_tests support_tsancheck
tsan: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCLIENT_TSAN=ON
	cmake --build build-tsan -j $(JOBS) --target $(TSAN_TARGETS)
	cd build-tsan && TSAN_OPTIONS="halt_on_error=1 ignore_noninstrumented_modules=1 suppressions=$(CURDIR)/tests/decoderlib/tsan.supp $(TSAN_OPTIONS)" setarch $$(uname -m) -R \
	  ctest --output-on-failure -L decoderlib -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS="halt_on_error=1 ignore_noninstrumented_modules=1 suppressions=$(CURDIR)/tests/core/tsan.supp $(TSAN_OPTIONS)" QT_QPA_PLATFORM=offscreen setarch $$(uname -m) -R \
	  ctest --output-on-failure -L tsan -j $(JOBS)

# AddressSanitizer and UndefinedBehaviorSanitizer build of everything, whole suite run with the
# leak checker (not part of `make test`). Only Qt's own one-off allocations are suppressed
# (tests/lsan.supp); undefined behaviour ends the test with its stack. The test sources compile
# one by one there, so each must include what it uses.
leakcheck: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCLIENT_ASAN=ON -DCLIENT_TESTS_UNITY=OFF
	# The build's own tools (picture rendering) run instrumented too; their leaks are not the suite's.
	ASAN_OPTIONS=detect_leaks=0 cmake --build build-asan -j $(JOBS)
	cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="detect_leaks=1 $(ASAN_OPTIONS)" \
	  UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 $(UBSAN_OPTIONS)" \
	  LSAN_OPTIONS="suppressions=$(CURDIR)/tests/lsan.supp print_suppressions=0 $(LSAN_OPTIONS)" \
	  ctest --output-on-failure -j $(JOBS)

# Every libFuzzer target (tests/fuzz), built with clang, the fuzzer's instrumentation and the
# address and undefined-behaviour checkers, in build-fuzz/fuzz/; not part of `make test`.
FUZZ_JOBS ?= $(JOBS)
fuzz:
	@scripts/install-deps clang
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE= -DCLIENT_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	# The build's own tools run instrumented too; their leaks are not the harnesses'.
	ASAN_OPTIONS=detect_leaks=0 cmake --build build-fuzz -j $(FUZZ_JOBS) --target client_fuzzers

clean:
	rm -rf $(BUILD)
