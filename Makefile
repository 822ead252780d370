# The two commands of the README: `make demo` and `make test`.
BUILD ?= build
# The tests run once, in a build with AddressSanitizer and UndefinedBehaviorSanitizer. It is a
# unity build: a fresh machine compiles it in half the time.
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# The Debian package is built in a folder of its own: Release, only what it installs.
PACKAGE_BUILD ?= build-package
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
OUT ?= out

.PHONY: all bootstrap configure build demo test bench package clean

all: build

bootstrap:
	@bash scripts/bootstrap.sh

configure: bootstrap
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

demo: build
	@bash scripts/demo.sh $(BUILD) $(OUT)

test: bootstrap
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
	  -DVALTO_SANITIZE=ON -DCMAKE_UNITY_BUILD=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  bash scripts/run-tests.sh $(ASAN_BUILD) --output-on-failure -j $(JOBS)
	@bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS)
	@PACKAGE_OPTIMIZE=-O0 bash scripts/package-check.sh $(PACKAGE_BUILD) $(JOBS)

package: bootstrap
	@bash scripts/package.sh $(PACKAGE_BUILD) $(JOBS)

bench: build
	@bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD) $(OUT)
