# motes: the two set-up commands (`make demo`, `make test`) and friends.
# Each one installs the Debian packages it needs first (as root), then
# configures, builds and runs: make demo only what the module and the host
# need, make test also what the tests need (scripts/ensure-deps.sh).

BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
# Seconds per fuzz target, and processes per target.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
WIN32_BUILD ?= build-win32
COVERAGE_BUILD ?= build-coverage
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=
CTEST_FLAGS ?= --output-on-failure -j $(JOBS) --timeout 600

.PHONY: all deps test-deps configure build demo test test-plain test-sanitize test-thread test-windows test-farm package bench fuzz windows coverage format format-check clean

all: build

deps:
	@scripts/ensure-deps.sh

test-deps:
	@scripts/ensure-deps.sh --tests

# Without the tests' libraries the build makes the module and the host
# alone; the test targets configure again with them required.
$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DMOTES_WERROR=ON $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The main job: the module and the command line (no tests), then a render of
# an example scene into out/.
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target motes motes_cli
	scripts/demo.sh $(BUILD)

# Plain first, then the sanitizer builds, then the Windows suite under Wine;
# one after the other, also under make -j.
test: test-plain
	@$(MAKE) --no-print-directory test-sanitize
	@$(MAKE) --no-print-directory test-thread
	@$(MAKE) --no-print-directory test-windows
	@$(MAKE) --no-print-directory test-farm

test-plain: test-deps
	cmake -S . -B $(BUILD) -G Ninja -DMOTES_WERROR=ON -DMOTES_REQUIRE_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest $(CTEST_FLAGS)

# The same suites again with AddressSanitizer and UndefinedBehaviorSanitizer;
# any report aborts the test that triggered it and so fails the run.
test-sanitize: test-deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DMOTES_WERROR=ON -DMOTES_REQUIRE_TESTS=ON -DMOTES_SANITIZE=ON \
	  -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest $(CTEST_FLAGS)

# The tests that run module objects and renders on several threads, built
# with ThreadSanitizer: a data race they provoke (in the module, the host or
# between them) fails the test that provoked it.
TSAN_TESTS ?= IndependentObjects|WorkerPool|FrameWindow|RenderJob|Examples|RenderGuarantee|PreviewServer|VideoEncoder|RenderVideo|AssembleCommand
test-thread: test-deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DMOTES_WERROR=ON -DMOTES_REQUIRE_TESTS=ON -DMOTES_THREAD_SANITIZE=ON \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target module_tests host_tests motes motes_cli motes_faulty_module
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/thread_sanitizer.supp" \
	  ctest $(CTEST_FLAGS) -R '$(TSAN_TESTS)'

# A farm render on a real single-node Slurm (munged, slurmctld and slurmd
# started as root, every file in a temporary folder, stopped by their pids):
# a 4K scene of all six effect types, 240 frames in 8 chunks, every file
# compared with one local render. About two minutes on 15 busy cores.
test-farm: test-deps build
	tests/farm/slurm_farm_test.sh $(BUILD)

# The Debian package of the module, its interface and the host:
# $(BUILD)/package/motes_VERSION_ARCH.deb (cmake/install-host.cmake).
package:
	@scripts/ensure-deps.sh --package
	@$(MAKE) --no-print-directory build
	cd $(BUILD) && cpack -G DEB

bench:
	@scripts/ensure-deps.sh --bench
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOTES_BENCH=ON \
	  -DMOTES_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	BENCH_ARGS="$(BENCH_ARGS)" scripts/run-benchmarks.sh $(BENCH_BUILD)

# Not part of test: runs every tests/fuzz target for FUZZ_SECONDS with
# clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
fuzz:
	@scripts/ensure-deps.sh --fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DMOTES_WERROR=ON -DMOTES_FUZZ=ON \
	  -DMOTES_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target document_fuzz property_fuzz scene_fuzz png_fuzz state_fuzz api_fuzz \
	  fuzz_dictionary
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) scripts/fuzz.sh $(FUZZ_BUILD)

# The module for 32-bit Windows, cross-compiled with MinGW-w64:
# $(WIN32_BUILD)/motes.dll.
windows:
	@scripts/ensure-deps.sh --windows
	cmake -S . -B $(WIN32_BUILD) -G Ninja -DMOTES_WERROR=ON -DMOTES_TESTS=OFF \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WIN32_BUILD) -j $(JOBS) --target motes

# The Windows suite under 32-bit Wine: the DLL with the programs that test
# it (determinism driver, smoke host, header checks; the Microsoft-ABI host
# with clang and lld-link), and the Linux build for the native half of the
# determinism test.
test-windows: windows configure
	cmake --build $(BUILD) -j $(JOBS) --target motes determinism_driver
	cmake --build $(WIN32_BUILD) -j $(JOBS)
	scripts/windows-msvc-host.sh $(WIN32_BUILD)
	scripts/windows-tests.sh $(WIN32_BUILD) $(BUILD)

# Not part of test: the plain suites in a build with gcov's counters, then
# gcovr's report of the lines and branches they ran in the module and the
# host: $(COVERAGE_BUILD)/coverage/index.html, a summary printed.
coverage:
	@scripts/ensure-deps.sh --coverage
	cmake -S . -B $(COVERAGE_BUILD) -G Ninja -DMOTES_COVERAGE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(COVERAGE_BUILD) -j $(JOBS)
	find $(COVERAGE_BUILD) -name '*.gcda' -delete
	cd $(COVERAGE_BUILD) && ctest $(CTEST_FLAGS)
	mkdir -p $(COVERAGE_BUILD)/coverage
	gcovr --root . --object-directory $(COVERAGE_BUILD) -j $(JOBS) \
	  --filter '(module|model|platform|shapes|effects|imaging|raster|host)/' \
	  --html-details $(COVERAGE_BUILD)/coverage/index.html --print-summary

# The C++ style of .clang-format: `format` rewrites the files that differ,
# `format-check` names them and fails (scripts/format.sh).
format:
	@scripts/ensure-deps.sh --format
	scripts/format.sh

format-check:
	@scripts/ensure-deps.sh --format
	scripts/format.sh --check

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(WIN32_BUILD) $(COVERAGE_BUILD) out
