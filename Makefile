# make run : set up, build, run the bundled demo
# make test: set up, build, run all tests: once plainly (build/) and once under
#            AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/); the Java
#            tests once more on build/'s movane-kvm-nosteps, without combined steps
# build/'s programs have their dispatch loop compiled with a profile written by the speed
# programs on a counting movane-kvm built beside them (tools/profile-train).
BUILD ?= build
SANITIZE_BUILD ?= build-asan
JOBS ?= $(shell nproc)
# Tests wait much of their time on other processes, windows and timers (under the
# sanitizers a core's worth of tests used 40 % of it): two to a core keep the cores busy.
TEST_JOBS ?= $(shell expr $(JOBS) \* 2)

.PHONY: all deps configure configure-sanitize build build-sanitize test test-plain run clean

all: build

deps:
	@tools/install-deps

# build/ builds only the test programs and files its own test run uses; the others'
# tests run in the sanitizer build. A folder configured before either setting gets it too.
configure: deps
	@if [ ! -f $(BUILD)/build.ninja ] || ! grep -q '^MOVANE_PROFILE:BOOL=ON' $(BUILD)/CMakeCache.txt \
	    || ! grep -q '^MOVANE_PLAIN_TESTS_ONLY:BOOL=ON' $(BUILD)/CMakeCache.txt; then \
	  cmake -S . -B $(BUILD) -G Ninja -DMOVANE_PROFILE=ON -DMOVANE_PLAIN_TESTS_ONLY=ON; fi

# The sanitizer folder takes its JARs and suites from build/ (javac and the converter make
# the same bytes in every folder). A folder configured before that gets the setting too.
JAVA_FROM = -DMOVANE_JAVA_FROM=$(abspath $(BUILD))
configure-sanitize: deps
	@if [ ! -f $(SANITIZE_BUILD)/build.ninja ] || ! grep -q '^MOVANE_JAVA_FROM:PATH=.' $(SANITIZE_BUILD)/CMakeCache.txt; then \
	  cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DMOVANE_SANITIZE=address $(JAVA_FROM); fi

# The Java tests run once more on build/'s movane-kvm-nosteps, whose preparation makes no
# combined steps (their scripts take MOVANE_TEST_KVM over the runner they were given).
NOSTEPS_TESTS = ^(kvm_|speed\.|differential\.)
NOSTEPS_KVM = $(abspath $(BUILD))/host/vm/kvm/movane-kvm-nosteps

build: configure
	cmake --build $(BUILD) -j $(JOBS)

build-sanitize: configure-sanitize build
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)

# Where each test runs (README, "Where the tests run"): build/ runs what needs the
# programs' real speed or no sanitizer, a smoke of each program and the crash
# enumerations whole; build-asan/ runs everything else, the crash enumerations sampled.
# tools/check-test-placement fails when a test would run in neither.
PLAIN_TESTS = ^(drd\.|format\.|layers\.|hooks\.|tools\.|speed\.|differential\.|midlet\.|kvm_program_|engine3d_render_smoke$$|AmsPrograms\.(TheRoadOfARunAndBack|MovaneInstallPutsASuiteInTheStoreOrSaysWhyNot)$$)|gc_stress|_under_xvfb$$|CrashTest\..*EveryStep
SANITIZE_SKIP = ^(speed\.|midlet\.|engine3d_render_smoke$$)|gc_stress|_under_xvfb$$

# The suites run even when one fails; the target fails when any part did. Then
# the build-only check that the VM libraries compile for aarch64.
test: deps build build-sanitize
	@status=0; \
	tools/check-test-placement $(BUILD) '$(PLAIN_TESTS)' $(SANITIZE_BUILD) '$(SANITIZE_SKIP)' || status=1; \
	ctest --test-dir $(BUILD) -j $(TEST_JOBS) --output-on-failure -R '$(PLAIN_TESTS)' || status=1; \
	ctest --test-dir $(SANITIZE_BUILD) -j $(TEST_JOBS) --output-on-failure -E '$(SANITIZE_SKIP)' || status=1; \
	MOVANE_TEST_KVM=$(NOSTEPS_KVM) ctest --test-dir $(BUILD) -j $(TEST_JOBS) --output-on-failure \
	  -R '$(NOSTEPS_TESTS)' || status=1; \
	tools/check-aarch64 || status=1; \
	exit $$status

# build/'s share alone: the tests it builds (the others stand in its list as *_NOT_BUILT)
test-plain: build
	ctest --test-dir $(BUILD) -j $(TEST_JOBS) --output-on-failure -E '_NOT_BUILT$$'

run: build
	@tools/run-demo $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
