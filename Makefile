# make run : set up, build, run the bundled demo
# make test: set up, build, run all tests: once plainly (build/) and once under
#            AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)
# build/'s dispatch loop is compiled with a profile written by the speed programs on a
# counting movane-kvm in build-profile/ (tools/profile-train).
BUILD ?= build
SANITIZE_BUILD ?= build-asan
PROFILE_BUILD ?= build-profile
JOBS ?= $(shell nproc)

.PHONY: all deps configure configure-profile configure-sanitize profile build build-sanitize test test-plain \
	run clean

all: build

deps:
	@tools/install-deps

# A folder configured before profiles were used gets the setting too.
configure: deps
	@if [ ! -f $(BUILD)/build.ninja ] || ! grep -q '^MOVANE_PROFILE_USE:PATH=.' $(BUILD)/CMakeCache.txt; then \
	  cmake -S . -B $(BUILD) -G Ninja -DMOVANE_PROFILE_USE=$(abspath $(PROFILE_BUILD))/profile; fi

configure-profile: deps
	@if [ ! -f $(PROFILE_BUILD)/build.ninja ]; then \
	  cmake -S . -B $(PROFILE_BUILD) -G Ninja -DMOVANE_PROFILE_GENERATE=ON; fi

# Only what the training runs: the counting movane-kvm and the programs. The build-time
# tools among them count too: their counts go elsewhere, cleared first (counts of an
# older loop only draw a complaint).
profile: configure-profile
	rm -rf $(PROFILE_BUILD)/tool-counts
	GCOV_PREFIX=$(abspath $(PROFILE_BUILD))/tool-counts \
	  cmake --build $(PROFILE_BUILD) -j $(JOBS) --target movane-kvm movane_speed_programs movane_kvm_demo
	tools/profile-train $(PROFILE_BUILD)

configure-sanitize: deps
	@if [ ! -f $(SANITIZE_BUILD)/build.ninja ]; then \
	  cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DMOVANE_SANITIZE=address; fi

build: configure profile
	cmake --build $(BUILD) -j $(JOBS)

build-sanitize: configure-sanitize
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)

# Both suites run even when the first fails; the target fails when any part did. Then
# the build-only check that the VM libraries compile for aarch64.
test: deps build build-sanitize
	@status=0; \
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure || status=1; \
	ctest --test-dir $(SANITIZE_BUILD) -j $(JOBS) --output-on-failure || status=1; \
	tools/check-aarch64 || status=1; \
	exit $$status

test-plain: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

run: build
	@tools/run-demo $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(PROFILE_BUILD)
