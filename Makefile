# The two commands a new user needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# The libFuzzer targets (clang, ASan, UBSan) and how long each one runs.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build run test clean fuzz fuzz-build

all: build

deps:
	@sh scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD)/build.ninja ]; then cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo; fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/sfxed $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

fuzz-build: deps
	@if [ ! -f $(FUZZ_BUILD)/build.ninja ]; then cmake -S . -B $(FUZZ_BUILD) -G Ninja \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DSFXED_FUZZ=ON -DSFXED_WITH_SDL=OFF; fi
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Each target runs FUZZ_SECONDS from the seeds in tests/fuzz/corpus; what it
# learns goes to $(FUZZ_BUILD)/corpus, a finding to $(FUZZ_BUILD)/findings.
fuzz: fuzz-build
	@sh scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
